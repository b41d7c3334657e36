// The add-file wizard: when it asks, what its answers do to the item, the
// refusal of burned-in subtitles with video passthru, and its keys.

#include "controls/screen_geometry.h"
#include "tools_ui_fixture.h"

#include "batch/batch_list.h"
#include "cmdline/command_line_builder.h"
#include "cmdline/common/output_naming.h"
#include "media/import_driver.h"
#include "media/wizard_answers.h"
#include "platform/command_text.h"
#include "prefs/working_folders.h"
#include "support/decoded_length.h"
#include "ui/tools/thumbnail_canvas.h"
#include "ui/tools/window_passthru_wizard.h"
#include "ui/tools/window_subtitles_wizard.h"

#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// The tests drive a modal wizard. answerNextModal() is given the answers first, then
// InitialiseWizard() or an import opens the wizard, and the answers run while it is open. Code
// after the opening call sees the item as the wizard left it.
class WizardTest : public MainWindowToolsTest {
protected:
    void TearDown() override
    {
        // The wizards are kept between questions, so they are deleted here to give the next test
        // one in its fresh state. If none was made, the pointer is null and delete does nothing.
        delete WindowWizard::existing();
        delete WindowSubtitlesWizard::existing();
        MainWindowToolsTest::TearDown();
    }

    // An item whose built-in preset leaves a choice: H.264 video and AAC
    // audio probed, with the given subtitle streams.
    BatchItemPtr askingItem(const QString& container, const QString& subtitleStreams = {})
    {
        auto item = addMediaItem(dir.filePath(QStringLiteral("clip.mp4")), container);
        // The value 1 makes the wizard ask. The test of the hidden wizard sets 0 on such an item,
        // and then there is no question.
        item->EncodePresetLoadMethode = 1;
        item->VideoCodec = QStringLiteral("H264 (HIGH)");
        item->AudioCodec = QStringLiteral("AAC (LC)");
        item->AudioStreams = QStringLiteral("Stream #0:1: Audio: aac\r\n");
        item->SubtitlesStreams = subtitleStreams;
        return item;
    }

    // Lists the codec names in the order ffprobe reports the streams, or only those of one kind
    // such as "subtitle"; a null kind takes them all. If ffprobe prints no usable JSON the list is
    // empty, so the caller's comparison fails instead of crashing.
    static QStringList streamCodecs(const QString& path, const char* kind = nullptr)
    {
        QString text;
        runTool(findTool(QStringLiteral("ffprobe")),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"), QStringLiteral("json"),
                 QStringLiteral("-show_streams"), path},
                &text);
        QStringList codecs;
        for (const auto& s :
             QJsonDocument::fromJson(text.toUtf8()).object().value(QStringLiteral("streams")).toArray()) {
            const QJsonObject stream = s.toObject();
            if (!kind || stream.value(QStringLiteral("codec_type")).toString() == QLatin1String(kind))
                codecs << stream.value(QStringLiteral("codec_name")).toString();
        }
        return codecs;
    }

    // Builds the item's line and runs it; its output file.
    QString encode(const BatchItemPtr& item)
    {
        // The checks here are EXPECTs because gtest's ASSERTs can only be used in functions that
        // return void. BuildFFmpegCommandLine() fills item->plan, so it has to come before the
        // line is split into arguments.
        EXPECT_TRUE(BuildFFmpegCommandLine(item));
        const platform::SplitResult split = platform::splitCommandLineChecked(item->plan.encodeLine);
        const auto r = platform::runToEnd(ffmpeg(), split.args, patientMs(60000));
        // On failure the message holds the last 1500 characters of the output, where ffmpeg
        // reports what stopped it, and the line that was run.
        EXPECT_EQ(r.exitCode, 0) << r.output.right(1500).toStdString() << "\n" << item->plan.encodeLine.toStdString();
        // Without an output file the path is empty, and the caller's check of the streams then
        // fails.
        return item->outputFile ? item->outputFile->path() : QString();
    }
};

} // namespace

