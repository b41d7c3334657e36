// The user's choices stay the user's, through the real windows, the real
// import and real ffmpeg: one long session of hand adds, a watched file,
// Make DVD called off, Remove All, a refused preset and a saved and
// reloaded preset, with the choice for new items and every row's settings
// checked after each step; then the names the rows show against what the
// jobs write, and a preset chosen with several rows selected.

#include "user_choices_fixture.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/remembered_settings.h"
#include "cmdline/common/kept_streams.h"
#include "cmdline/common/output_naming.h"
#include "controls/canvas.h"
#include "controls/owner_draw_list.h"
#include "ffmpeg/executables.h"
#include "media/import_driver.h"
#include "platform/checked_save.h"
#include "platform/user_folders.h"
#include "prefs/output_choice.h"
#include "prefs/working_folders.h"
#include "presets/preset_loader.h"
#include "presets/preset_saver.h"
#include "records/audio_record.h"
#include "records/filter_record.h"
#include "support/menu_helpers.h"
#include "support/test_support.h"
#include "ui/filters/add_filter_menu.h"
#include "ui/filters/window_audio_filters.h"
#include "ui/main/batch_list_view.h"
#include "ui/presets/preset_apply.h"
#include "ui/settings/choice_availability.h"
#include "ui/settings/settings_loaders.h"
#include "ui/settings/window_audio_settings.h"
#include "ui/settings/window_video_settings.h"

#include <QKeyEvent>
#include <QRegularExpression>

namespace kestrova::test {
namespace {

TEST_F(UserChoicesTest, ALongSessionKeepsTheUsersChoices)
{
    // Hand adds take the start-up choice.
    addByHand({clip(QStringLiteral("a.mp4")), clip(QStringLiteral("b.mp4"))});
    EXPECT_EQ(rows(), (QStringList{MOV, MOV}));
    EXPECT_EQ(choice(), QStringLiteral("MOV Container [.mov]|MOV|1"));

    // The user picks MP4 for the second row: it is the choice for new items.
    clickRow(1);
    ASSERT_EQ(batchListView().SelectedBatchIndex, 1);
    pickPreset(QStringLiteral("Containers/Format    "), QStringLiteral("MP4 Container [.mp4]"));
    EXPECT_EQ(rows(), (QStringList{MOV, MP4}));
    EXPECT_EQ(choice(), QStringLiteral("MP4 Container [.mp4]|MP4|1"));

    // A watch folder hands over a file with its MATROSKA preset (its import
    // request, as the folder makes it): that item only is MATROSKA, and it
    // is encoded at once.
    ImportRequest watched;
    watched.files.push_back(makeFile(clip(QStringLiteral("watched.mp4"))));
    watched.fromWatchFolder = true;
    watched.choice = NewItemChoice{QStringLiteral("MKV"), QStringLiteral("MATROSKA Container [.mkv]"),
                                   QStringLiteral("Matroska Container [.mkv]"), PresetSource::BuiltInPreset};
    ImportFilesToBatch(std::move(watched));
    ASSERT_TRUE(runEventsUntil([] { return !importIsRunning() && !anyBusy(); }, 60000));
    const QString MKV = QStringLiteral("Matroska Container [.mkv]|MKV|.mkv|H264|AAC");
    EXPECT_EQ(rows(), (QStringList{MOV, MP4, MKV}));
    EXPECT_TRUE(BatchItems.at(2)->IsConverted) << BatchItems.at(2)->EncodeTerminalOutput.right(600).toStdString();
    EXPECT_EQ(choice(), QStringLiteral("MP4 Container [.mp4]|MP4|1"));

    // The next hand add (the watched item still selected) takes the user's
    // choice, not the folder's.
    addByHand({clip(QStringLiteral("c.mp4"))});
    EXPECT_EQ(rows(), (QStringList{MOV, MP4, MKV, MP4}));
    EXPECT_EQ(choice(), QStringLiteral("MP4 Container [.mp4]|MP4|1"));

    // Make DVD, refused for want of the authoring tools, then called off:
    // the DVD's settings are its own, the first item keeps its own, and the
    // choice never moves.
    const QString firstBefore = settingsOf(BatchItems.at(0));
    const QByteArray path = qgetenv("PATH");
    const QTemporaryDir emptyPath;
    qputenv("PATH", emptyPath.path().toLocal8Bit());
    clickEntry(MakeDVD);
    WindowMakeISO* iso = WindowMakeISO::existing();
    ASSERT_TRUE(iso && iso->isVisible());
    EXPECT_EQ(iso->toolSettings().settings()->EncodeContainer, QStringLiteral("VOB"));
    EXPECT_EQ(BatchItems.at(0)->EncodeContainer, QStringLiteral("MOV"));
    EXPECT_EQ(choice(), QStringLiteral("MP4 Container [.mp4]|MP4|1"));
    iso->pages().next->click(); // Next
    fakeDialogs.savedFile = dir.filePath(QStringLiteral("disc.iso"));
    iso->pages().start->click(); // Start
    ASSERT_TRUE(runEventsUntil([&] { return !iso->lookingAtImage(); }));
    qputenv("PATH", path);
    ASSERT_EQ(messages.size(), 1) << messages.join(u'|').toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("dvdauthor"))) << messages[0].toStdString();
    messages.clear();
    iso->pages().optionsCancel->click(); // Cancel
    EXPECT_FALSE(iso->isVisible());
    EXPECT_EQ(differingEntries(settingsOf(BatchItems.at(0)), firstBefore), QStringList());
    EXPECT_EQ(rows(), (QStringList{MOV, MP4, MKV, MP4}));
    EXPECT_EQ(choice(), QStringLiteral("MP4 Container [.mp4]|MP4|1"));

