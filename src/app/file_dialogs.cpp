#include "app/file_dialogs.h"

#include "app/dialogs.h"
#include "app/file_types.h"
#include "app/shown_title.h"
#include "platform/native_names.h"
#include "platform/path_look.h"

#include <QAbstractFileIconProvider>
#include <QAbstractItemView>
#include <QChildEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIcon>
#include <QIdentityProxyModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <memory>

namespace kestrova {

namespace {

// The dialog's list, its name field's text as a click in the list fills it
// in, and the name a rename in the list starts from: each name as the row
// shows it. What the dialog answers (the path of an entry picked) is the
// model's own.
class ShownNamesModel : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        QVariant value = QIdentityProxyModel::data(index, role);
        if ((role == Qt::DisplayRole || role == Qt::EditRole) && index.column() == 0)
            return platform::shownName(value.toString());
        return value;
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        // A rename left as it was shown keeps the file's own name.
        if (role == Qt::EditRole && index.column() == 0) {
            const QString own = QIdentityProxyModel::data(index, Qt::EditRole).toString();
            if (platform::holdsRawBytes(own) && value.toString() == platform::shownName(own))
                return true;
        }
        return QIdentityProxyModel::setData(index, value, role);
    }
};

// Keeps the texts of a list that Qt's dialog fills with folders' names and
// paths from the file system's own model (its "Look in" box, its sidebar)
// as the row shows them. Qt goes to an entry by the address it keeps beside
// its text.
void keepNamesShown(QAbstractItemModel* model, QObject* context)
{
    const auto show = [model](const QModelIndex& parent, int first, int last) {
        for (int row = first; row <= last; ++row) {
            const QModelIndex at = model->index(row, 0, parent);
            for (const int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole)}) {
                const QString text = at.data(role).toString();
                if (platform::holdsRawBytes(text))
                    model->setData(at, platform::shownName(text), role);
            }
        }
    };
    show(QModelIndex(), 0, model->rowCount() - 1);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, context, show);
    QObject::connect(
        model, &QAbstractItemModel::dataChanged, context,
        [show](const QModelIndex& from, const QModelIndex& to) { show(from.parent(), from.row(), to.row()); });
}

// The names typed in a dialog's name field, as Qt's dialog reads them: the
// whole text, or each name in double quotes when it holds any.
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

QString folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// The icons and types of a closed dialog's listing, which no one sees:
// none (each would be read from the disk on the window's thread).
class NoIcons : public QAbstractFileIconProvider {
public:
    QIcon icon(IconType /*type*/) const override { return {}; }
    QIcon icon(const QFileInfo& /*info*/) const override { return {}; }
    QString type(const QFileInfo& /*info*/) const override { return {}; }
};

// The listings of closed file dialogs that may still wait on a folder, held
// by the application. At its end, before its windows go, each one that has
// ended is deleted and each one still waiting is let go of undeleted.
class ClosedListings : public QObject {
public:
    static ClosedListings* ofApplication()
    {
        if (!s_held) {
            QCoreApplication* application = QCoreApplication::instance();
            if (!application)
                return nullptr;
            s_held = new ClosedListings(application);
            qAddPostRoutine(&ClosedListings::atTheEnd);
        }
        return s_held;
    }

    // Holds `model` until it has listed a folder of its own, asked last: its
    // thread takes what it is asked in turn, so it has then done the rest.
    void keep(QFileSystemModel* model)
    {
        auto mark = std::make_shared<QTemporaryDir>();
        if (!mark->isValid())
            return;
        model->setParent(this);
        // The dialog's own icons go with it.
        static QAbstractFileIconProvider* const noIcons = new NoIcons;
        model->setIconProvider(noIcons);
        const QString markName = QLatin1Char('/') + QDir(mark->path()).dirName();
        connect(model, &QFileSystemModel::directoryLoaded, this, [this, model, mark, markName](const QString& loaded) {
            if (!QDir::cleanPath(loaded).endsWith(markName) || m_ended.contains(model))
                return;
            m_ended.insert(model);
            // Not in its own signal.
            model->deleteLater();
        });
        connect(model, &QObject::destroyed, this, [this, model] { m_ended.remove(model); });
        model->setRootPath(mark->path());
    }

private:
    using QObject::QObject;

