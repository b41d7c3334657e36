// A trim beside filters that change the speed: the trim selects a span of
// the source, and the output is that span at the new speed. The real
// builder's line runs on a generated clip and both its streams are decoded
// to their end; what the output check expects of that line agrees.

#include "cmdline/filter_fixture.h"
#include "cmdline/subtitle_fixture.h"
#include "support/decoded_length.h"

#include "batch/time_helpers.h"
#include "check/output_length.h"
#include "cmdline/encode_starter.h"
#include "engine/batch_scheduler.h"
#include "prefs/ffmpeg_capabilities.h"
#include "records/general_record.h"
#include "support/start_support.h"

#include <QFileInfo>

namespace kestrova::test {
namespace {

struct SpeedCase {
    const char* name;
    const char* setPts;
    std::vector<qint64> tempos; // Audio Tempo filters, in hundredths
    double seconds;             // the 1 s span at the new speed
};

void PrintTo(const SpeedCase& c, std::ostream* os)
{
    *os << c.name;
}

const SpeedCase kSpeeds[] = {
    {"HalfSpeed", "2.0*PTS", {50}, 2.0},
    // The tempo filter goes up to twice the speed: two of them.
    {"FourTimesTheSpeed", "0.25*PTS", {200, 200}, 0.25},
};

class TrimBesideSpeed : public QuietBuild<::testing::TestWithParam<SpeedCase>> {};

TEST_P(TrimBesideSpeed, WritesTheSpanAtItsNewSpeed)
{
    SKIP_WITHOUT_FFMPEG();
    const SpeedCase& c = GetParam();
    const QString source = m_dir.filePath(QStringLiteral("clip.mov"));
    ASSERT_TRUE(makeFilterClip(source, 4.0));
    RecordArray<FilterObject> filters{
        filterRecord(QStringLiteral("Set PTS"), [&](FilterObject& f) { f.SetPTSValue = QLatin1String(c.setPts); })};
    for (const qint64 tempo : c.tempos)
        filters.push_back(filterRecord(QStringLiteral("Audio Tempo"), [&](FilterObject& f) { f.Atempo = tempo; }));
    const BatchItemPtr item = addFilterItem(source, m_dir.path(), 4.0, filters);
    // The picture's line as the probe gives it: a MOV's ticks.
    item->VideoStreams = kVideoLine + QStringLiteral(", 25 tbr, 12800 tbn (default)");
    // One second from 1 s in, as the trimming window stores it.
    item->EncodeTrimming = true;
    item->EncodeTrimmingStart = QStringLiteral("00:00:01");
    item->EncodeTrimmingStop = QStringLiteral("00:00:02");
    item->EncodeTrimmingLength = QStringLiteral("00:00:01");
    ASSERT_TRUE(BuildFFmpegCommandLine(item));
    const QString& line = item->plan.encodeLine;
    QString log;
    ASSERT_EQ(runLine(line, &log), 0) << line.toStdString() << "\n" << log.right(1500).toStdString();

    const QString output = item->outputFile->path();
    const std::optional<DecodedStream> picture = decodedStream(output, QStringLiteral("v:0"));
    const std::optional<DecodedStream> sound = decodedStream(output, QStringLiteral("a:0"));
    ASSERT_TRUE(picture && sound) << line.toStdString();
    EXPECT_NEAR(picture->seconds, c.seconds, 0.05) << line.toStdString();
    EXPECT_NEAR(sound->seconds, c.seconds, 0.05) << line.toStdString();
    // Every frame of the span, none beyond it.
    EXPECT_EQ(picture->frames, 25) << line.toStdString();

    // The check expects of this line's plan what the line wrote.
    const PlannedOutput& plan = item->plan.planned;
    for (const auto kind : {engine::StreamKind::Video, engine::StreamKind::Audio}) {
        const std::optional<engine::ExpectedLength> expected = engine::plannedLength(plan, 4.0, kind);
        ASSERT_TRUE(expected) << line.toStdString();
        EXPECT_NEAR(expected->seconds, c.seconds, 1e-9);
        EXPECT_TRUE(expected->trimmed);
    }
    const std::optional<engine::ExpectedLength> whole = engine::plannedLength(plan, 4.0);
    ASSERT_TRUE(whole);
    EXPECT_NEAR(whole->seconds, c.seconds, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Speeds, TrimBesideSpeed, ::testing::ValuesIn(kSpeeds),
                         [](const ::testing::TestParamInfo<SpeedCase>& info) { return std::string(info.param.name); });

// A figure of the row's size text ("1.23 MB") in bytes.
double bytesOfSize(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char(' '));
    if (parts.size() != 2)
        return 0;
    const int shift = parts[1] == QLatin1String("KB") ? 10
        : parts[1] == QLatin1String("MB")             ? 20
        : parts[1] == QLatin1String("GB")             ? 30
                                                      : 0;
    return parts[0].toDouble() * double(1 << shift);
}

struct ProgressCase {
    const char* name;
    const char* setPts;
    qint64 tempo;       // the Audio Tempo filter, in hundredths
    qint64 spanSeconds; // the trimmed span of the source
    double seconds;     // the output: the span at the new speed
};

void PrintTo(const ProgressCase& c, std::ostream* os)
{
    *os << c.name;
}

// A 4 s span slowed twice, an 8 s span sped up twice.
const ProgressCase kProgressSpeeds[] = {
    {"SlowedTwice", "2.0*PTS", 50, 4, 8.0},
    {"SpedUpTwice", "0.5*PTS", 200, 8, 4.0},
};

class TrimProgressBesideSpeed : public QuietBuild<::testing::TestWithParam<ProgressCase>> {};

// The trim's job through the starter, the scheduler and ffmpeg, read at the
// source's own pace: at every reading its progress is the part of the
// output's span that ffmpeg's status line says is written, up to the whole
// output at its end, and the size it foresees is the file's.
TEST_P(TrimProgressBesideSpeed, FollowsTheOutputsSpan)
{
    SKIP_WITHOUT_FFMPEG();
    const ProgressCase& c = GetParam();
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
    const double sourceSeconds = double(c.spanSeconds) + 2.0;
    const QString source = m_dir.filePath(QStringLiteral("clip.mov"));
    ASSERT_TRUE(makeFilterClip(source, sourceSeconds));
    RecordArray<FilterObject> filters{
        filterRecord(QStringLiteral("Set PTS"), [&](FilterObject& f) { f.SetPTSValue = QLatin1String(c.setPts); }),
        filterRecord(QStringLiteral("Audio Tempo"), [&](FilterObject& f) { f.Atempo = c.tempo; })};
    const BatchItemPtr item = addFilterItem(source, m_dir.path(), sourceSeconds, filters);
    item->VideoStreams = kVideoLine + QStringLiteral(", 25 tbr, 12800 tbn (default)");
    item->EncodeTrimming = true;
    item->EncodeTrimmingStart = QStringLiteral("00:00:01");
    item->EncodeTrimmingStop = SecondsToHMS(double(1 + c.spanSeconds));
    item->EncodeTrimmingLength = SecondsToHMS(double(c.spanSeconds));
    // At the clip's own pace: the job is read on several beats as it writes.
    item->general()->EncodeOption_Customdecodeoptions = QStringLiteral(" -re");
    ASSERT_TRUE(startAndWait(item));
    batchScheduler().start(item);

    struct Reading {
        double written; // the status line's time
        double progress;
        QString size;
    };
    std::vector<Reading> readings;
    double checkingProgress = -1;
    ASSERT_TRUE(runEventsUntil(
        [&] {
            if (!item->IsConverting)
                return !item->Engine;
            if (item->StatusText.startsWith(QLatin1String("Checking the output")) && checkingProgress < 0)
                checkingProgress = item->Encoding_Progress;
            const QString& text = item->EncodeTerminalOutput;
            const qsizetype at = text.lastIndexOf(QLatin1String("time="));
            if (at < 0)
                return false;
            // "time=00:00:03.96"
            const std::optional<double> written = engine::statusLineSeconds(text.mid(at, 16));
            if (written && (readings.empty() || readings.back().written != *written))
                readings.push_back({*written, item->Encoding_Progress, item->EncodedFileSize});
            return false;
        },
        patientMs(120000)));
    EXPECT_TRUE(item->IsConverted) << item->EncodeTerminalOutput.right(1500).toStdString();
    ASSERT_GE(readings.size(), 2u) << "read on one beat only";

    // The progress counts whole seconds of the output's time, and never
    // goes back.
    double before = 0;
    for (const Reading& r : readings) {
        SCOPED_TRACE(r.written);
        EXPECT_LE(r.progress, 100.0 * (r.written + 1.0) / c.seconds + 1e-6);
        EXPECT_GE(r.progress, 100.0 * (r.written - 1.0) / c.seconds - 1e-6);
        EXPECT_GE(r.progress, before);
        before = r.progress;
    }
    // ffmpeg has told the end of its run as the check begins: the bar is
    // full, though the last picture starts short of the span's end.
    EXPECT_DOUBLE_EQ(checkingProgress, 100.0);
    EXPECT_DOUBLE_EQ(item->Encoding_Progress, 100.0);
    const QString& lastSize = readings.back().size;
    const qsizetype open = lastSize.indexOf(QLatin1Char('('));
    ASSERT_GT(open, 0) << lastSize.toStdString();
    const double foreseen = bytesOfSize(lastSize.mid(open + 1).chopped(1));
    const double file = double(QFileInfo(item->outputFile->path()).size());
    EXPECT_GT(foreseen, 0.7 * file) << lastSize.toStdString();
    EXPECT_LT(foreseen, 1.5 * file) << lastSize.toStdString();

    const std::optional<DecodedStream> picture = decodedStream(item->outputFile->path(), QStringLiteral("v:0"));
    ASSERT_TRUE(picture);
    EXPECT_NEAR(picture->seconds, c.seconds, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Speeds, TrimProgressBesideSpeed, ::testing::ValuesIn(kProgressSpeeds),
                         [](const ::testing::TestParamInfo<ProgressCase>& info) {
                             return std::string(info.param.name);
                         });

struct DrawnCase {
    const char* name;
    std::function<RecordArray<FilterObject>()> filters; // before the Draw Text
    int frame;                                          // a picture of the output
    int sourceFrame;                                    // the source's picture it shows
};

void PrintTo(const DrawnCase& c, std::ostream* os)
{
    *os << c.name;
}

std::shared_ptr<FilterObject> setPts(const char* expression)
{
    return filterRecord(QStringLiteral("Set PTS"), [=](FilterObject& f) { f.SetPTSValue = QLatin1String(expression); });
}

// The 1 s to 3 s of the source (pictures 25 to 74), every picture kept.
const DrawnCase kDrawnCases[] = {
    {"SpedUp", [] { return RecordArray<FilterObject>{setPts("0.5*PTS")}; }, 24, 49},
    {"SlowedDown", [] { return RecordArray<FilterObject>{setPts("2.0*PTS")}; }, 24, 49},
    {"SpedUpAndReversed",
     [] {
         return RecordArray<FilterObject>{
             setPts("0.5*PTS"),
             filterRecord(QStringLiteral("Video Reverse"), [](FilterObject& f) { f.VideoReverse = true; })};
     },
     49, 25},
};

class DrawnTimeOfATrim : public QuietBuild<::testing::TestWithParam<DrawnCase>> {};

// Draw Text's time on a trimmed item after filters that change the
// pictures' speed or order: each picture shows its own time in the source.
// The output (lossless) must equal, picture for picture, the source drawn
// with the same text and no filter, where every picture's time is its own.
TEST_P(DrawnTimeOfATrim, ShowsTheSourcesTimeOfEachPicture)
{
    SKIP_WITHOUT_FFMPEG();
    const DrawnCase& c = GetParam();
    const QString source = m_dir.filePath(QStringLiteral("clip.mov"));
    ASSERT_TRUE(makeFilterClip(source, 4.0));
    const auto drawTime = [] {
        return filterRecord(QStringLiteral("Draw Text"), [](FilterObject& f) {
            f.DrawTextFont = QStringLiteral("Arial");
            f.DrawTextSize = QStringLiteral("16");
            f.DrawTextAlpha = 100;
            f.DrawTextColor = Color::fromRgb(255, 255, 255);
            f.DrawTextsetText = 5; // hours, minutes and seconds
            f.DrawTextPosX = f.DrawTextPosY = QStringLiteral("0");
            f.DrawTextBox = true;
        });
    };
    RecordArray<FilterObject> filters = c.filters();
    filters.push_back(drawTime());
    const BatchItemPtr item = addLosslessFilterItem(source, m_dir.filePath(QStringLiteral("trimmed")), 4.0, filters);
    item->VideoStreams = kVideoLine + QStringLiteral(", 25 tbr, 12800 tbn (default)");
    item->EncodeTrimming = true;
    item->EncodeTrimmingStart = QStringLiteral("00:00:01");
    item->EncodeTrimmingStop = QStringLiteral("00:00:03");
    item->EncodeTrimmingLength = QStringLiteral("00:00:02");
    const QString trimmed = encodeItem(item);
    ASSERT_FALSE(trimmed.isEmpty());
    const BatchItemPtr whole =
        addLosslessFilterItem(source, m_dir.filePath(QStringLiteral("whole")), 4.0, {drawTime()});
    const QString drawn = encodeItem(whole);
    ASSERT_FALSE(drawn.isEmpty());

    const std::optional<DecodedStream> picture = decodedStream(trimmed, QStringLiteral("v:0"));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->frames, 50) << item->plan.encodeLine.toStdString();
    const QByteArray shown = greyFrame(trimmed, c.frame);
    ASSERT_EQ(shown.size(), 160 * 120);
    EXPECT_TRUE(shown == greyFrame(drawn, c.sourceFrame)) << item->plan.encodeLine.toStdString();
    // Another picture's time is not this one's.
    EXPECT_FALSE(shown == greyFrame(drawn, c.sourceFrame + 1));
}

INSTANTIATE_TEST_SUITE_P(Filters, DrawnTimeOfATrim, ::testing::ValuesIn(kDrawnCases),
                         [](const ::testing::TestParamInfo<DrawnCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrova::test
