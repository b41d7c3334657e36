#include "engine/work_files.h"

#include "platform/user_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace kestrova::engine {

namespace {

constexpr QFileDevice::Permissions kOwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

} // namespace

QString privateWorkFolder()
{
    const QString base = platform::userDataFolder();
    if (base.isEmpty() || !QDir().mkpath(base))
        return QString();
    const QString folder = base + QStringLiteral("/work");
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
    const QString path = file.fileName();
    file.close();
    return path;
}

QString trimFramePicture(bool left)
{
    const QString folder = privateWorkFolder();
    if (folder.isEmpty())
        return QString();
    return folder + (left ? QStringLiteral("/thumbnailL.bmp") : QStringLiteral("/thumbnailR.bmp"));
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
