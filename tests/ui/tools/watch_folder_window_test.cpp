// The watch-folders window: its folder list's clicks and preset menu, its
// boxes, how it closes (and never holds up the program's end), and files
// dropped into a watched folder encoded end to end with real ffmpeg: once
// each, renamed or refused on the way.

#include "watch_window_fixture.h"

#include "batch/batch_list.h"
#include "batch/output_reservations.h"
#include "controls/owner_draw_list.h"
#include "engine/batch_scheduler.h"
#include "engine/main_engine.h"
#include "media/import_driver.h"
#include "platform/user_folders.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/output_choice.h"
#include "prefs/preferences.h"
#include "prefs/settings_file.h"
#include "prefs/working_folders.h"
#include "presets/builtin_presets.h"
#include "presets/preset_trust.h"
#include "support/cut_and_multitrack_media.h"
#include "support/test_support.h"
#include "ui/aux/window_ffmpeg_log.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>

#include <sys/mount.h>
#include <unistd.h>

namespace kestrova::test {
namespace {

QMenu* openMenu()
{
    const QList<QMenu*> menus =
        WindowWatchFolderNew::instance().findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
    for (QMenu* menu : menus) {
        if (menu->isVisible())
            return menu;
    }
    return nullptr;
}

void closeMenus()
{
    for (QMenu* menu : WindowWatchFolderNew::instance().findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
        menu->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QAction* actionNamed(QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

TEST_F(WatchWindowTest, TheEyeAndTheButtonAnswerInTheirZonesOnly)
{
    addFolder(emptyFolder(QStringLiteral("in")));
    ASSERT_EQ(controller().WatchFolder.size(), 1u) << messages.join(QLatin1Char('\n')).toStdString();
    watch().show();
    const int w = watch().ListboxWatchFolders->viewport()->width();
    ASSERT_EQ(w, 678);
    const WatchFolderItem& folder = *controller().WatchFolder[0];

    struct Click {
        int x;
        bool switches;
        bool opensMenu;
    };
    const Click clicks[] = {{0, false, false},      {1, true, false},      {22, true, false},   {23, false, false},
                            {w - 65, false, false}, {w - 64, false, true}, {w - 1, false, true}};
    for (const Click& c : clicks) {
        const bool before = folder.WatchFolderisEnable;
        EXPECT_FALSE(watch().ListboxWatchFolders_CellClick(0, 0, c.x, 12));
        EXPECT_EQ(folder.WatchFolderisEnable != before, c.switches) << "x " << c.x;
        EXPECT_EQ(folder.WFTimer()->mode(), folder.WatchFolderisEnable ? WatchTimer::Multiple : WatchTimer::Off);
        EXPECT_EQ(openMenu() != nullptr, c.opensMenu) << "x " << c.x;
        closeMenus();
    }
    EXPECT_TRUE(folder.WatchFolderisEnable) << "two switches bring it back";
    EXPECT_EQ(watch().ListboxWatchFolders->rowCount(), 1);
    EXPECT_EQ(watch().ListboxWatchFolders->cellText(0, 0), QStringLiteral("in"));
}

TEST_F(WatchWindowTest, TheMenuListsEveryPresetAndItsChoiceGoesToTheFolder)
{
    const QString user = platform::userDataFolder();
    write(user, "kestrova5.ini", "settings");
    // "preset Night" as the program saves it (the Matroska preset under
    // that name); "Day" no whole preset.
    const BuiltinPreset* mkv = findBuiltinPreset(QStringLiteral("Matroska Container [.mkv]"));
    ASSERT_NE(mkv, nullptr);
    write(user, "preset Night.prf",
          builtinPresetText(*mkv)
              .replace(QStringLiteral("<key>EncodePreset Matroska Container [.mkv]</key>"),
                       QStringLiteral("<key>EncodePreset Night Look</key>"))
              .replace(QStringLiteral("<key>EncodePresetName Matroska Container [.mkv]</key>"),
                       QStringLiteral("<key>EncodePresetName preset Night</key>"))
              .toUtf8());
    write(user, "Day.prf", "<key>EncodePresetName Day</key><false/>\r");
    addFolder(emptyFolder(QStringLiteral("in")));
    const QByteArray saved = readAll(watchFilePath(WatchFoldersFileName));

    QMenu* menu = watch().selectPreset(0);
    ASSERT_TRUE(menu);
    QStringList top;
    for (QAction* action : menu->actions())
        top << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(
        top,
        (QStringList{"Containers/Format    ", "-", "Common Presets", "Devices", "Audio Only", "-", "User Presets"}));
    QMenu* users = actionNamed(*menu, QStringLiteral("User Presets"))->menu();
    ASSERT_TRUE(users);
    QStringList rows;
    for (QAction* action : users->actions())
        rows << action->text();
    EXPECT_EQ(rows, (QStringList{"Day", "Night"}));
    EXPECT_EQ(actionNamed(*menu, QStringLiteral("Common Presets"))->menu()->actions().size(), 27);
    // As in the item's preset menu, without the AVS encoder both AVS
    // entries are shown but cannot be chosen.
    const auto enabled = [&menu](const char* submenu, const char* entry) {
        return actionNamed(*actionNamed(*menu, QLatin1String(submenu))->menu(), QLatin1String(entry))->isEnabled();
    };
    EXPECT_FALSE(ffmpegCapabilities().FFmpegHasLibxavs);
    EXPECT_FALSE(enabled("Containers/Format    ", "AVS Container [.cavs]"));
    EXPECT_FALSE(enabled("Common Presets", "AVS [.cavs]"));
    EXPECT_TRUE(enabled("Common Presets", "WMV2 [.wmv]"));
    closeMenus();
    ffmpegCapabilities().FFmpegHasLibxavs = true;
    menu = watch().selectPreset(0);
    EXPECT_TRUE(enabled("Common Presets", "AVS [.cavs]"));
    ffmpegCapabilities().FFmpegHasLibxavs = false;

    // Dismissed: nothing changes, nothing is written.
    closeMenus();
    EXPECT_EQ(controller().WatchFolder[0]->WatchFolderPreset, QStringLiteral("MOV Container [.mov]"));
    EXPECT_EQ(readAll(watchFilePath(WatchFoldersFileName)), saved);

    // "Day" is no preset the import could load: the folder keeps its own,
    // and the message says why.
    menu = watch().selectPreset(0);
    actionNamed(*actionNamed(*menu, QStringLiteral("User Presets"))->menu(), QStringLiteral("Day"))->trigger();
    EXPECT_EQ(controller().WatchFolder[0]->WatchFolderPreset, QStringLiteral("MOV Container [.mov]"));
    EXPECT_EQ(readAll(watchFilePath(WatchFoldersFileName)), saved);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("The preset \"Day\" cannot be given to a watch folder: ")))
        << messages[0].toStdString();
    closeMenus();

    // "Night" is read from the file it was listed from.
    menu = watch().selectPreset(0);
    actionNamed(*actionNamed(*menu, QStringLiteral("User Presets"))->menu(), QStringLiteral("Night"))->trigger();
    EXPECT_EQ(controller().WatchFolder[0]->WatchFolderPreset, QStringLiteral("preset Night"));
    EXPECT_EQ(outputChoices().WatchFolderEncodeContainer, QStringLiteral("MKV"));
    EXPECT_EQ(outputChoices().WatchFolderEncodepreset, QStringLiteral("Night Look"));
    EXPECT_EQ(outputChoices().WatchFolderEncodeLoadMethode, 0);
    EXPECT_EQ(readAll(watchFilePath(WatchFoldersFileName)),
              (dir.filePath(QStringLiteral("in")) + QStringLiteral("+++preset Night+++\r\n")).toUtf8());
    EXPECT_EQ(messages.size(), 1);
    closeMenus();

    // A built-in row: its container, its text, load method 1.
    menu = watch().selectPreset(0);
    actionNamed(*actionNamed(*menu, QStringLiteral("Common Presets"))->menu(), QStringLiteral("DV PAL [.dv]"))
        ->trigger();
    EXPECT_EQ(controller().WatchFolder[0]->WatchFolderPreset, QStringLiteral("DV PAL [.dv]"));
    EXPECT_EQ(outputChoices().WatchFolderEncodeContainer, QStringLiteral("MOV"));
    EXPECT_EQ(outputChoices().WatchFolderEncodeLoadMethode, 1);
    closeMenus();

    // With no user preset, "User Presets" is a row that changes nothing.
    for (const char* name : {"preset Night.prf", "Day.prf"})
        QFile::remove(user + QLatin1Char('/') + QLatin1String(name));
    menu = watch().selectPreset(0);
    QAction* lone = actionNamed(*menu, QStringLiteral("User Presets"));
    ASSERT_TRUE(lone);
    EXPECT_FALSE(lone->menu());
    lone->trigger();
    EXPECT_EQ(controller().WatchFolder[0]->WatchFolderPreset, QStringLiteral("DV PAL [.dv]"));
    EXPECT_EQ(outputChoices().WatchFolderEncodeLoadMethode, 1);
    closeMenus();
}

TEST_F(WatchWindowTest, TheBoxesSwitchWatchingTheMainWindowAndTheStacking)
{
    watch().show();
    // With no folder: the message, the box cleared, and nothing of the
    // clearing done.
    prefs().PrefStartEncodingAfterAddingFiles = true;
    watch().HideMainWindowCheckBox->setChecked(true);
    EXPECT_FALSE(window->isVisible());
    watch().CheckBoxEnableWatchFolder->setChecked(true);
    EXPECT_EQ(messages, QStringList{QStringLiteral("There are no watchfolders yet.")});
    EXPECT_FALSE(watch().CheckBoxEnableWatchFolder->isChecked());
    EXPECT_TRUE(prefs().PrefStartEncodingAfterAddingFiles);
    EXPECT_FALSE(window->isVisible());

    addFolder(emptyFolder(QStringLiteral("in")));
    watch().CheckBoxEnableWatchFolder->setChecked(true);
    EXPECT_TRUE(controller().enabled());
    watch().CheckBoxEnableWatchFolder->setChecked(false);
    EXPECT_FALSE(controller().enabled());
    EXPECT_TRUE(prefs().PrefStartEncodingAfterAddingFiles) << "the user's, untouched";
    EXPECT_TRUE(window->isVisible()) << "watching off brings the main window back";
    watch().HideMainWindowCheckBox->setChecked(false);
    EXPECT_TRUE(window->isVisible());

    const QRect frame = watch().geometry();
    watch().AlwaysOnTopCheckBox->setChecked(true);
    EXPECT_TRUE(watch().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(watch().isVisible());
    watch().AlwaysOnTopCheckBox->setChecked(false);
    EXPECT_FALSE(watch().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(watch().geometry(), frame);
}

TEST_F(WatchWindowTest, ClosedWhileWatchingItHidesOtherwiseItGoesAndComesBackLoaded)
{
    const QString in = emptyFolder(QStringLiteral("in"));
    addFolder(in);
    watch().CheckBoxEnableWatchFolder->setChecked(true);
    watch().show();
    EXPECT_TRUE(watch().Event_CancelClose(false));
    EXPECT_FALSE(watch().isVisible());
    // Watching goes on.
    write(in, "clip.mp4", "data");
    scanFolders();
    tick();
    EXPECT_EQ(statuses(), QStringList{"Added"});
    EXPECT_EQ(controller().TimerCheckFilesToSend().mode(), WatchTimer::Single);

    watch().CheckBoxEnableWatchFolder->setChecked(false);
    watch().HideMainWindowCheckBox->setChecked(true);
    QPointer<WindowWatchFolderNew> old(&watch());
    EXPECT_FALSE(watch().Event_CancelClose(false));
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(WatchFoldersLoaded);
    EXPECT_TRUE(controller().WatchFolder.empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(old);
    // The next use loads the folders again and starts with no rows.
    EXPECT_EQ(controller().WatchFolder.size(), 1u);
    EXPECT_EQ(controller().WatchFolder[0]->volumetoWatch, in);
    EXPECT_TRUE(controller().pendingFiles().empty());
    EXPECT_TRUE(WatchFoldersLoaded);
}

TEST_F(WatchWindowTest, TheProgramEndsWhileTheWindowShowsAndWatches)
{
    addFolder(emptyFolder(QStringLiteral("in")));
    watch().CheckBoxEnableWatchFolder->setChecked(true);
    window->show();
    watch().show();
    QTimer::singleShot(0, window, [this] { window->quitProgram(); });
    // Held up, the loop would run on until the guard ends it. The guard
    // ends with the test: left running, it would end the event loops of the
    // tests after this one.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(42); });
    guard.start(patientMs(5000));
    EXPECT_EQ(QApplication::exec(), 0);
}

// ---------------------------------------------------------------- end to end

TEST_F(WatchEncodeTest, AClipInAnMp4FolderIsImportedWithItsPresetAndEncoded)
{
    const QString in = watchedWith(QStringLiteral("in"), QStringLiteral("MP4 Container [.mp4]"));
    const QString clip = in + QStringLiteral("/clip.mov");
    ASSERT_TRUE(makeTestClip(dir.filePath(QStringLiteral("clip.mov"))));
    ASSERT_TRUE(QFile::rename(dir.filePath(QStringLiteral("clip.mov")), clip));
    scanFolders();
    ASSERT_TRUE(runUntilEncoded(1)) << statuses().join(QLatin1Char(',')).toStdString();

    const BatchItemPtr item = BatchItems.at(0);
    EXPECT_EQ(item->EncodeContainer, QStringLiteral("MP4"));
    EXPECT_EQ(item->EncodePresetName, QStringLiteral("MP4 Container [.mp4]"));
    EXPECT_EQ(item->EncodePresetLoadMethode, 1);
    ASSERT_TRUE(item->outputFile);
    const QString output = item->outputFile->path();
    EXPECT_TRUE(output.endsWith(QStringLiteral(".mp4"))) << output.toStdString();
    EXPECT_TRUE(probe(output)
                    .value(QStringLiteral("format"))
                    .toObject()
                    .value(QStringLiteral("format_name"))
                    .toString()
                    .contains(QStringLiteral("mp4")));
    EXPECT_NEAR(probedSeconds(output), probedSeconds(clip), 0.1);

    const QString log = controller().log();
    const qsizetype sent = log.indexOf(QStringLiteral("Sent to Kestrova for encoding to MP4 Container [.mp4]"));
    const qsizetype encoded = log.indexOf(QStringLiteral("Encoded to ") + item->outputFile->nativePath());
    EXPECT_GE(sent, 0) << log.toStdString();
    EXPECT_GT(encoded, sent) << log.toStdString();
    EXPECT_EQ(watch().WatchFolderLog->toPlainText(), log);
    // Done, known by its size and last-write time as well as its name.
    EXPECT_EQ(QString::fromUtf8(readAll(watchFilePath(WatchDataFileName))),
              QStringLiteral("Sent to Kestrova+++") + clip + QStringLiteral("+++")
                  + QString::number(QFileInfo(clip).size()) + QStringLiteral(" t=")
                  + QString::number(platform::readFileStamp(clip)->modified) + QStringLiteral(" j=encoded+++\r\r\n"));
    EXPECT_EQ(readAll(watchFilePath(WatchLogFileName)), log.toUtf8());
}

// What a folder's preset leaves out of a watched file is said in the watch
// log, in the words its row says it: nobody reads the row of a file the
// folder sends, and its source may go to the Trash next.
TEST_F(WatchEncodeTest, WhatAPresetLeavesOutOfAWatchedFileIsInTheWatchLog)
{
    const QString in = watchedWith(QStringLiteral("in"), QStringLiteral("MP4 Container [.mp4]"));
    const QString clip = in + QStringLiteral("/tracks.mkv");
    ASSERT_TRUE(makeManyTrackClip(dir.filePath(QStringLiteral("tracks.mkv")), 4));
    ASSERT_TRUE(QFile::rename(dir.filePath(QStringLiteral("tracks.mkv")), clip));
    scanFolders();
    ASSERT_TRUE(runUntilEncoded(1)) << statuses().join(QLatin1Char(',')).toStdString();

    const BatchItemPtr item = BatchItems.at(0);
    ASSERT_TRUE(item->outputFile);
    const QJsonArray streams = probe(item->outputFile->path()).value(QStringLiteral("streams")).toArray();
    const auto audio = std::count_if(streams.begin(), streams.end(), [](const QJsonValue& stream) {
        return stream.toObject().value(QStringLiteral("codec_type")).toString() == QLatin1String("audio");
    });
    ASSERT_LT(audio, 4) << "the preset keeps every track: nothing to tell";
    const QString notKept = item->plan.notKept;
    EXPECT_TRUE(
        notKept.startsWith(QStringLiteral("Not kept: ") + QString::number(4 - audio) + QStringLiteral(" audio")))
        << notKept.toStdString();
    const QString log = controller().log();
    EXPECT_TRUE(log.contains(QStringLiteral("Encoded to ") + item->outputFile->nativePath() + QLatin1Char('\n')
                             + notKept + QLatin1Char('\n')))
        << log.toStdString();
}

TEST_F(WatchEncodeTest, AMatroskaFolderGivesAnMkv)
{
    const QString in = watchedWith(QStringLiteral("in"), QStringLiteral("MATROSKA Container [.mkv]"));
    ASSERT_TRUE(makeTestClip(dir.filePath(QStringLiteral("clip.mp4"))));
    ASSERT_TRUE(QFile::rename(dir.filePath(QStringLiteral("clip.mp4")), in + QStringLiteral("/clip.mp4")));
    scanFolders();
    ASSERT_TRUE(runUntilEncoded(1));
    const BatchItemPtr item = BatchItems.at(0);
    EXPECT_EQ(item->EncodeContainer, QStringLiteral("MKV"));
    EXPECT_TRUE(item->outputFile->path().endsWith(QStringLiteral(".mkv")));
    EXPECT_TRUE(probe(item->outputFile->path())
                    .value(QStringLiteral("format"))
                    .toObject()
                    .value(QStringLiteral("format_name"))
                    .toString()
                    .contains(QStringLiteral("matroska")));
    EXPECT_FALSE(messages.join(QLatin1Char(' ')).contains(QStringLiteral("could not be read")))
        << messages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(WatchEncodeTest, HostileFileNamesAreEncodedAsFilesAndRunNothing)
{
    const QString in = watchedWith(QStringLiteral("in"), QStringLiteral("MP4 Container [.mp4]"));
    const QStringList names = {QStringLiteral("$(touch pwned).mp4"), QStringLiteral("-y x.mp4"),
                               QStringLiteral("a;b.mp4"), QStringLiteral("Bob's \"clip\".mp4")};
    ASSERT_TRUE(makeTestClip(dir.filePath(QStringLiteral("source.mov"))));
    for (const QString& name : names)
        ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("source.mov")), in + QLatin1Char('/') + name));
    scanFolders();
    ASSERT_EQ(controller().pendingFiles().size(), 4u);
    ASSERT_TRUE(runUntilEncoded(4)) << statuses().join(QLatin1Char(',')).toStdString();
    QStringList sources;
    for (const BatchItemPtr& item : BatchItems) {
        sources << item->sourcePath->name();
        ASSERT_TRUE(item->outputFile);
        EXPECT_GT(probedSeconds(item->outputFile->path()), 0.5) << item->outputFile->path().toStdString();
    }
    sources.sort();
    QStringList expected = names;
    expected.sort();
    EXPECT_EQ(sources, expected);
    // Nothing ran the name as a command, here or anywhere near.
    QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        EXPECT_NE(QFileInfo(it.next()).fileName(), QStringLiteral("pwned"));
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("pwned"))));
}

TEST_F(WatchEncodeTest, AnOutputWrittenIntoTheWatchedFolderIsNotEncodedAgain)
{
    const QString in = watchedWith(QStringLiteral("in"), QStringLiteral("MP4 Container [.mp4]"));
    // The user's destination folder is the watched folder.
    workingFolders().OutputPath = makeFile(in);
    ASSERT_TRUE(makeTestClip(dir.filePath(QStringLiteral("clip.mov"))));
    ASSERT_TRUE(QFile::rename(dir.filePath(QStringLiteral("clip.mov")), in + QStringLiteral("/clip.mov")));
    scanFolders();
    ASSERT_TRUE(runUntilEncoded(1));
    ASSERT_TRUE(BatchItems.at(0)->outputFile->path().startsWith(in + QLatin1Char('/')));
    for (int i = 0; i < 10; ++i) {
        scanFolders();
        tick();
    }
    EXPECT_EQ(controller().pendingFiles().size(), 1u);
    EXPECT_EQ(BatchItems.count(), 1);
    EXPECT_EQ(QDir(in).entryList(QDir::Files).size(), 2) << "the clip and its one output";
}

TEST_F(WatchEncodeTest, WatchingGoesWithTheFilesItSendsAndAQuitLeavesThePreferencesAsTheUserSetThem)
{
    // The user's: no start after adding, the editor, outputs beside their
    // sources.
    prefs().PrefStartEncodingAfterAddingFiles = false;
    prefs().PrefEditCommandLine = true;
    prefs().PrefOutputFolderSameAsSource = true;
    prefs().PrefShowPassthruWizard = false;
    SavePreferences();
    const QByteArray before = readAll(settingsFilePath());
    ASSERT_FALSE(before.isEmpty());

    // A clip the user added by hand waits, idle.
    ASSERT_TRUE(makeTestClip(dir.filePath(QStringLiteral("mine.mov"))));
    ImportFilesToBatch({makeFile(dir.filePath(QStringLiteral("mine.mov")))});
    ASSERT_TRUE(runEventsUntil([] { return !importIsRunning(); }, 60000));
    ASSERT_EQ(BatchItems.count(), 1);
    const BatchItemPtr mine = BatchItems.at(0);

    const QString in = watchedWith(QStringLiteral("in"), QStringLiteral("MP4 Container [.mp4]"));
    ASSERT_TRUE(makeTestClip(dir.filePath(QStringLiteral("sent.mov"))));
    ASSERT_TRUE(QFile::rename(dir.filePath(QStringLiteral("sent.mov")), in + QStringLiteral("/sent.mov")));
    scanFolders();
    for (int i = 0; i < 5; ++i) {
        settle();
    }
    ASSERT_EQ(BatchItems.count(), 2);
    const BatchItemPtr sent = BatchItems.at(1);
    EXPECT_TRUE(sent->fromWatchFolder);
    EXPECT_FALSE(mine->fromWatchFolder);
    // Started without the editor (it would have asked), its output in the
    // destination folder, not in the watched one.
    ASSERT_TRUE(runEventsUntil([&] { return sent->IsConverted; }, 120000));
    EXPECT_TRUE(sent->outputFile->path().startsWith(dir.filePath(QStringLiteral("out")) + QLatin1Char('/')))
        << sent->outputFile->path().toStdString();
    EXPECT_GT(probedSeconds(sent->outputFile->path()), 0.5);
    EXPECT_EQ(mine->status, StatusIdle) << "only what the folder sent starts";
    EXPECT_FALSE(mine->IsConverted);
    EXPECT_EQ(mine->Encoding_Progress, 0);

    // Quit while watching: the file holds what the user set.
    EXPECT_TRUE(controller().enabled());
    EXPECT_FALSE(window->Event_CancelClose(true));
    const QList<QByteArray> after = readAll(settingsFilePath()).split('\n');
    const QList<QByteArray> lines = before.split('\n');
    ASSERT_EQ(after.size(), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_EQ(after[i], lines[i]);
}

TEST_F(WatchEncodeTest, AFileAppendedToAfterItWasSentIsSentAgainBesideItsEarlierOutput)
{
    // A 4 s MPEG-TS, written in two halves with a pause, the file closed
    // in between.
    const QString made = dir.filePath(QStringLiteral("made.ts"));
    QStringList args = videoSource(4);
    args << audioSource(4).mid(2) << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-c:a")
         << QStringLiteral("aac") << QStringLiteral("-f") << QStringLiteral("mpegts") << QStringLiteral("-y") << made;
    ASSERT_EQ(runTool(findTool(QStringLiteral("ffmpeg")), args), 0);
    const QByteArray whole = readAll(made);
    const QString in = watchedWith(QStringLiteral("in"), QStringLiteral("MP4 Container [.mp4]"));
    const QString clip = in + QStringLiteral("/clip.ts");
    // The writer closes the file after a whole packet of 188 bytes: a
    // file that ends part way through one was cut off.
    const qsizetype half = whole.size() / 2 / 188 * 188;
    write(in, QStringLiteral("clip.ts"), whole.left(half));
    scanFolders();
    ASSERT_TRUE(runUntilEncoded(1)) << statuses().join(QLatin1Char(',')).toStdString();
    const QString output = BatchItems.at(0)->outputFile->path();
    EXPECT_NEAR(probedSeconds(output), 2.0, 0.3) << "the half";

    QFile file(clip);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(whole.mid(half));
    file.close();
    // Seen changed, settled, sent again; the earlier item goes.
    for (int i = 0; i < 6; ++i) {
        settle();
    }
    ASSERT_TRUE(runEventsUntil([] { return BatchItems.count() == 1 && BatchItems.at(0)->IsConverted; }, 120000))
        << statuses().join(QLatin1Char(',')).toStdString();
    // The whole file under a name of its own; the half stays as it was.
    const BatchItemPtr item = BatchItems.at(0);
    EXPECT_EQ(QFileInfo(item->outputFile->path()).fileName(), QStringLiteral("clip-0.mp4"));
    EXPECT_NEAR(probedSeconds(item->outputFile->path()), 4.0, 0.3);
    EXPECT_NEAR(probedSeconds(output), 2.0, 0.3) << "the earlier output stays";
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("out"))).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(controller().log().count(clip + QStringLiteral("\nChanged after it was sent: sent again\n")), 1)
        << controller().log().toStdString();
    EXPECT_EQ(controller().log().count(QStringLiteral("Sent to Kestrova for encoding")), 2);
    // Unchanged from then on: not sent a third time.
    for (int i = 0; i < 4; ++i)
        tick();
    EXPECT_EQ(controller().log().count(QStringLiteral("Sent to Kestrova for encoding")), 2);
}

