#include "platform/file_manager.h"
#include "platform/native_names.h"
#include "platform/null_device.h"
#include "platform/user_folders.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

using namespace kestrova::platform;

TEST(FileManager, ItemUriIsAbsoluteAndEncoded)
{
    EXPECT_EQ(DesktopFileManager::itemUri(QStringLiteral("/tmp/a b#c%d?.mkv")),
              QStringLiteral("file:///tmp/a%20b%23c%25d%3F.mkv"));
    // A name that is not UTF-8 by its own bytes; each reads back as the
    // same name.
    const QString odd = QString::fromUtf8("/tmp/caf\xC3\xA9 \"x\" $(id);.mkv");
    EXPECT_EQ(DesktopFileManager::itemUri(odd), QStringLiteral("file:///tmp/caf%C3%A9%20%22x%22%20$(id);.mkv"));
    const QString latin = nameOfNative(QByteArray("/tmp/caf\xE9 #1.mkv"));
    EXPECT_EQ(DesktopFileManager::itemUri(latin), QStringLiteral("file:///tmp/caf%E9%20%231.mkv"));
    for (const QString& path : {odd, latin})
        EXPECT_EQ(localFileOf(QUrl::fromEncoded(DesktopFileManager::itemUri(path).toLatin1())), path);
    EXPECT_EQ(DesktopFileManager::itemUri(QStringLiteral("rel/file.mkv")),
              QUrl::fromLocalFile(QDir::currentPath() + QStringLiteral("/rel/file.mkv")).toString(QUrl::FullyEncoded));
    EXPECT_EQ(DesktopFileManager::containingFolder(QStringLiteral("/tmp/dir/file.mkv")), QStringLiteral("/tmp/dir"));
    // A folder is shown selected in its parent, with or without a final slash.
    EXPECT_EQ(DesktopFileManager::itemUri(QStringLiteral("/tmp/dir/")), QStringLiteral("file:///tmp/dir"));
    EXPECT_EQ(DesktopFileManager::containingFolder(QStringLiteral("/tmp/dir/")), QStringLiteral("/tmp"));
}

TEST(FileManager, TestServiceReplacesTheDesktopOne)
{
    FakeFileManager fake;
    setFileManagerForTesting(&fake);
    fileManager().reveal(QStringLiteral("/tmp/some file.mkv"));
    setFileManagerForTesting(nullptr);
    EXPECT_EQ(fake.revealed, QStringList{"/tmp/some file.mkv"});
    EXPECT_NE(dynamic_cast<DesktopFileManager*>(&fileManager()), nullptr);
}

TEST(UserFolders, LocationsAndTrash)
{
    ASSERT_TRUE(QStandardPaths::isTestModeEnabled());
    const QString data = userDataFolder();
    EXPECT_EQ(data, QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Kestrova");
    ASSERT_TRUE(ensureUserDataFolder());
    EXPECT_TRUE(QFileInfo(data).isDir());
    EXPECT_TRUE(ensureUserDataFolder());

    const QString appDir = QCoreApplication::applicationDirPath();
    EXPECT_EQ(programResourcesFolder(), appDir + "/Kestrova Resources");
    EXPECT_EQ(programPresetsFolder(), appDir + "/Presets");

    EXPECT_EQ(nullDevice(), QStringLiteral("/dev/null"));

    const QString doomed = data + QStringLiteral("/trash me $(id).prf");
    {
        QFile file(doomed);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("preset");
    }
    EXPECT_TRUE(moveToTrash(doomed).moved);
    EXPECT_FALSE(QFileInfo::exists(doomed));
    EXPECT_FALSE(moveToTrash(doomed).moved);
    EXPECT_FALSE(moveToTrash(QString()).moved);

    // Leave the test-mode trash as it was.
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash";
    for (const QString& sub : {QStringLiteral("/files"), QStringLiteral("/info")}) {
        QDir folder(trash + sub);
        for (const QString& entry : folder.entryList({QStringLiteral("trash me $(id)*")}, QDir::Files))
            folder.remove(entry);
    }
}