TEST_F(WizardTest, AFreshWizardIsInItsDesignState)
{
    WindowWizard& wizard = WindowWizard::instance();
    EXPECT_EQ(wizard.size(), QSize(714, 239));
    EXPECT_TRUE(wizard.RadioButtonSubSoft->value());
    EXPECT_FALSE(wizard.RadioButtonSubHard->value());
    EXPECT_TRUE(wizard.RadioButtonAudioVideoIgnore->value());
    // With no item to ask about, the three copy answers are greyed and "ignore" is the one
    // selected.
    for (RadioButton* answer :
         {wizard.RadioButtonAudioPassthru, wizard.RadioButtonVideoPassthru, wizard.RadioButtonAudioVideoPassthru}) {
        EXPECT_FALSE(answer->isEnabled());
        EXPECT_FALSE(answer->value());
    }
    EXPECT_EQ(wizard.PopupMenuSelectSubtitleStream->rowCount(), 0);
    EXPECT_FALSE(wizard.CheckBoxDontshowanymore->value());
    EXPECT_FALSE(wizard.skipped);
    EXPECT_EQ(wizard.SelectedSubtitleStream, 0);
    // The shared answers have to agree with the buttons from the start: soft is selected, and soft
    // is what the record says.
    EXPECT_TRUE(wizardAnswers().WizardSubtitlesSoft);
    EXPECT_FALSE(wizardAnswers().WizardSubtitlesHard);
    // In a dialog Enter presses the default button, so Skip has to be it. Continue must not be an
    // auto-default button either, or it would take over that role when it gets the focus.
    EXPECT_FALSE(wizard.ContinueButton->autoDefault() || wizard.ContinueButton->isDefault());
    EXPECT_TRUE(wizard.SkipButton->isDefault());

    // A 160 x 90 thumbnail sits centred in the 165 x 195 picture area.
    EXPECT_EQ(ThumbnailCanvas::targetRect(QSize(165, 195), QSize(160, 90), ThumbnailCanvas::Placement::Centred),
              QRectF(2.5, 52.5, 160, 90));
}

TEST_F(WizardTest, EnterEscapeAndClosingSkip)
{
    // A screen with room for the place the wizard computes beside the main
    // window (it would be moved onto a smaller one).
    setAvailableAreaForTesting(QRect(-1000, -1000, 4000, 3000));
    // Puts the real screen area back however the test is left, so that later tests do not place
    // their windows on the invented one.
    const auto screenBack = qScopeGuard([] { setAvailableAreaForTesting({}); });
    auto item = askingItem(QStringLiteral("MP4"));
    // Set before the wizard opens, so that skipping has something to preserve: the video record
    // already says PassThru while the audio record's codec is still empty.
    item->video()->codec = QStringLiteral("PassThru");
    bool checked = false;
    answerNextModal<WindowWizard>([&](WindowWizard& wizard) {
        EXPECT_EQ(wizard.windowTitle(), QStringLiteral("Wizard for clip.mp4"));
        EXPECT_EQ(wizard.pos(),
                  wizardPlacement(window->geometry().x(), window->geometry().y(), window->height(),
                                  window->BatchListBox->width(), 714, 239));
        EXPECT_TRUE(wizard.RadioButtonAudioVideoPassthru->value());
        // The expectations in this block count only if the wizard really opened. Without the flag,
        // a wizard that stayed away would let them go unchecked.
        checked = true;
        sendKey(&wizard, Qt::Key_Return);
    });
    WindowWizard::InitialiseWizard(true);
    EXPECT_TRUE(checked);
    // Both copies were selected when Return was pressed, yet neither may be left in the shared
    // answers, because Return means Skip.
    EXPECT_FALSE(wizardAnswers().WizardVideoPassthru || wizardAnswers().WizardAudioPassthru);
    // Skipped: the records are as they were, "PassThru" included.
    EXPECT_EQ(item->video()->codec, QStringLiteral("PassThru"));
    EXPECT_TRUE(item->EncodeAudioStreamsObjects[0]->codec.isEmpty());
    EXPECT_FALSE(WindowWizard::existing() && WindowWizard::existing()->isVisible());

    // Escape and the close box are "Skip" too.
    for (bool escape : {true, false}) {
        SCOPED_TRACE(escape);
        bool asked = false;
        answerNextModal<WindowWizard>([&](WindowWizard& wizard) {
            asked = true;
            if (escape)
                sendKey(&wizard, Qt::Key_Escape);
            else
                wizard.close();
        });
        WindowWizard::InitialiseWizard(true);
        EXPECT_TRUE(asked);
        EXPECT_EQ(item->video()->codec, QStringLiteral("PassThru"));
        EXPECT_TRUE(item->EncodeAudioStreamsObjects[0]->codec.isEmpty());
        EXPECT_FALSE(WindowWizard::existing() && WindowWizard::existing()->isVisible());
    }
}