TEST_F(WatchEncodeTest, AFileItsWriterLeftCutShortWaitsAPeriodAndGoesOnceWhole)
{
    // A 4 s MP4 whose index (in front) gives the whole length, written in
    // two halves with the file closed in between.
    const QString made = dir.filePath(QStringLiteral("made.mp4"));
    QStringList args = videoSource(4);
    args << audioSource(4).mid(2) << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-c:a")
         << QStringLiteral("aac") << QStringLiteral("-movflags") << QStringLiteral("+faststart") << QStringLiteral("-y")
         << made;
    ASSERT_EQ(runTool(findTool(QStringLiteral("ffmpeg")), args), 0);
    const QByteArray whole = readAll(made);
    const QString in = watchedWith(QStringLiteral("in"), QStringLiteral("MATROSKA Container [.mkv]"));
    write(in, QStringLiteral("clip.mp4"), whole.left(whole.size() / 2));
    scanFolders();
    // Settled, read cut short, and held where it would have been sent.
    for (int i = 0; i < 2; ++i)
        settle();
    EXPECT_TRUE(BatchItems.isEmpty());
    EXPECT_FALSE(controller().log().contains(QStringLiteral("Sent to Kestrova"))) << controller().log().toStdString();

    // The writer comes back within the wait.
    QFile file(in + QStringLiteral("/clip.mp4"));
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(whole.mid(whole.size() / 2));
    file.close();
    ASSERT_TRUE(runUntilEncoded(1)) << statuses().join(QLatin1Char(',')).toStdString();
    EXPECT_NEAR(probedSeconds(BatchItems.at(0)->outputFile->path()), 4.0, 0.3);
    const QString log = controller().log();
    EXPECT_EQ(log.count(QStringLiteral("Sent to Kestrova for encoding")), 1) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Still cut short"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Changed after it was sent"))) << log.toStdString();

    // Left cut short for good: it goes as it is after the wait, told once.
    write(in, QStringLiteral("left.mp4"), whole.left(whole.size() / 2));
    scanFolders();
    for (int i = 0; i < 2; ++i)
        settle();
    EXPECT_EQ(BatchItems.count(), 1);
    // Its job ends failed with the lengths on its row; what ffmpeg could make
    // of it stays.
    for (int i = 0; i < 7; ++i)
        settle();
    ASSERT_TRUE(runEventsUntil(
        [] { return BatchItems.count() == 2 && BatchItems.at(1)->failure.isSet() && !BatchItems.at(1)->Engine; },
        120000))
        << statuses().join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(BatchItems.at(1)->IsConverted);
    EXPECT_TRUE(BatchItems.at(1)->failure.reason().endsWith(QLatin1String("the source seems damaged or cut")))
        << BatchItems.at(1)->failure.reason().toStdString();
    EXPECT_LT(probedSeconds(BatchItems.at(1)->outputFile->path()), 3.0);
    EXPECT_EQ(controller().log().count(QStringLiteral("left.mp4\nStill cut short (read to ")), 1)
        << controller().log().toStdString();
}