    // Animated GIF for the first row, a file added while it is selected
    // (it takes the GIF settings), then MP3 for the second row.
    clickRow(0);
    pickPreset(QStringLiteral("Common Presets"), QStringLiteral("Animated GIF [.gif]"));
    const QString GIF = QStringLiteral("Animated GIF [.gif]|GIF|.gif|GIF|");
    EXPECT_EQ(rows().value(0), GIF);
    EXPECT_EQ(choice(), QStringLiteral("Animated GIF [.gif]|GIF|1"));
    clickRow(0);
    addByHand({clip(QStringLiteral("d.mp4"))});
    EXPECT_EQ(rows().value(4), GIF) << "the remembered settings of the selected row";
    clickRow(1);
    pickPreset(QStringLiteral("Audio Only"), QStringLiteral("MP3 [.mp3]"));
    const QString MP3 = QStringLiteral("MP3 [.mp3]|MP3|.mp3|-|MP3");
    EXPECT_EQ(rows(), (QStringList{GIF, MP3, MKV, MP4, GIF}));
    EXPECT_EQ(choice(), QStringLiteral("MP3 [.mp3]|MP3|1"));

    // Remove All drops the remembered settings: the next files take the
    // choice for new items, whole, and encode.
    answer = 0; // "Remove All"
    clickEntry(RemoveAll);
    ASSERT_TRUE(BatchItems.isEmpty());
    EXPECT_EQ(rememberedSettings().SettingsHolder, nullptr);
    addByHand({clip(QStringLiteral("e.mp4")), clip(QStringLiteral("f.mp4")), clip(QStringLiteral("g.mp4"))});
    EXPECT_EQ(rows(), (QStringList{MP3, MP3, MP3}));
    EXPECT_EQ(choice(), QStringLiteral("MP3 [.mp3]|MP3|1"));

