// The add-file wizard: when it asks, what its answers do to the item, the
// refusal of burned-in subtitles with video passthru, and its keys.

#include "controls/screen_geometry.h"
#include "tools_ui_fixture.h"

#include "batch/batch_list.h"
#include "cmdline/command_line_builder.h"
#include "media/import_driver.h"
#include "media/wizard_answers.h"
#include "platform/command_text.h"
#include "prefs/working_folders.h"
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

class WizardTest : public MainWindowToolsTest {
protected:
    void TearDown() override
    {
        delete WindowWizard::existing();
        delete WindowSubtitlesWizard::existing();
        MainWindowToolsTest::TearDown();
    }

    // An item whose built-in preset leaves a choice: H.264 video and AAC
    // audio probed, with the given subtitle streams.
    BatchItemPtr askingItem(const QString& container, const QString& subtitleStreams = {})
    {
        auto item = addMediaItem(dir.filePath(QStringLiteral("clip.mp4")), container);
        item->EncodePresetLoadMethode = 1;
        item->VideoCodec = QStringLiteral("H264 (HIGH)");
        item->AudioCodec = QStringLiteral("AAC (LC)");
        item->AudioStreams = QStringLiteral("Stream #0:1: Audio: aac\r\n");
        item->SubtitlesStreams = subtitleStreams;
        return item;
    }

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
        EXPECT_TRUE(BuildFFmpegCommandLine(item));
        const platform::SplitResult split = platform::splitCommandLineChecked(item->plan.encodeLine);
        const auto r = platform::runToEnd(ffmpeg(), split.args, patientMs(60000));
        EXPECT_EQ(r.exitCode, 0) << r.output.right(1500).toStdString() << "\n" << item->plan.encodeLine.toStdString();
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
    for (RadioButton* answer :
         {wizard.RadioButtonAudioPassthru, wizard.RadioButtonVideoPassthru, wizard.RadioButtonAudioVideoPassthru}) {
        EXPECT_FALSE(answer->isEnabled());
        EXPECT_FALSE(answer->value());
    }
    EXPECT_EQ(wizard.PopupMenuSelectSubtitleStream->rowCount(), 0);
    EXPECT_FALSE(wizard.CheckBoxDontshowanymore->value());
    EXPECT_FALSE(wizard.skipped);
    EXPECT_EQ(wizard.SelectedSubtitleStream, 0);
    EXPECT_TRUE(wizardAnswers().WizardSubtitlesSoft);
    EXPECT_FALSE(wizardAnswers().WizardSubtitlesHard);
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
    const auto screenBack = qScopeGuard([] { setAvailableAreaForTesting({}); });
    auto item = askingItem(QStringLiteral("MP4"));
    item->video()->codec = QStringLiteral("PassThru");
    bool checked = false;
    answerNextModal<WindowWizard>([&](WindowWizard& wizard) {
        EXPECT_EQ(wizard.windowTitle(), QStringLiteral("Wizard for clip.mp4"));
        EXPECT_EQ(wizard.pos(),
                  wizardPlacement(window->geometry().x(), window->geometry().y(), window->height(),
                                  window->BatchListBox->width(), 714, 239));
        EXPECT_TRUE(wizard.RadioButtonAudioVideoPassthru->value());
        checked = true;
        sendKey(&wizard, Qt::Key_Return);
    });
    WindowWizard::InitialiseWizard(true);
    EXPECT_TRUE(checked);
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
    prefs().PrefShowPassthruWizard = true;
    QString title;
    answerNextModal<WindowWizard>([&](WindowWizard& wizard) {
        title = wizard.windowTitle();
        EXPECT_TRUE(wizard.RadioButtonAudioVideoPassthru->value());
        EXPECT_TRUE(wizard.RadioButtonAudioVideoPassthru->isEnabled());
        wizard.ContinueButton->click();
    });
    ImportFilesToBatch({makeFile(clip)});
    runEventsUntil([] { return !importIsRunning(); }, 60000);
    ASSERT_EQ(BatchItems.count(), 1);
    EXPECT_EQ(title, QStringLiteral("Wizard for clip.mp4"));
    const BatchItemPtr item = BatchItems.at(0);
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
        wizard.RadioButtonVideoPassthru->click();
        PopupMenu& popup = *wizard.PopupMenuSelectSubtitleStream;
        EXPECT_EQ(popup.rowCount(), 3);
        popup.setSelectedRowIndex(1); // subrip: soft is offered
        EXPECT_TRUE(wizard.RadioButtonSubSoft->isEnabled());
        wizard.RadioButtonSubHard->click();
        EXPECT_EQ(messages, QStringList{refusal});
        EXPECT_EQ(popup.selectedRowIndex(), 0);
        EXPECT_EQ(wizard.SelectedSubtitleStream, 0);
        EXPECT_FALSE(wizard.RadioButtonSubSoft->isEnabled() || wizard.RadioButtonSubHard->isEnabled());
        // Blu-ray's pictures cannot stay soft in MP4: hard is chosen for it, and
        // refused, also a second time, when hard is already the selection.
        popup.setSelectedRowIndex(2);
        popup.setSelectedRowIndex(2);
        EXPECT_EQ(messages.size(), 3);
        EXPECT_EQ(popup.selectedRowIndex(), 0);
        EXPECT_EQ(wizard.SelectedSubtitleStream, 0);
        wizard.ContinueButton->click();
    });
    WindowWizard::InitialiseWizard(true);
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
    EXPECT_EQ(item->EncodeSubtitleObjects[0]->StreamHardBurnStreamID, 1);
    EXPECT_EQ(item->video()->codec, QStringLiteral("H264"));
    EXPECT_EQ(item->EncodeAudioStreamsObjects[0]->codec, QStringLiteral("PassThru"));
    EXPECT_EQ(messages.size(), 3);
}

