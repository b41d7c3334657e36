// Every rate the windows and presets type for an output reaches ffmpeg as
// bits a second, which it holds in 32 bits: a rate at the bound is written
// as typed and coded, one past it refuses the start with the field and the
// reason before ffmpeg runs.

#include "cmdline_fixture.h"

#include "batch/batch_list.h"
#include "cmdline/codecs/choice_mends.h"
#include "cmdline/codecs/choice_problems.h"
#include "cmdline/codecs/encoder_checks.h"
#include "cmdline/common/output_naming.h"
#include "platform/user_folders.h"
#include "prefs/preferences.h"
#include "presets/preset_loader.h"
#include "presets/preset_saver.h"
#include "records/advanced_record.h"
#include "records/audio_record.h"
#include "records/general_record.h"
#include "records/video_record.h"
#include "rules/rate_bound.h"
#include "support/decoded_length.h"

#include <QRegularExpression>

#include <algorithm>
#include <functional>

namespace kestrova::test {
namespace {

struct RateCase {
    const char* name;
    const char* codec;
    const char* container;
    const char* extension;
    // Stores the typed rate in the item.
    std::function<void(BatchItem&, const QString&)> type;
    const char* atBound;
    const char* pastBound;
    const char* written; // in the line at the bound
    const char* refusal; // the start's refusal one past it
    // What ffmpeg says of the line one past it, written unchecked; nullptr
    // where it codes one anyway.
    const char* ffmpegSays;
    // An MPEG TS muxer pads the file to its rate: at the bound a second is
    // 268 MB, so that line is built, not run.
    bool run = true;
    // The bound's reason where the encoder's own most is below ffmpeg's.
    const char* reason = "ffmpeg takes bit rates of at most 2,147,483 kb/s";
};

void PrintTo(const RateCase& c, std::ostream* os)
{
    *os << c.name;
}

void typedBitrate(BatchItem& item, const QString& rate)
{
    item.video()->bitratePreset = 0;
    item.video()->CRF = -1;
    item.video()->bitrateManual = rate;
}

// A second sound track of the source's one stream.
std::shared_ptr<AudioObject> secondTrack(BatchItem& item)
{
    item.EncodeAudioStreamsObjects.push_back(std::make_shared<AudioObject>(*item.EncodeAudioStreamsObjects.at(0)));
    return item.EncodeAudioStreamsObjects.back();
}

const QString kPast = QStringLiteral("ffmpeg takes bit rates of at most 2,147,483 kb/s. Choose a lower rate.");

const RateCase kCases[] = {
    // MPEG-4 is given twice the bitrate as its limit, kept to the bound.
    {"VideoBitrate", "MPEG4", "MKV", ".mkv", typedBitrate, "2147483", "2147484", " -b:v 2147483k -maxrate:v 2147483k",
     "Bitrate \"2147484\" (video settings)", "bitrate above max bitrate"},
    {"ConstantVideoBitrate", "H264", "MKV", ".mkv",
     [](BatchItem& i, const QString& rate) {
         typedBitrate(i, rate);
         i.video()->CBRMode = true;
     },
     "2147483", "2147484", " -minrate:v 2147483k -maxrate:v 2147483k", "Bitrate \"2147484\" (video settings)",
     "for parameter 'minrate' out of range"},
    {"TwoPassVideoBitrate", "MPEG4", "AVI", ".avi",
     [](BatchItem& i, const QString& rate) {
         typedBitrate(i, rate);
         i.general()->EncodeOption_XPassEncoding = 1;
     },
     "2147483", "2147484", " -b:v 2147483k", "Bitrate \"2147484\" (video settings)", "bitrate above max bitrate"},
    {"MaximumRate", "H264", "MKV", ".mkv",
     [](BatchItem& i, const QString& rate) {
         typedBitrate(i, QStringLiteral("1000"));
         i.video()->Maxrate = rate;
     },
     "2147.483M", "2147.484M", " -maxrate:v 2147.483M", "Maximum Rate \"2147.484M\" (video settings)",
     "for parameter 'maxrate' out of range"},
    {"BufferSize", "H264", "MKV", ".mkv",
     [](BatchItem& i, const QString& rate) {
         typedBitrate(i, QStringLiteral("1000"));
         i.video()->bufsize = rate;
     },
     "2147483k", "2147484k", " -bufsize:v 2147483k", "Buffer Size \"2147484k\" (video settings)",
     "for parameter 'bufsize' out of range"},
    // libvpx takes the maximum rate of constrained quality as its bitrate.
    {"ConstrainedQuality", "VP9", "WEBM", ".webm",
     [](BatchItem& i, const QString& rate) {
         i.video()->bitratePreset = 0;
         i.video()->CRF = 30;
         i.video()->Maxrate = rate;
         i.EncodeAudioStreamsObjects.at(0)->codec = QStringLiteral("OPUS");
     },
     "2147483", "2147484", " -b:v 2147483k -maxrate:v 2147483k", "Maximum Rate \"2147484\" (video settings)",
     "for parameter 'maxrate' out of range"},
    // TrueHD takes any bitrate and codes its own.
    {"AudioBitrate", "H264", "MKV", ".mkv",
     [](BatchItem& i, const QString& rate) {
         i.EncodeAudioStreamsObjects.at(0)->codec = QStringLiteral("TRUEHD");
         i.EncodeAudioStreamsObjects.at(0)->channels = QStringLiteral("Stereo");
         i.EncodeAudioStreamsObjects.at(0)->bitrate = rate;
     },
     "2147483", "2147484", " -ab 2147483k", "Bitrate \"2147484\" (audio settings, audio stream 1)", nullptr},
    {"SecondTrackBitrate", "H264", "MKV", ".mkv",
     [](BatchItem& i, const QString& rate) {
         const auto track = secondTrack(i);
         track->codec = QStringLiteral("TRUEHD");
         track->channels = QStringLiteral("Stereo");
         track->bitrate = rate;
     },
     "2147483", "2147484", " -b:a:1 2147483k", "Bitrate \"2147484\" (audio settings, audio stream 2)", nullptr},
    {"Muxrate", "MPEG2VIDEO", "MPEG TS", ".ts",
     [](BatchItem& i, const QString& rate) { i.advanced()->EncodeOption_MpegTSMuxrate = rate; }, "2147483", "2147484",
     " -muxrate 2147483k", "Muxrate \"2147484\" (advanced settings)", "for parameter 'muxrate' out of range", false},
    // SVT-AV1 codes at most 100,000 kb/s, its rate limit too (none is
    // written at its most bitrate: it takes one only above it).
    {"Av1Bitrate", "AV1", "MKV", ".mkv", typedBitrate, "100000", "100001", " -b:v 100000k",
     "Bitrate \"100001\" (video settings)", "The target bit rate must be between [0, 100000] kbps", true,
     "libsvtav1 codes bit rates of at most 100,000 kb/s"},
    {"Av1MaximumRate", "AV1", "MKV", ".mkv",
     [](BatchItem& i, const QString& rate) {
         typedBitrate(i, QStringLiteral("1000"));
         i.video()->Maxrate = rate;
     },
     "100000", "100001", " -maxrate:v 100000k", "Maximum Rate \"100001\" (video settings)",
     "The maximum bit rate must be between [0, 100000] kbps", true,
     "libsvtav1 codes bit rates of at most 100,000 kb/s"},
};

// The batch's one item: the clip in `folder`, written there under the
// container with the codec, its rates typed by `type`.
BatchItemPtr typedItem(const QString& folder, const char* codec, const char* container, const char* extension,
                       const std::function<void(BatchItem&)>& type)
{
    BatchItems.clear();
    BatchItemPtr i = makeItem(QDir(folder).filePath(QStringLiteral("clip.mp4")), folder);
    i->EncodeContainer = QLatin1String(container);
    i->EncodeFileExtension = QLatin1String(extension);
    i->video()->codec = QLatin1String(codec);
    type(*i);
    BatchItems.append(i);
    return i;
}

// The build's refusal, empty where it built the line.
QString buildRefusal(const BatchItemPtr& i)
{
    try {
        BuildFFmpegCommandLine(i);
    } catch (const CommandLineBuildError& e) {
        return e.message();
    }
    return {};
}

// The item's line built without the choice checks and run: whether one of
// its runs failed (ffmpeg's words in `log`); false where it was not built.
bool uncheckedLineFails(const BatchItemPtr& i, QString* log)
{
    setChoiceMendsForTesting(false);
    const QString refused = buildRefusal(i);
    setChoiceMendsForTesting(true);
    if (!refused.isEmpty()) {
        *log = QStringLiteral("not built unchecked: ") + refused;
        return false;
    }
    const QStringList runs = i->plan.runs();
    return std::any_of(runs.begin(), runs.end(), [log](const QString& run) { return runLine(run, log) != 0; });
}

class RateBound : public QuietBuild<::testing::TestWithParam<RateCase>> {
protected:
    BatchItemPtr item(const RateCase& c, const QString& rate)
    {
        return typedItem(m_dir.path(), c.codec, c.container, c.extension, [&](BatchItem& i) { c.type(i, rate); });
    }
    static QString build(const BatchItemPtr& i) { return buildRefusal(i); }
};

TEST_P(RateBound, IsWrittenAndCodedAtTheBoundAndRefusedPastIt)
{
    SKIP_WITHOUT_FFMPEG();
    const RateCase& c = GetParam();
    ASSERT_TRUE(makeTestClip(m_dir.filePath(QStringLiteral("clip.mp4")), 1.0, true));

    const BatchItemPtr at = item(c, QLatin1String(c.atBound));
    EXPECT_TRUE(encoderChoiceProblems(*at).empty());
    ASSERT_EQ(build(at), QString());
    const QString& line = at->plan.encodeLine;
    EXPECT_TRUE(line.contains(QLatin1String(c.written))) << line.toStdString();
    if (c.run) {
        QString log;
        for (const QString& run : at->plan.runs())
            ASSERT_EQ(runLine(run, &log), 0) << log.toStdString();
        const QString output = at->outputFile->path();
        const auto picture = decodedStream(output, QStringLiteral("v:0"));
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->frames, 25);
        const auto sound = decodedStream(output, QStringLiteral("a:0"));
        ASSERT_TRUE(sound);
        EXPECT_NEAR(sound->seconds, 1.0, 0.1);
        QFile::remove(output);
    }

