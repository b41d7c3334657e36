#include "engine/work_files.h"

#include "platform/user_folders.h"
#include "records/batch_item.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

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

    template <class Predicate>
    void removeWhere(Predicate predicate)
    {
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            if (predicate(it->first.lock())) {
                QFile::remove(it->second);
                it = m_entries.erase(it);
            } else {
                ++it;
            }
        }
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