TEST_F(WizardTest, ContinueOnAnImportedClipCopiesBothStreams)
{
    requireFFmpeg();
    const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
    ASSERT_EQ(runTool(ffmpeg(),
                      videoSource(1) << audioSource(1).mid(2) << QStringLiteral("-c:v") << QStringLiteral("libx264")
                                     << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-y")
                                     << clip),
              0);
    QDir(dir.path()).mkpath(QStringLiteral("out"));
    workingFolders().OutputPath = makeFile(dir.filePath(QStringLiteral("out")));
    // With this preference on, the import opens the wizard itself, so there is no call of
    // InitialiseWizard() here and the answer has to be waiting before the import starts.
    prefs().PrefShowPassthruWizard = true;
    QString title;
    answerNextModal<WindowWizard>([&](WindowWizard& wizard) {
        title = wizard.windowTitle();
        EXPECT_TRUE(wizard.RadioButtonAudioVideoPassthru->value());
        EXPECT_TRUE(wizard.RadioButtonAudioVideoPassthru->isEnabled());
        wizard.ContinueButton->click();
    });
    ImportFilesToBatch({makeFile(clip)});
    // The import goes on after ImportFilesToBatch() returns, so events are run until it ends or a
    // minute has passed. If it did not finish, the count below catches it.
    runEventsUntil([] { return !importIsRunning(); }, 60000);
    ASSERT_EQ(BatchItems.count(), 1);
    EXPECT_EQ(title, QStringLiteral("Wizard for clip.mp4"));
    const BatchItemPtr item = BatchItems.at(0);
    // The records are what show a copy. The codec names of the output alone would be the same if
    // the clip had been encoded again as H.264 and AAC.
    EXPECT_EQ(item->video()->codec, QStringLiteral("PassThru"));
    EXPECT_EQ(item->EncodeAudioStreamsObjects.at(0)->codec, QStringLiteral("PassThru"));
    const QString output = encode(item);
    EXPECT_EQ(streamCodecs(output), QStringList({"h264", "aac"}));
}