    // A shared preset that is refused (its extension leads out of the
    // folder): one message, the row keeps its settings and its name.
    const QString shared = platform::userDataFolder() + QStringLiteral("/shared.prf");
    QString text = buildPresetText(*BatchItems.at(0));
    text.replace(QStringLiteral("<key>FileExtension .mp3</key>"), QStringLiteral("<key>FileExtension /../x</key>"));
    {
        QFile file(shared);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    clickRow(0);
    const QString rowBefore = settingsOf(BatchItems.at(0));
    pickPreset(QStringLiteral("User Presets"), QStringLiteral("shared"));
    ASSERT_EQ(messages.size(), 1) << messages.join(u'|').toStdString();
    EXPECT_EQ(messages[0], presetExtensionRefusedMessage(QStringLiteral("shared"), QStringLiteral("/../x")));
    messages.clear();
    EXPECT_EQ(differingEntries(settingsOf(BatchItems.at(0)), rowBefore), QStringList());
    EXPECT_EQ(rows(), (QStringList{MP3, MP3, MP3}));
    EXPECT_EQ(choice(), QStringLiteral("MP3 [.mp3]|MP3|1"));

    // Loudness normalisation in two passes through the filter windows, kept
    // by a saved preset; a save that fails names no preset.
    prefs().PrefOpenOptionWindow = true;
    ASSERT_TRUE(addFilterEntry(QStringLiteral("Loudness Normalization"))) << messages.join(u'|').toStdString();
    auto* mode = WindowAudioFilters::instance().findChild<PopupMenu*>(QStringLiteral("Convert_FilterLoudNormMode"));
    ASSERT_NE(mode, nullptr);
    mode->setSelectedRowIndex(1); // "Dual Pass"
    ASSERT_EQ(BatchItems.at(0)->EncodeFilterObjects.size(), 1u);
    EXPECT_EQ(BatchItems.at(0)->EncodeFilterObjects[0]->LoudNormMode, 1);
    WindowAudioFilters::instance().close();
    const QString loud = platform::userDataFolder() + QStringLiteral("/loud.prf");
    fakeDialogs.savedFile = loud;
    platform::setSaveFaultForTesting([&](const QString& target) -> std::optional<QString> {
        if (target == loud)
            return QStringLiteral("No space left on device");
        return std::nullopt;
    });
    clickWidgetAt(window->CanvasSavePreset, QPointF(5, 5));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("No space left on device"))) << messages[0].toStdString();
    messages.clear();
    EXPECT_FALSE(QFileInfo::exists(loud));
    EXPECT_EQ(BatchItems.at(0)->EncodePresetName, QStringLiteral("MP3 [.mp3]"));
    platform::setSaveFaultForTesting({});
    clickWidgetAt(window->CanvasSavePreset, QPointF(5, 5));
    ASSERT_TRUE(QFileInfo::exists(loud));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_EQ(BatchItems.at(0)->EncodePresetName, QStringLiteral("loud"));
    EXPECT_EQ(choice(), QStringLiteral("MP3 [.mp3]|MP3|1")) << "a save chooses nothing for new items";

    // The saved preset, reloaded from the menu into another row, brings the
    // two passes back and becomes the choice for new items.
    clickRow(1);
    pickPreset(QStringLiteral("User Presets"), QStringLiteral("loud"));
    const BatchItemPtr reloaded = BatchItems.at(1);
    EXPECT_EQ(reloaded->EncodePresetName, QStringLiteral("loud"));
    ASSERT_EQ(reloaded->EncodeFilterObjects.size(), 1u);
    EXPECT_EQ(reloaded->EncodeFilterObjects[0]->filterType, QStringLiteral("Loudness Normalization"));
    EXPECT_EQ(reloaded->EncodeFilterObjects[0]->LoudNormMode, 1);
    EXPECT_EQ(choice(), QStringLiteral("loud|MP3|0"));
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("loud|MP3|.mp3|-|MP3"), QStringLiteral("loud|MP3|.mp3|-|MP3"), MP3}));

    // Every row encodes: MP3 audio alone, the loudness filter in two passes.
    clickEntry(StartAll);
    ASSERT_TRUE(runEventsUntil([] { return !anyBusy(); }, 90000));
    for (const BatchItemPtr& item : BatchItems) {
        ASSERT_TRUE(item->IsConverted) << item->EncodeTerminalOutput.right(800).toStdString();
        const QJsonArray streams = probe(item->outputFile->path()).value(QStringLiteral("streams")).toArray();
        ASSERT_EQ(streams.size(), 1);
        EXPECT_EQ(streams[0].toObject().value(QStringLiteral("codec_name")).toString(), QStringLiteral("mp3"));
    }
    EXPECT_TRUE(reloaded->plan.encodeLine.contains(QStringLiteral("loudnorm")))
        << reloaded->plan.encodeLine.toStdString();
}

