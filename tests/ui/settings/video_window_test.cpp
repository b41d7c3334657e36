// The video window: frame size from width and aspect ratio, the quality
// sliders against each other and the bitrate, the bitrate presets, the
// codec change with its refusals and rules, the frame rate's consequences,
// and a run with the chosen codec, size and quality.

#include "settings_fixture.h"

#include "batch/batch_list_view.h"
#include "batch/editing_selection.h"
#include "batch/flag_scope.h"
#include "cmdline/command_line_builder.h"
#include "controls/control_layer.h"
#include "controls/gui_helpers.h"
#include "prefs/preferences.h"
#include "records/filter_record.h"
#include "records/general_record.h"
#include "rules/control_effects.h"
#include "ui/main/batch_list_view.h"
#include "ui/presets/preset_apply.h"
#include "ui/settings/choice_availability.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>

using namespace kestrova;
using namespace kestrova::test;

namespace {

const QStringList kSizes = {QStringLiteral("Ignore"),        QStringLiteral("Original"),
                            QStringLiteral("Custom"),        QStringLiteral("1280x720 (HD720)"),
                            QStringLiteral("1440x1080"),     QStringLiteral("720x576 (PAL)"),
                            QStringLiteral("720x480 (NTSC)")};
const QStringList kCodecs = {QStringLiteral("PassThru"), QStringLiteral("H264"),  QStringLiteral("H265"),
                             QStringLiteral("XVID"),     QStringLiteral("DNxHD"), QStringLiteral("DVVIDEO")};

class VideoWindowTest : public SettingsFixture {
protected:
    // The window loaded for the selected item, its lists filled as the
    // format rules fill them.
    WindowVideoSettings& window()
    {
        WindowVideoSettings& w = WindowVideoSettings::instance();
        w.Convert_VideoCodec->deleteAllRows();
        w.Convert_VideoCodec->addRows(kCodecs);
        w.VideoResolution->deleteAllRows();
        w.VideoResolution->addRows(kSizes);
        w.VideoFPS->deleteAllRows();
        w.VideoFPS->addRows({QStringLiteral("Original"), QStringLiteral("25"), QStringLiteral("25fps PAL"),
                             QStringLiteral("29.97fps NTSC")});
        LoadVideoSettings(selectedItem());
        w.updateVideoBitrateInWindowSettings();
        return w;
    }
    VideoObject& video() { return *item()->video(); }
    static QColor labelColor(QLabel* label) { return label->palette().color(QPalette::WindowText); }
};

} // namespace

TEST_F(VideoWindowTest, HeightFollowsWidthAndAspectRatio)
{
    addItem();
    WindowVideoSettings& w = window();
    w.VideoResolution->setString(QStringLiteral("Custom"));
    struct Case {
        const char* width;
        int aspect;
        const char* height;
    };
    const Case cases[] = {
        {"1920", 3, "1280"}, {"1920", 4, "872"},  {"1920", 5, "1402"},  {"1920", 6, "818"},   {"1920", 7, "800"},
        {"1920", 8, "1078"}, {"1920", 9, "1038"}, {"1920", 10, "1080"}, {"1920", 11, "1440"}, {"720", 10, "406"},
        {"1280", 3, "854"},  {"1280", 8, "720"},  {"1000", 2, "1000"},  {"abc", 10, "0"},     {"", 10, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.width) + " at row " + std::to_string(c.aspect));
        w.VideoResolutionX->setText(QStringLiteral("1"));
        w.VideoResolutionY->setText(QStringLiteral("7"));
        w.Convert_ASpectratio->setSelectedRowIndex(c.aspect);
        EXPECT_EQ(video().aspectratio, c.aspect);
        EXPECT_EQ(w.VideoResolutionY->text(), QStringLiteral("7")); // a new ratio waits for the width
        w.VideoResolutionX->setText(QString::fromLatin1(c.width));
        EXPECT_EQ(w.VideoResolutionY->text(), QString::fromLatin1(c.height));
        EXPECT_EQ(video().resolutionX, QString::fromLatin1(c.width));
        EXPECT_EQ(video().resolutionY, QString::fromLatin1(c.height));
    }
    // "Auto" and "Original" leave the height; a width of exactly 0 is no width.
    w.Convert_ASpectratio->setSelectedRowIndex(0);
    w.VideoResolutionX->setText(QStringLiteral("640"));
    EXPECT_EQ(w.VideoResolutionY->text(), QStringLiteral("0"));
    w.Convert_ASpectratio->setSelectedRowIndex(10);
    w.VideoResolutionX->setText(QStringLiteral("0"));
    EXPECT_EQ(video().resolutionX, QStringLiteral("640"));
    EXPECT_EQ(w.VideoResolutionY->text(), QStringLiteral("0"));
}