TEST_F(WizardTest, BurnedInSubtitlesAreRefusedWhileTheVideoIsPassedThrough)
{
    const QString streams =
        QStringLiteral("Stream #0:2: Subtitle: subrip\r\nStream #0:3: Subtitle: hdmv_pgs_subtitle\r\n");
    auto item = askingItem(QStringLiteral("MP4"), streams);
    const QString refusal = QStringLiteral("Video passthru is enabled.\r\n\r\nHardburning subtitles needs video "
                                           "encoding. Please disable video passthru.");
    answerNextModal<WindowWizard>([&](WindowWizard& wizard) {
        // Video passthru is chosen first, so that the later choice of hard subtitles runs into it.
        wizard.RadioButtonVideoPassthru->click();
        PopupMenu& popup = *wizard.PopupMenuSelectSubtitleStream;
        // Row 0 stands for no subtitle, and the two streams follow as rows 1 and 2.
        EXPECT_EQ(popup.rowCount(), 3);
        popup.setSelectedRowIndex(1); // subrip: soft is offered
        EXPECT_TRUE(wizard.RadioButtonSubSoft->isEnabled());
        wizard.RadioButtonSubHard->click();
        // A refusal does more than show the message: the popup returns to row 0, the selected
        // stream to 0, and both the soft and the hard button are greyed.
        EXPECT_EQ(messages, QStringList{refusal});
        EXPECT_EQ(popup.selectedRowIndex(), 0);
        EXPECT_EQ(wizard.SelectedSubtitleStream, 0);
        EXPECT_FALSE(wizard.RadioButtonSubSoft->isEnabled() || wizard.RadioButtonSubHard->isEnabled());
        // Blu-ray's pictures cannot stay soft in MP4: hard is chosen for it, and
        // refused, also a second time, when hard is already the selection.
        popup.setSelectedRowIndex(2);
        // The first refusal has put the popup back on row 0, so choosing row 2 again is a new
        // choice and is refused again. With the one for the first stream that makes three
        // messages.
        popup.setSelectedRowIndex(2);
        EXPECT_EQ(messages.size(), 3);
        EXPECT_EQ(popup.selectedRowIndex(), 0);
        EXPECT_EQ(wizard.SelectedSubtitleStream, 0);
        wizard.ContinueButton->click();
    });
    WindowWizard::InitialiseWizard(true);
    // Continue was pressed with no subtitle left selected, so no record is added and the video
    // stays a copy.
    EXPECT_TRUE(item->EncodeSubtitleObjects.empty());
    EXPECT_EQ(item->video()->codec, QStringLiteral("PassThru"));

    // Without video passthru the incompatible stream is burned in, and the
    // video is encoded.
    answerNextModal<WindowWizard>([&](WindowWizard& wizard) {
        wizard.RadioButtonAudioPassthru->click();
        wizard.PopupMenuSelectSubtitleStream->setSelectedRowIndex(2);
        EXPECT_TRUE(wizard.RadioButtonSubHard->value());
        EXPECT_TRUE(wizardAnswers().WizardSubtitlesHard);
        wizard.ContinueButton->click();
    });
    WindowWizard::InitialiseWizard(true);
    ASSERT_EQ(item->EncodeSubtitleObjects.size(), 1u);
    EXPECT_EQ(item->EncodeSubtitleObjects[0]->Type, QStringLiteral("Hard"));
    // The stream to burn in is counted from 0 among the subtitle streams: popup row 2, which is
    // ffmpeg's stream 0:3, becomes 1.
    EXPECT_EQ(item->EncodeSubtitleObjects[0]->StreamHardBurnStreamID, 1);
    EXPECT_EQ(item->video()->codec, QStringLiteral("H264"));
    EXPECT_EQ(item->EncodeAudioStreamsObjects[0]->codec, QStringLiteral("PassThru"));
    // The count is still three, so the second round raised no refusal.
    EXPECT_EQ(messages.size(), 3);
}