    static void atTheEnd()
    {
        ClosedListings* held = s_held;
        if (!held)
            return;
        // A listing still going ends within a few turns of its thread, and
        // must: one left running reads files while the process's end takes
        // Qt's file engines down. Its answers are taken here as they come,
        // for a moment; one still waiting then waits on a folder.
        const QDeadlineTimer moment(EndMomentMs);
        while (held->anyGoing() && !moment.hasExpired()) {
            for (QFileSystemModel* model : held->findChildren<QFileSystemModel*>(Qt::FindDirectChildrenOnly))
                QCoreApplication::sendPostedEvents(model, QEvent::MetaCall);
            if (held->anyGoing())
                QThread::msleep(2);
        }
        const QList<QFileSystemModel*> models = held->findChildren<QFileSystemModel*>(Qt::FindDirectChildrenOnly);
        for (QFileSystemModel* model : models) {
            if (held->m_ended.contains(model)) {
                delete model;
                continue;
            }
            // Its thread waits on a folder: deleting it would wait too. The
            // process's end takes it.
            QObject::disconnect(model, nullptr, held, nullptr);
            model->setParent(nullptr);
        }
        delete held;
    }

    bool anyGoing() const
    {
        const QList<QFileSystemModel*> models = findChildren<QFileSystemModel*>(Qt::FindDirectChildrenOnly);
        return std::any_of(models.begin(), models.end(),
                           [this](const QFileSystemModel* model) { return !m_ended.contains(model); });
    }

    // How long the application's end gives the listings still going.
    static constexpr int EndMomentMs = 500;

    // The one of the application (which owns it) while it lives.
    static inline QPointer<ClosedListings> s_held;
    QSet<const QObject*> m_ended;
};

} // namespace

void letGoOfFileDialog(QFileDialog* dialog)
{
    if (!dialog)
        return;
    dialog->hide();
    if (auto* model = dialog->findChild<QFileSystemModel*>()) {
        if (ClosedListings* held = ClosedListings::ofApplication())
            held->keep(model);
    }
    delete dialog;
}

void applyFileTypeFilter(QFileDialog& dialog, const QString& filterText)
{
    dialog.setNameFilters(dialogNameFilters(filterText));
    const QStringList names = filterText.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (names.contains(QLatin1String(ExecutableFileTypeName))) {
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setFilter(QDir::AllDirs | QDir::Files | QDir::Executable | QDir::NoDotAndDotDot);
    }
}

NameShowingFileDialog::NameShowingFileDialog(QWidget* parent, const platform::ShownText& title, const QString& folder)
    : QFileDialog(parent, title.text())
{
    setOption(QFileDialog::DontUseNativeDialog, true);
    // The replacing of a file is asked here, naming it as it is shown.
    setOption(QFileDialog::DontConfirmOverwrite, true);
    setProxyModel(new ShownNamesModel(this));
    if (auto* model = findChild<QFileSystemModel*>()) {
        connect(model, &QFileSystemModel::directoryLoaded, this, [this](const QString& listed) { lookAt(listed); });
        // On a later turn: the dialog is still entering it.
        connect(model, &QFileSystemModel::rootPathChanged, this, [this](const QString& entered) {
            QMetaObject::invokeMethod(
                this, [this, entered] { listAgainIfShort(entered); }, Qt::QueuedConnection);
        });
    }
    // A folder about to be entered is the current entry first (a click, the
    // arrows): its read begins before Qt lists it.
    connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) { lookAt(path); });
    if (auto* lookIn = findChild<QComboBox*>(QStringLiteral("lookInCombo")))
        keepNamesShown(lookIn->model(), this);
    if (auto* sidebar = findChild<QAbstractItemView*>(QStringLiteral("sidebar")))
        keepNamesShown(sidebar->model(), this);
    // After Qt's own completion, which selects a name typed as it stands.
    if (auto* nameField = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        connect(nameField, &QLineEdit::textChanged, this, &NameShowingFileDialog::selectTypedNames);
    if (!folder.isEmpty()) {
        lookAt(folder);
        setDirectory(folder);
    }
}

void NameShowingFileDialog::lookAt(const QString& folder)
{
    if (folder.isEmpty() || m_lookedAt.contains(folder))
        return;
    m_lookedAt.insert(folder);
    if (platform::isKnownRawFolder(folder))
        return;
    // Read beside the window, which a folder that does not answer (a dead
    // network mount) would hold; the answer comes on a later turn.
    platform::valueBeside<bool>(
        this, {folder}, [folder] { return platform::lookForRawNames(folder); },
        [this, folder](bool raw) {
            if (!raw)
                return;
            // Qt may have listed the folder before it was known to hold such
            // names, leaving them out: the shown one is listed again now, one
            // listed beside (for the name field's completion) once entered.
            m_listedShort.insert(QDir::cleanPath(folder));
            listAgainIfShort(directory().absolutePath());
        });
}