    const BatchItemPtr past = item(c, QLatin1String(c.pastBound));
    const std::vector<ChoiceProblem> problems = encoderChoiceProblems(*past);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].refused, QLatin1String(c.reason));
    EXPECT_FALSE(problems[0].mend);
    EXPECT_EQ(build(past),
              QLatin1String(c.refusal) + QStringLiteral(": ") + QLatin1String(c.reason)
                  + QStringLiteral(". Choose a lower rate."));
    EXPECT_TRUE(past->plan.encodeLine.isEmpty());
    if (!c.ffmpegSays)
        return;
    QString log;
    EXPECT_TRUE(uncheckedLineFails(past, &log)) << log.toStdString();
    EXPECT_TRUE(log.contains(QLatin1String(c.ffmpegSays))) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryRateField, RateBound, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A typed Maximum Rate below the bitrate, typed or worked out: ffmpeg's
// MPEG family and SVT-AV1 (at it too) do not open with one, and Start
// refuses it with the reason; the others code within it.
struct LimitCase {
    const char* name;
    const char* codec;
    const char* container;
    const char* extension;
    const char* maxrate; // beside a typed bitrate of 1000 kb/s ...
    const char* refused; // nullptr: written and coded
    // ... or beside the bitrate of a target size (in MB) or of a bitrate
    // preset's row; `refused` is then the reason up to the worked-out rate.
    const char* targetSize = nullptr;
    qint64 preset = 0;
};

