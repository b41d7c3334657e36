#include "app/file_chooser.h"

#include "app/dialogs.h"
#include "app/file_types.h"
#include "app/shown_title.h"
#include "platform/native_names.h"
#include "platform/path_look.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

namespace kestrova {

namespace {

using platform::PathKind;

enum Column { NameColumn, SizeColumn, ModifiedColumn };
constexpr int EntryRole = Qt::UserRole;
constexpr int SortRole = Qt::UserRole + 1;

QString joined(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString nameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// A folder as the look names one: with a closing "/".
QString asFolder(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString shownPath(const QString& path)
{
    return QDir::toNativeSeparators(platform::shownName(path));
}

// The names typed in the name field: the whole text, or each name in double
// quotes when it holds any (as several chosen names are shown).
QStringList typedNames(const QString& text)
{
    if (!text.contains(QLatin1Char('"')))
        return text.isEmpty() ? QStringList() : QStringList{text};
    QStringList names;
    const QStringList parts = text.split(QLatin1Char('"'));
    for (qsizetype i = 1; i < parts.size(); i += 2) {
        if (!parts[i].isEmpty())
            names << parts[i];
    }
    return names;
}

// The patterns of a name filter, "video (*.flv *.FLV)" or "*.prf".
QList<QRegularExpression> patternsOf(const QString& filter)
{
    QString patterns = filter;
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    const qsizetype close = filter.lastIndexOf(QLatin1Char(')'));
    if (open >= 0 && close > open)
        patterns = filter.mid(open + 1, close - open - 1);
    QList<QRegularExpression> found;
    for (const QString& pattern : patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (pattern == QLatin1String("*"))
            return {};
        found << QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern));
    }
    return found;
}

// A row of the list: folders before files whichever way it is sorted, each
// column by its own value.
class EntryItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;

    bool isFolder = false;

    bool operator<(const QTreeWidgetItem& other) const override
    {
        const auto& that = static_cast<const EntryItem&>(other);
        const QTreeWidget* list = treeWidget();
        const bool ascending = !list || list->header()->sortIndicatorOrder() == Qt::AscendingOrder;
        if (isFolder != that.isFolder)
            return ascending ? isFolder : !isFolder;
        const int column = list ? list->sortColumn() : NameColumn;
        if (column != NameColumn) {
            const QVariant mine = data(column, SortRole);
            const QVariant theirs = that.data(column, SortRole);
            if (mine != theirs)
                return QVariant::compare(mine, theirs) == QPartialOrdering::Less;
        }
        const int byCase = text(NameColumn).compare(that.text(NameColumn), Qt::CaseInsensitive);
        return byCase != 0 ? byCase < 0 : text(NameColumn) < that.text(NameColumn);
    }
};

} // namespace