// With "Always overwrite files" and "Convert to sub folder", the row names
// the file the job writes, and the job writes it there.
TEST_F(UserChoicesTest, TheRowNamesTheFileTheJobWrites)
{
    prefs().PrefOverwriteFiles = true;
    prefs().PrefUseSubFolder = true;
    prefs().PrefSubFolderName = QStringLiteral("batch");
    QDir(dir.filePath(QStringLiteral("out"))).mkpath(QStringLiteral("batch"));
    QFile taken(dir.filePath(QStringLiteral("out/clip.mp4")));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    // A second source of the same name: the job numbers its file.
    QDir(dir.path()).mkpath(QStringLiteral("other"));
    addByHand({clip(QStringLiteral("clip.mp4")), clip(QStringLiteral("other/clip.mp4"))});
    ASSERT_EQ(BatchItems.count(), 2);
    clickRow(0);
    pickPreset(QStringLiteral("Containers/Format    "), QStringLiteral("MP4 Container [.mp4]"));
    clickRow(1);
    pickPreset(QStringLiteral("Containers/Format    "), QStringLiteral("MP4 Container [.mp4]"));
    // What the rows show, painted.
    QStringList shown;
    for (int row = 0; row < 2; ++row) {
        window->BatchListBox->grab();
        shown << rowOutputName(BatchItems.at(row), row);
    }
    EXPECT_EQ(shown, (QStringList{QStringLiteral("clip.mp4"), QStringLiteral("clip.mp4")}));
    const QString first = proposedOutputFile(*BatchItems.at(0))->path();
    EXPECT_EQ(first, dir.filePath(QStringLiteral("out/batch/clip.mp4")));

    // The first job writes where its row said, and the second, whose name
    // the first one holds while it runs, beside it.
    clickEntry(StartAll);
    ASSERT_TRUE(runEventsUntil([] { return !anyBusy(); }, 60000));
    for (const BatchItemPtr& item : BatchItems)
        ASSERT_TRUE(item->IsConverted) << item->EncodeTerminalOutput.right(600).toStdString();
    EXPECT_EQ(BatchItems.at(0)->outputFile->path(), first);
    EXPECT_EQ(BatchItems.at(1)->outputFile->parent()->path(), dir.filePath(QStringLiteral("out/batch")));
    EXPECT_EQ(probe(first).value(QStringLiteral("streams")).toArray().size(), 2);
    EXPECT_EQ(QFileInfo(dir.filePath(QStringLiteral("out/clip.mp4"))).size(), 0) << "the file outside the sub folder";
}

