// The pass popup of the general settings and the rate control of the video
// window for a phone's clip that starts at 24 fps and goes on at 30 (its
// header says 24, the encoder is given 30), given the AVI preset as the
// preset list gives it and the windows opened as the settings pane opens
// them: a pass count the line writes otherwise is greyed with its reason,
// a stored one shows the popup's note and the row's mark, and the row and
// the video window say the rate control the line writes. Each job runs to
// its end and its file decodes.

#include "ui/settings/settings_fixture.h"

#include "cmdline/codecs/choice_mends.h"
#include "records/records.h"
#include "support/phone_clips.h"
#include "ui/main/batch_list_view.h"
#include "ui/main/settings_list.h"
#include "ui/presets/preset_apply.h"
#include "ui/settings/choice_availability.h"
#include "ui/settings/window_video_settings.h"

using namespace kestrova;
using namespace kestrova::test;

namespace {

// The preset's steps, less the passthru wizard (a question of its own).
struct PresetWithoutWizard : PresetApplySteps {
    void initialiseWizard() override {}
};

class PassRows : public SettingsFixture {
protected:
    // The clip imported as Add Files does, the AVI preset picked for it.
    BatchItemPtr phoneClipAsAvi()
    {
        const QString source = dir.filePath(QStringLiteral("phone.mkv"));
        if (!makeVariableRateClip(source, {24, 30}, 1.0,
                                  {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                                   QStringLiteral("yuv420p")},
                                  QStringLiteral("320x240")))
            return nullptr;
        const BatchItemPtr item = importFile(source);
        PresetWithoutWizard steps;
        if (!item || !applyPresetChoice({QStringLiteral("AVI Container [.avi]"), QString()}, {}, steps))
            return nullptr;
        return item;
    }

    static PopupMenu& passes() { return *WindowSettings::instance().Convert_XPassEncodig; }

    // Runs the item as Start does and decodes every stream of its file;
    // empty when the job ended green and the file decodes, else why not.
    QString runsAndDecodes(const BatchItemPtr& item)
    {
        if (!encode(item))
            return QStringLiteral("the job did not end green: ") + item->EncodeTerminalOutput.right(1200);
        QString errors;
        if (runTool(ffmpegPath(),
                    {"-v", "error", "-i", outputOf(item), "-map", "0:v?", "-map", "0:a?", "-f", "null", "-"}, &errors)
                != 0
            || !errors.trimmed().isEmpty())
            return QStringLiteral("the file does not decode: ") + errors;
        return {};
    }

