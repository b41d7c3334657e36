// The send timer: a file is handed to the batch only once it is complete
// (its length and last-write time settled over a tick, no process writing
// it, and the same once more at the hand-over), every settled file in the
// tick that finds it, with the preset of its folder.

#include "watch_folders_fixture.h"

#include "batch/batch_list.h"
#include "ffmpeg/executables.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/output_choice.h"
#include "presets/builtin_presets.h"
#include "records/batch_item.h"
#include "tools/watch_folder_presets.h"

#include <QProcess>
#include <QThread>

namespace kestrova::test {
namespace {

TEST_F(WatchFoldersTest, ACompleteFileSettlesAndGoesAtTheSecondTickAndAnEmptyOneWaitsWithAWord)
{
    const QString in = watchedFolder();
    const QString clip = in + QStringLiteral("/clip.mp4");
    const QString empty = in + QStringLiteral("/empty.mp4");
    write(clip, QByteArray(1000, 'x'));
    write(empty, QByteArray());
    scanFolders();
    ASSERT_EQ(statuses(), (QStringList{"Added", "Added"}));

    tick();
    EXPECT_EQ(statuses(), (QStringList{"Added", "Added"}));
    EXPECT_EQ(controller->pendingFiles()[0].size, QStringLiteral("1000"));
    EXPECT_EQ(controller->TimerCheckFilesToSend().mode(), WatchTimer::Single) << "re-armed as one more tick";
    EXPECT_FALSE(controller->log().contains(QStringLiteral("Waiting"))) << "it may be coming";
    // Settled, and handed over in the same tick.
    tick();
    EXPECT_EQ(statuses(), (QStringList{"Sent to Kestrova", "Added"}));
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_EQ(imports[0].files, QStringList{clip});
    EXPECT_TRUE(imports[0].fromWatchFolder);
    EXPECT_EQ(imports[0].choice.container, QStringLiteral("MOV"));
    EXPECT_EQ(imports[0].choice.presetName, QStringLiteral("MOV Container [.mov]"));
    EXPECT_EQ(imports[0].choice.presetSource, PresetSource::BuiltInPreset);
    EXPECT_TRUE(controller->log().endsWith(logTime() + QStringLiteral("  -  ") + empty
                                           + QStringLiteral("\nWaiting: empty file\n\n") + logTime()
                                           + QStringLiteral("  -  ") + clip
                                           + QStringLiteral("\nSent to Kestrova for encoding to MOV Container "
                                                            "[.mov]\n\n")))
        << controller->log().toStdString();
    // Saved after the hand-over: the clip is not done until its job ends
    // (a later run would take it again); the empty file never goes.
    const auto dataWith = [&](const char* clipStatus, const char* clipSize) {
        return (QString::fromLatin1(clipStatus) + QStringLiteral("+++") + clip + QStringLiteral("+++")
                + QLatin1String(clipSize) + QStringLiteral("+++\rAdded+++") + empty + QStringLiteral("+++0+++\r\r\n"))
            .toUtf8();
    };
    EXPECT_EQ(watchData(), dataWith("Uploaded", "1000"));
    EXPECT_EQ(watchFile(WatchLogFileName), controller->log().toUtf8());
    controller->watchedJobEnded(clip, QStringLiteral("encoded\n\n"), WatchedJobEnd::Encoded);
    // Done, and known as done by more than its name by a later run.
    EXPECT_EQ(watchData(), dataWith("Sent to Kestrova", "1000 j=encoded"));
    for (int i = 0; i < 5; ++i)
        tick();
    EXPECT_EQ(statuses(), (QStringList{"Sent to Kestrova", "Added"}));
    EXPECT_EQ(imports.size(), 1u);
    EXPECT_EQ(controller->log().count(QStringLiteral("Waiting: empty file")), 1);
    // Written to at last: it goes.
    write(empty, "now");
    tick();
    tick();
    EXPECT_EQ(imports.size(), 2u);
}

TEST_F(WatchFoldersTest, EverySettledFileGoesInTheTickThatFindsItInTheListsOrder)
{
    const QString in = watchedFolder();
    QStringList names;
    for (const char* name : {"c.mp4", "a.mp4", "b.mp4"}) {
        write(in + QLatin1Char('/') + QLatin1String(name), "data");
        names << in + QLatin1Char('/') + QLatin1String(name);
    }
    scanFolders();
    QStringList listed;
    for (const PendingFile& row : controller->pendingFiles())
        listed << row.path;
    tick();
    // An import in progress holds them back ...
    importBusy = true;
    tick();
    EXPECT_EQ(statuses(), (QStringList{"Uploaded", "Uploaded", "Uploaded"}));
    EXPECT_TRUE(imports.empty());
    EXPECT_FALSE(controller->log().contains(QStringLiteral("Sent to Kestrova"))) << "nothing offered meanwhile";
    // ... and once it has ended, all go at the next tick, each its own
    // request, in the list's order.
    importBusy = false;
    tick();
    EXPECT_EQ(statuses(), (QStringList{"Sent to Kestrova", "Sent to Kestrova", "Sent to Kestrova"}));
    ASSERT_EQ(imports.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(imports[i].files, QStringList{listed[qsizetype(i)]});

    // Read against their headers: they go together once the last reading
    // has ended, not at the next tick.
    answerLengths = true;
    for (const char* name : {"e.mp4", "d.mp4"})
        write(in + QLatin1Char('/') + QLatin1String(name), "data");
    scanFolders();
    tick();
    tick();
    ASSERT_EQ(lengthChecks.size(), 2u);
    lengthChecks[1].done({});
    EXPECT_EQ(imports.size(), 3u) << "the other is still read";
    lengthChecks[0].done({});
    ASSERT_EQ(imports.size(), 5u);
    EXPECT_EQ(imports[3].files, QStringList{controller->pendingFiles()[3].path});
    EXPECT_EQ(imports[4].files, QStringList{controller->pendingFiles()[4].path});
}

TEST_F(WatchFoldersTest, AFileStillImportingWhenTheListGoesIsSavedAsSentAndNotOfferedAgain)
{
    const QString in = watchedFolder();
    const QString clip = in + QStringLiteral("/a.mp4");
    write(clip, "aaaa");
    scanFolders();
    tick();
    importKeepsRunning = true;
    tick();
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_EQ(statuses(), QStringList{"Uploaded"}) << "sent once its import has ended";
    tick();
    EXPECT_EQ(imports.size(), 1u);
    // Another item's job ends meanwhile: the files are saved.
    controller->appendJobLog(QStringLiteral("job\n\n"));

    // Watching off and the window closed while the import goes on.
    controller->setEnabled(false);
    controller->closeAll();
    EXPECT_EQ(watchData(),
              (QStringLiteral("Sent to Kestrova+++") + clip + QStringLiteral("+++4 j=ended+++\r\r\n")).toUtf8());
    importBusy = false;
    importKeepsRunning = false;
    WatchFoldersLoaded = false;
    makeController();
    openFolders();
    ASSERT_TRUE(controller->setEnabled(true));
    for (int i = 0; i < 4; ++i)
        tick();
    EXPECT_EQ(statuses(), QStringList{"Sent to Kestrova"});
    EXPECT_EQ(imports.size(), 1u);
}

TEST_F(WatchFoldersTest, AFileThatChangesOrIsWrittenStaysOrGoesBackToAdded)
{
    const QString in = watchedFolder();
    // Listed in this order (path order).
    const QString growing = in + QStringLiteral("/1 growing.mp4");
    const QString held = in + QStringLiteral("/2 held.mp4");
    const QString allocated = in + QStringLiteral("/3 allocated.mp4");
    write(growing, "12");
    write(held, "1234");
    // Its whole length is there from the start; the writer fills it in
    // through separate opens.
    write(allocated, QByteArray(4096, '\0'));
    openFiles.openForWriting.insert(held);
    scanFolders();

    const auto fillIn = [&](int piece) {
        QFile file(allocated);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(piece * 512);
        file.write(QByteArray(512, 'v'));
    };
    for (int i = 0; i < 6; ++i) {
        QThread::msleep(15); // a later write gets a later time
        QFile file(growing);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("34");
        file.close();
        fillIn(i);
        tick();
        EXPECT_EQ(statuses(), (QStringList{"Added", "Added", "Added"})) << "tick " << i;
    }
    EXPECT_EQ(controller->pendingFiles()[0].size, QStringLiteral("14"));
    EXPECT_TRUE(imports.empty());

    // Done, while an import runs: the three settle and wait for it.
    openFiles.openForWriting.clear();
    importBusy = true;
    tick();
    EXPECT_EQ(statuses(), (QStringList{"Uploaded", "Uploaded", "Uploaded"}));

    // Grown after it settled: back to the start, and not sent; so is one
    // opened for writing again before its hand-over.
    QThread::msleep(15);
    QFile file(growing);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("56");
    file.close();
    openFiles.openForWriting.insert(allocated);
    importBusy = false;
    tick();
    EXPECT_EQ(statuses(), (QStringList{"Added", "Sent to Kestrova", "Added"}));
    EXPECT_EQ(controller->pendingFiles()[0].size, QStringLiteral("16"));
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_EQ(imports[0].files, QStringList{held});
    // Unchanged since, both settle again; a file gone before its hand-over
    // is not sent.
    openFiles.openForWriting.clear();
    importBusy = true;
    tick();
    EXPECT_EQ(statuses(), (QStringList{"Uploaded", "Sent to Kestrova", "Uploaded"}));
    ASSERT_TRUE(QFile::remove(allocated));
    importBusy = false;
    tick();
    tick();
    EXPECT_EQ(statuses(), (QStringList{"Sent to Kestrova", "Sent to Kestrova", "Added"}));
    EXPECT_EQ(imports.size(), 2u);
}

TEST_F(WatchFoldersTest, APresetThatCannotBeFoundKeepsItsRowWithoutBlockingTheOthers)
{
    const QString a = folder(QStringLiteral("a"));
    const QString b = folder(QStringLiteral("b"));
    ASSERT_TRUE(addFolder(a));
    ASSERT_TRUE(addFolder(b));
    ASSERT_TRUE(controller->setEnabled(true));
    controller->WatchFolder[0]->WatchFolderPreset = QStringLiteral("Gone");
    write(a + QStringLiteral("/first.mp4"), "1");
    write(b + QStringLiteral("/second.mp4"), "2");
    scanFolders();
    tick();
    tick();
    tick();
    EXPECT_EQ(statuses(), (QStringList{"Uploaded", "Sent to Kestrova"}));
    tick();
    EXPECT_EQ(statuses(), (QStringList{"Uploaded", "Sent to Kestrova"}));
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_EQ(imports[0].files, QStringList{b + QStringLiteral("/second.mp4")});
    // Offered at every tick from the one it settled in; never said to be
    // sent, and the log says once why it waits.
    EXPECT_EQ(controller->log().count(QStringLiteral("Sent to Kestrova for encoding to Gone")), 0);
    EXPECT_EQ(controller->log().count(QDir::toNativeSeparators(a)
                                      + QStringLiteral("\nThe folder's preset \"Gone\" cannot be used: its file ")),
              1)
        << controller->log().toStdString();
}

TEST_F(WatchFoldersTest, SendingResolvesBuiltinRowsAndUserPresetFiles)
{
    struct Case {
        const char* preset;
        const char* container;
        const char* stored; // the choice's preset and name
    };
    const Case builtin[] = {
        {"MP4 Container [.mp4]", "MP4", "MP4 Container [.mp4]"},
        {"DV PAL [.dv]", "MOV", "DV PAL [.dv]"},
        {"WMV2 [.wmv]", "ASF", "WMV2 [.wmv]"},
        {"WMA2 [.wma]", "WMA", "WMA2 [.wma]"},
        {"Nintendo Wii [.avi]", "AVI", "Nintendo Wii [.avi]"},
        {"iPhone3G iPod Touch [.m4v]", "MP4", "iPhone3G iPod Touch [.m4v]"},
        {"OGG [.ogg]", "OGG", "OGG [.ogg]"},
        {"mp4 container [.MP4]", "MP4", "MP4 Container [.mp4]"},
    };
    // The user's choices as they stand: the import gets the folder's, and
    // they stay the user's.
    const auto watchChoice = [] {
        return WatchPresetChoice{outputChoices().WatchFolderEncodeContainer, outputChoices().WatchFolderEncodepreset,
                                 outputChoices().WatchFolderEncodepresetName,
                                 PresetSource(outputChoices().WatchFolderEncodeLoadMethode)};
    };
    const auto currentChoice = [] {
        return WatchPresetChoice{outputChoices().CurrentEncodeContainer, outputChoices().CurrentEncodePreset,
                                 outputChoices().CurrentEncodePresetName,
                                 PresetSource(outputChoices().CurrentEncodeLoadMethode)};
    };
    const WatchPresetChoice watchBefore = watchChoice();
    const WatchPresetChoice currentBefore = currentChoice();
    for (const Case& c : builtin) {
        imports.clear();
        EXPECT_TRUE(controller->sendFileToBatch(QStringLiteral("/w/clip.mov"), QLatin1String(c.preset)));
        ASSERT_EQ(imports.size(), 1u) << c.preset;
        const WatchPresetChoice expected{QLatin1String(c.container), QLatin1String(c.stored), QLatin1String(c.stored),
                                         PresetSource::BuiltInPreset};
        EXPECT_EQ((WatchPresetChoice{imports[0].choice.container, imports[0].choice.preset,
                                     imports[0].choice.presetName, imports[0].choice.presetSource}),
                  expected)
            << c.preset;
        EXPECT_EQ(watchChoice(), watchBefore);
        EXPECT_EQ(currentChoice(), currentBefore);
        EXPECT_EQ(imports[0].files, QStringList{QStringLiteral("/w/clip.mov")});
    }

    // A user preset: the three values its file holds, load method 0.
    const BuiltinPreset* mkv = findBuiltinPreset(QStringLiteral("Matroska Container [.mkv]"));
    ASSERT_NE(mkv, nullptr);
    write(platform::userDataFolder() + QStringLiteral("/Night.prf"),
          builtinPresetText(*mkv)
              .replace(QStringLiteral("<key>EncodePreset Matroska Container [.mkv]</key>"),
                       QStringLiteral("<key>EncodePreset Night Look</key>"))
              .replace(QStringLiteral("<key>EncodePresetName Matroska Container [.mkv]</key>"),
                       QStringLiteral("<key>EncodePresetName Night</key>"))
              .toUtf8());
    imports.clear();
    EXPECT_TRUE(controller->sendFileToBatch(QStringLiteral("/w/a.mov"), QStringLiteral("Night")));
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_EQ(imports[0].choice.container, QStringLiteral("MKV"));
    EXPECT_EQ(imports[0].choice.preset, QStringLiteral("Night Look"));
    EXPECT_EQ(imports[0].choice.presetName, QStringLiteral("Night"));
    EXPECT_EQ(imports[0].choice.presetSource, PresetSource::UserPreset);

    // Missing, or a name that would reach outside the per-user folder: no
    // import, and the log says why.
    write(dir.filePath(QStringLiteral("x.prf")), "<key>EncodeContainer MP4</key>");
    for (const QString& name : {QStringLiteral("Day"), QStringLiteral("../x"), QString()}) {
        imports.clear();
        const QString before = controller->log();
        EXPECT_FALSE(controller->sendFileToBatch(QStringLiteral("/w/b.mov"), name)) << name.toStdString();
        EXPECT_TRUE(imports.empty());
        EXPECT_EQ(controller->log().size() > before.size(), true);
        EXPECT_EQ(watchChoice(), watchBefore);
        EXPECT_EQ(currentChoice(), currentBefore);
    }
}

TEST_F(WatchFoldersTest, TheTableHoldsTheNinetyRowsEachWithItsBuiltinPresetFile)
{
    const std::vector<WatchFolderPresetRow>& rows = watchFolderPresetRows();
    EXPECT_EQ(rows.size(), 90u);
    QStringList menuRows;
    for (const WatchPresetSubmenu& submenu : watchFolderPresetMenu())
        menuRows << submenu.entries;
    EXPECT_EQ(menuRows.size(), 84);
    EXPECT_EQ(watchFolderPresetMenu()[0].title, QStringLiteral("Containers/Format    "));
    EXPECT_EQ(watchFolderPresetMenu()[1].entries.size(), 27);
    EXPECT_EQ(watchFolderPresetMenu()[2].entries.size(), 30);
    EXPECT_EQ(watchFolderPresetMenu()[3].entries.size(), 9);
    const QDir presets(platform::programPresetsFolder());
    const QStringList files = presets.entryList({QStringLiteral("*.prf")}, QDir::Files);
    QStringList notOffered;
    for (const WatchFolderPresetRow& row : rows) {
        const QString text = QLatin1String(row.text);
        SCOPED_TRACE(row.text);
        EXPECT_EQ(findWatchFolderPreset(text.toUpper()), &row) << "found with any letter case";
        // Its built-in preset and file, whose name may differ in letter case
        // from the row. Two rows have none among the built-in presets: a
        // folder set to them gets the container and the import's notice
        // that the preset could not be read.
        const bool hasFile = std::any_of(files.begin(), files.end(), [&](const QString& file) {
            return file.compare(text + QStringLiteral(".prf"), Qt::CaseInsensitive) == 0;
        });
        if (text != QLatin1String("iPhone6Plus [.mp4]") && text != QLatin1String("H265 Main Profile 12bit [.mp4]")) {
            EXPECT_TRUE(findBuiltinPreset(text)) << "a row of the built-in presets";
            EXPECT_TRUE(hasFile);
        }
        if (!menuRows.contains(text))
            notOffered << text;
    }
    EXPECT_EQ(notOffered,
              (QStringList{"Apple TV3 [.mp4]", "iPhone4s [.mp4]", "iPhone6Plus [.mp4]", "SONY PSP [.mp4]",
                           "MS X360 [.mov]", "Nintendo Wii [.avi]"}));
}

TEST_F(WatchFoldersTest, ASettledFileCutShortWaitsOnePeriodAndGoesAsItIsWhenItStaysSo)
{
    answerLengths = true;
    const QString in = watchedFolder();
    const QString cut = in + QStringLiteral("/cut.mp4");
    const QString later = in + QStringLiteral("/later.mp4");
    write(cut, QByteArray(1000, 'x'));
    write(later, QByteArray(1000, 'y'));
    scanFolders();
    tick();
    tick();
    // Both settled: read against their headers, still "Added" meanwhile.
    ASSERT_EQ(lengthChecks.size(), 2u);
    EXPECT_EQ(lengthChecks[0].path, cut);
    EXPECT_EQ(lengthChecks[1].path, later);
    EXPECT_TRUE(controller->checkingLength());
    tick();
    EXPECT_EQ(statuses(), (QStringList{"Added", "Added"}));
    EXPECT_EQ(lengthChecks.size(), 2u) << "no second run while one reads";

    lengthChecks[0].done({true, QStringLiteral("read to 1.71 s of 4.00 s")});
    lengthChecks[1].done({true, QStringLiteral("partial file")});
    EXPECT_FALSE(controller->checkingLength());
    EXPECT_EQ(statuses(), (QStringList{"Added", "Added"})) << "held back";
    // The writer of "later" goes on within the wait.
    write(later, QByteArray(2000, 'y'));
    tick();
    // "cut" unchanged a period later: it goes as it is, told once.
    EXPECT_EQ(statuses(), (QStringList{"Sent to Kestrova", "Added"}));
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_TRUE(controller->log().endsWith(logTime() + QStringLiteral("  -  ") + cut
                                           + QStringLiteral("\nStill cut short (read to 1.71 s of 4.00 s) after a "
                                                            "wait: sent as it is\n\n")
                                           + logTime() + QStringLiteral("  -  ") + cut
                                           + QStringLiteral("\nSent to Kestrova for encoding to MOV Container "
                                                            "[.mov]\n\n")))
        << controller->log().toStdString();
    // "later" settles anew, is read again, whole now, and goes at once.
    tick();
    ASSERT_EQ(lengthChecks.size(), 3u);
    EXPECT_EQ(lengthChecks[2].path, later);
    lengthChecks[2].done({});
    EXPECT_EQ(statuses(), (QStringList{"Sent to Kestrova", "Sent to Kestrova"}));
    ASSERT_EQ(imports.size(), 2u);
    EXPECT_EQ(imports[1].files, QStringList{later});
    EXPECT_EQ(controller->log().count(QStringLiteral("Still cut short")), 1);
    EXPECT_EQ(lengthChecks.size(), 3u);

    // A file written to while it is read settles anew; a check the
    // folders' end drops leaves its file to settle again.
    const QString third = in + QStringLiteral("/third.mp4");
    write(third, QByteArray(10, 'z'));
    scanFolders();
    tick();
    tick();
    ASSERT_EQ(lengthChecks.size(), 4u);
    write(third, QByteArray(20, 'z'));
    lengthChecks[3].done({});
    EXPECT_EQ(statuses().last(), QStringLiteral("Added"));
    tick();
    tick();
    ASSERT_EQ(lengthChecks.size(), 5u);
    controller->closeAll();
    EXPECT_FALSE(lengthChecks[4].run) << "the run went with the folders";
    EXPECT_FALSE(controller->checkingLength());
    EXPECT_FALSE(controller->pendingFiles().back().checkingLength);
}

// ---------------------------------------------------------------- a real import

class WatchFoldersImportTest : public WatchFoldersTest {
protected:
    void SetUp() override
    {
        WatchFoldersTest::SetUp();
        requireFFmpeg();
        if (IsSkipped())
            return;
        ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpeg());
        realImport = true;
        realOpenCheck = true;
    }
};

TEST_F(WatchFoldersImportTest, AClipWrittenByAnotherProgramIsImportedOnlyOnceItIsWhole)
{
    // A 4 s MPEG-TS: half of it is a good clip of 2 s.
    const QString made = dir.filePath(QStringLiteral("made.ts"));
    QStringList args = videoSource(4);
    args << audioSource(4).mid(2) << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-c:a")
         << QStringLiteral("aac") << QStringLiteral("-f") << QStringLiteral("mpegts") << QStringLiteral("-y") << made;
    ASSERT_EQ(runTool(ffmpeg(), args), 0);
    QFile source(made);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray whole = source.readAll();
    const QByteArray firstHalf = whole.left(whole.size() / 2);

    const QString in = watchedFolder();
    const QString clip = in + QStringLiteral("/clip.ts");
    QProcess writer;
    writer.start(QStringLiteral("dd"),
                 {QStringLiteral("of=") + clip, QStringLiteral("bs=65536"), QStringLiteral("status=none")});
    ASSERT_TRUE(waitForStart(writer));
    writer.write(firstHalf);
    ASSERT_TRUE(runEventsUntil([&] { return QFileInfo(clip).size() == firstHalf.size(); }, 10000));
    // What the half would be imported as.
    write(dir.filePath(QStringLiteral("half.ts")), firstHalf);
    EXPECT_NEAR(probe(dir.filePath(QStringLiteral("half.ts")))
                    .value(QStringLiteral("format"))
                    .toObject()
                    .value(QStringLiteral("duration"))
                    .toString()
                    .toDouble(),
                2.0, 0.1);

    scanFolders();
    ASSERT_EQ(statuses(), QStringList{"Added"});
    for (int i = 0; i < 10; ++i)
        tick();
    EXPECT_EQ(statuses(), QStringList{"Added"}) << "held open for writing";
    EXPECT_TRUE(BatchItems.isEmpty());

    writer.write(whole.mid(firstHalf.size()));
    writer.closeWriteChannel();
    ASSERT_TRUE(waitForEnd(writer, 10000));
    tick();
    tick();
    EXPECT_EQ(statuses(), QStringList{"Uploaded"});
    tick();
    // Handed over: sent once its import (which runs on its processes'
    // signals) has ended.
    EXPECT_EQ(statuses(), QStringList{"Uploaded"});
    EXPECT_TRUE(importIsRunning());
    tick();
    EXPECT_TRUE(controller->pendingFiles()[0].importing) << "not offered twice";
    EXPECT_EQ(controller->log().count(QStringLiteral("Sent to Kestrova for encoding")), 1);
    ASSERT_TRUE(runEventsUntil([&] { return statuses() == QStringList{"Sent to Kestrova"}; }, 60000));
    EXPECT_FALSE(importIsRunning());
    ASSERT_EQ(BatchItems.count(), 1);
    const BatchItemPtr item = BatchItems.at(0);
    EXPECT_EQ(item->PlayTime, QStringLiteral("00:00:04.02"));
    EXPECT_EQ(item->sourcePath->path(), clip);
    EXPECT_EQ(item->EncodePresetName, QStringLiteral("MOV Container [.mov]"));
    EXPECT_EQ(item->EncodePresetLoadMethode, 1);
}

} // namespace
} // namespace kestrova::test
