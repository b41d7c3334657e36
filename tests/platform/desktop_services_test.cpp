/*
 * Checks the file URIs made for a file manager, the swap of that service for a fake one, the way a
 * folder is handed to xdg-open, and the user folders with the trash. The xdg-open test puts its
 * own shell scripts on the PATH and judges by the reveal's answer and by the files the scripts
 * leave, then sets the PATH back. The folder test works in Qt's test-mode locations and clears its
 * entries from the trash there.
 */
#include "platform/file_manager.h"
#include "platform/native_names.h"
#include "platform/null_device.h"
#include "platform/user_folders.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <csignal>

using namespace kestrova::platform;

TEST(FileManager, ItemUriIsAbsoluteAndEncoded)
{
    // A bare # or ? would start a fragment or a query, and a bare % an escape, so they are encoded
    // while the slashes stay.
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
    // The final slash has to go before the parent is taken, or /tmp/dir/ would give /tmp/dir
    // itself.
    EXPECT_EQ(DesktopFileManager::containingFolder(QStringLiteral("/tmp/dir/")), QStringLiteral("/tmp"));
}

TEST(FileManager, TestServiceReplacesTheDesktopOne)
{
    FakeFileManager fake;
    setFileManagerForTesting(&fake);
    fileManager().reveal(QStringLiteral("/tmp/some file.mkv"));
    // The service holds a pointer to the local fake, so it must be taken back before the test
    // ends; nullptr brings the desktop one into use again.
    setFileManagerForTesting(nullptr);
    EXPECT_EQ(fake.revealed(), QStringList{"/tmp/some file.mkv"});
    EXPECT_NE(dynamic_cast<DesktopFileManager*>(&fileManager()), nullptr);
}

// Without a file manager on the session bus the folder goes to xdg-open,
// started directly on the folder's URI; what it answers by its end says
// whether anything shows it, and where nothing can, the reveal says why.
TEST(FileManager, TheFolderGoesToXdgOpenAndAFailureIsSaid)
{
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QString asked = bin.filePath(QStringLiteral("asked"));
    const QString pidFile = bin.filePath(QStringLiteral("pid"));
    struct Case {
        const char* what;
        QByteArray script; // empty: no xdg-open on the PATH
        const char* said;  // a part of what the reveal says; empty: shown
    };
    // The printf script writes a bar after each argument it gets, so a single URI leaves one bar
    // at the end and a path split at its blank would leave more.
    const Case cases[] = {
        {"none on the PATH", {}, "there is no xdg-open"},
        {"it opens the folder", "printf '%s|' \"$@\" > '" + asked.toUtf8() + "'\nexit 0\n", ""},
        {"it finds no program for folders", "exit 3\n",
         "xdg-open found no program to open its folder with (it "
         "ended with code 3)"},
        {"the program it runs stays, showing the folder", "echo $$ > '" + pidFile.toUtf8() + "'\nexec /bin/sleep 60\n",
         ""},
    };
    // The stand-ins end within the wait however busy the machine is.
    DesktopFileManager desktop(false, std::chrono::milliseconds(kestrova::test::patientMs(3000)));
    const QByteArray path = qgetenv("PATH");
    // The PATH now holds this folder alone, so the first row finds no xdg-open. The scripts still
    // run, because echo and printf are built into the shell and sleep is called by its full path.
    qputenv("PATH", QFile::encodeName(bin.path()));
    const QString source = bin.filePath(QStringLiteral("a b $(x).mkv"));
    ASSERT_TRUE(QFile(source).open(QIODevice::WriteOnly));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(bin.filePath(QStringLiteral("xdg-open")));
        // A record left by an earlier row would make a later one look as if its opener had been
        // handed the folder.
        QFile::remove(asked);
        if (!c.script.isEmpty()) {
            QFile opener(bin.filePath(QStringLiteral("xdg-open")));
            ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
            opener.write("#!/bin/sh\n" + c.script);
            opener.close();
            opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        const QString said = desktop.reveal(source);
        if (*c.said == 0)
            EXPECT_TRUE(said.isEmpty()) << said.toStdString();
        else
            EXPECT_TRUE(said.contains(QLatin1String(c.said))) << said.toStdString();
        // The folder is handed over as one argument, its URI.
        if (QFile args(asked); args.open(QIODevice::ReadOnly))
            EXPECT_EQ(args.readAll(), fileUriOf(bin.path()) + '|');
        else
            EXPECT_FALSE(c.script.contains("printf")) << "xdg-open was not started";
    }
    qputenv("PATH", path);
    // The script wrote its own process id and then used exec, which keeps the id, so this is the
    // id of the sleep itself.
    QFile pid(pidFile);
    ASSERT_TRUE(pid.open(QIODevice::ReadOnly)) << "the staying program never ran";
    const qint64 staying = pid.readAll().trimmed().toLongLong();
    // Text that is no number reads as 0, and kill() with 0 would signal the test's own process
    // group, so the test stops here instead.
    ASSERT_GT(staying, 0);
    EXPECT_EQ(::kill(pid_t(staying), 0), 0) << "the program showing the folder was not left to run";
    ::kill(pid_t(staying), SIGTERM);
}

TEST(UserFolders, LocationsAndTrash)
{
    // Without test mode the folders made and the file trashed below would be in the real data
    // location of whoever runs this.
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
    // A trashed file leaves two entries, itself under files and a record under info with
    // .trashinfo added to the name; the final * matches both.
    for (const QString& sub : {QStringLiteral("/files"), QStringLiteral("/info")}) {
        QDir folder(trash + sub);
        for (const QString& entry : folder.entryList({QStringLiteral("trash me $(id)*")}, QDir::Files))
            folder.remove(entry);
    }
}