TEST_F(WatchEncodeTest, FilesThatCameWhileTheProgramWasClosedAreSentWhenItWatchesAgain)
{
    const QString in = emptyFolder(QStringLiteral("in"));
    addFolder(in);
    controller().WatchFolder[0]->WatchFolderPreset = QStringLiteral("MP4 Container [.mp4]");
    controller().saveFolderList();
    ASSERT_TRUE(makeTestClip(dir.filePath(QStringLiteral("clip.mov"))));
    // Listed while the program ran, not sent: it stays as it is.
    ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("clip.mov")), in + QStringLiteral("/before.mov")));
    scanFolders();
    ASSERT_EQ(statuses(), QStringList{"Added"});

    // The program ends (the window with it) ...
    delete WindowWatchFolderNew::existing();
    WatchFoldersLoaded = false;
    watchers.clear();
    // ... and a file comes meanwhile.
    ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("clip.mov")), in + QStringLiteral("/while closed.mov")));

    // The next run: the file that came meanwhile is new, and the one listed
    // but never kept in the pending list is listed again rather than lost.
    ASSERT_EQ(controller().WatchFolder.size(), 1u);
    watch().CheckBoxEnableWatchFolder->setChecked(true);
    scanFolders();
    ASSERT_EQ(controller().pendingFiles().size(), 2u);
    EXPECT_EQ(controller().pendingFiles()[0].path, in + QStringLiteral("/before.mov"));
    EXPECT_EQ(controller().pendingFiles()[1].path, in + QStringLiteral("/while closed.mov"));
    ASSERT_TRUE(runUntilEncoded(2)) << statuses().join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(BatchItems.at(1)->sourcePath->name(), QStringLiteral("while closed.mov"));
    // Nothing new since: nothing more is listed after another start.
    delete WindowWatchFolderNew::existing();
    WatchFoldersLoaded = false;
    watchers.clear();
    ASSERT_EQ(controller().WatchFolder.size(), 1u);
    scanFolders();
    EXPECT_TRUE(controller().pendingFiles().empty());
}