TEST_F(WizardTest, ASoftStreamReplacesTheRecordsAndIsEncodedAlone)
{
    requireFFmpeg();
    const QString source = makeSubtitledMovie(dir.filePath(QStringLiteral("movie.mkv")));
    QDir(dir.path()).mkpath(QStringLiteral("out"));
    workingFolders().OutputPath = makeFile(dir.filePath(QStringLiteral("out")));
    prefs().PrefShowPassthruWizard = false;
    ImportFilesToBatch({makeFile(source)});
    runEventsUntil([] { return !importIsRunning(); }, 60000);
    ASSERT_EQ(BatchItems.count(), 1);
    const BatchItemPtr item = BatchItems.at(0);
    item->EncodeContainer = QStringLiteral("MKV");
    item->EncodeFileExtension = QStringLiteral(".mkv");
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
    EXPECT_EQ(soft.StreamCopy, 2);
    EXPECT_EQ(soft.StreamLangauge, QStringLiteral("English [eng]"));
    EXPECT_EQ(soft.ExternalSubtitleCharEncoding, QStringLiteral("UTF-8"));
    EXPECT_EQ(messages,
              QStringList{
                  QStringLiteral("Wizard is now disabled.\r\n\r\nYou can always enable it back in the preferences.")});
    QFile settings(settingsFilePath());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray text = settings.readAll();
    EXPECT_TRUE(text.contains("<key>PrefSubsAutoAdding 0</key><false/>"));
    EXPECT_FALSE(prefs().PrefShowPassthruWizard);

    EXPECT_EQ(streamCodecs(encode(item), "subtitle").size(), 1);
}

// A subtitle stream the container keeps as the line writes it is offered
// soft, and is there in the file: a drone's mov_text telemetry into
// Matroska (as SubRip), a film's subtitle tracks into WebM (as WebVTT).
TEST_F(WizardTest, ASubtitleStreamTheLineWritesIsOfferedSoftAndKept)
{
    requireFFmpeg();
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
        for (const char* map : {"0:v", "1:a", "2:s", "3:s"})
            args << QStringLiteral("-map") << QLatin1String(map);
        args << QStringLiteral("-c:v") << QLatin1String(c.video) << QStringLiteral("-c:a") << QLatin1String(c.audio)
             << QStringLiteral("-c:s") << QLatin1String(c.sourceCodec) << QStringLiteral("-y") << source;
        ASSERT_EQ(runTool(ffmpeg(), args), 0);
        BatchItems.clear();
        ImportFilesToBatch({makeFile(source)});
        runEventsUntil([] { return !importIsRunning(); }, 60000);
        ASSERT_EQ(BatchItems.count(), 1);
        const BatchItemPtr item = BatchItems.at(0);
        item->EncodeContainer = QLatin1String(c.container);
        item->EncodeFileExtension = QLatin1String(c.extension);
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
        EXPECT_EQ(streamCodecs(output, "subtitle"), QStringList{QLatin1String(c.written)});
        // Its event reads back.
        QString events;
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