// A preset chosen with several rows selected goes to the file the right
// pane shows (the first selected row), which is then the one row selected,
// in view, and the user is told.
TEST_F(UserChoicesTest, APresetChosenWithSeveralRowsSelectedGoesToOneFileAndSaysSo)
{
    addByHand({clip(QStringLiteral("a.mp4")), clip(QStringLiteral("b.mp4")), clip(QStringLiteral("c.mp4"))});
    ASSERT_EQ(BatchItems.count(), 3);
    clickRow(2);
    // Ctrl+A selects every row; its release makes the first the selected item.
    window->BatchListBox->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
    QApplication::sendEvent(window->BatchListBox, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
    QApplication::sendEvent(window->BatchListBox, &release);
    ASSERT_EQ(window->BatchListBox->selectedCount(), 3);
    ASSERT_EQ(batchListView().SelectedBatchIndex, 0);

    pickPreset(QStringLiteral("Containers/Format    "), QStringLiteral("MP4 Container [.mp4]"));
    EXPECT_EQ(rows(), (QStringList{MP4, MOV, MOV}));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0],
              presetForOneFileMessage(QStringLiteral("MP4 Container [.mp4]"), QStringLiteral("#1 a.mp4"),
                                      QStringLiteral("sound track 1 and no subtitles")));
    EXPECT_EQ(window->BatchListBox->selectedCount(), 1);
    EXPECT_TRUE(window->BatchListBox->isSelected(0));

    // One row selected: no message.
    messages.clear();
    clickRow(1);
    pickPreset(QStringLiteral("Containers/Format    "), QStringLiteral("MP4 Container [.mp4]"));
    EXPECT_EQ(rows(), (QStringList{MP4, MP4, MOV}));
    EXPECT_TRUE(messages.isEmpty());
}

// The advice of a preset chosen with several rows selected says what a
// paste of the first row's settings would give the others of their
// streams; followed, the row of four sound tracks and subtitles is written
// with what the advice named, and its row says what it leaves out.
TEST_F(UserChoicesTest, ThePresetAdviceForSeveralRowsNamesTheStreamsAPasteGives)
{
    const QString subtitles = dir.filePath(QStringLiteral("words.srt"));
    {
        QFile file(subtitles);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("1\n00:00:00,000 --> 00:00:00,800\nWords\n");
    }
    // A second sound track in the first file, four and two subtitles in the
    // second.
    const auto tracks = [&](const QString& name, int sounds, int subtitleTracks) {
        QStringList args;
        for (int i = 0; i < subtitleTracks; ++i)
            args << QStringLiteral("-i") << subtitles;
        args << QStringLiteral("-map") << QStringLiteral("0:v");
        for (int i = 0; i < sounds; ++i)
            args << QStringLiteral("-map") << QStringLiteral("1:a");
        for (int i = 0; i < subtitleTracks; ++i)
            args << QStringLiteral("-map") << QStringLiteral("%1:s").arg(2 + i);
        args << QStringLiteral("-c:s") << QStringLiteral("mov_text") << QStringLiteral("-s")
             << QStringLiteral("160x120");
        const QString path = dir.filePath(name);
        EXPECT_TRUE(makeTestClip(path, 1.0, true, args));
        return path;
    };
    addByHand({tracks(QStringLiteral("two.mp4"), 2, 0), tracks(QStringLiteral("four.mp4"), 4, 2)});
    ASSERT_EQ(BatchItems.count(), 2);
    clickRow(0);
    window->BatchListBox->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
    QApplication::sendEvent(window->BatchListBox, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
    QApplication::sendEvent(window->BatchListBox, &release);
    ASSERT_EQ(window->BatchListBox->selectedCount(), 2);

    pickPreset(QStringLiteral("Containers/Format    "), QStringLiteral("MP4 Container [.mp4]"));
    ASSERT_EQ(messages.size(), 1);
    const QString given = streamsAPasteGives(*BatchItems.at(0));
    EXPECT_EQ(messages[0],
              presetForOneFileMessage(QStringLiteral("MP4 Container [.mp4]"), QStringLiteral("#1 two.mp4"), given));
    EXPECT_TRUE(messages[0].contains(QStringLiteral("A paste gives the other files this file's streams too: ")))
        << messages[0].toStdString();
    EXPECT_EQ(given, QStringLiteral("sound track 1 and no subtitles"));

    // Followed: Ctrl+C on the first row, Ctrl+V on the second.
    const auto keyOnList = [&](int key, const char* text) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::ControlModifier, QString::fromLatin1(text));
        QApplication::sendEvent(window->BatchListBox, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::ControlModifier, QString::fromLatin1(text));
        QApplication::sendEvent(window->BatchListBox, &up);
    };
    clickRow(0);
    keyOnList(Qt::Key_C, "\x03");
    clickRow(1);
    keyOnList(Qt::Key_V, "\x16");
    const BatchItem& pasted = *BatchItems.at(1);
    EXPECT_EQ(streamsAPasteGives(pasted), given);
    const QString notKept = notKeptText(pasted);
    EXPECT_TRUE(notKept.contains(QStringLiteral("3 audio"))) << notKept.toStdString();
    EXPECT_TRUE(notKept.contains(QStringLiteral("2 subtitle tracks"))) << notKept.toStdString();
}