// A folder nobody can write to until it is made writable: as root (who
// writes anywhere) a read-only file system of its own, else the folder
// without its write permission.
class UnwritableFolder {
public:
    explicit UnwritableFolder(const QString& path) : m_path(path.toLocal8Bit())
    {
        if (::geteuid() == 0)
            m_mounted = ::mount("tmpfs", m_path.constData(), "tmpfs", MS_RDONLY, "size=64m") == 0;
        else
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    ~UnwritableFolder()
    {
        if (m_mounted)
            ::umount2(m_path.constData(), MNT_DETACH);
        else
            makeWritable();
    }
    bool unwritable() const { return !QFileInfo(QString::fromLocal8Bit(m_path)).isWritable(); }
    void makeWritable()
    {
        if (m_mounted)
            ::mount("tmpfs", m_path.constData(), "tmpfs", MS_REMOUNT, "size=64m");
        else
            QFile::setPermissions(QString::fromLocal8Bit(m_path),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

private:
    QByteArray m_path;
    bool m_mounted = false;
};

// Nobody is there to switch watching off and on: a folder that cannot be
// written, or is not there, is a cause the next tick looks at again.
class WatchOutputFolderTest : public WatchEncodeTest, public ::testing::WithParamInterface<bool> {};

TEST_P(WatchOutputFolderTest, ThatCannotBeWrittenIsLoggedWithoutAMessageAndTheFilesDoneAtTheFirstTickAfter)
{
    const QString out = dir.filePath(QStringLiteral("out"));
    {
        const bool missing = GetParam();
        const QString in = watchedWith(QStringLiteral("in"), QStringLiteral("MP4 Container [.mp4]"));
        std::optional<UnwritableFolder> locked;
        if (missing) {
            ASSERT_TRUE(QDir().rmdir(out));
        } else {
            locked.emplace(out);
            if (!locked->unwritable()) {
                GTEST_SKIP() << "the output folder could not be made unwritable";
            }
        }
        ASSERT_TRUE(makeTestClip(dir.filePath(QStringLiteral("clip.mov"))));
        for (const char* name : {"a.mov", "b.mov"})
            ASSERT_TRUE(
                QFile::copy(dir.filePath(QStringLiteral("clip.mov")), in + QLatin1Char('/') + QLatin1String(name)));
        scanFolders();
        for (int i = 0; i < 4; ++i)
            settle();
        // The starts go on from their looks beside the window.
        ASSERT_TRUE(runEventsUntil(jobsEnded, 60000));
        // Both refused in turn, no message waiting for anybody, each logged
        // and its row marked failed.
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
        ASSERT_EQ(BatchItems.count(), 2);
        const QString refusal = QStringLiteral("The encoding could not be started. The destination folder \"")
            + QDir::toNativeSeparators(out)
            + (missing ? QStringLiteral("\" does not exist.") : QStringLiteral("\" is not writable."))
            + QStringLiteral("\nTaken again once the folder can be written, or at the next start.");
        for (const char* name : {"a.mov", "b.mov"}) {
            EXPECT_EQ(
                controller().log().count(in + QLatin1Char('/') + QLatin1String(name) + QLatin1Char('\n') + refusal), 1)
                << controller().log().toStdString();
        }
        for (const BatchItemPtr& item : BatchItems) {
            EXPECT_TRUE(item->failure.isSet());
            EXPECT_FALSE(item->IsConverted);
            EXPECT_EQ(item->status, StatusIdle);
        }
        for (int i = 0; i < 3; ++i)
            settle();
        EXPECT_EQ(BatchItems.count(), 2) << "not taken again while nothing changed";
        EXPECT_FALSE(controller().log().contains(in + QStringLiteral("/a.mov\nIts output folder")));

        // Writable again: the next ticks take both again, with watching left
        // on; each is done once, the failed items gone.
        if (missing)
            ASSERT_TRUE(QDir().mkpath(out));
        else
            locked->makeWritable();
        ASSERT_TRUE(runUntilEncoded(2)) << statuses().join(QLatin1Char(',')).toStdString()
                                        << controller().log().toStdString();
        EXPECT_TRUE(watch().CheckBoxEnableWatchFolder->isChecked());
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
        QStringList sources;
        for (const BatchItemPtr& item : BatchItems) {
            sources << item->sourcePath->name();
            EXPECT_NEAR(probedSeconds(item->outputFile->path()), 1.0, 0.2);
        }
        EXPECT_EQ(sources, (QStringList{"a.mov", "b.mov"}));
        EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 2);
        for (const char* name : {"/a.mov", "/b.mov"}) {
            const QString file = in + QLatin1String(name);
            EXPECT_EQ(controller().log().count(file
                                               + QStringLiteral("\nIts output folder can be written now: taken "
                                                                "again")),
                      1)
                << controller().log().toStdString();
            EXPECT_EQ(controller().log().count(file + QStringLiteral("\nEncoded to ")), 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, WatchOutputFolderTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Missing" : "Unwritable"; });

TEST_F(WatchEncodeTest, AClipRenamedInTheFolderAfterItsEncodeIsNotEncodedAgain)
{
    const QString in = watchedWith(QStringLiteral("in"), QStringLiteral("MP4 Container [.mp4]"));
    ASSERT_TRUE(makeTestClip(dir.filePath(QStringLiteral("clip.mov"))));
    ASSERT_TRUE(QFile::rename(dir.filePath(QStringLiteral("clip.mov")), in + QStringLiteral("/take 1.mov")));
    scanFolders();
    ASSERT_TRUE(runUntilEncoded(1));
    ASSERT_TRUE(QFile::rename(in + QStringLiteral("/take 1.mov"), in + QStringLiteral("/final.mov")));
    scanFolders();
    for (int i = 0; i < 4; ++i)
        settle();
    EXPECT_EQ(BatchItems.count(), 1);
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("out"))).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(controller().log().count(in + QStringLiteral("/final.mov\nRenamed from ") + in
                                       + QStringLiteral("/take 1.mov: not encoded again")),
              1)
        << controller().log().toStdString();
    EXPECT_EQ(controller().log().count(QStringLiteral("Sent to Kestrova for encoding")), 1);
}

// A clip encoded before a restart and renamed after it is known by its
// size and last-write time kept in "watchData.dat": not encoded again.
TEST_F(WatchEncodeTest, AClipRenamedAfterARestartIsNotEncodedAgain)
{
    const QString in = watchedWith(QStringLiteral("in"), QStringLiteral("MP4 Container [.mp4]"));
    ASSERT_TRUE(makeTestClip(dir.filePath(QStringLiteral("clip.mov"))));
    ASSERT_TRUE(QFile::rename(dir.filePath(QStringLiteral("clip.mov")), in + QStringLiteral("/take 1.mov")));
    scanFolders();
    ASSERT_TRUE(runUntilEncoded(1));
    restart();
    ASSERT_TRUE(QFile::rename(in + QStringLiteral("/take 1.mov"), in + QStringLiteral("/final.mov")));
    scanFolders();
    for (int i = 0; i < 4; ++i)
        settle();
    EXPECT_TRUE(BatchItems.isEmpty());
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("out"))).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(controller().log().count(in + QStringLiteral("/final.mov\nRenamed from ") + in
                                       + QStringLiteral("/take 1.mov: not encoded again")),
              1)
        << controller().log().toStdString();
    EXPECT_EQ(controller().log().count(QStringLiteral("Sent to Kestrova for encoding")), 1);
}

// A watched item the user removes from the batch, or takes off the queue,
// stays so after the next start. The folder's preset reads its source at
// its own pace (-re), so that the first clip's job is still running while
// the others wait behind it.
TEST_F(WatchEncodeTest, AnItemTheUserRemovedOrTookOffTheQueueIsNotEncodedAfterARestart)
{
    ASSERT_TRUE(saveSlowMp4Preset());
    prefs().PrefMaxBatchThreads = 0; // one job at a time
    const QString in = watchedWith(QStringLiteral("in"), QStringLiteral("Slow MP4"));
    ASSERT_TRUE(makeTestClip(dir.filePath(QStringLiteral("long.mov")), 30.0));
    ASSERT_TRUE(makeTestClip(dir.filePath(QStringLiteral("short.mov"))));
    ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("long.mov")), in + QStringLiteral("/a.mov")));
    for (const char* name : {"b.mov", "c.mov"})
        ASSERT_TRUE(
            QFile::copy(dir.filePath(QStringLiteral("short.mov")), in + QLatin1Char('/') + QLatin1String(name)));
    scanFolders();
    for (int i = 0; i < 12 && BatchItems.count() < 3; ++i)
        settle();
    ASSERT_EQ(BatchItems.count(), 3) << controller().log().toStdString();
    const BatchItemPtr a = BatchItems.at(0);
    const BatchItemPtr b = BatchItems.at(1);
    const BatchItemPtr c = BatchItems.at(2);
    ASSERT_EQ(b->sourcePath->name(), QStringLiteral("b.mov"));
    ASSERT_TRUE(runEventsUntil([&] { return a->IsConverting; }, 60000));
    EXPECT_EQ(b->status, StatusQueued);
    EXPECT_EQ(c->status, StatusQueued);

    // b removed from the batch and c taken off the queue, as the user does;
    // a stopped by the user.
    for (int row = 0; row < window->BatchListBox->rowCount(); ++row)
        window->BatchListBox->setSelected(row, row == BatchItems.indexOf(b));
    window->RemoveBatchFile();
    ASSERT_EQ(BatchItems.indexOf(b), -1);
    batchScheduler().takeOff(c);
    a->Engine->requestStop();
    ASSERT_TRUE(runEventsUntil([&] { return !a->IsConverting && a->status == StatusIdle; }, 60000));
    tick();
    const QString log = controller().log();
    EXPECT_EQ(log.count(in + QStringLiteral("/b.mov\nRemoved from the batch: not encoded")), 1) << log.toStdString();
    EXPECT_EQ(log.count(in + QStringLiteral("/c.mov\nTaken off the queue: not encoded")), 1) << log.toStdString();

    restart();
    scanFolders();
    for (int i = 0; i < 4; ++i)
        settle();
    EXPECT_TRUE(BatchItems.isEmpty()) << controller().log().toStdString();
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("out"))).entryList(QDir::Files), QStringList());
    EXPECT_EQ(controller().log().count(QStringLiteral("taken again")), 0) << controller().log().toStdString();
}

