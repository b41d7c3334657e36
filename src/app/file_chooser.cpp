/*
 * Lets the user pick files, a folder or a save name by walking one folder at a time. Moves between
 * folders go through goToFolder, which empties the list and asks platform::valueBeside for a
 * listing; showListing takes the answer and fillList makes rows from m_entries. accept turns the
 * name field into paths, has them looked up the same way, and answerTyped then enters a folder,
 * warns, asks, or sets m_chosen and closes. Answers come later than their requests, so each
 * callback carries a serial number and does nothing once the member has counted on. The last
 * folder of each kind of choice sits in a static table that done writes and the constructor reads.
 */
#include "app/file_chooser.h"

#include "app/dialogs.h"
#include "app/file_types.h"
#include "app/shown_title.h"
#include "platform/native_names.h"
#include "platform/path_look.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringListModel>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace kestrova {

namespace {

using platform::PathKind;

// Unscoped, so the values pass as Qt's int column numbers; their order must match the header
// labels set in the constructor.
enum Column { NameColumn, SizeColumn, ModifiedColumn };
// On the name column: the row's index in m_entries. Rows are filtered and sorted, so the row
// number cannot serve for it.
constexpr int EntryRole = Qt::UserRole;
// The plain size or time behind a column's text. Sorted as text, "10" would come before "9".
constexpr int SortRole = Qt::UserRole + 1;

// Adds no second "/" under the root: "/" and "a" give "/a", "/home" and "a" give "/home/a".
QString joined(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// Expects a path without a closing "/": "/home/a" gives "/home". "/home", "/" itself and a name
// without any slash all give "/", so going up stops at the root.
QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// Empty for "/" or any path that ends in a slash. Without a slash lastIndexOf gives -1, and the
// whole text comes back.
QString nameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// A folder as the look names one: with a closing "/".
QString asFolder(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Used for the path field as well as for tooltips and messages, so goToTyped reads back text in
// this form.
QString shownPath(const QString& path)
{
    return QDir::toNativeSeparators(platform::shownName(path));
}

// The names typed in the name field: the whole text, or each name in double
// quotes when it holds any (as several chosen names are shown).
QStringList typedNames(const QString& text)
{
    // Without quotes spaces belong to the name: my film.flv is one name, not two.
    if (!text.contains(QLatin1Char('"')))
        return text.isEmpty() ? QStringList() : QStringList{text};
    QStringList names;
    // Splitting at the quotes leaves the quoted parts at the odd places: "a" "b" becomes an empty
    // part, a, a space, b and an empty part, so 1 and 3 are taken. A last quote left open still
    // gives its name.
    const QStringList parts = text.split(QLatin1Char('"'));
    for (qsizetype i = 1; i < parts.size(); i += 2) {
        // An empty pair of quotes names nothing; text with only such pairs gives an empty list, as
        // an empty field does.
        if (!parts[i].isEmpty())
            names << parts[i];
    }
    return names;
}

// The patterns of a name filter, "video (*.flv *.FLV)" or "*.prf".
QList<QRegularExpression> patternsOf(const QString& filter)
{
    // A filter without brackets is itself the list of patterns.
    QString patterns = filter;
    // The last brackets count, so a label may hold others before them: "video (old) (*.flv)" gives
    // *.flv.
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    const qsizetype close = filter.lastIndexOf(QLatin1Char(')'));
    if (open >= 0 && close > open)
        patterns = filter.mid(open + 1, close - open - 1);
    QList<QRegularExpression> found;
    for (const QString& pattern : patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // One "*" makes the other patterns pointless. The empty list returned means that every
        // file passes, which is how listed reads it.
        if (pattern == QLatin1String("*"))
            return {};
        // The expression is anchored, so it must match the whole name, and it minds case, which is
        // why a filter may list both *.flv and *.FLV.
        found << QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern));
    }
    return found;
}

// Why a call failed, in words: "permission denied".
QString reasonOf(int error)
{
    // strerror answers in the encoding of the locale. The first letter is lowered below because
    // the text follows a colon inside a sentence.
    QString reason = QString::fromLocal8Bit(std::strerror(error));
    if (!reason.isEmpty())
        reason[0] = reason[0].toLower();
    return reason;
}

QString quotedFolder(const QString& folder)
{
    return QLatin1Char('"') + shownPath(folder) + QLatin1Char('"');
}

// What the list says of a folder it cannot show.
QString folderProblem(const platform::FolderListing& listing, bool typed)
{
    // An error number wins over "there is no folder": something stands there but could not be
    // read. EIO fills in where a folder comes without a number, so the sentence always has a
    // reason.
    if (listing.isFolder || listing.error != 0)
        return QStringLiteral("The folder %1 cannot be read: %2.")
            .arg(quotedFolder(listing.folder), reasonOf(listing.error != 0 ? listing.error : EIO));
    // Without an error the words depend on how the user came: a typed path may never have existed,
    // while a folder clicked on was known before.
    return typed ? QStringLiteral("There is no folder %1.").arg(quotedFolder(listing.folder))
                 : QStringLiteral("The folder %1 is gone.").arg(quotedFolder(listing.folder));
}

// What the list says of a link whose target cannot be reached.
QString linkProblem(int error)
{
    // ENOTDIR belongs here too: part of the target's path is a file, so nothing can stand below
    // it.
    if (error == ENOENT || error == ENOTDIR)
        return QStringLiteral("Broken link");
    if (error == ELOOP)
        return QStringLiteral("Link loop");
    return QStringLiteral("Cannot be reached");
}

// Why a file chosen cannot be opened; empty when it can.
QString openProblem(const platform::TypedPath& typed, int readError)
{
    const QString name = platform::shownName(nameOf(typed.path));
    // There is no default, so a compiler that checks enum switches can point here when a new kind
    // is added.
    switch (typed.kind) {
    case PathKind::Missing:
        return QStringLiteral("%1\nFile not found.\nPlease verify the correct file name was given.").arg(name);
    case PathKind::BrokenLink:
        return QStringLiteral("%1\nThis link is broken: the file it leads to is not there.").arg(name);
    case PathKind::LinkLoop:
        return QStringLiteral("%1\nThis link leads back into itself (a link loop).").arg(name);
    case PathKind::Unreachable:
        return QStringLiteral("%1\nThe file cannot be opened: %2.").arg(name, reasonOf(typed.error));
    case PathKind::File:
    case PathKind::Folder:
        break;
    }
    // Reached for files and folders alone. The number comes from accept, which tries to read only
    // paths of kind File and leaves 0 for the rest.
    if (readError != 0)
        return QStringLiteral("%1\nThe file cannot be opened: %2.").arg(name, reasonOf(readError));
    return QString();
}

// What each kind of choice remembers, for as long as the program runs: the
// start folder it was first opened with, and the folder it was last
// answered in.
struct KindFolders {
    // Set once, by the first chooser of the kind that is given a start folder, and not changed
    // after that.
    QString firstStart;
    // Written by done, and only when the choice was accepted; a cancelled chooser leaves it alone.
    QString last;
};

// One table for all choosers of the program, made at the first call. Looking up a new kind with []
// adds an empty record, and adding records can move the others, so a reference into the table
// should not be kept for long.
QHash<QString, KindFolders>& kindFolders()
{
    static QHash<QString, KindFolders> folders;
    return folders;
}

// The text returned also becomes part of the key in kindFolders, so a save chooser without a title
// shares its remembered folder with one titled "Save As".
platform::ShownText titleOf(FileChooser::Mode mode, const platform::ShownText& title)
{
    if (!title.text().isEmpty())
        return title;
    switch (mode) {
    case FileChooser::Mode::Save:
        return QStringLiteral("Save As");
    case FileChooser::Mode::Folder:
        return QStringLiteral("Find Directory");
    case FileChooser::Mode::OpenFile:
    case FileChooser::Mode::OpenFiles:
        break;
    }
    return QStringLiteral("Open");
}

// A row of the list: folders before files whichever way it is sorted, each
// column by its own value.
class EntryItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;