// "Split Audio Channels into separate files", kept by a user preset saved
// from a video, given to a sound file of twelve channels: its job writes
// the twelve channel files (the preset's movie container would hold no
// stream of it), one channel each.
TEST_F(UserChoicesTest, ASplitChannelsPresetFromAVideoSplitsATwelveChannelSoundFile)
{
    addByHand({clip(QStringLiteral("video.mp4"))});
    clickRow(0);
    WindowAudioSettings::instance().Convert_AudioSplitChannels->setValue(true);
    ASSERT_TRUE(BatchItems.at(0)->EncodeAudioSplitChannels);
    const QString preset = platform::userDataFolder() + QStringLiteral("/split.prf");
    fakeDialogs.savedFile = preset;
    clickWidgetAt(window->CanvasSavePreset, QPointF(5, 5));
    ASSERT_TRUE(QFileInfo::exists(preset));

    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-y")};
    QString merge;
    for (int i = 0; i < 12; ++i) {
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=%1:duration=1").arg(200 + 50 * i);
        merge += QStringLiteral("[%1]").arg(i);
    }
    const QString wav = dir.filePath(QStringLiteral("ch12.wav"));
    args << QStringLiteral("-filter_complex") << merge + QStringLiteral("amerge=inputs=12") << QStringLiteral("-c:a")
         << QStringLiteral("pcm_s16le") << wav;
    ASSERT_EQ(runTool(findTool(QStringLiteral("ffmpeg")), args), 0);
    addByHand({wav});
    ASSERT_EQ(BatchItems.count(), 2);
    clickRow(1);
    pickPreset(QStringLiteral("User Presets"), QStringLiteral("split"));
    const BatchItemPtr sound = BatchItems.at(1);
    ASSERT_TRUE(sound->EncodeAudioSplitChannels);
    EXPECT_TRUE(sound->EncodeVideoStreamsObjects.empty());

    prefs().PrefDeleteTargetFileafterError = true;
    clickEntry(StartAll);
    ASSERT_TRUE(runEventsUntil([] { return !anyBusy(); }, 90000));
    ASSERT_TRUE(sound->IsConverted) << sound->EncodeTerminalOutput.right(1500).toStdString();
    const QFileInfo output(sound->outputFile->path());
    // The preset's AAC, one file a channel; the movie file is none of them.
    EXPECT_FALSE(output.exists());
    for (int n = 1; n <= 12; ++n) {
        const QString file = output.dir().filePath(output.completeBaseName() + QStringLiteral("_channel%1.m4a").arg(n));
        const QJsonArray streams = probe(file).value(QStringLiteral("streams")).toArray();
        ASSERT_EQ(streams.size(), 1) << file.toStdString();
        EXPECT_EQ(streams.at(0).toObject().value(QStringLiteral("channels")).toInt(), 1);
    }
}