TEST_F(VideoWindowTest, SizeRowsFillTheFields)
{
    addItem();
    WindowVideoSettings& w = window();
    struct Case {
        const char* row;
        const char* x;
        const char* y;
        bool enabled;
    };
    const Case cases[] = {
        {"1280x720 (HD720)", "1280", "720", true},
        {"1440x1080", "1440", "1080", true},
        // Rows of other spellings give the numbers alone, as the values host
        // of the rules stores them.
        {"720x576", "720", "576", true},
        {"1280X720 (HD720)", "1280", "720", true},
        {"1280x720(HD720)", "1280", "720", true},
        {"1280x720  (HD720)", "1280", "720", true},
        {"Custom", "100", "100", true},
        {"Original", "", "", false},
        {"Ignore", "", "", false},
    };
    QStringList rows = kSizes;
    for (const Case& c : cases) {
        if (!rows.contains(QString::fromLatin1(c.row)))
            rows << QString::fromLatin1(c.row);
    }
    w.VideoResolution->deleteAllRows();
    w.VideoResolution->addRows(rows);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        w.Convert_ASpectratio->setSelectedRowIndex(10);
        w.VideoResolution->setSelectedRowIndex(int(rows.indexOf(QString::fromLatin1(c.row))));
        EXPECT_EQ(w.VideoResolutionX->text(), QString::fromLatin1(c.x));
        EXPECT_EQ(w.VideoResolutionY->text(), QString::fromLatin1(c.y));
        EXPECT_EQ(w.VideoResolutionX->isEnabled(), c.enabled);
        EXPECT_EQ(w.Convert_ASpectratio->selectedRowIndex(), 1);
        EXPECT_EQ(video().resolution, QString::fromLatin1(c.row));
        EXPECT_EQ(video().resolutionX, QString::fromLatin1(c.x));
        EXPECT_EQ(video().resolutionY, QString::fromLatin1(c.y));
        EXPECT_EQ(video().aspectratio, 1);
    }
}

// At most one quality slider is on; on, it turns the bitrate controls off
// (their stored values stay).
TEST_F(VideoWindowTest, QualitySlidersExcludeEachOtherAndTheBitrate)
{
    addItem();
    video().CRF = -1;
    video().bitratePreset = 0;
    video().bitrateManual = QStringLiteral("900");
    WindowVideoSettings& w = window();
    w.VideoQVideo->setValue(5);
    EXPECT_EQ(video().QVideo, 5);
    // The order of the stores: the other slider's -1 before the new value.
    QList<qint64> crfWhenQVideoStored;
    QObject::connect(w.VideoQVideo, &SliderHUD::valueChanged, [&] { crfWhenQVideoStored << video().CRF; });
    w.VideoCRF->setValue(23);
    EXPECT_EQ(crfWhenQVideoStored, QList<qint64>{-1});
    EXPECT_EQ(video().QVideo, -1);
    EXPECT_EQ(video().CRF, 23);
    EXPECT_EQ(w.VideoQVideo->SliderName(), QStringLiteral("Off"));
    EXPECT_FALSE(w.VideoBitRatePreset->isEnabled());
    EXPECT_FALSE(w.VideoBitrateManual->isEnabled());
    EXPECT_TRUE(w.VideoBufsize->isEnabled());
    EXPECT_EQ(labelColor(w.BitratePresetLabel), QColor(100, 100, 100));
    EXPECT_EQ(labelColor(w.BitrateLabel), QColor(100, 100, 100));
    EXPECT_EQ(video().bitrateManual, QStringLiteral("900"));

    w.VideoCRF->setValue(-1);
    EXPECT_EQ(video().CRF, -1);
    EXPECT_TRUE(w.VideoBitRatePreset->isEnabled());
    EXPECT_TRUE(w.VideoBitrateManual->isEnabled());
    EXPECT_EQ(labelColor(w.BitratePresetLabel), ThemeTextColor);
    w.VideoBitRatePreset->setSelectedRowIndex(5);
    w.VideoCRF->setValue(0); // 0 is on
    EXPECT_EQ(w.VideoCRF->SliderName(), QString());
    w.VideoCRF->setValue(-1);
    EXPECT_FALSE(w.VideoBitrateManual->isEnabled()); // a preset row, not "Manual"
}