    // Set by fillList before the row goes into the list, since sorting reads it.
    bool isFolder = false;

    // Called by the tree widget for each pair it sorts. It must stay a strict order: equal rows
    // are not less than each other either way round.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        // The cast holds because fillList adds only EntryItem rows to this list.
        const auto& that = static_cast<const EntryItem&>(other);
        const QTreeWidget* list = treeWidget();
        // For a descending sort Qt turns the comparison round. The folder rule is turned round as
        // well, and the two cancel out, which keeps folders on top.
        const bool ascending = !list || list->header()->sortIndicatorOrder() == Qt::AscendingOrder;
        if (isFolder != that.isFolder)
            return ascending ? isFolder : !isFolder;
        const int column = list ? list->sortColumn() : NameColumn;
        // Rows with the same size or time fall through to the name. Folders all carry size 0, so
        // sorting by size leaves them in name order.
        if (column != NameColumn) {
            const QVariant mine = data(column, SortRole);
            const QVariant theirs = that.data(column, SortRole);
            if (mine != theirs)
                return QVariant::compare(mine, theirs) == QPartialOrdering::Less;
        }
        // Case is ignored at first and decides only between names otherwise equal: "Film" and
        // "film" stand together, "Film" first.
        const int byCase = text(NameColumn).compare(that.text(NameColumn), Qt::CaseInsensitive);
        return byCase != 0 ? byCase < 0 : text(NameColumn) < that.text(NameColumn);
    }
};

} // namespace

