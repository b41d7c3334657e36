#include "engine/work_files.h"

#include "platform/user_folders.h"
#include "records/batch_item.h"

#include "platform/path_look.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <optional>
#include <utility>
#include <vector>

namespace kestrova::engine {

namespace {

constexpr QFileDevice::Permissions kOwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// The kept work files and the items they belong to; an item that is gone
// takes its files with it at the next look. What is still kept as the
// program ends stays in its work folder for the next start's clearing: the
// end touches no folder that may not answer.
class KeptWorkFiles {
public:
    void keep(const BatchItemPtr& item, const QString& path)
    {
        dropExpired();
        m_entries.emplace_back(item, path);
    }

    QStringList of(const BatchItem& item)
    {
        dropExpired();
        QStringList paths;
        for (const auto& entry : m_entries)
            if (entry.first.lock().get() == &item)
                paths << entry.second;
        return paths;
    }

    void remove(const BatchItem& item)
    {
        removeWhere([&item](const std::shared_ptr<BatchItem>& owner) { return owner.get() == &item; });
    }

private:
    void dropExpired()
    {
        removeWhere([](const std::shared_ptr<BatchItem>& owner) { return !owner; });
    }

    // The files go beside the window: their folder (the per-user one for a
    // merge's list) may stall as any other.
    template <class Predicate>
    void removeWhere(Predicate predicate)
    {
        QStringList paths;
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            if (predicate(it->first.lock())) {
                paths << it->second;
                it = m_entries.erase(it);
            } else {
                ++it;
            }
        }
        if (paths.isEmpty())
            return;
        platform::workBeside(nullptr, platform::withTheirFolders(paths),
                             [paths] {
                                 for (const QString& path : paths)
                                     QFile::remove(path);
                             },
                             {});
    }

    std::vector<std::pair<std::weak_ptr<BatchItem>, QString>> m_entries;
};

KeptWorkFiles& keptWorkFiles()
{
    static KeptWorkFiles files;
    return files;
}

} // namespace

void keepItemWorkFile(const BatchItemPtr& item, const QString& path)
{
    keptWorkFiles().keep(item, path);
}

QStringList itemWorkFiles(const BatchItem& item)
{
    return keptWorkFiles().of(item);
}

void removeItemWorkFiles(const BatchItem& item)
{
    keptWorkFiles().remove(item);
}

