// A folder's user preset that cannot be used: gone, unreadable, not a file,
// or refused by the preset checks. One true line in the log says so, the
// file waits (no import, no "Sent" of it) and goes once the preset is back.

#include "watch_folders_fixture.h"

#include "presets/builtin_presets.h"

#include <QFile>

#include <sys/stat.h>

namespace kestrova::test {
namespace {

// A folder holds only the name of its preset; the preset itself is a file in the user's data
// folder. These tests write, spoil and remove that file while the controller is running, which
// works because a change to it is noticed without a restart.
class WatchPresetUseTest : public WatchFoldersTest {
protected:
    // "U1 [.mp4]" gives "U1 [.mp4].prf" in the user's data folder.
    static QString userPreset(const QString& name)
    {
        return platform::userDataFolder() + QLatin1Char('/') + name + QStringLiteral(".prf");
    }
    // A whole preset of that name, as the program would save it: the MP4
    // preset under the user's name.
    static QByteArray wholePreset(const QString& name)
    {
        const BuiltinPreset* mp4 = findBuiltinPreset(QStringLiteral("MP4 Container [.mp4]"));
        // Not an ASSERT, since the fatal form cannot be used in a function that returns a value.
        EXPECT_NE(mp4, nullptr);
        // The preset's name stands inside the text as well as in the file name, so it is replaced
        // to make the two agree.
        return builtinPresetText(*mp4)
            .replace(QStringLiteral("<key>EncodePresetName MP4 Container [.mp4]</key>"),
                     QStringLiteral("<key>EncodePresetName ") + name + QStringLiteral("</key>"))
            .toUtf8();
    }
    static void removePreset(const QString& name)
    {
        // The first call takes away a file or a named pipe, the second a folder of that name;
        // whichever does not apply changes nothing.
        QFile::remove(userPreset(name));
        QDir(userPreset(name)).removeRecursively();
    }
    // Counts over the whole log, which keeps growing through a test, so the text searched for has
    // to be specific enough.
    int count(const QString& text) const { return int(controller->log().count(text)); }
};

// Each round runs a folder through both states. While the preset is spoiled the file stays at
// "Uploaded" and the reason is logged once, however many ticks pass; with the preset whole again,
// one tick sends the file.
TEST_F(WatchPresetUseTest, AFolderWhosePresetCannotBeUsedSaysSoOnceAndItsFileWaitsForIt)
{
    const QString preset = QStringLiteral("U1 [.mp4]");
    struct Case {
        const char* name;
        // A std::function, because some of the lambdas capture the preset's name and so cannot be
        // plain function pointers.
        std::function<void()> spoil; // puts the preset out of use
        const char* why;             // in the log's line
    };
    // "deleted" has nothing to do, as the preset is removed before each round. The pipe has to be
    // recognised before it is opened: opening one to read waits until something writes to it.
    const Case cases[] = {
        {"deleted", [] {}, "is not there"},
        {"100 MB of zeros",
         [&] {
             QFile file(userPreset(preset));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             ASSERT_TRUE(file.resize(qint64{100} * 1024 * 1024));
         },
         "cannot be read: it is larger than"},
        {"a named pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(userPreset(preset)).constData(), 0600), 0); },
         "named pipe"},
        {"cut short",
         [&] {
             QByteArray text = wholePreset(preset);
             // Cuts from the last closing tag to the end: with a text of 1000 bytes and the tag at
             // 991, the last 9 go and the rest stays as it was.
             text.chop(text.size() - text.lastIndexOf("</plist>"));
             write(userPreset(preset), text);
         },
         "cut off"},
    };
    controller->setEnabled(false);
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        imports.clear();
        removePreset(preset);
        c.spoil();
        // A new folder for each round, in0 to in3, since one that already holds a clip would be
        // refused as not empty.
        const QString in = folder(QStringLiteral("in%1").arg(k++));
        ASSERT_TRUE(addFolder(in));
        // Set directly, because choosePreset() would refuse a preset in this state.
        controller->WatchFolder.back()->WatchFolderPreset = preset;
        ASSERT_TRUE(controller->setEnabled(true));
        const QString clip = in + QStringLiteral("/clip.mp4");
        write(clip, "media");
        scanFolders();
        for (int tickCount = 0; tickCount < 6; ++tickCount)
            tick();
        EXPECT_TRUE(imports.empty());
        // Rows of earlier rounds are still in the list, so the last one is this round's clip.
        EXPECT_EQ(controller->pendingFiles().back().status, QStringLiteral("Uploaded")) << "it waits";
        // Holds this round's folder, so the entries of earlier rounds are not counted.
        const QString line = QStringLiteral("  -  ") + QDir::toNativeSeparators(in)
            + QStringLiteral("\nThe folder's preset \"U1 [.mp4]\" cannot be used: ");
        EXPECT_EQ(count(line), 1) << controller->log().toStdString();
        const qsizetype at = controller->log().indexOf(line);
        // Looks only at the 400 characters from the entry on, so a reason logged in an earlier
        // round cannot match.
        EXPECT_TRUE(controller->log().mid(at, 400).contains(QLatin1String(c.why))) << controller->log().toStdString();
        EXPECT_EQ(count(clip + QStringLiteral("\nSent to Kestrova")), 0) << controller->log().toStdString();

        // Back: the file goes at the next tick, once, with the preset.
        removePreset(preset);
        write(userPreset(preset), wholePreset(preset));
        tick();
        ASSERT_EQ(imports.size(), 1u);
        EXPECT_EQ(imports[0].files, QStringList{clip});
        EXPECT_EQ(imports[0].choice.presetName, preset);
        EXPECT_EQ(imports[0].choice.container, QStringLiteral("MP4"));
        EXPECT_EQ(imports[0].choice.presetSource, PresetSource::UserPreset);
        EXPECT_EQ(count(clip + QStringLiteral("\nSent to Kestrova for encoding to U1 [.mp4]\n")), 1);
        tick();
        EXPECT_EQ(imports.size(), 1u);
        EXPECT_EQ(count(line), 1);
        controller->setEnabled(false);
    }
    removePreset(preset);
}

// A done file changes while its folder's preset cannot be used: it waits as
// it is, nothing said of a send, and goes once the preset is back; its
// earlier output stays all along.
TEST_F(WatchPresetUseTest, ADoneFileChangedWhileItsPresetCannotBeUsedWaitsAndKeepsItsOutput)
{
    const QString preset = QStringLiteral("U2 [.mp4]");
    write(userPreset(preset), wholePreset(preset));
    const QString in = watchedFolder();
    // watchedFolder() leaves the folder with the MOV preset; the user preset takes its place
    // before any file is listed.
    controller->WatchFolder[0]->WatchFolderPreset = preset;
    const QString clip = in + QStringLiteral("/clip.mp4");
    const QString output = dir.filePath(QStringLiteral("clip.mov"));
    write(clip, "aaaa");
    scanFolders();
    for (int i = 0; i < 3; ++i)
        tick();
    ASSERT_EQ(imports.size(), 1u);
    write(output, "the encode");
    // The end of the job also names its output, which ties that file to the clip for the steps
    // below.
    controller->watchedJobEnded(clip, QStringLiteral("encoded\n\n"), WatchedJobEnd::Encoded, {}, output);
    imports.clear();

    removePreset(preset);
    // Eight bytes in place of four, so the change shows in the length and does not hang on how
    // finely the file system keeps time.
    write(clip, "aaaabbbb");
    scanFolders();
    for (int i = 0; i < 6; ++i)
        tick();
    EXPECT_TRUE(imports.empty());
    EXPECT_TRUE(QFileInfo::exists(output)) << "the earlier output stays while the file waits";
    // The entry about sending again belongs to the send itself, so it must not appear while the
    // file only waits.
    EXPECT_EQ(count(QStringLiteral("sent again")), 0) << controller->log().toStdString();
    EXPECT_EQ(count(QStringLiteral("The folder's preset \"U2 [.mp4]\" cannot be used: ")), 1)
        << controller->log().toStdString();

    write(userPreset(preset), wholePreset(preset));
    // Stops at the first import, so the test does not depend on which of the four ticks brings it.
    for (int i = 0; i < 4 && imports.empty(); ++i)
        tick();
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_EQ(fileBytes(output), QByteArray("the encode")) << "the earlier output stays once the file is sent";
    EXPECT_EQ(count(clip + QStringLiteral("\nChanged after it was sent: sent again\n")), 1)
        << controller->log().toStdString();
    removePreset(preset);
}

// choosePreset() checks the preset before it changes anything. On a refusal the folder keeps its
// old preset, the list file keeps its bytes, and the user gets a message with the reason, not just
// a log entry.
TEST_F(WatchPresetUseTest, APresetTheChecksRefuseIsNotGivenToAFolder)
{
    const QString in = watchedFolder();
    // Read before the attempt, to show afterwards that a refusal writes nothing.
    const QByteArray before = watchFile(WatchFoldersFileName);
    QByteArray cut = wholePreset(QStringLiteral("H02 [.mp4]"));
    cut.chop(cut.size() - cut.lastIndexOf("</plist>"));
    write(userPreset(QStringLiteral("H02 [.mp4]")), cut);
    controller->choosePreset(0, WatchPresetPick{QStringLiteral("H02 [.mp4]"), QStringLiteral("H02 [.mp4].prf")});
    EXPECT_EQ(controller->WatchFolder[0]->WatchFolderPreset, QStringLiteral("MOV Container [.mov]"));
    EXPECT_EQ(watchFile(WatchFoldersFileName), before);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("The preset \"H02 [.mp4]\" cannot be given to a watch folder: ")))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("cut off"))) << messages[0].toStdString();

    // Whole, it is taken.
    write(userPreset(QStringLiteral("H02 [.mp4]")), wholePreset(QStringLiteral("H02 [.mp4]")));
    // The very same pick goes through once the file is whole, so the earlier refusal is not
    // remembered.
    controller->choosePreset(0, WatchPresetPick{QStringLiteral("H02 [.mp4]"), QStringLiteral("H02 [.mp4].prf")});
    EXPECT_EQ(controller->WatchFolder[0]->WatchFolderPreset, QStringLiteral("H02 [.mp4]"));
    // Still the one message from the refusal: a preset that is taken gives none.
    EXPECT_EQ(messages.size(), 1);
    Q_UNUSED(in);
}

} // namespace
} // namespace kestrova::test