// Settles the start folder, builds the controls, connects them and starts the first listing. That
// order matters: goToFolder needs the list, its pages and both completers, so it comes last.
FileChooser::FileChooser(QWidget* parent, Mode mode, const platform::ShownText& title, const QString& startFolder)
    : QDialog(parent), m_mode(mode)
{
    const platform::ShownText shownTitle = titleOf(mode, title);
    // The mode is in the key so that an open chooser and a folder chooser with the same title
    // remember separate folders. The line break keeps the number and the title apart.
    m_kind = QString::number(int(mode)) + QLatin1Char('\n') + shownTitle.text();
    // A kind of choice opened in the same folder as the first time (the
    // desktop, say), or in none, comes back to where it was last answered,
    // as the desktop's own dialogs do; a start folder of the caller's own
    // (the folder of the files chosen last) is taken as given.
    KindFolders& remembered = kindFolders()[m_kind];
    // Cleaned so that "/home/a/" and "/home/a" count as the same start when compared below.
    const QString start = QDir::cleanPath(startFolder);
    if (remembered.firstStart.isEmpty() && !startFolder.isEmpty())
        remembered.firstStart = start;
    // A copy, as the places list further down needs it too.
    const QString lastFolder = remembered.last;
    // Say a kind first opened in /desk and was answered in /films. Opened again in /desk or with
    // no folder, it starts in /films; opened in /music, it starts in /music.
    const bool backToTheLast = !lastFolder.isEmpty() && (startFolder.isEmpty() || start == remembered.firstStart);
    // With neither a remembered nor a given folder, the home folder is used.
    m_startFolder = backToTheLast ? lastFolder : !startFolder.isEmpty() ? startFolder : QDir::homePath();
    setObjectName(QStringLiteral("FileChooser"));
    setShownTitle(*this, shownTitle);
    setSizeGripEnabled(true);

    LookInLabel = new QLabel(QStringLiteral("Look in:"), this);
    PathField = new QLineEdit(this);
    PathField->setObjectName(QStringLiteral("PathField"));
    // The filter lets eventFilter take Return before the line edit or the dialog does. It starts
    // to be called here, while later controls are still unmade.
    PathField->installEventFilter(this);
    LookInLabel->setBuddy(PathField);
    UpButton = new QToolButton(this);
    UpButton->setObjectName(QStringLiteral("UpButton"));
    UpButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    UpButton->setToolTip(QStringLiteral("Parent Directory (Alt+Up)"));
    // Only these modes can make folders. In the others both pointers stay null, and the layout,
    // the tab order and the list's menu test for that.
    if (mode == Mode::Save || mode == Mode::Folder) {
        m_newFolder =
            new QAction(style()->standardIcon(QStyle::SP_FileDialogNewFolder), QStringLiteral("New Folder"), this);
        m_newFolder->setToolTip(QStringLiteral("Create New Folder"));
        NewFolderButton = new QToolButton(this);
        NewFolderButton->setObjectName(QStringLiteral("NewFolderButton"));
        NewFolderButton->setDefaultAction(m_newFolder);
        connect(m_newFolder, &QAction::triggered, this, &FileChooser::makeNewFolder);
    }
    m_hiddenFiles = new QAction(QStringLiteral("Show hidden files"), this);
    m_hiddenFiles->setCheckable(true);
    HiddenFilesButton = new QToolButton(this);
    HiddenFilesButton->setObjectName(QStringLiteral("HiddenFilesButton"));
    HiddenFilesButton->setDefaultAction(m_hiddenFiles);
    // Showing or hiding these files only filters m_entries again; the folder is not read anew.
    connect(m_hiddenFiles, &QAction::toggled, this, &FileChooser::fillList);

    Places = new QListWidget(this);
    Places->setObjectName(QStringLiteral("Places"));
    Places->setMaximumWidth(170);
    Places->installEventFilter(this);
    // The item keeps the plain path for going there, while the tooltip has it in its shown form.
    const auto place = [this](QStyle::StandardPixmap icon, const QString& text, const QString& path) {
        auto* item = new QListWidgetItem(style()->standardIcon(icon), text, Places);
        item->setData(Qt::UserRole, path);
        item->setToolTip(shownPath(path));
    };
    // nameOf gives nothing for the root, so the root is named "/".
    const auto nameOfFolder = [](const QString& folder) {
        const QString name = nameOf(QDir::cleanPath(folder));
        return name.isEmpty() ? QStringLiteral("/") : platform::shownName(name);
    };
    place(QStyle::SP_DirHomeIcon, QStringLiteral("Home"), QDir::homePath());
    place(QStyle::SP_DriveHDIcon, QStringLiteral("File System"), QStringLiteral("/"));
    // The last folder of this kind of choice, where it opens elsewhere.
    if (!lastFolder.isEmpty() && QDir::cleanPath(lastFolder) != QDir::cleanPath(m_startFolder))
        place(QStyle::SP_DirOpenIcon, nameOfFolder(lastFolder), QDir::cleanPath(lastFolder));
    place(QStyle::SP_DirIcon, nameOfFolder(m_startFolder), QDir::cleanPath(m_startFolder));

    EntryList = new QTreeWidget(this);
    EntryList->setObjectName(QStringLiteral("EntryList"));
    EntryList->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Date Modified")});
    EntryList->setRootIsDecorated(false);
    EntryList->setUniformRowHeights(true);
    EntryList->setSelectionMode(mode == Mode::OpenFiles ? QAbstractItemView::ExtendedSelection
                                                        : QAbstractItemView::SingleSelection);
    // No click or key opens an editor in the list. Only showNewFolder does, through editItem.
    EntryList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    EntryList->setSortingEnabled(true);
    EntryList->sortByColumn(NameColumn, Qt::AscendingOrder);
    EntryList->header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    // The last column would otherwise take the spare width that is meant for the names.
    EntryList->header()->setStretchLastSection(false);
    EntryList->setContextMenuPolicy(Qt::CustomContextMenu);
    EntryList->installEventFilter(this);
    FolderState = new QLabel(this);
    FolderState->setObjectName(QStringLiteral("FolderState"));
    FolderState->setAlignment(Qt::AlignCenter);
    FolderState->setWordWrap(true);
    FolderState->setAutoFillBackground(true);
    FolderState->setBackgroundRole(QPalette::Base);
    // One of two pages is seen: the rows, or a text that says why there are none. showList and
    // showHeld switch between them.
    ListPages = new QStackedWidget(this);
    ListPages->setObjectName(QStringLiteral("ListPages"));
    ListPages->addWidget(EntryList);
    ListPages->addWidget(FolderState);

    NameField = new QLineEdit(this);
    NameField->setObjectName(QStringLiteral("NameField"));
    NameField->installEventFilter(this);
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

    // Typed names and paths are completed from the folders' listings.
    m_nameCompletions = new QStringListModel(this);
    m_nameCompleter = new QCompleter(m_nameCompletions, this);
    NameField->setCompleter(m_nameCompleter);
    m_pathCompletions = new QStringListModel(this);
    m_pathCompleter = new QCompleter(m_pathCompletions, this);
    PathField->setCompleter(m_pathCompleter);
    // A Return in a completion list with none of it taken is the field's.
    m_nameCompleter->popup()->installEventFilter(this);
    m_pathCompleter->popup()->installEventFilter(this);

    auto* top = new QHBoxLayout;
    top->addWidget(LookInLabel);
    top->addWidget(PathField, 1);
    top->addWidget(UpButton);
    if (NewFolderButton)
        top->addWidget(NewFolderButton);
    top->addWidget(HiddenFilesButton);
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
    // Only hidden: fillList still runs in this mode, but listed turns files away before it asks
    // for the type.
    if (mode == Mode::Folder) {
        typeLabel->hide();
        FileTypeBox->hide();
    }
    // Tab goes through the chooser as its rows read.
    QWidget* const tabOrder[] = {PathField, UpButton,  NewFolderButton, HiddenFilesButton, Places,
                                 EntryList, NameField, FileTypeBox,     AcceptButton,      CancelButton};
    QWidget* before = nullptr;
    for (QWidget* widget : tabOrder) {
        // NewFolderButton is null when opening files, and the order then runs from UpButton
        // straight to HiddenFilesButton.
        if (!widget)
            continue;
        if (before)
            setTabOrder(before, widget);
        before = widget;
    }
    // Gives the type box its "All Files" entry, so it has a current type before the first listing
    // arrives.
    setFilters({});
    resize(760, 460);

    connect(UpButton, &QToolButton::clicked, this, &FileChooser::goUp);
    // The true lets the listing answer with a folder above when the place itself is gone;
    // showListing then takes over the folder really listed.
    connect(Places, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { goToFolder(item->data(Qt::UserRole).toString(), true, Reached::Opened); });
    connect(EntryList, &QTreeWidget::itemSelectionChanged, this, &FileChooser::takeSelection);
    connect(EntryList, &QTreeWidget::itemActivated, this, &FileChooser::activateEntry);
    // Comes for any change to a row in the list, not only for a name typed; renameNewFolder picks
    // out the one it waits for.
    connect(EntryList, &QTreeWidget::itemChanged, this, &FileChooser::renameNewFolder);
    connect(EntryList, &QWidget::customContextMenuRequested, this, &FileChooser::showListMenu);
    // textEdited comes from the user's typing and not from setText, so the names that
    // takeSelection writes do not come back here.
    connect(NameField, &QLineEdit::textEdited, this, &FileChooser::selectTypedNames);
    connect(NameField, &QLineEdit::textEdited, this, [this] { offerCompletion(NameField); });
    connect(PathField, &QLineEdit::textEdited, this, [this] { offerCompletion(PathField); });
    connect(FileTypeBox, &QComboBox::currentIndexChanged, this, &FileChooser::fillList);
    connect(AcceptButton, &QPushButton::clicked, this, &FileChooser::accept);
    connect(CancelButton, &QPushButton::clicked, this, &FileChooser::reject);

    NameField->setFocus(Qt::OtherFocusReason);
    goToFolder(m_startFolder, true, Reached::Opened);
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
    // Comes after m_executableOnly is set, because listed reads it for each entry.
    fillList();
}