TEST_F(VideoWindowTest, BitratePresets)
{
    struct Case {
        const char* what;
        const char* video;
        const char* total;
        const char* audio;
        int preset;
        const char* shown;
    };
    const Case cases[] = {
        {"the source's own bitrate", "5000 kb/s", "6000", "128", 1, "5000"},
        {"the overall rate less the audio's", "", "6000", "128", 1, "5872"},
        {"no bitrate facts", "", "", "", 1, "0"},
        {"only an audio bitrate: never below 0", "", "", "128", 1, "0"},
        {"an estimate keeps its fraction", "", "", "", 4, "8087.04"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetAll();
        BatchItemPtr it = addItem();
        it->VideoBitrate = QString::fromLatin1(c.video);
        it->TotalBitRate = QString::fromLatin1(c.total);
        it->AudioBitrate = QString::fromLatin1(c.audio);
        it->VideoResolution = QStringLiteral("1920x1080");
        it->VideoFPS = QStringLiteral("25");
        video().CRF = -1;
        WindowVideoSettings& w = window();
        w.VideoResolution->setString(QStringLiteral("Original"));
        w.VideoFPS->setSelectedRowIndex(0);
        w.VideoBitRatePreset->setSelectedRowIndex(c.preset);
        EXPECT_EQ(w.VideoBitrateManual->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(video().bitrateManual, QString::fromLatin1(c.shown));
        EXPECT_EQ(video().bitratePreset, c.preset);
        EXPECT_FALSE(w.VideoBitrateManual->isEnabled());
    }
    // Typed text is stored as it stands.
    WindowVideoSettings& w = WindowVideoSettings::instance();
    w.VideoBitRatePreset->setSelectedRowIndex(0);
    typeKey(w.VideoBitrateManual->lineEdit(), Qt::Key_A, QStringLiteral("a"));
    EXPECT_TRUE(video().bitrateManual.endsWith(QLatin1Char('a')));
}

// Stream copy is refused while the item needs its picture: both reasons
// are told, filters first, and the codec stays.
TEST_F(VideoWindowTest, StreamCopyRefusals)
{
    BatchItemPtr it = addItem();
    auto filter = std::make_shared<FilterObject>();
    filter->filterKind = QStringLiteral("video");
    it->EncodeFilterObjects.push_back(filter);
    auto burned = std::make_shared<SubtitleObject>();
    burned->Type = QStringLiteral("Hard");
    it->EncodeSubtitleObjects.push_back(burned);
    WindowVideoSettings& w = window();
    w.Convert_VideoCodec->setSelectedRowIndex(0);
    EXPECT_EQ(messages,
              (QStringList{
                  QStringLiteral("You cannot set the video codec to 'Passthru' when video filters are "
                                 "present.\n\nFirst remove all video filters in the right pane."),
                  QStringLiteral("You cannot set the video codec to 'Passthru' when hardburning subtitles "
                                 "are present.\n\nFirst remove the hardburning subtitles in the right pane."),
              }));
    EXPECT_EQ(video().codec, QStringLiteral("H264"));
    EXPECT_EQ(w.Convert_VideoCodec->selectedText(), QStringLiteral("PassThru"));
    EXPECT_FALSE(w.VideoResolution->isEnabled());
    EXPECT_FALSE(w.PixelFormatLabel->isEnabled());
    EXPECT_TRUE(ruleCalls().isEmpty());

    // Without them stream copy is taken and the container's rules run.
    it->EncodeFilterObjects.clear();
    it->EncodeSubtitleObjects.clear();
    messages.clear();
    w.Convert_VideoCodec->setSelectedRowIndex(0);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(video().codec, QStringLiteral("PassThru"));
}

// A codec change runs the container's own rules again, points the audio
// window at the first audio stream, and for XVID sets the FOURCC.
TEST_F(VideoWindowTest, CodecChangeRunsTheContainersRules)
{
    struct Case {
        const char* container;
        QStringList rules;
    };
    const Case cases[] = {
        {"MKV", {QStringLiteral("ApplyMKVVideoRules(XVID, false)"), QStringLiteral("ApplyMKVAudioRules(XVID)")}},
        // The MPEG rules too: the name holds "MPEG".
        {"mpeg ts",
         {QStringLiteral("ApplyMPEGVideoRules(XVID, false)"), QStringLiteral("ApplyMPEGAudioRules(XVID)"),
          QStringLiteral("ApplyMPEGTSVideoRules(XVID, false)"), QStringLiteral("ApplyMPEGTSAudioRules(XVID)")}},
        {"GIF", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.container);
        resetAll();
        BatchItemPtr it = addItem();
        it->EncodeAudioStreamsObjects.push_back(std::make_shared<AudioObject>());
        it->EncodeContainer = QString::fromLatin1(c.container);
        editingSelection().SelectedAudioStreamIndex = 1;
        WindowVideoSettings& w = window();
        rules.clear();
        w.Convert_VideoCodec->setSelectedRowIndex(w.Convert_VideoCodec->indexOfRow(QStringLiteral("XVID")));
        EXPECT_EQ(ruleCalls(), c.rules);
        EXPECT_EQ(video().codec, QStringLiteral("XVID"));
        EXPECT_EQ(editingSelection().SelectedAudioStreamIndex, 0);
        EXPECT_EQ(it->general()->EncodeOption_FOURCC, QStringLiteral("XVID"));
        // The audio window now stores into the first stream.
        WindowAudioSettings::instance().Convert_AudioMetaDataName->setText(QStringLiteral("first"));
        EXPECT_EQ(it->EncodeAudioStreamsObjects[0]->MetadataName, QStringLiteral("first"));
    }
}

// The frame rate: the DVD standard of a VOB output follows it, and DV and
// DNxHD limits follow the size (also while a loader fills the window).
TEST_F(VideoWindowTest, FrameRateAndCodecLimits)
{
    BatchItemPtr it = addItem();
    it->EncodeContainer = QStringLiteral("VOB");
    WindowVideoSettings& w = window();
    w.VideoFPS->setSelectedRowIndex(2);
    EXPECT_EQ(video().fps, QStringLiteral("25fps PAL"));
    EXPECT_EQ(it->general()->EncodeOption_TargetType, QStringLiteral("PAL-DVD"));
    w.VideoFPS->setText(QStringLiteral("pal or ntsc"));
    EXPECT_EQ(it->general()->EncodeOption_TargetType, QStringLiteral("NTSC-DVD"));
    w.VideoFPS->setSelectedRowIndex(0);
    EXPECT_EQ(it->general()->EncodeOption_TargetType, QStringLiteral("NTSC-DVD"));

    video().codec = QStringLiteral("DVVIDEO");
    w.VideoResolution->setString(QStringLiteral("720x576 (PAL)"));
    EXPECT_EQ(w.VideoFPS->rowCount(), 1);
    EXPECT_EQ(w.VideoFPS->text(), QStringLiteral("25fps PAL"));
    EXPECT_EQ(w.Convert_VideoPixFormat->selectedText(), QStringLiteral("YUV420p"));
    LoadingSettings = true;
    w.VideoResolution->setString(QStringLiteral("720x480 (NTSC)"));
    LoadingSettings = false;
    EXPECT_EQ(w.VideoFPS->text(), QStringLiteral("29.97fps NTSC"));
    EXPECT_EQ(w.Convert_VideoPixFormat->selectedText(), QStringLiteral("YUV411p"));
    EXPECT_EQ(video().resolution, QStringLiteral("720x576 (PAL)")); // nothing stored while loading

    video().codec = QStringLiteral("DNxHD");
    w.VideoCRF->setValue(20);
    w.VideoBitRatePreset->setSelectedRowIndex(3);
    w.VideoFPS->setText(QStringLiteral("25"));
    EXPECT_EQ(w.VideoCRF->value(), -1);
    EXPECT_EQ(w.VideoQVideo->value(), -1);
    EXPECT_EQ(w.VideoBitRatePreset->selectedRowIndex(), 0);

    // Emptied size fields show "Auto"; the maximum rate takes digits only.
    w.VideoBufsize->setText(QStringLiteral("5"));
    w.VideoBufsize->setText(QString());
    EXPECT_EQ(w.VideoBufsize->text(), QStringLiteral("Auto"));
    EXPECT_EQ(video().bufsize, QStringLiteral("Auto"));
    w.VideoMaxrate->setText(QStringLiteral("5"));
    w.VideoMaxrate->setText(QString());
    EXPECT_EQ(w.VideoMaxrate->text(), QStringLiteral("Auto"));
    w.VideoMaxrate->selectAll();
    typeKey(w.VideoMaxrate, Qt::Key_X, QStringLiteral("x"));
    EXPECT_EQ(w.VideoMaxrate->text(), QStringLiteral("Auto"));
    typeKey(w.VideoMaxrate, Qt::Key_8, QStringLiteral("8"));
    EXPECT_EQ(video().Maxrate, QStringLiteral("8"));
}

// The codec, size and constant quality chosen in the window reach ffmpeg.
TEST_F(VideoWindowTest, ChosenCodecSizeAndQualityRun)
{
    SKIP_WITHOUT_FFMPEG();
    BatchItemPtr it = importGeneratedClip(QStringLiteral("clip.mp4"), 1.0, QStringLiteral("mpeg4"));
    ASSERT_NE(it, nullptr);
    it->EncodeContainer = QStringLiteral("MP4");
    it->EncodeFileExtension = QStringLiteral(".mp4");
    WindowVideoSettings& w = window();
    w.Convert_VideoCodec->setSelectedRowIndex(w.Convert_VideoCodec->indexOfRow(QStringLiteral("H264")));
    w.VideoResolution->setSelectedRowIndex(w.VideoResolution->indexOfRow(QStringLiteral("1280x720 (HD720)")));
    w.VideoCRF->setValue(23);
    ASSERT_TRUE(encode(it)) << it->EncodeTerminalOutput.right(1500).toStdString();
    EXPECT_TRUE(it->plan.encodeLine.contains(QStringLiteral(" -crf:v 23"))) << it->plan.encodeLine.toStdString();
    const QJsonObject stream = probe(outputOf(it)).value(QStringLiteral("streams")).toArray().at(0).toObject();
    EXPECT_EQ(stream.value(QStringLiteral("codec_name")).toString(), QStringLiteral("h264"));
    EXPECT_EQ(stream.value(QStringLiteral("width")).toInt(), 1280);
    EXPECT_EQ(stream.value(QStringLiteral("height")).toInt(), 720);
}

// The video stream of a file as ffprobe describes it; empty when none.
static QJsonObject videoStreamOf(const QString& path)
{
    for (const auto& value : probe(path).value(QStringLiteral("streams")).toArray())
        if (value.toObject().value(QStringLiteral("codec_type")).toString() == QLatin1String("video"))
            return value.toObject();
    return {};
}

// On a VOB the frame rate brings its standard: the DVD target and the
// size of that standard, shown, stored, written and in the file. The sizes
// of the other standard are greyed with the reason; one picked after the
// rate moves to the standard's, and the size list says so; one stored
// stays shown with the note the row has, and is written as the
// standard's. The target's size stands over a Scale filter's.
TEST_F(VideoWindowTest, AVobRateBringsTheSizeOfItsStandard)
{
    SKIP_WITHOUT_FFMPEG();
    // The picture is encoded: no offer of a copy comes between.
    prefs().PrefShowPassthruWizard = false;
    BatchItemPtr it = importGeneratedClip(QStringLiteral("clip.mp4"), 1.0);
    ASSERT_NE(it, nullptr);
    PresetApplySteps steps;
    applyPresetChoice({QStringLiteral("VOB Container [.vob]"), QString()}, {}, steps);
    ASSERT_EQ(it->EncodeContainer, QStringLiteral("VOB"));
    ASSERT_TRUE(LoadVideoSettings(it));
    WindowVideoSettings& w = WindowVideoSettings::instance();
    ASSERT_EQ(w.VideoResolution->selectedText(), QStringLiteral("720x576 (PAL)"));
    const auto pick = [](auto* list, const char* row) {
        const int index = list->findText(QLatin1String(row));
        ASSERT_GE(index, 0) << row;
        list->setSelectedRowIndex(index);
    };
    pick(w.VideoFPS, "29.97fps NTSC");
    EXPECT_EQ(it->general()->EncodeOption_TargetType, QStringLiteral("NTSC-DVD"));
    EXPECT_EQ(w.VideoResolution->selectedText(), QStringLiteral("720x480 (NTSC)"));
    EXPECT_EQ(video().resolution, QStringLiteral("720x480 (NTSC)"));
    EXPECT_EQ(video().resolutionY, QStringLiteral("480"));
    ASSERT_TRUE(encode(it)) << it->EncodeTerminalOutput.right(1500).toStdString();
    EXPECT_TRUE(it->plan.encodeLine.contains(QStringLiteral(" -s 720x480"))) << it->plan.encodeLine.toStdString();
    QJsonObject stream = videoStreamOf(outputOf(it));
    EXPECT_EQ(stream.value(QStringLiteral("height")).toInt(), 480);
    EXPECT_EQ(stream.value(QStringLiteral("r_frame_rate")).toString(), QStringLiteral("30000/1001"));
    // Back to PAL and again to NTSC.
    pick(w.VideoFPS, "25fps PAL");
    EXPECT_EQ(it->general()->EncodeOption_TargetType, QStringLiteral("PAL-DVD"));
    EXPECT_EQ(video().resolution, QStringLiteral("720x576 (PAL)"));
    pick(w.VideoFPS, "29.97fps NTSC");
    EXPECT_EQ(video().resolution, QStringLiteral("720x480 (NTSC)"));

    // PAL's size picked after the NTSC rate: greyed with the reason, and
    // moved to the standard's with the note.
    refreshChoicesNow();
    const QString reason = QStringLiteral("720x576 is a size of the other standard than the NTSC-DVD target's");
    const int pal = w.VideoResolution->findText(QStringLiteral("720x576 (PAL)"));
    EXPECT_FALSE(rowAvailable(*w.VideoResolution, pal));
    EXPECT_EQ(rowUnavailableReason(*w.VideoResolution, pal), reason);
    EXPECT_TRUE(rowAvailable(*w.VideoResolution, w.VideoResolution->findText(QStringLiteral("720x480 (NTSC)"))));
    pick(w.VideoResolution, "720x576 (PAL)");
    ASSERT_EQ(it->general()->EncodeOption_TargetType, QStringLiteral("NTSC-DVD"));
    refreshChoicesNow();
    EXPECT_EQ(w.VideoResolution->selectedText(), QStringLiteral("720x480 (NTSC)"));
    EXPECT_EQ(video().resolution, QStringLiteral("720x480 (NTSC)"));
    EXPECT_EQ(w.VideoResolution->note(), QStringLiteral("720x480 (NTSC): ") + reason);

    // The same size stored (a preset's): shown as stored, with the note the
    // row has, and written as the standard's.
    changeVideoResolution(&video(), QStringLiteral("720x576 (PAL)"));
    takeSettingsAsStored(it);
    ASSERT_TRUE(LoadVideoSettings(it));
    refreshChoicesNow();
    EXPECT_EQ(w.VideoResolution->selectedText(), QStringLiteral("720x576 (PAL)"));
    EXPECT_EQ(w.VideoResolution->note(), QStringLiteral("720x480 (NTSC): ") + reason);
    ASSERT_TRUE(encode(it)) << it->EncodeTerminalOutput.right(1500).toStdString();
    EXPECT_TRUE(it->plan.encodeLine.contains(QStringLiteral(" -s 720x480"))) << it->plan.encodeLine.toStdString();
    QString notes = it->plan.mendNotes.join(u'|');
    EXPECT_TRUE(notes.contains(w.VideoResolution->note())) << notes.toStdString();
    EXPECT_EQ(videoStreamOf(outputOf(it)).value(QStringLiteral("height")).toInt(), 480);

    // A Scale filter's size gives way to the target's: the row says so.
    auto scale = std::make_shared<FilterObject>();
    scale->filterType = QStringLiteral("Scale");
    scale->filterKind = QStringLiteral("Video");
    scale->ScaleWidth = 640;
    scale->ScaleHeight = 360;
    it->EncodeFilterObjects.push_back(scale);
    ASSERT_TRUE(encode(it)) << it->EncodeTerminalOutput.right(1500).toStdString();
    notes = it->plan.mendNotes.join(u'|');
    EXPECT_TRUE(notes.contains(QStringLiteral("Scale 640x360: the NTSC-DVD target writes 720x480 pictures")))
        << notes.toStdString();
    stream = videoStreamOf(outputOf(it));
    EXPECT_EQ(stream.value(QStringLiteral("width")).toInt(), 720);
    EXPECT_EQ(stream.value(QStringLiteral("height")).toInt(), 480);
}

// The bitrate a preset row gives, which the window shows greyed, is the
// one the row shows and the line writes, for the codec just picked: its
// estimate follows that codec's factors (VP8's own), not the codec's
// picked before. The VP8 row runs at that bitrate.
TEST_F(VideoWindowTest, TheGreyedBitrateIsTheRowsForTheCodecPicked)
{
    SKIP_WITHOUT_FFMPEG();
    BatchItemPtr it = importGeneratedClip(QStringLiteral("clip.mp4"), 1.0);
    ASSERT_NE(it, nullptr);
    PresetApplySteps steps;
    applyPresetChoice({QStringLiteral("WEBM Container [.webm]"), QString()}, {}, steps);
    ASSERT_TRUE(LoadVideoSettings(it));
    WindowVideoSettings& w = WindowVideoSettings::instance();
    const auto pick = [](auto* list, const char* row) {
        const int index = list->findText(QLatin1String(row));
        ASSERT_GE(index, 0) << row;
        list->setSelectedRowIndex(index);
    };
    pick(w.Convert_VideoCodec, "VP9");
    w.VideoCRF->setValue(-1);
    for (const char* codec : {"VP8", "VP9", "VP8"}) {
        SCOPED_TRACE(codec);
        pick(w.Convert_VideoCodec, codec);
        pick(w.VideoBitRatePreset, "Low Quality");
        pick(w.Convert_VideoCodec, codec == std::string("VP8") ? "VP9" : "VP8");
        pick(w.Convert_VideoCodec, codec);
        ASSERT_EQ(video().codec, QLatin1String(codec));
        const LinePlan plan = codecLinePlan(*it);
        ASSERT_FALSE(plan.written.videoBitrate.isEmpty()) << VideoSummaryText(*it).toStdString();
        EXPECT_FALSE(w.VideoBitrateManual->isEnabled());
        EXPECT_DOUBLE_EQ(w.VideoBitrateManual->text().toDouble(), plan.written.videoBitrate.toDouble());
        EXPECT_EQ(video().bitrateManual, w.VideoBitrateManual->text());
    }
    const QString shown = w.VideoBitrateManual->text();
    ASSERT_TRUE(encode(it)) << it->EncodeTerminalOutput.right(1500).toStdString();
    EXPECT_TRUE(it->plan.encodeLine.contains(QStringLiteral(" -b:v ") + shown + QLatin1Char('k')))
        << shown.toStdString() << ": " << it->plan.encodeLine.toStdString();
}