void PrintTo(const LimitCase& c, std::ostream* os)
{
    *os << c.name;
}

const LimitCase kLimitCases[] = {
    {"Mpeg4Below", "MPEG4", "AVI", ".avi", "900", "mpeg4 takes a Maximum Rate of at least its bitrate (1,000 kb/s)"},
    {"Mpeg4AtIt", "MPEG4", "AVI", ".avi", "1000", nullptr},
    {"Mpeg2Below", "MPEG2VIDEO", "MPEG TS", ".ts", "0.9M",
     "mpeg2video takes a Maximum Rate of at least its bitrate (1,000 kb/s)"},
    {"Av1AtIt", "AV1", "MKV", ".mkv", "1000", "libsvtav1 takes a Maximum Rate only above its bitrate (1,000 kb/s)"},
    {"Av1Above", "AV1", "MKV", ".mkv", "1001", nullptr},
    {"H264Below", "H264", "MKV", ".mkv", "900", nullptr},
    // A 1 MB target for the 1 s clip: about 8,000 kb/s.
    {"Mpeg4BelowTargetSize", "MPEG4", "AVI", ".avi", "900", "mpeg4 takes a Maximum Rate of at least its bitrate (",
     "1"},
    {"Mpeg4AboveTargetSize", "MPEG4", "AVI", ".avi", "20000", nullptr, "1"},
    {"Av1BelowTargetSize", "AV1", "MKV", ".mkv", "900", "libsvtav1 takes a Maximum Rate only above its bitrate (", "1"},
    {"H264BelowTargetSize", "H264", "MKV", ".mkv", "900", nullptr, "1"},
    {"Mpeg2BelowBitratePreset", "MPEG2VIDEO", "MPEG TS", ".ts", "10",
     "mpeg2video takes a Maximum Rate of at least its bitrate (", nullptr, 7},
};

class RateLimit : public QuietBuild<::testing::TestWithParam<LimitCase>> {};
using RateLimitBeside = QuietBuildTest;