void FileChooser::setNameFilters(const QString& filters)
{
    // Filters come parted by double semicolons, as in Qt's own dialogs: "video (*.flv);;all (*)"
    // makes two types.
    setFilters(filters.split(QStringLiteral(";;"), Qt::SkipEmptyParts));
    fillList();
}

// Replaces m_filters and the type box together, as the box's index is used as the index in
// m_filters. The list is not filled again here; the callers do that.
void FileChooser::setFilters(const QStringList& nameFilters)
{
    m_filters.clear();
    for (const QString& filter : nameFilters)
        m_filters.push_back({filter, patternsOf(filter)});
    // At least one type always stands, with no patterns, so every file passes.
    if (m_filters.empty())
        m_filters.push_back({QStringLiteral("All Files (*)"), {}});
    // clear and addItem change the current index, which would call fillList in the middle of the
    // change.
    const QSignalBlocker quiet(FileTypeBox);
    FileTypeBox->clear();
    for (const Filter& filter : m_filters)
        FileTypeBox->addItem(filter.label);
}

// Keeps the name as given next to the shown form in the field, so that typedPaths can return the
// given one if the user leaves the text as it is.
void FileChooser::proposeName(const QString& name)
{
    m_proposedName = name;
    const QString shown = platform::shownName(name);
    NameField->setText(shown);
    // The name before its extension selected, to be typed over.
    const qsizetype dot = shown.lastIndexOf(QLatin1Char('.'));
    // "film.flv" has its dot at 4, so "film" is selected. With the dot at 0 (".prf") or no dot at
    // all, the whole name is.
    NameField->setSelection(0, int(dot > 0 ? dot : shown.size()));
}

void FileChooser::goTo(const QString& folder)
{
    goToFolder(folder, false);
}

// At the root parentOf gives "/" again, so this only lists it anew. The name field is emptied
// because its text would now be joined to another folder.
void FileChooser::goUp()
{
    goToFolder(parentOf(m_folder), false);
    NameField->clear();
}

void FileChooser::goThroughHistory(int step)
{
    const qsizetype at = m_historyAt + step;
    // Nothing lies further back or forward, so the folder and the name field stay as they are.
    if (at < 0 || at >= m_history.size())
        return;
    // Moved before goToFolder, which then finds its target already current and keeps the way
    // forward. With /a, /b, /c and a step back from /c, /c can still be reached.
    m_historyAt = at;
    NameField->clear();
    goToFolder(m_history.at(at), false, Reached::Opened);
}

// Shows the new folder as current at once and empties the list; the rows follow when the listing
// answers. orAbove lets that listing settle for a folder above, and how only changes the words
// used if there is none.
void FileChooser::goToFolder(const QString& folder, bool orAbove, Reached how)
{
    const QString target = QDir::cleanPath(folder);
    // Going to the current folder again, as F5 does, adds no step. The test for a negative place
    // comes first, since nothing is in the history at the first call.
    if (m_historyAt < 0 || m_history.at(m_historyAt) != target) {
        // A folder gone to anew ends the way forward.
        m_history.resize(m_historyAt + 1);
        m_history.append(target);
        m_historyAt = m_history.size() - 1;
    }
    // Set before the listing arrives, so names typed meanwhile are joined to the folder the
    // chooser is going to.
    m_folder = target;
    closeCompletions();
    PathField->setText(shownPath(target));
    // Emptied together with the rows, which hold indexes into it.
    m_entries.clear();
    // The row it points to is deleted by the clear below.
    m_editedFolder = nullptr;
    m_folderProblem.clear();
    EntryList->clear();
    // A look at a name typed in the folder left is no one's now.
    ++m_lookSerial;
    m_lookHeld = false;
    m_listingHeld = false;
    showList();
    // Counting up makes the answers still due for earlier folders fall away in the callbacks
    // below.
    const int serial = ++m_listingSerial;
    // The first function does the reading and has copies only, no member of the chooser. The
    // second takes the result, and the last tells that the folder is not answering; a result that
    // comes after that is still shown.
    platform::valueBeside<platform::FolderListing>(
        this, {asFolder(target)},
        [target, orAbove] { return platform::listFolder(platform::lookUpTypedPath(target).path, orAbove); },
        [this, serial, how](const platform::FolderListing& listing) {
            if (serial != m_listingSerial)
                return;
            // The chooser stays where it was sent, Up and the places
            // working, and says why it shows nothing.
            if (!listing.isFolder || listing.error != 0)
                m_folderProblem = folderProblem(listing, how == Reached::Typed);
            showListing(listing);
        },
        [this, serial, target](const QString& /*heldOn*/) {
            if (serial != m_listingSerial)
                return;
            // Until a listing arrives this keeps lookAnswered from uncovering the empty list, and
            // offerCompletion from using the empty m_entries.
            m_listingHeld = true;
            showHeld(platform::notAnsweringText(asFolder(target)));
        });
}

void FileChooser::goToTyped()
{
    const QString typed = PathField->text();
    if (typed.isEmpty())
        return;
    // A path without a leading "/" starts at the folder shown. In /home/a, "../b" becomes
    // /home/a/../b, which goToFolder cleans to /home/b.
    goToFolder(typed.startsWith(QLatin1Char('/')) ? typed : joined(m_folder, typed), false, Reached::Typed);
}

void FileChooser::showListing(const platform::FolderListing& listing)
{
    // Where the folder asked for was left for one above it, that is the one
    // gone to.
    if (m_historyAt >= 0)
        m_history[m_historyAt] = listing.folder;
    // Taken from the listing, because paths are joined to m_folder and must name the folder the
    // entries came from.
    m_folder = listing.folder;
    PathField->setText(shownPath(m_folder));
    m_entries = listing.entries;
    m_listingHeld = false;
    // The names kept for completion may be older than this listing, so they are read again when
    // next needed.
    m_completedFolder.clear();
    fillList();
    // While a look at typed names is held, its message stays in front; the rows are filled behind
    // it.
    if (!m_lookHeld)
        showList();
    // Comes after fillList, since the new folder's row has to exist to be found.
    if (!m_newFolderName.isEmpty())
        showNewFolder();
}