    // The video stream of the item's file.
    QJsonObject videoStream(const BatchItemPtr& item)
    {
        for (const auto& s : streamsOf(outputOf(item)))
            if (s.toObject().value(QStringLiteral("codec_type")).toString() == QLatin1String("video"))
                return s.toObject();
        return {};
    }
};

// MPEG-4 at the preset's quantiser: two and three passes would take the
// medium estimate, below what the encoder's rate control reaches at the 30
// fps it is given. The rows are greyed with the reason when the window
// opens; a preset that stores two passes is written in one, the popup and
// the row saying so.
TEST_F(PassRows, PassesTheLineWritesInOneAreGreyedAndAStoredOneIsMarked)
{
    SKIP_WITHOUT_FFMPEG();
    const BatchItemPtr item = phoneClipAsAvi();
    ASSERT_NE(item, nullptr);
    openGeneralOptions();
    runEventsUntil([] { return false; }, 20);
    ASSERT_EQ(passes().selectedRowIndex(), 0);
    EXPECT_TRUE(rowAvailable(passes(), 0));
    for (int row : {1, 2}) {
        EXPECT_FALSE(rowAvailable(passes(), row)) << row;
        EXPECT_TRUE(rowUnavailableReason(passes(), row).contains(QStringLiteral("at 320x240 and 30 fps")))
            << rowUnavailableReason(passes(), row).toStdString();
    }
    EXPECT_TRUE(rowMendNotes(*item).isEmpty()) << rowMendNotes(*item).toStdString();

    // Two passes as a user preset stores them.
    ASSERT_TRUE(setChoiceField(*item, {ChoiceRecord::General, "EncodeOption_XPassEncoding"}, qint64(1)));
    takeSettingsAsStored(item);
    openGeneralOptions();
    runEventsUntil([] { return false; }, 20);
    EXPECT_EQ(passes().selectedRowIndex(), 1);
    EXPECT_TRUE(passes().note().contains(QStringLiteral("written in one pass"))) << passes().note().toStdString();
    EXPECT_TRUE(rowMendNotes(*item).contains(QStringLiteral("written in one pass")))
        << rowMendNotes(*item).toStdString();
    EXPECT_FALSE(rowMendMarkArea(*item, 900).isEmpty());

    ASSERT_EQ(runsAndDecodes(item), QString());
    EXPECT_TRUE(item->plan.passLines.isEmpty()) << item->plan.encodeLine.toStdString();
    EXPECT_TRUE(item->plan.encodeLine.contains(QStringLiteral(" -q:v 3"))) << item->plan.encodeLine.toStdString();
    EXPECT_EQ(videoStream(item).value(QStringLiteral("codec_name")).toString(), QStringLiteral("mpeg4"));
}

// DX50 picked in the video window keeps the preset's quantiser beside the
// bitrate preset its rules choose: at one pass the line writes the
// quantiser, which the window's slider and the row show, the bitrate rows
// greyed; two passes plan the bitrate those rows show, the quantiser left
// out and the slider at "Off".
TEST_F(PassRows, Dx50ShowsTheRateControlTheLineWrites)
{
    SKIP_WITHOUT_FFMPEG();
    const BatchItemPtr item = phoneClipAsAvi();
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(LoadVideoSettings(item));
    WindowVideoSettings& video = WindowVideoSettings::instance();
    video.Convert_VideoCodec->setSelectedRowIndex(video.Convert_VideoCodec->indexOfRow(QStringLiteral("DX50")));
    refreshChoicesNow();
    ASSERT_EQ(item->video()->codec, QStringLiteral("DX50"));
    EXPECT_EQ(video.VideoQVideo->value(), 3);
    EXPECT_TRUE(video.VideoQVideo->isEnabled());
    EXPECT_FALSE(video.VideoBitRatePreset->isEnabled());
    ASSERT_EQ(runsAndDecodes(item), QString());
    const QString line = item->plan.encodeLine;
    EXPECT_TRUE(line.contains(QStringLiteral(" -q:v 3"))) << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral(" -b:v "))) << line.toStdString();
    EXPECT_TRUE(VideoSummaryText(*item, item->plan).endsWith(QStringLiteral(" Q 3")))
        << VideoSummaryText(*item, item->plan).toStdString();
    EXPECT_EQ(videoStream(item).value(QStringLiteral("codec_tag_string")).toString(), QStringLiteral("DX50"));

    // Two passes picked in the general settings.
    openGeneralOptions();
    runEventsUntil([] { return false; }, 20);
    ASSERT_TRUE(rowAvailable(passes(), 1)) << rowUnavailableReason(passes(), 1).toStdString();
    passes().setSelectedRowIndex(1);
    refreshChoicesNow();
    ASSERT_EQ(item->general()->EncodeOption_XPassEncoding, 1);
    EXPECT_EQ(video.VideoQVideo->value(), item->video()->QVideo);
    EXPECT_EQ(item->video()->QVideo, -1);
    EXPECT_TRUE(video.VideoBitRatePreset->isEnabled());
    ASSERT_EQ(runsAndDecodes(item), QString());
    const QString bitrate = item->plan.written.videoBitrate;
    ASSERT_FALSE(bitrate.isEmpty());
    EXPECT_EQ(bitrate.toDouble(), item->video()->bitrateManual.toDouble());
    EXPECT_EQ(video.VideoBitrateManual->text().toDouble(), bitrate.toDouble());
    ASSERT_EQ(item->plan.passLines.size(), 1);
    for (const QString& pass : item->plan.passLines + QStringList{item->plan.encodeLine}) {
        EXPECT_FALSE(pass.contains(QStringLiteral(" -q:v "))) << pass.toStdString();
        EXPECT_TRUE(pass.contains(QStringLiteral(" -b:v ") + bitrate)) << pass.toStdString();
    }
    const QString row = VideoSummaryText(*item, item->plan);
    EXPECT_TRUE(row.endsWith(QStringLiteral("kb/s")) && !row.contains(QStringLiteral(" Q "))) << row.toStdString();
}

} // namespace