TEST_P(RateLimit, BelowTheBitrateIsRefusedWhereTheEncoderOpensWithNone)
{
    SKIP_WITHOUT_FFMPEG();
    const LimitCase& c = GetParam();
    ASSERT_TRUE(makeTestClip(m_dir.filePath(QStringLiteral("clip.mp4")), 1.0, true));
    const BatchItemPtr i = typedItem(m_dir.path(), c.codec, c.container, c.extension, [&](BatchItem& item) {
        typedBitrate(item, QStringLiteral("1000"));
        item.video()->Maxrate = QLatin1String(c.maxrate);
        if (c.targetSize)
            item.general()->EncodeOption_TargetFileSize = QLatin1String(c.targetSize);
        if (c.preset)
            item.video()->bitratePreset = c.preset;
    });
    const std::vector<ChoiceProblem> problems = encoderChoiceProblems(*i);
    QString log;
    if (!c.refused) {
        EXPECT_TRUE(problems.empty());
        ASSERT_EQ(buildRefusal(i), QString());
        for (const QString& run : i->plan.runs())
            ASSERT_EQ(runLine(run, &log), 0) << log.toStdString();
        const auto picture = decodedStream(i->outputFile->path(), QStringLiteral("v:0"));
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->frames, 25);
        return;
    }
    ASSERT_EQ(problems.size(), 1u);
    QString reason = QLatin1String(c.refused);
    if (c.targetSize || c.preset) {
        // The rate the line writes, and where it comes from.
        const QRegularExpression written(QStringLiteral(" -b:v (\\d+)k"));
        setChoiceMendsForTesting(false);
        ASSERT_EQ(buildRefusal(i), QString());
        setChoiceMendsForTesting(true);
        const QRegularExpressionMatch match = written.match(i->plan.encodeLine);
        ASSERT_TRUE(match.hasMatch()) << i->plan.encodeLine.toStdString();
        const double kbps = match.captured(1).toDouble();
        EXPECT_GT(kbps, typedRateKbps(QLatin1String(c.maxrate)).value());
        reason += groupedKbps(kbps) + QStringLiteral(" kb/s, worked out from ")
            + (c.targetSize ? QStringLiteral("the target size)") : QStringLiteral("the Bitrate Preset)"));
    }
    EXPECT_EQ(problems[0].refused, reason);
    ASSERT_TRUE(problems[0].field);
    EXPECT_TRUE(problems[0].field->is(ChoiceRecord::Video, "Maxrate"));
    EXPECT_EQ(buildRefusal(i),
              QStringLiteral("Maximum Rate \"%1\" (video settings): %2. Choose a higher rate, or Auto.")
                  .arg(QLatin1String(c.maxrate), reason));
    // Written unchecked, ffmpeg does not open the encoder.
    EXPECT_TRUE(uncheckedLineFails(i, &log)) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(TypedLimits, RateLimit, ::testing::ValuesIn(kLimitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A target size writes its own bitrate: the typed one it replaces is not
// held to what ffmpeg takes, nor to the typed Maximum Rate.
TEST_F(RateLimitBeside, ATypedBitrateThatATargetSizeReplacesRefusesNothing)
{
    SKIP_WITHOUT_FFMPEG();
    ASSERT_TRUE(makeTestClip(m_dir.filePath(QStringLiteral("clip.mp4")), 1.0, true));
    const BatchItemPtr i = typedItem(m_dir.path(), "MPEG4", "AVI", ".avi", [](BatchItem& item) {
        typedBitrate(item, QStringLiteral("3000000"));
        item.video()->Maxrate = QStringLiteral("20000");
        item.general()->EncodeOption_TargetFileSize = QStringLiteral("1");
    });
    EXPECT_TRUE(encoderChoiceProblems(*i).empty());
    ASSERT_EQ(buildRefusal(i), QString());
    EXPECT_FALSE(i->plan.encodeLine.contains(QLatin1String("3000000"))) << i->plan.encodeLine.toStdString();
    QString log;
    for (const QString& run : i->plan.runs())
        ASSERT_EQ(runLine(run, &log), 0) << log.toStdString();
    const auto picture = decodedStream(i->outputFile->path(), QStringLiteral("v:0"));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->frames, 25);
}

// A constant bitrate of ffmpeg's MPEG family pads each picture up to its
// share within the picture's packet, which one coding thread makes far
// smaller than several: the 160x120 clip at 25 pictures a second, coded
// with the cores the preferences give, at the most the packet holds and
// past it.
struct PaddedCase {
    const char* name;
    const char* codec;
    const char* container;
    const char* extension;
    qint64 coresRow; // 2: "Use 1 Cores", 5: "Use 4 Cores"
    const char* bitrate;
    const char* targetSize; // in MB, in place of the bitrate
    const char* refused;    // nullptr: written, coded and decoded
};

void PrintTo(const PaddedCase& c, std::ostream* os)
{
    *os << c.name;
}

const PaddedCase kPaddedCases[] = {
    {"Mpeg4OneCoreAtTheMost", "MPEG4", "AVI", ".avi", 2, "3024", nullptr, nullptr},
    {"Mpeg4OneCorePast", "MPEG4", "AVI", ".avi", 2, "3400", nullptr,
     "mpeg4 pads each 160x120 picture up to a constant bitrate within its packet: at 25 pictures a second to at "
     "most 3,024 kb/s"},
    {"Mpeg2OneCoreTargetSize", "MPEG2VIDEO", "MPEG TS", ".ts", 2, nullptr, "1",
     "mpeg2video pads each 160x120 picture up to a constant bitrate within its packet: at 25 pictures a second to "
     "at most 3,024 kb/s"},
    {"Mpeg2FourCoresAtTheMost", "MPEG2VIDEO", "MPEG TS", ".ts", 5, "51600", nullptr, nullptr},
    {"Mpeg1FourCoresPast", "MPEG1VIDEO", "MKV", ".mkv", 5, "56000", nullptr,
     "mpeg1video pads each 160x120 picture up to a constant bitrate within its packet: at 25 pictures a second to "
     "at most 51,600 kb/s"},
};

class PaddedPictures : public QuietBuild<::testing::TestWithParam<PaddedCase>> {};

TEST_P(PaddedPictures, AConstantBitrateIsRefusedPastWhatThePacketHolds)
{
    SKIP_WITHOUT_FFMPEG();
    const PaddedCase& c = GetParam();
    ASSERT_TRUE(makeTestClip(m_dir.filePath(QStringLiteral("clip.mp4")), 1.0, true));
    prefs().PrefCoreSelecting = c.coresRow;
    const BatchItemPtr i = typedItem(m_dir.path(), c.codec, c.container, c.extension, [&](BatchItem& item) {
        typedBitrate(item, QLatin1String(c.bitrate ? c.bitrate : "1000"));
        item.video()->CBRMode = true;
        if (c.targetSize)
            item.general()->EncodeOption_TargetFileSize = QLatin1String(c.targetSize);
    });
    const std::vector<ChoiceProblem> problems = encoderChoiceProblems(*i);
    QString log;
    if (!c.refused) {
        EXPECT_TRUE(problems.empty());
        ASSERT_EQ(buildRefusal(i), QString());
        EXPECT_TRUE(
            i->plan.encodeLine.contains(QStringLiteral(" -minrate:v ") + QLatin1String(c.bitrate) + QLatin1Char('k')))
            << i->plan.encodeLine.toStdString();
        for (const QString& run : i->plan.runs())
            ASSERT_EQ(runLine(run, &log), 0) << log.toStdString();
        const auto picture = decodedStream(i->outputFile->path(), QStringLiteral("v:0"));
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->frames, 25);
        const auto sound = decodedStream(i->outputFile->path(), QStringLiteral("a:0"));
        ASSERT_TRUE(sound);
        EXPECT_NEAR(sound->seconds, 1.0, 0.1);
        return;
    }
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].refused, QLatin1String(c.refused));
    ASSERT_TRUE(problems[0].field);
    EXPECT_TRUE(c.targetSize ? problems[0].field->is(ChoiceRecord::General, "EncodeOption_TargetFileSize")
                             : problems[0].field->is(ChoiceRecord::Video, "bitrateManual"));
    EXPECT_TRUE(buildRefusal(i).endsWith(QLatin1String(c.refused)
                                         + QStringLiteral(". Choose a lower bitrate, or no Force Constant Bitrate.")));
    // Written unchecked, ffmpeg stops at the first picture it cannot pad.
    EXPECT_TRUE(uncheckedLineFails(i, &log)) << log.toStdString();
    EXPECT_TRUE(log.contains(QLatin1String("stuffing too large"))) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(MpegFamily, PaddedPictures, ::testing::ValuesIn(kPaddedCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrova::test

namespace kestrova::test {
namespace {

using WmaBitrates = QuietBuildTest;

// ffmpeg's WMA encoders code from 24 kbit/s up to the bytes a frame's
// offsets count, far below the bound: a bitrate past either end is written
// as that end, which the row says, and the sound is coded; at it, as typed.
TEST_F(WmaBitrates, PastWhatAFrameHoldsAreWrittenAsTheirMost)
{
    SKIP_WITHOUT_FFMPEG();
    ASSERT_TRUE(makeTestClip(m_dir.filePath(QStringLiteral("clip.mp4")), 1.0, true));
    const struct {
        const char* codec;
        const char* rate;
        const char* channels;
        int most;
    } cases[] = {
        {"WMAV2", "8000Hz", "Mono", 262143},
        {"WMAV1", "22050Hz", "Mono", 361267},
        {"WMAV2", "48000Hz", "Stereo", 786431},
    };
    for (const auto& c : cases) {
        for (const auto& [typed, written] :
             {std::pair{c.most, c.most}, std::pair{c.most + 1, c.most}, std::pair{23, 24}}) {
            SCOPED_TRACE(std::string(c.codec) + " " + c.rate + " " + c.channels + " " + std::to_string(typed));
            BatchItems.clear();
            const BatchItemPtr i = makeItem(m_dir.filePath(QStringLiteral("clip.mp4")), m_dir.path());
            i->EncodeContainer = QStringLiteral("MKV");
            i->EncodeFileExtension = QStringLiteral(".mkv");
            AudioObject& sound = *i->EncodeAudioStreamsObjects.at(0);
            sound.codec = QLatin1String(c.codec);
            sound.sampelrate = QLatin1String(c.rate);
            sound.channels = QLatin1String(c.channels);
            sound.bitrate = QString::number(typed);
            BatchItems.append(i);
            const std::vector<ChoiceProblem> problems = encoderChoiceProblems(*i);
            if (typed != written) {
                ASSERT_EQ(problems.size(), 1u);
                EXPECT_EQ(problems[0].mend, QVariant(QString::number(written)));
            } else {
                EXPECT_TRUE(problems.empty());
            }
            BuildFFmpegCommandLine(i);
            const QString& line = i->plan.encodeLine;
            EXPECT_TRUE(line.contains(QStringLiteral(" -ab %1k").arg(written))) << line.toStdString();
            QString log;
            ASSERT_EQ(runLine(line, &log), 0) << log.toStdString();
            const auto decoded = decodedStream(i->outputFile->path(), QStringLiteral("a:0"));
            ASSERT_TRUE(decoded);
            EXPECT_NEAR(decoded->seconds, 1.0, 0.1);
            QFile::remove(i->outputFile->path());
        }
    }
    // A bitrate of more digits than a whole number holds is past the bound.
    BatchItems.clear();
    const BatchItemPtr i = makeItem(m_dir.filePath(QStringLiteral("clip.mp4")), m_dir.path());
    i->EncodeContainer = QStringLiteral("MKV");
    i->EncodeFileExtension = QStringLiteral(".mkv");
    i->EncodeAudioStreamsObjects.at(0)->codec = QStringLiteral("WMAV2");
    i->EncodeAudioStreamsObjects.at(0)->bitrate = QStringLiteral("99999999999");
    BatchItems.append(i);
    const std::vector<ChoiceProblem> problems = encoderChoiceProblems(*i);
    ASSERT_EQ(problems.size(), 1U);
    EXPECT_EQ(problems[0].message,
              QStringLiteral("Bitrate \"99999999999\" (audio settings, audio stream 1): ") + kPast);
}

} // namespace
} // namespace kestrova::test

namespace kestrova::test {
namespace {

using StoredRates = QuietBuildTest;

// A preset saved with a rate past the bound, loaded into another item:
// Start refuses it with the same words, and the item keeps what it holds.
TEST_F(StoredRates, APresetHoldingARatePastTheBoundIsRefusedAtStart)
{
    // The per-user folder under a home of the test's own.
    const ScopedHome home;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(platform::ensureUserDataFolder());
    const QString name = QStringLiteral("rate-past-the-bound");
    const BatchItemPtr saved = makeItem(m_dir.filePath(QStringLiteral("clip.mp4")), m_dir.path());
    saved->EncodeContainer = QStringLiteral("MKV");
    saved->EncodeFileExtension = QStringLiteral(".mkv");
    saved->video()->Maxrate = QStringLiteral("3000000");
    BatchItems.append(saved);
    ASSERT_TRUE(SavePreset(name, saved));
    BatchItems.clear();
    const BatchItemPtr loaded = makeItem(m_dir.filePath(QStringLiteral("clip.mp4")), m_dir.path());
    BatchItems.append(loaded);
    ASSERT_TRUE(LoadPreset(*loaded, name, 0));
    EXPECT_EQ(loaded->video()->Maxrate, QStringLiteral("3000000"));
    QString refusal;
    try {
        BuildFFmpegCommandLine(loaded);
    } catch (const CommandLineBuildError& e) {
        refusal = e.message();
    }
    EXPECT_EQ(refusal, QStringLiteral("Maximum Rate \"3000000\" (video settings): ") + kPast);
}

} // namespace
} // namespace kestrova::test

namespace kestrova::test {
namespace {

// A bitrate the line works out (from a target size or a bitrate preset's
// row) is written within what ffmpeg and its encoder take, and the row says
// so where it was past the bound; a target size of a source whose length is not known
// is refused before Start.
struct WorkedOutRate {
    const char* name;
    const char* codec;
    const char* container;
    const char* extension;
    double clipSeconds; // of the source made
    const char* playTime;
    const char* targetSize; // MB; empty: none
    const char* audioBitrate;
    const char* sourceVideoBitrate; // with the bitrate preset's source row
    const char* written;            // the line's bitrate
    const char* note;               // the row's note; nullptr: none
    int frames;
};

void PrintTo(const WorkedOutRate& c, std::ostream* os)
{
    *os << c.name;
}

const WorkedOutRate kWorkedOutRates[] = {
    // 100000 MB over a second asks 819,200,000 kb/s less the sound's 69.
    {"HugeTargetSize", "MPEG4", "MKV", ".mkv", 1.0, "00:00:01.00", "100000", "69", "", " -b:v 2147483k",
     "Target size 100000 MB: it asks 819,199,931 kb/s, written as 2,147,483, the most ffmpeg takes", 25},
    // More megabytes than a 64-bit integer of kbit/s holds.
    {"TargetSizeOfManyDigits", "H264", "MP4", ".mp4", 1.0, "00:00:01.00", "99999999999999999999999", "69", "",
     " -b:v 2147483k", "written as 2,147,483, the most ffmpeg takes", 25},
    // One picture's length.
    {"TinyClip", "MPEG4", "AVI", ".avi", 0.04, "00:00:00.04", "4700", "69", "", " -b:v 2147483k",
     "Target size 4700 MB: it asks 962,559,931 kb/s, written as 2,147,483, the most ffmpeg takes", 1},
    // 10 kB a second is 81 kb/s, less than the sound's 128: the least.
    {"SoundPastTheTarget", "H264", "MKV", ".mkv", 1.0, "00:00:01.00", "0.01", "128", "", " -b:v 5k", nullptr, 25},
    // A sound rate past 1000 kb/s is counted as 200.
    {"SoundOfManyKbps", "MPEG4", "MKV", ".mkv", 1.0, "00:00:01.00", "1", "5000", "", " -b:v 7992k", nullptr, 25},
    // SVT-AV1 codes at most 100,000 kb/s, with a rate limit above the
    // bitrate: at its most it is given none ...
    {"SvtAv1TargetSizePastItsMost", "AV1", "MKV", ".mkv", 1.0, "00:00:01.00", "4000", "69", "",
     " -b:v 100000k -bufsize:v 200000k",
     "Target size 4000 MB: it asks 32,767,931 kb/s, written as 100,000, the most libsvtav1 codes", 25},
    // ... and below it a limit within it.
    {"SvtAv1TargetSizeBelowItsMost", "AV1", "MKV", ".mkv", 1.0, "00:00:01.00", "9.775", "69", "",
     " -b:v 80003k -maxrate:v 100000k", nullptr, 25},
    // The bitrate preset's source row of a source that claims 5 Gbit/s
    // (uncompressed pictures of a large size do).
    {"SourceBitratePastTheBound", "MPEG4", "MKV", ".mkv", 1.0, "00:00:01.00", "", "69", "5000000", " -b:v 2147483k",
     "Bitrate Preset: it asks 5,000,000 kb/s, written as 2,147,483, the most ffmpeg takes", 25},
};

class WorkedOutRates : public QuietBuild<::testing::TestWithParam<WorkedOutRate>> {
protected:
    BatchItemPtr item(const WorkedOutRate& c)
    {
        BatchItems.clear();
        BatchItemPtr i = makeItem(m_dir.filePath(QStringLiteral("clip.mp4")), m_dir.path());
        i->EncodeContainer = QLatin1String(c.container);
        i->EncodeFileExtension = QLatin1String(c.extension);
        i->PlayTime = QLatin1String(c.playTime);
        i->AudioBitrate = QLatin1String(c.audioBitrate);
        VideoObject& video = *i->video();
        video.codec = QLatin1String(c.codec);
        video.CRF = -1;
        video.bitratePreset = 0;
        video.bitrateManual = QStringLiteral("1000");
        if (*c.sourceVideoBitrate) {
            video.bitratePreset = 1;
            i->VideoBitrate = QLatin1String(c.sourceVideoBitrate);
        }
        i->general()->EncodeOption_TargetFileSize = QLatin1String(c.targetSize);
        BatchItems.append(i);
        return i;
    }
};

TEST_P(WorkedOutRates, AreWrittenWithinTheBoundAndCoded)
{
    SKIP_WITHOUT_FFMPEG();
    const WorkedOutRate& c = GetParam();
    if (QLatin1String(c.codec) == QLatin1String("AV1") && !ffmpegHasEncoder(QStringLiteral("libsvtav1")))
        GTEST_SKIP() << "this ffmpeg has no libsvtav1";
    const QString source = m_dir.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(makeTestClip(source, c.clipSeconds, true));
    const BatchItemPtr i = item(c);
    EXPECT_TRUE(encoderChoiceProblems(*i).empty());
    BuildFFmpegCommandLine(i);
    const QString& line = i->plan.encodeLine;
    EXPECT_TRUE(line.contains(QLatin1String(c.written))) << line.toStdString();
    const QStringList& notes = i->plan.mendNotes;
    if (c.note)
        EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [&c](const QString& note) {
            return note.contains(QLatin1String(c.note));
        })) << notes.join(QLatin1Char('\n')).toStdString();
    else
        EXPECT_FALSE(notes.join(QLatin1Char(' ')).contains(QLatin1String("most ffmpeg takes")));
    QString log;
    for (const QString& run : i->plan.runs())
        ASSERT_EQ(runLine(run, &log), 0) << log.toStdString();
    const QString output = i->outputFile->path();
    const auto picture = decodedStream(output, QStringLiteral("v:0"));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->frames, c.frames);
    const auto sound = decodedStream(output, QStringLiteral("a:0"));
    ASSERT_TRUE(sound);
    EXPECT_NEAR(sound->seconds, c.clipSeconds, 0.05);
    QFile::remove(output);
}

INSTANTIATE_TEST_SUITE_P(TargetSizesAndPresets, WorkedOutRates, ::testing::ValuesIn(kWorkedOutRates),
                         [](const auto& info) { return std::string(info.param.name); });

using UnknownLengths = QuietBuildTest;

// No length, none read from its text, or none at all: the target size is
// refused with the field and the reason, and no line is built; without it
// the item codes at its own bitrate.
TEST_F(UnknownLengths, RefuseATargetSizeBeforeStart)
{
    SKIP_WITHOUT_FFMPEG();
    ASSERT_TRUE(makeTestClip(m_dir.filePath(QStringLiteral("clip.mp4")), 1.0, true));
    for (const char* playTime : {"", "N/A", "00:00:00.00"}) {
        SCOPED_TRACE(playTime);
        BatchItems.clear();
        const BatchItemPtr i = makeItem(m_dir.filePath(QStringLiteral("clip.mp4")), m_dir.path());
        i->EncodeContainer = QStringLiteral("MKV");
        i->EncodeFileExtension = QStringLiteral(".mkv");
        i->PlayTime = QLatin1String(playTime);
        i->video()->CRF = -1;
        i->video()->bitratePreset = 0;
        i->video()->bitrateManual = QStringLiteral("300");
        i->general()->EncodeOption_TargetFileSize = QStringLiteral("700");
        BatchItems.append(i);
        const std::vector<ChoiceProblem> problems = encoderChoiceProblems(*i);
        ASSERT_EQ(problems.size(), 1U);
        EXPECT_TRUE(problems[0].field->is(ChoiceRecord::General, "EncodeOption_TargetFileSize"));
        EXPECT_EQ(problems[0].refused,
                  QStringLiteral("the source's length is not known, so no bitrate fills a target size"));
        QString refusal;
        try {
            BuildFFmpegCommandLine(i);
        } catch (const CommandLineBuildError& e) {
            refusal = e.message();
        }
        EXPECT_EQ(refusal,
                  QStringLiteral("Target size \"700\" (general settings): the source's length is not known, "
                                 "so no bitrate fills a target size. Clear the target size to code at the "
                                 "video settings' bitrate."));
        EXPECT_TRUE(i->plan.encodeLine.isEmpty());

        i->general()->EncodeOption_TargetFileSize.clear();
        BuildFFmpegCommandLine(i);
        EXPECT_TRUE(i->plan.encodeLine.contains(QLatin1String(" -b:v 300k"))) << i->plan.encodeLine.toStdString();
        QString log;
        ASSERT_EQ(runLine(i->plan.encodeLine, &log), 0) << log.toStdString();
        const auto picture = decodedStream(i->outputFile->path(), QStringLiteral("v:0"));
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->frames, 25);
        QFile::remove(i->outputFile->path());
    }
}

} // namespace
} // namespace kestrova::test