// Decides for the rows and for completion alike, so neither offers a name the other leaves out for
// its type or its dot.
bool FileChooser::listed(const platform::ListedEntry& entry) const
{
    // Tested before the folder case, so folders with a leading dot are hidden as well.
    if (entry.name.startsWith(QLatin1Char('.')) && !m_hiddenFiles->isChecked())
        return false;
    // Folders pass whatever type is chosen, or the user could not walk through them to the files.
    if (entry.isFolder)
        return true;
    if (m_mode == Mode::Folder || (m_executableOnly && !entry.isExecutable))
        return false;
    // A box without a current entry gives -1. That, an index past the filters and a type without
    // patterns all let the file through.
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

// Makes all rows anew from m_entries without reading the disk, which is enough when only the type
// or the hidden files setting changed. The selection is lost with the old rows.
void FileChooser::fillList()
{
    m_editedFolder = nullptr;
    // Off while rows go in; turning it on again sorts them once, by the column and direction the
    // user last chose.
    EntryList->setSortingEnabled(false);
    EntryList->clear();
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
    const QIcon linkIcon = style()->standardIcon(QStyle::SP_FileLinkIcon);
    const QLocale locale;
    QList<QTreeWidgetItem*> items;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const platform::ListedEntry& entry = m_entries[i];
        if (!listed(entry))
            continue;
        auto* item = new EntryItem;
        item->isFolder = entry.isFolder;
        item->setText(NameColumn, platform::shownName(entry.name));
        item->setIcon(NameColumn, entry.isFolder ? folderIcon : entry.linkError != 0 ? linkIcon : fileIcon);
        // The index in m_entries, not in the list: entries left out by listed still count.
        item->setData(NameColumn, EntryRole, qulonglong(i));
        if (entry.linkError != 0) {
            // Not a file of no bytes: a link that leads nowhere.
            item->setText(SizeColumn, linkProblem(entry.linkError));
            item->setToolTip(NameColumn,
                             linkProblem(entry.linkError) + QStringLiteral(": ") + reasonOf(entry.linkError));
        } else if (!entry.isFolder) {
            item->setText(SizeColumn, locale.formattedDataSize(entry.size));
            item->setTextAlignment(SizeColumn, Qt::AlignRight | Qt::AlignVCenter);
        }
        // Size 0 makes folders equal to each other here, so the name decides between them.
        item->setData(SizeColumn, SortRole, entry.isFolder ? qint64(0) : entry.size);
        item->setText(ModifiedColumn, locale.toString(entry.modified, QLocale::ShortFormat));
        // The time itself, as the short text of a date does not sort in order of time.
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
    // A folder that could not be shown keeps its message even when a look ends, rather than giving
    // way to an empty list.
    if (!m_folderProblem.isEmpty()) {
        showHeld(m_folderProblem);
        return;
    }
    ListPages->setCurrentWidget(EntryList);
}

void FileChooser::takeSelection()
{
    // Set while selectTypedNames selects rows; otherwise each row selected would write over the
    // text being typed.
    if (m_takingSelection)
        return;
    QStringList names;
    for (QTreeWidgetItem* item : EntryList->selectedItems()) {
        const auto* entry = static_cast<EntryItem*>(item);
        // A folder chooser takes folders and the other modes take files. Selecting a folder while
        // saving therefore leaves the typed name alone.
        if (entry->isFolder == (m_mode == Mode::Folder))
            names << entry->text(NameColumn);
    }
    if (names.isEmpty())
        return;
    // One name goes in without quotes; typedNames reads it back whole, spaces included.
    if (names.size() == 1) {
        NameField->setText(names.front());
        return;
    }
    // The quotes are what typedNames splits at, so several names come back as the same list.
    for (QString& name : names)
        name = QLatin1Char('"') + name + QLatin1Char('"');
    NameField->setText(names.join(QLatin1Char(' ')));
}

void FileChooser::selectTypedNames()
{
    // A name typed as the list shows it selects its row.
    const QStringList names = typedNames(NameField->text());
    // Must be set before clearSelection, which reports a change of its own, and taken back once
    // the last row is done.
    m_takingSelection = true;
    EntryList->clearSelection();
    for (int row = 0; row < EntryList->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = EntryList->topLevelItem(row);
        if (names.contains(item->text(NameColumn)))
            item->setSelected(true);
    }
    m_takingSelection = false;
}

// Enters a folder or accepts files. The row may be null, since the list's Return passes the
// current item even when there is none.
void FileChooser::activateEntry(QTreeWidgetItem* activated)
{
    auto* item = static_cast<EntryItem*>(activated);
    const QList<QTreeWidgetItem*> selected = EntryList->selectedItems();
    // If files are selected too, activating a folder row does not enter it; the files are taken
    // instead. In a folder chooser this is false, so folders are entered.
    const bool filesSelected = m_mode != Mode::Folder
        && std::any_of(selected.cbegin(), selected.cend(),
                       [](const QTreeWidgetItem* row) { return !static_cast<const EntryItem*>(row)->isFolder; });
    if (item && item->isFolder && !filesSelected) {
        const size_t at = size_t(item->data(NameColumn, EntryRole).toULongLong());
        if (at >= m_entries.size())
            return;
        NameField->clear();
        // Uses the entry's own name rather than the row's text, because the shown form can differ
        // from the name on disk.
        goToFolder(joined(m_folder, m_entries[at].name), false);
        return;
    }
    // Files: every one selected, as the name field names them.
    if (filesSelected || (item && m_mode != Mode::Folder))
        accept();
}

// Turns the field's text into full paths. Shown names are mapped back to the names on disk, since
// looking up the shown form would miss a file whose name holds raw bytes.
QStringList FileChooser::typedPaths() const
{
    QStringList names = typedNames(NameField->text());
    // Only one name can be answered outside OpenFiles, so the first is taken and the rest dropped.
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
            // Only names with raw bytes need the way back. Where two of them are shown alike, the
            // first listed is taken.
            if (platform::holdsRawBytes(entry.name) && platform::shownName(entry.name) == name) {
                own = entry.name;
                break;
            }
        }
        // Tried only if no listed file matched. With the suffix "prf", the proposed name typed as
        // shown gives the name as proposed, and the same with ".prf" added gives that name plus
        // ".prf".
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

// What the look at the names typed found: each path's kind (and a save name
// without an extension, with it), whether each file can be read, and of a
// save name's folder whether it stands and can be written.
struct FileChooser::Found {
    // One entry for each path, in the order typed; suffixed and readErrors go by the same index.
    std::vector<platform::TypedPath> typed;
    // Repeats the typed path where no suffix is added, so it can be indexed without a test.
    std::vector<platform::TypedPath> suffixed;
    // 0 where the file can be read and also where reading was not tried.
    std::vector<int> readErrors;
    // Filled in only when saving, and only if the save name is not itself a folder.
    platform::TypedPath saveFolder;
    int saveFolderError = 0;
};

// Starts the look at the typed names and returns; the chooser closes later, from answerTyped, or
// stays open. Only a folder chooser with nothing typed closes right here.
void FileChooser::accept()
{
    const QStringList paths = typedPaths();
    if (paths.isEmpty()) {
        // With no name typed, the folder shown is the choice. The other modes need a name, so they
        // do nothing.
        if (m_mode == Mode::Folder) {
            m_chosen = {m_folder};
            QDialog::accept();
        }
        return;
    }
    // Whether each names a folder, a file or nothing (and a save name
    // without an extension, with it) is looked up beside the window.
    const QString suffix = m_mode == Mode::Save ? m_defaultSuffix : QString();
    const bool opens = m_mode == Mode::OpenFile || m_mode == Mode::OpenFiles;
    const bool saves = m_mode == Mode::Save;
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
    // A second Return while a look is under way makes a new look, and the first one's answer is
    // dropped, so no question is asked twice.
    const int serial = ++m_lookSerial;
    platform::valueBeside<Found>(
        this, lookedAt,
        [paths, suffix, opens, saves] {
            // Works on the copies captured above and touches no member of the chooser. The result
            // is filled in whole before answerTyped reads it.
            Found found;
            for (const QString& path : paths) {
                found.typed.push_back(platform::lookUpTypedPath(path));
                const platform::TypedPath& typed = found.typed.back();
                // With the suffix "prf", "film" is looked up as "film.prf". "film.v2" has a dot
                // and stays as it is, as does the name of an existing folder.
                if (!suffix.isEmpty() && typed.kind != PathKind::Folder && !nameOf(path).contains(QLatin1Char('.')))
                    found.suffixed.push_back(platform::lookUpTypedPath(path + QLatin1Char('.') + suffix));
                else
                    found.suffixed.push_back(typed);
                found.readErrors.push_back(opens && typed.kind == PathKind::File ? platform::readError(typed.path) : 0);
            }
            // front is there because accept went on only with at least one path.
            if (saves && found.suffixed.front().kind != PathKind::Folder) {
                // A save name is taken only where it can be written.
                found.saveFolder = platform::lookUpTypedPath(parentOf(found.suffixed.front().path));
                // Asked only of a folder that stands; for any other kind answerTyped tells of that
                // instead.
                if (found.saveFolder.kind == PathKind::Folder)
                    found.saveFolderError = platform::writeError(found.saveFolder.path);
            }
            return found;
        },
        [this, serial](const Found& found) {
            if (serial != m_lookSerial)
                return;
            // The held message goes first, so it is not left behind a warning or a question.
            lookAnswered();
            answerTyped(found);
        },
        [this, serial](const QString& heldOn) {
            if (serial == m_lookSerial)
                lookHeldOn(heldOn);
        });
}

void FileChooser::lookHeldOn(const QString& heldOn)
{
    // Makes showListing leave this message up if a listing comes in while the look is still
    // waiting.
    m_lookHeld = true;
    showHeld(platform::notAnsweringText(heldOn));
}

void FileChooser::lookAnswered()
{
    m_lookHeld = false;
    if (!m_listingHeld)
        showList();
}

// The order of cases matters: a folder chooser answers first, then a typed folder is entered, and
// only then are names taken as files to save or open.
void FileChooser::answerTyped(const Found& found)
{
    if (found.typed.empty())
        return;
    if (m_mode == Mode::Folder) {
        const platform::TypedPath& typed = found.typed.front();
        // The chooser stays open after the warning, with the typed text left to be mended.
        if (typed.kind != PathKind::Folder) {
            const QString name = platform::shownName(typed.path);
            dialogs().warning(
                this,
                typed.kind == PathKind::Unreachable
                    ? QStringLiteral("%1\nThe directory cannot be reached: %2.").arg(name, reasonOf(typed.error))
                    : QStringLiteral("%1\nDirectory not found.\nPlease verify the correct "
                                     "directory name was given.")
                          .arg(name));
            return;
        }
        m_chosen = {typed.path};
        QDialog::accept();
        return;
    }
    // A folder typed is entered.
    for (const platform::TypedPath& typed : found.typed) {
        // One folder among several names is enough: it is entered and none of the files is chosen.
        if (typed.kind == PathKind::Folder) {
            NameField->clear();
            goToFolder(typed.path, false, Reached::Typed);
            return;
        }
    }
    if (m_mode == Mode::Save) {
        const platform::TypedPath& target = found.suffixed.front();
        // The typed name was no folder, but with its suffix it can be: "film" typed where
        // "film.prf" is a folder leads into that folder.
        if (target.kind == PathKind::Folder) {
            NameField->clear();
            goToFolder(target.path, false, Reached::Typed);
            return;
        }
        const QString name = platform::shownName(nameOf(target.path));
        const QString folder = quotedFolder(parentOf(target.path));
        QString problem;
        // Checked from the outside in: the folder reached, the folder there, the folder writable,
        // then the name itself. Only the first problem found is told.
        if (found.saveFolder.kind == PathKind::Unreachable)
            problem = QStringLiteral("%1\nThe folder %2 cannot be reached: %3.")
                          .arg(name, folder, reasonOf(found.saveFolder.error));
        else if (found.saveFolder.kind != PathKind::Folder)
            problem = QStringLiteral("%1\nThe folder %2 is not there.\nPlease verify the correct file name was given.")
                          .arg(name, folder);
        else if (found.saveFolderError != 0)
            problem = QStringLiteral("%1\nThe folder %2 cannot be written: %3.")
                          .arg(name, folder, reasonOf(found.saveFolderError));
        else if (target.kind == PathKind::LinkLoop)
            problem = QStringLiteral("%1\nThis link leads back into itself (a link loop).").arg(name);
        if (!problem.isEmpty()) {
            dialogs().warning(this, problem);
            return;
        }
        // A broken link counts as existing, since its name is already taken in the folder.
        if (target.kind == PathKind::File || target.kind == PathKind::BrokenLink) {
            const QString replace = QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(name);
            // 0 is the place of "Yes" in the list of answers; any other answer leaves the chooser
            // open with its text.
            if (dialogs().question(this, replace, QString(), {QStringLiteral("Yes"), QStringLiteral("No")}, 1, 1) != 0)
                return;
        }
        m_chosen = {target.path};
        QDialog::accept();
        return;
    }
    // All or nothing: the first file that cannot be opened ends this with a warning, and m_chosen
    // is set only once every name has passed.
    QStringList chosen;
    for (size_t i = 0; i < found.typed.size(); ++i) {
        const QString problem = openProblem(found.typed[i], found.readErrors[i]);
        if (!problem.isEmpty()) {
            dialogs().warning(this, problem);
            return;
        }
        chosen << found.typed[i].path;
    }
    m_chosen = chosen;
    QDialog::accept();
}

void FileChooser::makeNewFolder()
{
    // Made beside the window, as every call in the folder shown.
    // Its answer is taken while the folder is still the one shown.
    const QString folder = m_folder;
    // Remembered, not counted up: a listing still on its way stays valid. If the user goes
    // elsewhere first, the folder may still be made, but nothing is shown of it.
    const int serial = m_listingSerial;
    platform::valueBeside<platform::MadeFolder>(
        this, {asFolder(folder)}, [folder] { return platform::makeFolderIn(folder, QStringLiteral("New Folder")); },
        [this, serial, folder](const platform::MadeFolder& made) {
            if (serial != m_listingSerial)
                return;
            lookAnswered();
            if (made.error != 0) {
                dialogs().warning(this,
                                  QStringLiteral("A new folder cannot be made in %1: %2.")
                                      .arg(quotedFolder(folder), reasonOf(made.error)));
                return;
            }
            // Listed again, the new folder is named there.
            m_newFolderName = made.name;
            // Both are left for showListing, which calls showNewFolder when the fresh listing is
            // in, so they must be set before goToFolder.
            m_editNewFolder = true;
            goToFolder(folder, false);
        },
        [this, serial](const QString& heldOn) {
            if (serial == m_listingSerial)
                lookHeldOn(heldOn);
        });
}

void FileChooser::showNewFolder()
{
    // Taken and emptied in one step, so a later F5 does not select the row or open the editor
    // again, even if the folder was not found this time.
    const QString name = std::exchange(m_newFolderName, QString());
    const bool edit = std::exchange(m_editNewFolder, false);
    for (int row = 0; row < EntryList->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = EntryList->topLevelItem(row);
        const size_t at = size_t(item->data(NameColumn, EntryRole).toULongLong());
        // Compares the name on disk, not the row's text, as two names can be shown alike.
        if (at >= m_entries.size() || m_entries[at].name != name)
            continue;
        // Selects the row too, so in a folder chooser takeSelection puts its name in the name
        // field.
        EntryList->setCurrentItem(item);
        EntryList->scrollToItem(item);
        // After a renaming the row is only selected; the editor opens just once, for the folder
        // newly made.
        if (!edit)
            return;
        // Must come before m_editedFolder is set. A change of flags also reports itemChanged, and
        // renameNewFolder would take it for the end of the naming.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        m_editedFolder = item;
        EntryList->setFocus(Qt::OtherFocusReason);
        EntryList->editItem(item, NameColumn);
        return;
    }
}

// Runs when the editor hands its text to the row. The row already shows the new name then, while
// m_entries still holds the old one.
void FileChooser::renameNewFolder(QTreeWidgetItem* item, int column)
{
    if (item != m_editedFolder || column != NameColumn)
        return;
    // Cleared first, so one naming asks for one renaming only.
    m_editedFolder = nullptr;
    const size_t at = size_t(item->data(NameColumn, EntryRole).toULongLong());
    if (at >= m_entries.size())
        return;
    const QString from = m_entries[at].name;
    const QString to = item->text(NameColumn).trimmed();
    // An empty or unchanged name, one with a "/" and the two dot names are not tried on disk, as
    // none of them can name this folder within its own.
    if (to.isEmpty() || to == platform::shownName(from) || to.contains(QLatin1Char('/')) || to == QLatin1String(".")
        || to == QLatin1String("..")) {
        // The row shows the text just typed; filling the list again brings back the name from
        // m_entries.
        fillList();
        return;
    }
    // A folder chooser takes the folder by its new name.
    if (m_mode == Mode::Folder && NameField->text() == platform::shownName(from))
        NameField->setText(to);
    const QString folder = m_folder;
    // If another listing starts before the renaming answers, the answer is dropped: that folder's
    // rows are no longer these.
    const int serial = m_listingSerial;
    platform::valueBeside<int>(
        this, {asFolder(folder)}, [folder, from, to] { return platform::renameIn(folder, from, to); },
        [this, serial, folder, from, to](int error) {
            if (serial != m_listingSerial)
                return;
            lookAnswered();
            if (error != 0)
                dialogs().warning(
                    this,
                    QStringLiteral("The folder cannot be named \"%1\": %2.")
                        .arg(to, error == EEXIST ? QStringLiteral("that name stands already") : reasonOf(error)));
            // Listed again, the folder is selected under the name it has.
            // A look the user asked for meanwhile (Choose, clicked on the
            // new name before this answer came) stays theirs.
            m_newFolderName = error != 0 ? from : to;
            // goToFolder counts m_lookSerial up, which would drop the answer of such a look.
            // Putting the old number back lets it through.
            const int look = m_lookSerial;
            goToFolder(folder, false);
            m_lookSerial = look;
        },
        [this, serial](const QString& heldOn) {
            if (serial == m_listingSerial)
                lookHeldOn(heldOn);
        });
}

void FileChooser::showListMenu(const QPoint& at)
{
    QMenu menu(this);
    if (m_newFolder)
        menu.addAction(m_newFolder);
    menu.addAction(m_hiddenFiles);
    // The point comes in the viewport's coordinates, below the header, so it has to be mapped from
    // there and not from the list itself.
    dialogs().popupMenu(menu, EntryList->viewport()->mapToGlobal(at));
}

void FileChooser::offerCompletion(QLineEdit* field)
{
    const QString text = field->text();
    // Noted before the tests below, as fillCompletion opens a list only for the field typed in
    // last.
    m_completing = field;
    // Quotes mean several names, and a completion would replace the whole text, not only the last
    // of them.
    if (text.isEmpty() || text.contains(QLatin1Char('"')))
        return;
    // The folder of what is typed, as it is typed, and as a path.
    const QString typedFolder = text.left(text.lastIndexOf(QLatin1Char('/')) + 1);
    // "/home/a/fi" looks in /home/a; "sub/fi" looks in sub below the folder shown; "fi" looks in
    // the folder shown itself.
    const QString folder = QDir::cleanPath(typedFolder.startsWith(QLatin1Char('/')) ? typedFolder
                                               : typedFolder.isEmpty()              ? m_folder
                                                                                    : joined(m_folder, typedFolder));
    // The entries already listed serve without a new reading, unless that listing is held and
    // m_entries is empty.
    if (folder == m_folder && !m_listingHeld) {
        fillCompletion(field, typedFolder, m_entries);
        return;
    }
    // The last other folder read is kept, so each further letter typed in it needs no reading.
    if (folder == m_completedFolder) {
        fillCompletion(field, typedFolder, m_completedEntries);
        return;
    }
    // Another folder's names are listed beside the window; a folder that
    // does not answer completes nothing.
    const int serial = ++m_completionSerial;
    platform::valueBeside<platform::FolderListing>(
        this, {asFolder(folder)}, [folder] { return platform::listFolder(platform::lookUpTypedPath(folder).path); },
        [this, serial, field, folder, typedFolder](const platform::FolderListing& listing) {
            if (serial != m_completionSerial)
                return;
            // Kept even if the text has changed since, as the names may serve the next letters.
            // They are offered only if the text still begins with that folder.
            m_completedFolder = folder;
            m_completedEntries = listing.entries;
            if (field->text().startsWith(typedFolder))
                fillCompletion(field, typedFolder, m_completedEntries);
        });
}

void FileChooser::fillCompletion(QLineEdit* field, const QString& typedFolder,
                                 const std::vector<platform::ListedEntry>& entries)
{
    // The path field leads to folders and a folder chooser answers with one, so files would be no
    // use in either.
    const bool foldersOnly = field == PathField || m_mode == Mode::Folder;
    QStringList offered;
    for (const platform::ListedEntry& entry : entries) {
        if ((foldersOnly && !entry.isFolder) || !listed(entry))
            continue;
        // The folder part stays as the user typed it, because the completer compares with the
        // start of the field's text. The closing "/" lets typing go on into the folder.
        offered << typedFolder + platform::shownName(entry.name) + (entry.isFolder ? QStringLiteral("/") : QString());
    }
    offered.sort(Qt::CaseInsensitive);
    QStringListModel* model = field == PathField ? m_pathCompletions : m_nameCompletions;
    QCompleter* completer = field == PathField ? m_pathCompleter : m_nameCompleter;
    // A new string list resets the model and the completer on it, so it is set only when the names
    // differ.
    if (model->stringList() != offered)
        model->setStringList(offered);
    // A list that comes after Return, or after the chooser went elsewhere,
    // would take the next click and the keys typed next.
    if (field != m_completing || !field->hasFocus())
        return;
    completer->setCompletionPrefix(field->text());
    // With nothing to offer, a list left open from the letters before is closed.
    if (completer->completionCount() > 0)
        completer->complete();
    else
        completer->popup()->hide();
}

void FileChooser::closeCompletions()
{
    // Without a field noted here, a completion that arrives late fills its model but opens no
    // list.
    m_completing = nullptr;
    m_pathCompleter->popup()->hide();
    m_nameCompleter->popup()->hide();
}

// Both accept and reject of QDialog end here, so this is the one place to drop late answers and
// note the folder.
void FileChooser::done(int result)
{
    // Whatever still comes of a listing or a look is no one's now.
    ++m_listingSerial;
    ++m_lookSerial;
    ++m_completionSerial;
    closeCompletions();
    // Notes the folder shown, which can differ from the folder of a path typed in full.
    if (result == QDialog::Accepted && !m_folder.isEmpty())
        kindFolders()[m_kind].last = m_folder;
    QDialog::done(result);
}

// Returning true keeps the key from the control; returning false lets the control handle it as
// usual.
bool FileChooser::eventFilter(QObject* watched, QEvent* event)
{
    // Only keys are the chooser's (the controls' other events come while it
    // is being made too).
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    for (QCompleter* completer : {m_nameCompleter, m_pathCompleter}) {
        if (!completer || watched != completer->popup())
            continue;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Other keys, and a Return on a row picked in the list, are left to the completer.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || completer->popup()->currentIndex().isValid())
            return false;
        const bool path = completer == m_pathCompleter;
        // Closed before acting, so no list stays open over a warning or the next folder.
        closeCompletions();
        if (path)
            goToTyped();
        else
            accept();
        return true;
    }
    if ((watched == PathField || watched == NameField) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // The field's own text is taken: the path field's folder is gone
            // to, the name field's names taken. (A Return in a completion
            // list completes the text first, as the list's.)
            closeCompletions();
            if (watched == PathField)
                goToTyped();
            else
                accept();
            return true;
        }
        // All other keys are the line edit's own, for typing and moving the cursor.
        return false;
    }
    if ((watched == EntryList || watched == Places) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Handed on by hand because an item view could use the arrows to move its current row.
        if (key->modifiers() == Qt::AltModifier
            && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Left || key->key() == Qt::Key_Right)) {
            // The chooser's, not a move in the list.
            keyPressEvent(key);
            return true;
        }
        if (watched == Places) {
            // A place's Return goes there, as its click does.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && Places->currentItem()) {
                goToFolder(Places->currentItem()->data(Qt::UserRole).toString(), true, Reached::Opened);
                return true;
            }
            // Arrow keys and the like keep moving through the places.
            return false;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // The Return that ends the naming of a new folder is the
            // editor's, which hands the name on after it.
            if (m_editedFolder)
                return true;
            // The list's Return takes what is selected, as Open does.
            activateEntry(EntryList->currentItem());
            return true;
        }
        // Only without modifiers, and only from the list; in the text fields Backspace deletes.
        if (key->key() == Qt::Key_Backspace && key->modifiers() == Qt::NoModifier) {
            goUp();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Gets the keys the focused control left unused, and those eventFilter passes on from the list and
// the places.
void FileChooser::keyPressEvent(QKeyEvent* event)
{
    // Alt+Up goes to the folder above, Alt+Left and Alt+Right back and
    // forward through the folders shown, F5 reads the folder again, from
    // wherever the keyboard is in the chooser.
    if (event->modifiers() == Qt::AltModifier
        && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        if (event->key() == Qt::Key_Up)
            goUp();
        else
            goThroughHistory(event->key() == Qt::Key_Left ? -1 : 1);
        return;
    }
    if (event->matches(QKeySequence::Refresh)) {
        // The same folder again, so the history gets no new step.
        goToFolder(m_folder, false);
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The fields and the list take their own (eventFilter); elsewhere
        // it is Open's.
        if (!EntryList->hasFocus())
            accept();
        return;
    }
    // Leaves the rest to QDialog, Escape among them, which it turns into reject.
    QDialog::keyPressEvent(event);
}

} // namespace kestrova
