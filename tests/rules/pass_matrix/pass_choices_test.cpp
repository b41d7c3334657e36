// Two passes where the preset, the source or the codec makes them hard for
// ffmpeg: MJPEG, AMV and DX50 on a phone's clip that starts at 24 fps and
// goes on at 30 (its header says 24, the encoder is given 30), the
// quantiser of the AVI, GXF and MPEG presets, the AVI preset's hidden
// quantiser beside H.264, HAP. Each item is imported as Add Files does, its
// preset loaded, the passes chosen as the general settings choose them;
// Start and the scheduler run it to its end. Every row either runs green
// and writes what its row says (the passes, the bitrate) or is not offered,
// its reason given, and a stored one is written in one pass with the note;
// none ends red.

#include "records/records.h"
#include "rules/format_matrix/matrix_fixture.h"

#include "cmdline/codecs/choice_mends.h"
#include "cmdline/codecs/encoder_checks.h"
#include "cmdline/common/text_rules.h"
#include "cmdline/encode_starter.h"
#include "engine/main_engine.h"
#include "media/import_driver.h"
#include "prefs/working_folders.h"
#include "presets/builtin_presets.h"
#include "presets/preset_loader.h"
#include "support/phone_clips.h"
#include "support/start_support.h"

namespace kestrova::test {
namespace {

enum class Clip { Constant, Variable };

enum class Outcome {
    Passes,  // the passes run, over the bitrate the row shows
    OnePass, // two passes are not offered: written in one pass, with the note
};

struct Case {
    const char* name;
    const char* preset;
    const char* codec; // nullptr: the preset's own
    Clip clip;
    const char* bitrate; // the bitrate preset row's index ("5") or a typed rate ("800k"); nullptr: the preset's
    Outcome outcome;
    const char* reason; // in the pass rows' reason and the note (OnePass) or a note (Passes)
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

const Case kCases[] = {
    // The rows' own High Quality (589.8 kbit/s at the header's 24 fps) and a
    // typed 800 kbit/s are below what MJPEG's rate control reaches at the 30
    // fps it is given.
    {"MjpegAtTheRowsHighQuality", "AVI Container [.avi]", "MJPEG", Clip::Variable, "5", Outcome::OnePass,
     "30 fps; written in one pass"},
    {"MjpegAt800k", "AVI Container [.avi]", "MJPEG", Clip::Variable, "800k", Outcome::OnePass,
     "30 fps; written in one pass"},
    // AMV codes at a quality of its own whatever the bitrate.
    {"Amv", "AVI Container [.avi]", "AMV", Clip::Variable, "5", Outcome::OnePass, "plans nothing"},
    // DX50 keeps the AVI preset's quantiser, hidden; the passes take the
    // row's bitrate.
    {"Dx50", "AVI Container [.avi]", "DX50", Clip::Variable, nullptr, Outcome::Passes, "quantiser 3 is left out"},
    {"Dx50At800k", "AVI Container [.avi]", "DX50", Clip::Variable, "800k", Outcome::Passes, "quantiser 3 is left out"},
    // The presets' own quantisers: the passes take the medium estimate.
    {"AviPresetsMpeg4Quantiser", "AVI Container [.avi]", nullptr, Clip::Constant, nullptr, Outcome::Passes,
     "medium estimate"},
    {"GxfPresetsQuantiser", "GXF Container [.gxf]", nullptr, Clip::Constant, nullptr, Outcome::Passes,
     "medium estimate"},
    {"MpegPresetsQuantiser", "MPEG Container [.mpg]", nullptr, Clip::Constant, nullptr, Outcome::Passes,
     "medium estimate"},
    // H.264 beside the AVI preset's hidden quantiser.
    {"AviH264", "AVI Container [.avi]", "H264", Clip::Constant, nullptr, Outcome::Passes, "quantiser 3 is left out"},
    {"AviH264OnTheVariableClip", "AVI Container [.avi]", "H264", Clip::Variable, nullptr, Outcome::Passes,
     "quantiser 3 is left out"},
    {"Hap", "AVI Container [.avi]", "HAP", Clip::Constant, nullptr, Outcome::OnePass, "plans nothing"},
};

class PassChoices : public MatrixTest, public ::testing::WithParamInterface<Case> {
protected:
    // Four seconds, as the faults showed on them. The names are this
    // suite's own: the matrix of the same process makes shorter clips.
    static QString clipFile(Clip clip)
    {
        if (clip == Clip::Variable)
            return clipMadeOnce(QStringLiteral("choices/24 then 30.mkv"), [](const QString& file) {
                return makeVariableRateClip(file, {24, 30}, 2.0,
                                            {QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                             QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")},
                                            QStringLiteral("320x240"));
            });
        return clipMadeOnce(QStringLiteral("choices/constant.mp4"), [](const QString& file) {
            return makeTestClip(file, 4.0, true,
                                {QStringLiteral("-s"), QStringLiteral("320x240"), QStringLiteral("-c:v"),
                                 QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                                 QStringLiteral("-c:a"), QStringLiteral("aac")});
        });
    }

    BatchItemPtr importWithPreset(const QString& source, const QString& preset)
    {
        const BatchItemPtr item = importedItem(source);
        if (!item)
            return nullptr;
        const BuiltinPreset* builtin = findBuiltinPreset(preset);
        if (!builtin || !applyPresetBytes(builtinPresetText(*builtin).toUtf8(), true, preset, *item))
            return nullptr;
        return item;
    }

    // As the pass choice of the general settings stores `passes`: a
    // constant rate factor is disabled and the medium estimate chosen when
    // the record has no bitrate.
    static void choosePasses(BatchItem& item, qint64 passes)
    {
        VideoObject& video = *item.video();
        if (video.CRF >= 0) {
            video.CRF = -1;
            video.QVideo = -1;
            if (!(video.bitratePreset >= 1 || cmdtext::number(video.bitrateManual) > 0))
                video.bitratePreset = 4;
        }
        item.general()->EncodeOption_XPassEncoding = passes;
    }

    // The video stream's bitrate in kbit/s: its packets over the file's
    // length.
    static double videoKbits(const QString& path)
    {
        QString out;
        runTool(findTool(QStringLiteral("ffprobe")),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                 QStringLiteral("v:0"), QStringLiteral("-show_entries"), QStringLiteral("packet=size:format=duration"),
                 QStringLiteral("-of"), QStringLiteral("csv=p=0"), path},
                &out);
        double bytes = 0;
        double seconds = 0;
        for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (line.contains(QLatin1Char('.')))
                seconds = line.toDouble();
            else
                bytes += line.toDouble();
        }
        return seconds > 0 ? bytes * 8 / seconds / 1000 : 0;
    }
};

TEST_P(PassChoices, RunGreenAsTheRowSaysOrAreNotOffered)
{
    SKIP_WITHOUT_FFMPEG();
    const Case& c = GetParam();
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
    const QString source = clipFile(c.clip);
    ASSERT_FALSE(source.isEmpty());
    const BatchItemPtr item = importWithPreset(source, QLatin1String(c.preset));
    ASSERT_TRUE(item);
    if (c.codec)
        model.pickVideoCodec(QLatin1String(c.codec));
    VideoObject& video = *item->video();
    if (c.bitrate) {
        const QString bitrate = QLatin1String(c.bitrate);
        video.bitratePreset = bitrate.endsWith(QLatin1Char('k')) ? 0 : bitrate.toLongLong();
        video.bitrateManual = bitrate.endsWith(QLatin1Char('k')) ? bitrate.chopped(1) : QString();
    }
    choosePasses(*item, 1);

    // The pass rows: offered, or greyed with the reason.
    const ChoiceField passes{ChoiceRecord::General, "EncodeOption_XPassEncoding"};
    const std::vector<RowVerdict> rows = choiceRowVerdicts(*item, passes, {qint64(0), qint64(1), qint64(2)});
    EXPECT_TRUE(rows[0].taken);
    if (c.outcome == Outcome::OnePass) {
        EXPECT_FALSE(rows[1].taken);
        EXPECT_TRUE(rows[1].reason.contains(QLatin1String(c.reason))) << rows[1].reason.toStdString();
    } else {
        EXPECT_TRUE(rows[1].taken) << rows[1].reason.toStdString();
    }

    ASSERT_TRUE(startAndWait(item)) << m_host.messages.join('\n').toStdString();
    const LinePlan plan = item->plan;
    const QString lines = (plan.passLines + QStringList{plan.encodeLine}).join(QLatin1Char('\n'));
    const QString notes = plan.mendNotes.join(QLatin1Char('|'));
    EXPECT_TRUE(notes.contains(QLatin1String(c.reason))) << notes.toStdString();
    if (c.outcome == Outcome::OnePass) {
        EXPECT_TRUE(plan.passLines.isEmpty()) << lines.toStdString();
        EXPECT_FALSE(plan.encodeLine.contains(QStringLiteral(" -pass "))) << lines.toStdString();
    } else {
        EXPECT_EQ(plan.passLines.size(), 1) << lines.toStdString();
        // A bitrate and no quality in every pass.
        EXPECT_EQ(plan.written.quality, -1) << lines.toStdString();
        ASSERT_FALSE(plan.written.videoBitrate.isEmpty()) << lines.toStdString();
        for (const QString& line : plan.passLines + QStringList{plan.encodeLine}) {
            EXPECT_FALSE(line.contains(QStringLiteral(" -q:v "))) << line.toStdString();
            EXPECT_FALSE(line.contains(QStringLiteral(" -crf:v "))) << line.toStdString();
            EXPECT_TRUE(line.contains(QStringLiteral(" -b:v ") + plan.written.videoBitrate)) << line.toStdString();
        }
    }

    batchScheduler().start(item);
    ASSERT_TRUE(runEventsUntil([&] { return !item->Engine && !item->IsConverting; }, 300000)) << lines.toStdString();
    ASSERT_TRUE(item->IsConverted) << lines.toStdString() << "\n"
                                   << item->EncodeTerminalOutput.right(1500).toStdString();
    const QString output = item->outputFile->path();
    EXPECT_EQ(streamCodecs(output, "video").size(), 1) << lines.toStdString();
    EXPECT_EQ(decodeErrors(output), QString());
    // The passes hold the file to the bitrate the row shows (a picture
    // that needs less at the finest quantiser takes less).
    if (c.outcome == Outcome::Passes) {
        const double row = cmdtext::number(plan.written.videoBitrate);
        EXPECT_LT(videoKbits(output), row * 1.35) << lines.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, PassChoices, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrova::test