FileChooser::FileChooser(QWidget* parent, Mode mode, const platform::ShownText& title, const QString& startFolder)
    : QDialog(parent), m_mode(mode), m_startFolder(startFolder.isEmpty() ? QDir::homePath() : startFolder)
{
    setObjectName(QStringLiteral("FileChooser"));
    setShownTitle(*this, title);
    setSizeGripEnabled(true);

    LookInLabel = new QLabel(QStringLiteral("Look in:"), this);
    PathField = new QLineEdit(this);
    PathField->setObjectName(QStringLiteral("PathField"));
    LookInLabel->setBuddy(PathField);
    UpButton = new QToolButton(this);
    UpButton->setObjectName(QStringLiteral("UpButton"));
    UpButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    UpButton->setToolTip(QStringLiteral("Parent Directory"));

    Places = new QListWidget(this);
    Places->setObjectName(QStringLiteral("Places"));
    Places->setMaximumWidth(170);
    const auto place = [this](QStyle::StandardPixmap icon, const QString& text, const QString& path) {
        auto* item = new QListWidgetItem(style()->standardIcon(icon), text, Places);
        item->setData(Qt::UserRole, path);
        item->setToolTip(shownPath(path));
    };
    place(QStyle::SP_DirHomeIcon, QStringLiteral("Home"), QDir::homePath());
    place(QStyle::SP_DriveHDIcon, QStringLiteral("File System"), QStringLiteral("/"));
    const QString startName = nameOf(QDir::cleanPath(m_startFolder));
    place(QStyle::SP_DirIcon, startName.isEmpty() ? QStringLiteral("/") : platform::shownName(startName),
          QDir::cleanPath(m_startFolder));

    EntryList = new QTreeWidget(this);
    EntryList->setObjectName(QStringLiteral("EntryList"));
    EntryList->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Date Modified")});
    EntryList->setRootIsDecorated(false);
    EntryList->setUniformRowHeights(true);
    EntryList->setSelectionMode(mode == Mode::OpenFiles ? QAbstractItemView::ExtendedSelection
                                                        : QAbstractItemView::SingleSelection);
    EntryList->setSortingEnabled(true);
    EntryList->sortByColumn(NameColumn, Qt::AscendingOrder);
    EntryList->header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    EntryList->header()->setStretchLastSection(false);
    FolderState = new QLabel(this);
    FolderState->setObjectName(QStringLiteral("FolderState"));
    FolderState->setAlignment(Qt::AlignCenter);
    FolderState->setWordWrap(true);
    FolderState->setAutoFillBackground(true);
    FolderState->setBackgroundRole(QPalette::Base);
    ListPages = new QStackedWidget(this);
    ListPages->setObjectName(QStringLiteral("ListPages"));
    ListPages->addWidget(EntryList);
    ListPages->addWidget(FolderState);

    NameField = new QLineEdit(this);
    NameField->setObjectName(QStringLiteral("NameField"));
    auto* nameLabel =
        new QLabel(mode == Mode::Folder ? QStringLiteral("Directory:") : QStringLiteral("File name:"), this);
    nameLabel->setBuddy(NameField);
    FileTypeBox = new QComboBox(this);
    FileTypeBox->setObjectName(QStringLiteral("FileTypeBox"));
    auto* typeLabel = new QLabel(QStringLiteral("Files of type:"), this);
    typeLabel->setBuddy(FileTypeBox);
    const char* acceptText = mode == Mode::Save ? "Save" : mode == Mode::Folder ? "Choose" : "Open";
    AcceptButton = new QPushButton(QString::fromLatin1(acceptText), this);
    AcceptButton->setObjectName(QStringLiteral("AcceptButton"));
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    // Return is the chooser's own (keyPressEvent): in the path field it goes
    // to the folder typed.
    for (QPushButton* button : {AcceptButton, CancelButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    auto* top = new QHBoxLayout;
    top->addWidget(LookInLabel);
    top->addWidget(PathField, 1);
    top->addWidget(UpButton);
    auto* middle = new QHBoxLayout;
    middle->addWidget(Places);
    middle->addWidget(ListPages, 1);
    auto* bottom = new QGridLayout;
    bottom->addWidget(nameLabel, 0, 0);
    bottom->addWidget(NameField, 0, 1);
    bottom->addWidget(AcceptButton, 0, 2);
    bottom->addWidget(typeLabel, 1, 0);
    bottom->addWidget(FileTypeBox, 1, 1);
    bottom->addWidget(CancelButton, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);
    if (mode == Mode::Folder) {
        typeLabel->hide();
        FileTypeBox->hide();
    }
    setFilters({});
    resize(760, 460);

    connect(UpButton, &QToolButton::clicked, this, [this] {
        goToFolder(parentOf(m_folder), false);
        NameField->clear();
    });
    connect(Places, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { goToFolder(item->data(Qt::UserRole).toString(), true); });
    connect(EntryList, &QTreeWidget::itemSelectionChanged, this, &FileChooser::takeSelection);
    connect(EntryList, &QTreeWidget::itemActivated, this, &FileChooser::activateEntry);
    connect(NameField, &QLineEdit::textEdited, this, &FileChooser::selectTypedNames);
    connect(FileTypeBox, &QComboBox::currentIndexChanged, this, &FileChooser::fillList);
    connect(AcceptButton, &QPushButton::clicked, this, &FileChooser::accept);
    connect(CancelButton, &QPushButton::clicked, this, &FileChooser::reject);

    NameField->setFocus(Qt::OtherFocusReason);
    goToFolder(m_startFolder, true);
}

void FileChooser::setAcceptText(const QString& text)
{
    AcceptButton->setText(text);
}

void FileChooser::setLookInText(const QString& text)
{
    LookInLabel->setText(text);
}

void FileChooser::setFileTypes(const QString& filterText)
{
    setFilters(dialogNameFilters(filterText));
    // The executable type stands for executable files, whatever their names.
    m_executableOnly =
        filterText.split(QLatin1Char(';'), Qt::SkipEmptyParts).contains(QLatin1String(ExecutableFileTypeName));
    fillList();
}

void FileChooser::setNameFilters(const QString& filters)
{
    setFilters(filters.split(QStringLiteral(";;"), Qt::SkipEmptyParts));
    fillList();
}

void FileChooser::setFilters(const QStringList& nameFilters)
{
    m_filters.clear();
    for (const QString& filter : nameFilters)
        m_filters.push_back({filter, patternsOf(filter)});
    if (m_filters.empty())
        m_filters.push_back({QStringLiteral("All Files (*)"), {}});
    const QSignalBlocker quiet(FileTypeBox);
    FileTypeBox->clear();
    for (const Filter& filter : m_filters)
        FileTypeBox->addItem(filter.label);
}

void FileChooser::proposeName(const QString& name)
{
    m_proposedName = name;
    const QString shown = platform::shownName(name);
    NameField->setText(shown);
    // The name before its extension selected, to be typed over.
    const qsizetype dot = shown.lastIndexOf(QLatin1Char('.'));
    NameField->setSelection(0, int(dot > 0 ? dot : shown.size()));
}

void FileChooser::goTo(const QString& folder)
{
    goToFolder(folder, false);
}

void FileChooser::goToFolder(const QString& folder, bool orAbove)
{
    const QString target = QDir::cleanPath(folder);
    if (!m_folder.isEmpty())
        m_previousFolder = m_folder;
    m_folder = target;
    PathField->setText(shownPath(target));
    m_entries.clear();
    EntryList->clear();
    // A look at a name typed in the folder left is no one's now.
    ++m_lookSerial;
    m_lookHeld = false;
    m_listingHeld = false;
    showList();
    const int serial = ++m_listingSerial;
    platform::valueBeside<platform::FolderListing>(
        this, {asFolder(target)},
        [target, orAbove] { return platform::listFolder(platform::lookUpTypedPath(target).path, orAbove); },
        [this, serial, orAbove](const platform::FolderListing& listing) {
            if (serial != m_listingSerial)
                return;
            if (!listing.isFolder && !orAbove) {
                // No folder under that name: back to the one left.
                QApplication::beep();
                goToFolder(m_previousFolder.isEmpty() ? m_startFolder : m_previousFolder, true);
                return;
            }
            showListing(listing);
        },
        [this, serial, target](const QString& /*heldOn*/) {
            if (serial != m_listingSerial)
                return;
            m_listingHeld = true;
            showHeld(platform::notAnsweringText(asFolder(target)));
        });
}

void FileChooser::goToTyped()
{
    const QString typed = PathField->text();
    if (typed.isEmpty())
        return;
    goToFolder(typed.startsWith(QLatin1Char('/')) ? typed : joined(m_folder, typed), false);
}

void FileChooser::showListing(const platform::FolderListing& listing)
{
    m_folder = listing.folder;
    PathField->setText(shownPath(m_folder));
    m_entries = listing.entries;
    m_listingHeld = false;
    fillList();
    if (!m_lookHeld)
        showList();
}

bool FileChooser::listed(const platform::ListedEntry& entry) const
{
    if (entry.name.startsWith(QLatin1Char('.')))
        return false;
    if (entry.isFolder)
        return true;
    if (m_mode == Mode::Folder || (m_executableOnly && !entry.isExecutable))
        return false;
    const int at = FileTypeBox->currentIndex();
    if (at < 0 || size_t(at) >= m_filters.size() || m_filters[size_t(at)].patterns.isEmpty())
        return true;
    const QString shown = platform::shownName(entry.name);
    for (const QRegularExpression& pattern : m_filters[size_t(at)].patterns) {
        if (pattern.match(shown).hasMatch())
            return true;
    }
    return false;
}

void FileChooser::fillList()
{
    EntryList->setSortingEnabled(false);
    EntryList->clear();
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
    const QLocale locale;
    QList<QTreeWidgetItem*> items;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const platform::ListedEntry& entry = m_entries[i];
        if (!listed(entry))
            continue;
        auto* item = new EntryItem;
        item->isFolder = entry.isFolder;
        item->setText(NameColumn, platform::shownName(entry.name));
        item->setIcon(NameColumn, entry.isFolder ? folderIcon : fileIcon);
        item->setData(NameColumn, EntryRole, qulonglong(i));
        if (!entry.isFolder) {
            item->setText(SizeColumn, locale.formattedDataSize(entry.size));
            item->setTextAlignment(SizeColumn, Qt::AlignRight | Qt::AlignVCenter);
        }
        item->setData(SizeColumn, SortRole, entry.isFolder ? qint64(0) : entry.size);
        item->setText(ModifiedColumn, locale.toString(entry.modified, QLocale::ShortFormat));
        item->setData(ModifiedColumn, SortRole, entry.modified);
        items << item;
    }
    EntryList->addTopLevelItems(items);
    EntryList->setSortingEnabled(true);
    EntryList->resizeColumnToContents(SizeColumn);
    EntryList->resizeColumnToContents(ModifiedColumn);
}

void FileChooser::showHeld(const QString& text)
{
    FolderState->setText(text);
    ListPages->setCurrentWidget(FolderState);
}

void FileChooser::showList()
{
    ListPages->setCurrentWidget(EntryList);
}

void FileChooser::takeSelection()
{
    if (m_takingSelection)
        return;
    QStringList names;
    for (QTreeWidgetItem* item : EntryList->selectedItems()) {
        const auto* entry = static_cast<EntryItem*>(item);
        if (entry->isFolder == (m_mode == Mode::Folder))
            names << entry->text(NameColumn);
    }
    if (names.isEmpty())
        return;
    if (names.size() == 1) {
        NameField->setText(names.front());
        return;
    }
    for (QString& name : names)
        name = QLatin1Char('"') + name + QLatin1Char('"');
    NameField->setText(names.join(QLatin1Char(' ')));
}

void FileChooser::selectTypedNames()
{
    // A name typed as the list shows it selects its row.
    const QStringList names = typedNames(NameField->text());
    m_takingSelection = true;
    EntryList->clearSelection();
    for (int row = 0; row < EntryList->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = EntryList->topLevelItem(row);
        if (names.contains(item->text(NameColumn)))
            item->setSelected(true);
    }
    m_takingSelection = false;
}

void FileChooser::activateEntry()
{
    auto* item = static_cast<EntryItem*>(EntryList->currentItem());
    if (!item)
        return;
    const size_t at = size_t(item->data(NameColumn, EntryRole).toULongLong());
    if (at >= m_entries.size())
        return;
    if (item->isFolder) {
        NameField->clear();
        goToFolder(joined(m_folder, m_entries[at].name), false);
        return;
    }
    NameField->setText(item->text(NameColumn));
    accept();
}

QStringList FileChooser::typedPaths() const
{
    QStringList names = typedNames(NameField->text());
    if (m_mode != Mode::OpenFiles && names.size() > 1)
        names = names.mid(0, 1);
    const QString proposed = platform::shownName(m_proposedName);
    const QString suffix = m_defaultSuffix.isEmpty() ? QString() : QLatin1Char('.') + m_defaultSuffix;
    QStringList paths;
    for (const QString& name : names) {
        if (name.startsWith(QLatin1Char('/'))) {
            paths << name;
            continue;
        }
        // A name as it is shown: the file listed so, or the name proposed.
        QString own = name;
        for (const platform::ListedEntry& entry : m_entries) {
            if (platform::holdsRawBytes(entry.name) && platform::shownName(entry.name) == name) {
                own = entry.name;
                break;
            }
        }
        if (own == name && m_mode == Mode::Save && !m_proposedName.isEmpty()) {
            if (name == proposed)
                own = m_proposedName;
            else if (!suffix.isEmpty() && name == proposed + suffix)
                own = m_proposedName + suffix;
        }
        paths << joined(m_folder, own);
    }
    return paths;
}

void FileChooser::accept()
{
    const QStringList paths = typedPaths();
    if (paths.isEmpty()) {
        if (m_mode == Mode::Folder) {
            m_chosen = {m_folder};
            QDialog::accept();
        }
        return;
    }
    // Whether each names a folder, a file or nothing (and a save name
    // without an extension, with it) is looked up beside the window.
    struct Found {
        std::vector<platform::TypedPath> typed;
        std::vector<platform::TypedPath> suffixed;
    };
    const QString suffix = m_mode == Mode::Save ? m_defaultSuffix : QString();
    // Each path's folder, then the path as a folder: where the look is held
    // names the folder that does not answer, the path's own where it is one
    // (a mount typed).
    QStringList lookedAt;
    for (const QString& path : paths) {
        for (const QString& folder : {asFolder(parentOf(path)), asFolder(path)}) {
            if (!lookedAt.contains(folder))
                lookedAt << folder;
        }
    }
    const int serial = ++m_lookSerial;
    platform::valueBeside<Found>(
        this, lookedAt,
        [paths, suffix] {
            Found found;
            for (const QString& path : paths) {
                found.typed.push_back(platform::lookUpTypedPath(path));
                if (!suffix.isEmpty() && found.typed.back().kind != PathKind::Folder
                    && !nameOf(path).contains(QLatin1Char('.')))
                    found.suffixed.push_back(platform::lookUpTypedPath(path + QLatin1Char('.') + suffix));
                else
                    found.suffixed.push_back(found.typed.back());
            }
            return found;
        },
        [this, serial](const Found& found) {
            if (serial != m_lookSerial)
                return;
            m_lookHeld = false;
            if (!m_listingHeld)
                showList();
            answerTyped(found.typed, found.suffixed);
        },
        [this, serial](const QString& heldOn) {
            if (serial != m_lookSerial)
                return;
            m_lookHeld = true;
            showHeld(platform::notAnsweringText(heldOn));
        });
}

void FileChooser::answerTyped(const std::vector<platform::TypedPath>& found,
                              const std::vector<platform::TypedPath>& suffixed)
{
    if (found.empty())
        return;
    if (m_mode == Mode::Folder) {
        if (found.front().kind != PathKind::Folder) {
            dialogs().warning(this,
                              QStringLiteral("%1\nDirectory not found.\nPlease verify the correct directory "
                                             "name was given.")
                                  .arg(platform::shownName(found.front().path)));
            return;
        }
        m_chosen = {found.front().path};
        QDialog::accept();
        return;
    }
    // A folder typed is entered.
    for (const platform::TypedPath& typed : found) {
        if (typed.kind == PathKind::Folder) {
            NameField->clear();
            goToFolder(typed.path, false);
            return;
        }
    }
    if (m_mode == Mode::Save) {
        const platform::TypedPath& target = suffixed.front();
        if (target.kind == PathKind::Folder) {
            NameField->clear();
            goToFolder(target.path, false);
            return;
        }
        if (target.kind == PathKind::File) {
            const QString replace = QStringLiteral("%1 already exists.\nDo you want to replace it?")
                                        .arg(platform::shownName(nameOf(target.path)));
            if (dialogs().question(this, replace, QString(), {QStringLiteral("Yes"), QStringLiteral("No")}, 1, 1) != 0)
                return;
        }
        m_chosen = {target.path};
        QDialog::accept();
        return;
    }
    QStringList chosen;
    for (const platform::TypedPath& typed : found) {
        if (typed.kind == PathKind::Missing) {
            dialogs().warning(this,
                              QStringLiteral("%1\nFile not found.\nPlease verify the correct file name was given.")
                                  .arg(platform::shownName(nameOf(typed.path))));
            return;
        }
        chosen << typed.path;
    }
    m_chosen = chosen;
    QDialog::accept();
}

void FileChooser::done(int result)
{
    // Whatever still comes of a listing or a look is no one's now.
    ++m_listingSerial;
    ++m_lookSerial;
    QDialog::done(result);
}

void FileChooser::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (PathField->hasFocus())
            goToTyped();
        else if (!EntryList->hasFocus()) // the list's own activation takes it
            accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace kestrova