namespace {

const QLatin1String kMergeListStem("concatfile-");
const QLatin1String kMergeListSuffix(".txt");

// Read beside the window too, by the clearing at start.
std::atomic<qint64>& lastMergeListNumber()
{
    static std::atomic<qint64> number{0};
    return number;
}

QString mergeListPathNumbered(qint64 number)
{
    return platform::userDataFolder() + QLatin1Char('/') + kMergeListStem
        + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-') + QString::number(number)
        + kMergeListSuffix;
}

struct MergeListName {
    qint64 program = 0; // 0: the name is no merge list's
    qint64 number = 0;
};

MergeListName mergeListName(const QString& name)
{
    if (!name.startsWith(kMergeListStem) || !name.endsWith(kMergeListSuffix))
        return {};
    const QStringList parts =
        name.mid(kMergeListStem.size(), name.size() - kMergeListStem.size() - kMergeListSuffix.size())
            .split(QLatin1Char('-'));
    if (parts.size() != 2)
        return {};
    bool pidOk = false;
    bool numberOk = false;
    const qint64 pid = parts[0].toLongLong(&pidOk);
    const qint64 number = parts[1].toLongLong(&numberOk);
    if (!pidOk || !numberOk || pid <= 0)
        return {};
    return {pid, number};
}

bool programRuns(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// When the process began, in clock ticks since the boot (the 22nd field of
// its stat in /proc): with its id it names one program for the life of
// the system. Empty for a process that is not running.
std::optional<qint64> processStartTime(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = stat.readAll();
    // The program's name, in parentheses, may hold spaces and parentheses.
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    // From the state (the 3rd field) on: the start time is the 20th here.
    constexpr qsizetype kStartTime = 19;
    if (fields.size() <= kStartTime)
        return std::nullopt;
    bool ok = false;
    const qint64 ticks = fields.at(kStartTime).toLongLong(&ok);
    return ok ? std::optional<qint64>(ticks) : std::nullopt;
}

QString programFolderName(qint64 pid, qint64 startTime)
{
    return QString::number(pid) + QLatin1Char('-') + QString::number(startTime);
}

// This program's folder's name in "work".
const QString& ownWorkFolderName()
{
    static const QString name = [] {
        const qint64 pid = QCoreApplication::applicationPid();
        return programFolderName(pid, processStartTime(pid).value_or(0));
    }();
    return name;
}

// A folder of its owner's only, made when missing: false where it cannot
// be made or is no folder of its own (a link).
bool ownerOnlyFolder(const QString& folder)
{
    if (QFileInfo(folder).isSymLink())
        return false;
    if (!QDir().mkdir(folder, kOwnerOnly) && !QFileInfo(folder).isDir())
        return false;
    const QFileInfo made(folder);
    if (!made.isDir() || made.isSymLink())
        return false;
    QFile::setPermissions(folder, kOwnerOnly);
    return true;
}

} // namespace

QString mergeListPath()
{
    return mergeListPathNumbered(lastMergeListNumber() + 1);
}

QString takeMergeListPath()
{
    return mergeListPathNumbered(++lastMergeListNumber());
}

int removeLeftMergeLists()
{
    const QString folder = platform::userDataFolder();
    if (folder.isEmpty())
        return 0;
    const qint64 own = QCoreApplication::applicationPid();
    int removed = 0;
    for (const QString& name :
         QDir(folder).entryList({kMergeListStem + QLatin1Char('*')}, QDir::Files | QDir::Hidden)) {
        const MergeListName list = mergeListName(name);
        if (list.program == 0 || (list.program != own && programRuns(list.program)))
            continue;
        // Of this program's id, a number its jobs have taken is a list of
        // its own; a later one is an earlier program's of the same id.
        if (list.program == own && list.number <= lastMergeListNumber())
            continue;
        if (QFile::remove(folder + QLatin1Char('/') + name))
            ++removed;
    }
    return removed;
}

QString privateWorkFolder()
{
    const QString base = platform::userDataFolder();
    if (base.isEmpty() || !QDir().mkpath(base))
        return QString();
    const QString work = base + QStringLiteral("/work");
    QString folder = work + QLatin1Char('/') + ownWorkFolderName();
    if (!ownerOnlyFolder(work) || !ownerOnlyFolder(folder))
        return QString();
    return folder;
}

int removeLeftWorkFolders()
{
    const QString base = platform::userDataFolder();
    if (base.isEmpty())
        return 0;
    const QString work = base + QStringLiteral("/work");
    int removed = 0;
    for (const QString& name : QDir(work).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QStringList parts = name.split(QLatin1Char('-'));
        if (parts.size() != 2)
            continue;
        bool pidOk = false;
        bool startOk = false;
        const qint64 pid = parts[0].toLongLong(&pidOk);
        const qint64 start = parts[1].toLongLong(&startOk);
        // Only the folders the programs make for themselves, each named
        // as it names its own.
        if (!pidOk || !startOk || pid <= 0 || programFolderName(pid, start) != name)
            continue;
        if (name == ownWorkFolderName() || processStartTime(pid) == start)
            continue;
        const QString folder = work + QLatin1Char('/') + name;
        // A link in its place is no program's folder (removeRecursively
        // takes the links inside as links).
        if (QFileInfo(folder).isSymLink())
            continue;
        if (QDir(folder).removeRecursively())
            ++removed;
    }
    return removed;
}

QStringList workFolderPaths()
{
    return platform::withTheirFolders({platform::userDataFolder() + QStringLiteral("/work/")});
}

void removeWorkFileBeside(const QString& path)
{
    if (!path.isEmpty())
        platform::workBeside(nullptr, {path}, [path] { QFile::remove(path); }, {});
}

QString newWorkFile(const QString& stem, const QString& suffix)
{
    const QString folder = privateWorkFolder();
    if (folder.isEmpty())
        return QString();
    QTemporaryFile file(folder + QLatin1Char('/') + stem + QStringLiteral("-XXXXXX") + suffix);
    file.setAutoRemove(false);
    if (!file.open())
        return QString();
    QString path = file.fileName();
    file.close();
    return path;
}

QString fontconfigFolder()
{
    return platform::userDataFolder();
}

QString fontconfigFilePath()
{
    return fontconfigFolder() + QStringLiteral("/fonts.conf");
}

QProcessEnvironment withFontconfig(QProcessEnvironment env)
{
    env.insert(QStringLiteral("FONTCONFIG_FILE"), fontconfigFilePath());
    env.insert(QStringLiteral("FONTCONFIG_PATH"), fontconfigFolder());
    return env;
}

namespace {
std::atomic<bool> fontconfigWritten{false};
} // namespace

void noteFontconfigWritten()
{
    fontconfigWritten = true;
}

bool fontconfigWrittenThisRun()
{
    return fontconfigWritten;
}

} // namespace kestrova::engine