TEST_F(WizardTest, ASoftStreamReplacesTheRecordsAndIsEncodedAlone)
{
    requireFFmpeg();
    const QString source = makeSubtitledMovie(dir.filePath(QStringLiteral("movie.mkv")));
    QDir(dir.path()).mkpath(QStringLiteral("out"));
    workingFolders().OutputPath = makeFile(dir.filePath(QStringLiteral("out")));
    // Keeps the import from opening the wizard. The test first changes the container and adds
    // records, and then opens it by hand.
    prefs().PrefShowPassthruWizard = false;
    ImportFilesToBatch({makeFile(source)});
    runEventsUntil([] { return !importIsRunning(); }, 60000);
    ASSERT_EQ(BatchItems.count(), 1);
    const BatchItemPtr item = BatchItems.at(0);
    item->EncodeContainer = QStringLiteral("MKV");
    item->EncodeFileExtension = QStringLiteral(".mkv");
    // Three records are put in beforehand, one hard and two soft. The single record found after
    // Continue shows that the wizard replaces the list and does not add to it.
    for (const char* type : {"Hard", "Soft", "Soft"}) {
        item->EncodeSubtitleObjects.push_back(std::make_shared<SubtitleObject>());
        item->EncodeSubtitleObjects.back()->Type = QLatin1String(type);
    }
    answerNextModal<WindowWizard>([](WindowWizard& wizard) {
        wizard.PopupMenuSelectSubtitleStream->setSelectedRowIndex(2);
        EXPECT_TRUE(wizard.RadioButtonSubSoft->isEnabled());
        wizard.CheckBoxDontshowanymore->click();
        wizard.ContinueButton->click();
    });
    WindowWizard::InitialiseWizard(true); // the batch row's wizard button
    ASSERT_EQ(item->EncodeSubtitleObjects.size(), 1u);
    const SubtitleObject& soft = *item->EncodeSubtitleObjects[0];
    EXPECT_EQ(soft.Type, QStringLiteral("Soft"));
    // A soft stream is counted from 1, so popup row 2 gives 2 here. This differs from
    // StreamHardBurnStreamID, which counts from 0 and would be 1 for the same row.
    EXPECT_EQ(soft.StreamCopy, 2);
    EXPECT_EQ(soft.StreamLangauge, QStringLiteral("English [eng]"));
    EXPECT_EQ(soft.ExternalSubtitleCharEncoding, QStringLiteral("UTF-8"));
    EXPECT_EQ(messages,
              QStringList{
                  QStringLiteral("Wizard is now disabled.\r\n\r\nYou can always enable it back in the preferences.")});
    // The preference was already false in memory, so its value there proves nothing about the
    // click. The message and the entry in the settings file do. The entry is found by the key text
    // below, which does not match the preference's name.
    QFile settings(settingsFilePath());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray text = settings.readAll();
    EXPECT_TRUE(text.contains("<key>PrefSubsAutoAdding 0</key><false/>"));
    EXPECT_FALSE(prefs().PrefShowPassthruWizard);

    // Confirms in the file what the record says: one subtitle stream is written.
    EXPECT_EQ(streamCodecs(encode(item), "subtitle").size(), 1);
}