// The output's disk fills during a watched encode: the reason is the first
// thing the error log and the watch log say, and once there is room again
// the next tick takes the file again (a 4 MB tmpfs, as root; skipped
// elsewhere).
TEST_F(WatchEncodeTest, AFileThatFailedForAFullDiskIsTakenAgainOnceThereIsRoom)
{
    const QString out = dir.filePath(QStringLiteral("out"));
    test::FullDiskFolder disk(out, 4096);
    if (!disk.isMounted()) {
        GTEST_SKIP() << disk.skipReason().toStdString();
    }
    ASSERT_TRUE(disk.fill());
    // A little room: the output begins and the disk fills under it.
    QFile filler(out + QStringLiteral("/filler"));
    ASSERT_TRUE(filler.resize(filler.size() - 16 * 1024));
    const QString in = watchedWith(QStringLiteral("in"), QStringLiteral("MP4 Container [.mp4]"));
    ASSERT_TRUE(makeTestClip(dir.filePath(QStringLiteral("clip.mov")), 5.0));
    const QString clip = in + QStringLiteral("/clip.mov");
    ASSERT_TRUE(QFile::rename(dir.filePath(QStringLiteral("clip.mov")), clip));
    scanFolders();
    for (int i = 0; i < 4 && BatchItems.isEmpty(); ++i)
        settle();
    ASSERT_EQ(BatchItems.count(), 1);
    const BatchItemPtr failed = BatchItems.at(0);
    // Its ending's last steps, the watch log among them, come beside the
    // window after the row turns red.
    ASSERT_TRUE(runEventsUntil([&] { return failed->failure.isSet() && jobsEnded(); }, 60000))
        << controller().log().toStdString();
    EXPECT_EQ(failed->failure.reason(), QStringLiteral("No space left on device"));
    EXPECT_EQ(controller().log().count(clip + QStringLiteral("\nNo space left on device: error encoding.")), 1)
        << controller().log().toStdString();
    QStringList errorLogs;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* shown = qobject_cast<WindowFFmpegLog*>(widget))
            errorLogs << shown->ffmpegErrorTxt->toPlainText();
    }
    ASSERT_EQ(errorLogs.size(), 1);
    // First and last, after the encoder's statistics, where the window opens.
    EXPECT_TRUE(errorLogs[0].startsWith(QStringLiteral("FFmpeg stopped: No space left on device\n")))
        << errorLogs[0].left(300).toStdString();
    EXPECT_TRUE(errorLogs[0].endsWith(QStringLiteral("\n\nFFmpeg stopped: No space left on device")))
        << errorLogs[0].right(300).toStdString();

    // Still full: it waits.
    for (int i = 0; i < 3; ++i)
        settle();
    EXPECT_EQ(BatchItems.count(), 1);
    EXPECT_FALSE(controller().log().contains(QStringLiteral("taken again")));
    // Room again: the next tick takes it, and it is encoded once.
    ASSERT_TRUE(QFile::remove(out + QStringLiteral("/filler")));
    ASSERT_TRUE(runUntilEncoded(1)) << controller().log().toStdString();
    EXPECT_EQ(controller().log().count(clip
                                       + QStringLiteral("\nIt failed for \"No space left on device\"; that is "
                                                        "gone: taken again")),
              1)
        << controller().log().toStdString();
    const QStringList outputs = QDir(out).entryList(QDir::Files);
    ASSERT_EQ(outputs.size(), 1) << outputs.join(QLatin1Char(' ')).toStdString();
    EXPECT_NEAR(probedSeconds(out + QLatin1Char('/') + outputs[0]), 5.0, 0.2);
}