// A user preset from elsewhere whose size row is a height alone ("240")
// beside a bitrate preset: read once, as that height with the source's
// shape, it is the custom size the video window shows with the bitrate of
// that size, and the row, the line and the file have the same size and
// bitrate.
TEST_F(UserChoicesTest, AHeightAloneOfAUserPresetKeepsTheShapeEverywhere)
{
    addByHand({clip(QStringLiteral("tall.mp4"))}); // 160x120
    clickRow(0);
    pickPreset(QStringLiteral("Containers/Format    "), QStringLiteral("MP4 Container [.mp4]"));
    QString text = buildPresetText(*BatchItems.at(0));
    for (const auto& [key, value] :
         {std::pair{"Resolution0", "240"}, std::pair{"ResolutionX0", ""}, std::pair{"ResolutionY0", "240"},
          std::pair{"VideoBitratePreset0", "4"}, std::pair{"CRF0", "-1"}, std::pair{"Qvideo0", "-1"}}) {
        const QRegularExpression entry(QStringLiteral("<key>%1 [^<]*</key>").arg(QLatin1String(key)));
        ASSERT_TRUE(text.contains(entry)) << key;
        text.replace(entry, QStringLiteral("<key>%1 %2</key>").arg(QLatin1String(key), QLatin1String(value)));
    }
    {
        QFile file(platform::userDataFolder() + QStringLiteral("/height.prf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    pickPreset(QStringLiteral("User Presets"), QStringLiteral("height"));
    const BatchItemPtr item = BatchItems.at(0);
    EXPECT_EQ(item->video()->resolution, QStringLiteral("Custom"));
    EXPECT_EQ(item->video()->resolutionY, QStringLiteral("240"));

    // The video window, opened from the settings list as the user does.
    OwnerDrawList& list = *window->SettingsListbox;
    int videoRow = -1;
    for (int row = 0; row < list.rowCount(); ++row)
        if (list.cellText(row, 2) == QLatin1String("V0"))
            videoRow = row;
    ASSERT_GE(videoRow, 0);
    list.scrollTo(list.model()->index(videoRow, 0));
    runPendingEvents();
    clickWidgetAt(list.viewport(), QPointF(200, list.rowTop(videoRow) + 10));
    WindowVideoSettings& video = WindowVideoSettings::instance();
    ASSERT_TRUE(runEventsUntil([&] { return video.isVisible(); }, 5000));
    EXPECT_EQ(video.VideoResolution->selectedText(), QStringLiteral("Custom"));
    EXPECT_TRUE(video.VideoResolutionY->isEnabled());
    EXPECT_EQ(video.VideoResolutionY->text(), QStringLiteral("240"));
    const QString shownBitrate = video.VideoBitrateManual->text();
    EXPECT_GT(shownBitrate.toDouble(), 0);
    video.close();

    // The row and the line: 320x240 at the bitrate the window shows.
    const QString row = VideoSummaryText(*item);
    EXPECT_TRUE(row.contains(QStringLiteral("320x240"))) << row.toStdString();
    EXPECT_TRUE(row.contains(shownBitrate + QStringLiteral(" kb/s"))) << row.toStdString();
    clickEntry(StartAll);
    ASSERT_TRUE(runEventsUntil([] { return !anyBusy(); }, 90000));
    ASSERT_TRUE(item->IsConverted) << item->EncodeTerminalOutput.right(1500).toStdString();
    const QString& line = item->plan.encodeLine;
    EXPECT_TRUE(line.contains(QStringLiteral(" -s 320x240 "))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral(" -b:v ") + shownBitrate + QStringLiteral("k "))) << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral(" 0k"))) << line.toStdString();
    const QJsonObject picture =
        probe(item->outputFile->path()).value(QStringLiteral("streams")).toArray().at(0).toObject();
    EXPECT_EQ(picture.value(QStringLiteral("width")).toInt(), 320);
    EXPECT_EQ(picture.value(QStringLiteral("height")).toInt(), 240);
}