// A subtitle stream the container keeps as the line writes it is offered
// soft, and is there in the file: a drone's mov_text telemetry into
// Matroska (as SubRip), a film's subtitle tracks into WebM (as WebVTT).
TEST_F(WizardTest, ASubtitleStreamTheLineWritesIsOfferedSoftAndKept)
{
    requireFFmpeg();
    // One source and the container it goes into. The source's subtitle codec differs from the one
    // expected in the output, so the cases cover a conversion and not a plain copy; "mov_text" in
    // drone.mp4, for example, has to come out as "subrip" in Matroska.
    struct Case {
        const char* name;
        const char* sourceCodec; // of the source's two subtitle tracks
        const char* sourceFile;
        const char* container;
        const char* extension;
        const char* written; // the output's subtitle codec
        const char* video;   // the source's, one the container may copy (the wizard asks then)
        const char* audio;
    };
    const Case cases[] = {
        {"drone telemetry", "mov_text", "drone.mp4", "MKV", ".mkv", "subrip", "mpeg4", "aac"},
        {"film subtitles", "subrip", "film.mkv", "WEBM", ".webm", "webvtt", "libvpx", "libopus"},
    };
    // The one event ends at 0.8 seconds, inside the clip of one second. Its text contains "ISO
    // 100", which is looked for in the output at the end.
    const QString srt =
        writeText(QStringLiteral("telemetry.srt"),
                  QStringLiteral("1\n00:00:00,000 --> 00:00:00,800\nF/2.8, SS 1000, ISO 100, H 30.0m\n"));
    QDir(dir.path()).mkpath(QStringLiteral("out"));
    workingFolders().OutputPath = makeFile(dir.filePath(QStringLiteral("out")));
    prefs().PrefShowPassthruWizard = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = dir.filePath(QLatin1String(c.sourceFile));
        QStringList args = videoSource(1);
        args << audioSource(1).mid(2) << QStringLiteral("-i") << srt << QStringLiteral("-i") << srt;
        // Inputs 2 and 3 are the same subtitle file, which gives the source two tracks. The maps
        // are needed because ffmpeg on its own picks at most one subtitle stream for an output.
        for (const char* map : {"0:v", "1:a", "2:s", "3:s"})
            args << QStringLiteral("-map") << QLatin1String(map);
        args << QStringLiteral("-c:v") << QLatin1String(c.video) << QStringLiteral("-c:a") << QLatin1String(c.audio)
             << QStringLiteral("-c:s") << QLatin1String(c.sourceCodec) << QStringLiteral("-y") << source;
        ASSERT_EQ(runTool(ffmpeg(), args), 0);
        // Removes the item of the case before, so that the count of 1 and BatchItems.at(0) refer
        // to this source.
        BatchItems.clear();
        ImportFilesToBatch({makeFile(source)});
        runEventsUntil([] { return !importIsRunning(); }, 60000);
        ASSERT_EQ(BatchItems.count(), 1);
        const BatchItemPtr item = BatchItems.at(0);
        item->EncodeContainer = QLatin1String(c.container);
        item->EncodeFileExtension = QLatin1String(c.extension);
        // Starts as false and is set only inside the wizard, so a wizard that did not open fails
        // the check below as well.
        bool offered = false;
        answerNextModal<WindowWizard>([&](WindowWizard& wizard) {
            wizard.PopupMenuSelectSubtitleStream->setSelectedRowIndex(2);
            offered = wizard.RadioButtonSubSoft->isEnabled();
            wizard.RadioButtonSubSoft->click();
            wizard.ContinueButton->click();
        });
        WindowWizard::InitialiseWizard(true); // the batch row's wizard button
        EXPECT_TRUE(offered);
        ASSERT_EQ(item->EncodeSubtitleObjects.size(), 1u);
        EXPECT_EQ(item->EncodeSubtitleObjects[0]->Type, QStringLiteral("Soft"));
        const QString output = encode(item);
        // The source had two tracks and only the chosen one may be there, in the codec the
        // container takes.
        EXPECT_EQ(streamCodecs(output, "subtitle"), QStringList{QLatin1String(c.written)});
        // Its event reads back.
        QString events;
        // Converts the first subtitle stream back to SubRip text on standard output, which
        // runTool() puts into events. The codec name alone would not show that the text survived.
        runTool(ffmpeg(),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), output, QStringLiteral("-map"),
                 QStringLiteral("0:s:0"), QStringLiteral("-f"), QStringLiteral("srt"), QStringLiteral("-")},
                &events);
        EXPECT_TRUE(events.contains(QLatin1String("ISO 100"))) << events.toStdString();
    }
}

TEST_F(WizardTest, AWizardKeptHiddenAsksWithTheAnswerItShows)
{
    // Nothing to ask (a user preset): the wizard stays, hidden.
    auto user = askingItem(QStringLiteral("MP4"));
    user->EncodePresetLoadMethode = 0;
    WindowWizard::InitialiseWizard(true);
    ASSERT_TRUE(WindowWizard::existing());
    EXPECT_FALSE(WindowWizard::existing()->isVisible());
    // Meanwhile another question answers "Hardburn".
    wizardAnswers().WizardSubtitlesHard = true;
    wizardAnswers().WizardSubtitlesSoft = false;

    auto item = askingItem(QStringLiteral("MKV"), QStringLiteral("Stream #0:2: Subtitle: subrip\r\n"));
    answerNextModal<WindowWizard>([](WindowWizard& wizard) {
        EXPECT_TRUE(wizard.RadioButtonSubSoft->value());
        wizard.PopupMenuSelectSubtitleStream->setSelectedRowIndex(1);
        wizard.ContinueButton->click();
    });
    WindowWizard::InitialiseWizard(true);
    ASSERT_EQ(item->EncodeSubtitleObjects.size(), 1u);
    EXPECT_EQ(item->EncodeSubtitleObjects[0]->Type, QStringLiteral("Soft"));
}

