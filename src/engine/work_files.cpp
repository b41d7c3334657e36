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

#include <utility>
#include <vector>

namespace kestrova::engine {

namespace {

constexpr QFileDevice::Permissions kOwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// The kept work files and the items they belong to; an item that is gone
// takes its files with it at the next look.
class KeptWorkFiles {
public:
    ~KeptWorkFiles()
    {
        for (const auto& entry : m_entries)
            QFile::remove(entry.second);
    }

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
    QString folder = base + QStringLiteral("/work");
    const QFileInfo info(folder);
    if (info.isSymLink())
        return QString();
    if (!info.exists() && !QDir().mkdir(folder, kOwnerOnly) && !QFileInfo(folder).isDir())
        return QString();
    if (!QFileInfo(folder).isDir() || QFileInfo(folder).isSymLink())
        return QString();
    QFile::setPermissions(folder, kOwnerOnly);
    return folder;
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

} // namespace kestrova::engine