// The selected row removed with the mark at its corner: the row selected
// after it keeps its own settings, whatever format the removed one was on
// (the settings windows' lists were the removed row's).
TEST_F(UserChoicesTest, RemovingTheSelectedRowChangesNoOtherItem)
{
    addByHand({clip(QStringLiteral("a.mp4")), clip(QStringLiteral("b.mp4")), clip(QStringLiteral("c.mp4"))});
    ASSERT_EQ(BatchItems.count(), 3);
    clickRow(0);
    pickPreset(QStringLiteral("Audio Only"), QStringLiteral("MP3 [.mp3]"));
    ASSERT_EQ(BatchItems.at(0)->EncodeContainer, QStringLiteral("MP3"));
    QStringList before = recordsOfAll();
    before.removeFirst();

    OwnerDrawList& list = *window->BatchListBox;
    const int x = list.viewport()->width() - 3;
    ASSERT_LE(list.width() - x, 23) << "the remove mark lies within the list's last 23 points";
    clickWidgetAt(list.viewport(), QPointF(x, list.rowTop(0) + 8));
    runPendingEvents();
    ASSERT_EQ(BatchItems.count(), 2);
    EXPECT_EQ(changedRecords(before), QStringList{});
    EXPECT_EQ(BatchItems.at(1)->EncodeAudioStreamsObjects.front()->codec, QStringLiteral("AAC"));
}

// A user preset whose lines write a stored choice otherwise (PCM_S64LE,
// which MOV does not carry, written as PCM_S32LE) shows the row's mark and
// its note, picked for a row already in the list as for a new one.
TEST_F(UserChoicesTest, AUserPresetWrittenOtherwiseShowsItsMarkOnEveryRowItReaches)
{
    addByHand({clip(QStringLiteral("a.mp4")), clip(QStringLiteral("b.mp4"))});
    ASSERT_EQ(BatchItems.count(), 2);
    QString text = buildPresetText(*BatchItems.at(0));
    ASSERT_TRUE(text.contains(QStringLiteral("<key>EncodeContainer MOV</key>"))) << text.toStdString();
    {
        BatchItem held = *BatchItems.at(0);
        held.EncodeAudioStreamsObjects = {
            std::make_shared<AudioObject>(*BatchItems.at(0)->EncodeAudioStreamsObjects.front())};
        held.EncodeAudioStreamsObjects.front()->codec = QStringLiteral("PCM_S64LE");
        text = buildPresetText(held);
    }
    QFile file(platform::userDataFolder() + QStringLiteral("/pcm64.prf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    file.close();
    const QString note = QStringLiteral("PCM_S32LE: MOV does not carry PCM_S64LE");

    // Picked for a row in the list.
    clickRow(1);
    pickPreset(QStringLiteral("User Presets"), QStringLiteral("pcm64"));
    const BatchItemPtr existing = BatchItems.at(1);
    EXPECT_EQ(existing->EncodePresetName, QStringLiteral("pcm64"));
    EXPECT_EQ(existing->EncodeAudioStreamsObjects.front()->codec, QStringLiteral("PCM_S64LE"));
    EXPECT_TRUE(rowMendNotes(*existing).contains(note)) << rowMendNotes(*existing).toStdString();
    // The audio window shows the stored codec with its note.
    LoadAudioSettings(existing, 0);
    refreshChoicesNow();
    EXPECT_EQ(WindowAudioSettings::instance().Convert_AudioCodec->selectedText(), QStringLiteral("PCM_S64LE"));
    EXPECT_EQ(WindowAudioSettings::instance().Convert_AudioCodec->note(), note);
    EXPECT_EQ(existing->EncodeAudioStreamsObjects.front()->codec, QStringLiteral("PCM_S64LE"));

    // A new row, added with that row selected.
    clickRow(1);
    addByHand({clip(QStringLiteral("c.mp4"))});
    const BatchItemPtr added = BatchItems.at(2);
    EXPECT_EQ(added->EncodeAudioStreamsObjects.front()->codec, QStringLiteral("PCM_S64LE"));
    EXPECT_TRUE(rowMendNotes(*added).contains(note)) << rowMendNotes(*added).toStdString();
}

} // namespace
} // namespace kestrova::test