// The wizard offers a copy only where Start takes it: the container rules
// that refuse a copy for what the source's stream is (not for its codec
// alone) grey it in the wizard too. Each clip is made as users' files are
// and added through the import; an offered copy is encoded and decoded, a
// greyed one is refused by the line's build when it is set by hand.
TEST_F(WizardTest, ACopyIsOfferedOnlyWhereStartTakesIt)
{
    requireFFmpeg();
    // One source, its target and what the wizard should offer. The extension of file decides the
    // source's container, since ffmpeg chooses the format by it.
    struct Case {
        const char* name;
        const char* file;
        QStringList make; // the source's streams, after the inputs
        bool sound;       // the source has sound
        const char* container;
        const char* preset;
        bool videoOffered;
        bool audioOffered;
        int writtenRate; // of the copied sound, decoded; 0 none
    };
    const QStringList h264 = {QStringLiteral("-c:v"), QStringLiteral("libx264")};
    const QStringList mpeg2 = {QStringLiteral("-c:v"), QStringLiteral("mpeg2video")};
    const auto pcm = [](const char* codec, const char* rate) {
        return QStringList{QStringLiteral("-c:a"), QLatin1String(codec), QStringLiteral("-ar"), QLatin1String(rate)};
    };
    // The FLV and the VOB cases come in pairs that share codec and container and differ only in
    // the sample rate. With 48000 the sound is greyed for FLV and with 44100 it is offered, so a
    // rule that looked at the codec alone would fail one of each pair.
    const Case cases[] = {
        // A camera's 48 kHz PCM: FLV flags PCM at 44.1, 22.05 and 11.025 kHz only.
        {"48 kHz PCM into FLV", "camera.mov", h264 + pcm("pcm_s16le", "48000"), true, "FLV", "FLV Container [.flv]",
         true, false, 0},
        {"44.1 kHz PCM into FLV", "recorder.mov", h264 + pcm("pcm_s16le", "44100"), true, "FLV", "FLV Container [.flv]",
         true, true, 44100},
        // A QuickTime film's 22.05 kHz big-endian PCM: the program stream
        // flags 32, 44.1, 48 and 96 kHz only.
        {"22.05 kHz PCM into VOB", "film.mov", mpeg2 + pcm("pcm_s16be", "22050"), true, "VOB", "VOB Container [.vob]",
         true, false, 0},
        {"48 kHz PCM into VOB", "master.mov", mpeg2 + pcm("pcm_s16be", "48000"), true, "VOB", "VOB Container [.vob]",
         true, true, 48000},
        // A voice recorder's G.726 in AVI: ffmpeg stamps it by its bytes.
        {"G.726 from AVI into Matroska", "memo.avi",
         QStringList{"-c:v", "mpeg4", "-c:a", "adpcm_g726", "-ar", "8000", "-ac", "1"}, true, "MKV",
         "Matroska Container [.mkv]", true, false, 0},
        // A palette GIF: Matroska reads its pictures back as one.
        {"a GIF into Matroska", "loop.gif", QStringList{"-c:v", "gif"}, false, "MKV", "Matroska Container [.mkv]",
         false, false, 0},
    };
    QDir(dir.path()).mkpath(QStringLiteral("out"));
    workingFolders().OutputPath = makeFile(dir.filePath(QStringLiteral("out")));
    prefs().PrefShowPassthruWizard = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = dir.filePath(QLatin1String(c.file));
        QStringList make = videoSource(1);
        // The GIF has no sound, so the audio input is left out for it.
        if (c.sound)
            make << audioSource(1).mid(2);
        ASSERT_EQ(runTool(ffmpeg(), make << c.make << QStringLiteral("-y") << source), 0);
        BatchItems.clear();
        bool shown = false;
        bool videoOffered = false;
        bool audioOffered = false;
        bool bothOffered = false;
        answerNextModal<WindowWizard>([&](WindowWizard& wizard) {
            shown = true;
            videoOffered = wizard.RadioButtonVideoPassthru->isEnabled();
            audioOffered = wizard.RadioButtonAudioPassthru->isEnabled();
            bothOffered = wizard.RadioButtonAudioVideoPassthru->isEnabled();
            // No answer is clicked before Continue, so the result also shows what the wizard
            // selects by itself.
            wizard.ContinueButton->click(); // the widest copy offered, as shown
        });
        // The container and preset travel with the request, so they are set on the new item when
        // the import opens the wizard. Changing the item after the import, as other tests here do,
        // would be too late for this question.
        ImportRequest request;
        request.files.push_back(makeFile(source));
        request.choice = NewItemChoice{QLatin1String(c.container), QLatin1String(c.preset), QLatin1String(c.preset),
                                       PresetSource::BuiltInPreset};
        ImportFilesToBatch(std::move(request));
        ASSERT_TRUE(runEventsUntil([] { return !importIsRunning(); }, 60000));
        ASSERT_EQ(BatchItems.count(), 1);
        const BatchItemPtr item = BatchItems.at(0);
        ASSERT_EQ(item->EncodeContainer, QLatin1String(c.container));
        // The GIF has nothing to copy, so its wizard must not appear, and the flags keep their
        // initial false.
        EXPECT_EQ(shown, c.videoOffered || c.audioOffered);
        EXPECT_EQ(videoOffered, c.videoOffered);
        EXPECT_EQ(audioOffered, c.audioOffered);
        // The combined answer needs both single ones. For 48 kHz PCM into FLV the video is offered
        // and the sound is not, so the combined button is greyed.
        EXPECT_EQ(bothOffered, c.videoOffered && c.audioOffered);
        // Comparing the two truth values checks both directions: the record says PassThru when the
        // copy was offered, and does not when it was greyed.
        EXPECT_EQ(item->video()->codec == QLatin1String("PassThru"), c.videoOffered);
        // Fatal, because the sound's record is read with at(0) right after this.
        ASSERT_EQ(item->EncodeAudioStreamsObjects.empty(), !c.sound);
        if (c.sound) {
            const QString& codec = item->EncodeAudioStreamsObjects.at(0)->codec;
            EXPECT_EQ(codec == QLatin1String("PassThru"), c.audioOffered) << codec.toStdString();
        }

        // Only a source that can be copied whole is encoded here: 44.1 kHz into FLV and 48 kHz
        // into VOB. The other four have a greyed stream and go on to the refusal below.
        if (c.videoOffered && (c.audioOffered || !c.sound)) {
            // What was offered runs and is what the source holds.
            const QString output = encode(item);
            for (const char* kind : {"v:0", "a:0"}) {
                if (*kind == 'a' && !c.sound)
                    continue;
                const std::optional<DecodedStream> decoded = decodedStream(output, QLatin1String(kind));
                ASSERT_TRUE(decoded) << kind;
                // The sources last one second, so the decoded stream must come within a tenth of
                // that. If no decoded length is given, the stamped one is used.
                EXPECT_NEAR(decoded->seconds > 0 ? decoded->seconds : decoded->stamped, 1.0, 0.1) << kind;
            }
            if (c.writtenRate > 0) {
                // The sound is the second stream of the output, after the video. Its rate must be
                // the source's, 44100 or 48000.
                EXPECT_EQ(probe(output)
                              .value(QStringLiteral("streams"))
                              .toArray()
                              .at(1)
                              .toObject()
                              .value(QStringLiteral("sample_rate"))
                              .toString()
                              .toInt(),
                          c.writtenRate);
            }
            continue;
        }
        // What was greyed is refused at Start when it is set by hand.
        if (!c.videoOffered)
            item->video()->codec = QStringLiteral("PassThru");
        // Only a greyed stream is set by hand. The one that was offered already says PassThru from
        // the wizard, and a source without sound has no record to set.
        if (c.sound && !c.audioOffered)
            item->EncodeAudioStreamsObjects.at(0)->codec = QStringLiteral("PassThru");
        // Stays empty if the build throws nothing, and the check for "PassThru" then fails. A line
        // that is built without complaint is therefore a failure here.
        QString refusal;
        try {
            BuildFFmpegCommandLine(item);
        } catch (const CommandLineBuildError& e) {
            refusal = e.message();
        }
        EXPECT_TRUE(refusal.contains(QLatin1String("PassThru"))) << refusal.toStdString();
    }
}