TEST_F(WatchEncodeTest, AFileThatIsNotMediaGoesIntoTheLogAndTheNextClipGoesOn)
{
    const QString in = watchedWith(QStringLiteral("in"), QStringLiteral("MP4 Container [.mp4]"));
    ASSERT_TRUE(makeTestClip(dir.filePath(QStringLiteral("clip.mov"))));
    ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("clip.mov")), in + QStringLiteral("/a.mov")));
    write(in, QStringLiteral("fake.mp4"), QByteArray(4096, 'x'));
    ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("clip.mov")), in + QStringLiteral("/z.mov")));
    scanFolders();
    ASSERT_EQ(controller().pendingFiles().size(), 3u);
    for (int i = 0; i < 9; ++i) {
        settle();
    }
    ASSERT_TRUE(runEventsUntil(
        [] {
            return BatchItems.count() == 2
                && std::all_of(BatchItems.begin(), BatchItems.end(),
                               [](const BatchItemPtr& i) { return i->IsConverted; });
        },
        120000))
        << statuses().join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(BatchItems.at(1)->sourcePath->name(), QStringLiteral("z.mov"));
    const QString log = controller().log();
    EXPECT_EQ(log.count(QStringLiteral("Not a media file: fake.mp4")), 1) << log.toStdString();
    EXPECT_GT(log.indexOf(QStringLiteral("Not a media file: fake.mp4")),
              log.indexOf(QStringLiteral("fake.mp4\nSent to Kestrova")));
    EXPECT_EQ(readAll(watchFilePath(WatchLogFileName)), log.toUtf8());
}

} // namespace
} // namespace kestrova::test