void NameShowingFileDialog::listAgainIfShort(const QString& shown)
{
    const QString folder = QDir::cleanPath(shown);
    if (!m_listedShort.remove(folder))
        return;
    // Qt lists it again, by its bytes, as it enters it anew (a folder left
    // is listed afresh when it is entered again).
    setDirectory(folderOf(folder));
    setDirectory(folder);
}

void NameShowingFileDialog::proposeName(const QString& name)
{
    m_proposedName = name;
    selectFile(platform::shownName(name));
}

QString NameShowingFileDialog::asNamed(const QString& path) const
{
    const QString folder = folderOf(path);
    const QString name = path.mid(folder.size() + (folder.endsWith(QLatin1Char('/')) ? 0 : 1));
    // A name of raw bytes shows each of them as a character of U+0080 to
    // U+00FF: a name without one is no other file's as shown, and is taken
    // as it stands, with no look at the disk (it is asked at each key
    // typed, and the folder may be one that does not answer).
    const bool mayBeShown =
        std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() >= 0x80 && c.unicode() <= 0xFF; });
    if (path.isEmpty() || !mayBeShown || QFileInfo::exists(path))
        return path;
    // The proposed name as it was shown (with the extension a name typed
    // without one gets).
    if (!m_proposedName.isEmpty()) {
        const QString proposed = platform::shownName(m_proposedName);
        const QString suffix = defaultSuffix().isEmpty() ? QString() : QLatin1Char('.') + defaultSuffix();
        if (name == proposed)
            return QDir(folder).filePath(m_proposedName);
        if (!suffix.isEmpty() && name == proposed + suffix)
            return QDir(folder).filePath(m_proposedName + suffix);
    }
    // A name typed as the list shows it: the file listed so.
    for (const platform::FolderEntry& entry : platform::folderEntries(folder)) {
        if (platform::holdsRawBytes(entry.name) && platform::shownName(entry.name) == name)
            return QDir(folder).filePath(entry.name);
    }
    return path;
}

void NameShowingFileDialog::selectTypedNames()
{
    auto* nameField = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* model = findChild<QFileSystemModel*>();
    auto* list = findChild<QAbstractItemView*>(QStringLiteral("listView"));
    if (!nameField || !model || !list || !list->selectionModel())
        return;
    // A name typed as the list shows it selects its file, as Qt selects
    // one typed as it is: the dialog then answers with the file and its
    // Open button takes it. Every name typed is selected again: Qt's own
    // completion, which runs first, takes the rows a list shows through
    // its names (this dialog's) for others and lets go of every one.
    const QDir folder = directory();
    for (const QString& name : typedNames(nameField->text())) {
        const QModelIndex at = proxyModel()->mapFromSource(model->index(asNamed(folder.absoluteFilePath(name))));
        if (at.isValid())
            list->selectionModel()->select(at, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

void NameShowingFileDialog::childEvent(QChildEvent* event)
{
    // A box Qt's dialog opens over itself quotes a name as Qt has it; it
    // is polished as it shows, its texts set.
    if (event->type() == QEvent::ChildPolished) {
        if (auto* box = qobject_cast<QMessageBox*>(event->child())) {
            if (platform::holdsRawBytes(box->text()))
                box->setText(platform::shownName(box->text()));
            if (platform::holdsRawBytes(box->informativeText()))
                box->setInformativeText(platform::shownName(box->informativeText()));
            if (platform::holdsRawBytes(box->windowTitle()))
                setShownTitle(*box, box->windowTitle());
        }
    }
    QFileDialog::childEvent(event);
}

void NameShowingFileDialog::accept()
{
    const QStringList selected = selectedFiles();
    QStringList chosen;
    for (const QString& path : selected)
        chosen << asNamed(path);
    if (acceptMode() == QFileDialog::AcceptSave && !chosen.isEmpty()) {
        const QFileInfo target(chosen.first());
        if (target.exists() && !target.isDir()) {
            const QString replace =
                QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(target.fileName());
            if (dialogs().question(this, replace, QString(), {QStringLiteral("Yes"), QStringLiteral("No")}, 1, 1) != 0)
                return;
        }
    }
    m_chosen = chosen;
    if (chosen == selected) {
        // Qt's own checks: a folder typed is entered, a missing file refused.
        QFileDialog::accept();
        return;
    }
    // Names as they are shown, taken for the files of the folder (or the
    // name proposed), which Qt's checks would look for by the shown text.
    // NOLINTNEXTLINE(bugprone-parent-virtual-call)
    QDialog::accept();
}

QStringList NameShowingFileDialog::chosenFiles() const
{
    return m_chosen;
}

} // namespace kestrova
