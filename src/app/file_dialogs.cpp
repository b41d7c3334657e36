#include "app/file_dialogs.h"

#include "app/dialogs.h"
#include "app/file_types.h"
#include "platform/native_names.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>

namespace kestrova {

namespace {

// The dialog's list, and its name field's text as a click in the list fills
// it in: each name as the row shows it. What the dialog answers (the path of
// an entry picked) is the model's own.
class ShownNamesModel : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        QVariant value = QIdentityProxyModel::data(index, role);
        if (role == Qt::DisplayRole && index.column() == 0)
            return platform::shownName(value.toString());
        return value;
    }
};

QString folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace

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
        connect(model, &QFileSystemModel::directoryLoaded, this,
                [this](const QString& listed) { lookAt(listed, true); });
    }
    // A folder about to be entered is the current entry first (a click, the
    // arrows): it is read before Qt lists it.
    connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) { lookAt(path, false); });
    if (!folder.isEmpty()) {
        lookAt(folder, false);
        setDirectory(folder);
    }
}

void NameShowingFileDialog::lookAt(const QString& folder, bool listed)
{
    if (folder.isEmpty() || m_lookedAt.contains(folder))
        return;
    m_lookedAt.insert(folder);
    const bool known = platform::isKnownRawFolder(folder);
    if (!platform::lookForRawNames(folder) || known || !listed)
        return;
    // Qt listed the shown folder before it was known to hold such names,
    // leaving them out: it lists it again, by its bytes, as it enters it
    // anew (a folder left is listed afresh when it is entered again).
    if (QDir::cleanPath(directory().absolutePath()) == QDir::cleanPath(folder)) {
        setDirectory(folderOf(QDir::cleanPath(folder)));
        setDirectory(folder);
    }
}

void NameShowingFileDialog::proposeName(const QString& name)
{
    m_proposedName = name;
    selectFile(platform::shownName(name));
}

QString NameShowingFileDialog::asNamed(const QString& path) const
{
    if (path.isEmpty() || QFileInfo::exists(path))
        return path;
    const QString folder = folderOf(path);
    const QString name = path.mid(folder.size() + (folder.endsWith(QLatin1Char('/')) ? 0 : 1));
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
