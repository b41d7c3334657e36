// A trim beside filters that change the speed: the trim selects a span of
// the source, and the output is that span at the new speed. The real
// builder's line runs on a generated clip and both its streams are decoded
// to their end; what the output check expects of that line agrees.

#include "cmdline/filter_fixture.h"
#include "support/decoded_length.h"

#include "check/output_length.h"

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

    // The check expects of this line what it wrote.
    const QStringList args = platform::splitCommandLine(line);
    for (const auto kind : {engine::StreamKind::Video, engine::StreamKind::Audio}) {
        const std::optional<engine::ExpectedLength> expected = engine::expectedOutputLength(args, source, 4.0, kind);
        ASSERT_TRUE(expected) << line.toStdString();
        EXPECT_NEAR(expected->seconds, c.seconds, 1e-9);
        EXPECT_TRUE(expected->trimmed);
    }
    const std::optional<engine::ExpectedLength> whole = engine::expectedOutputLength(args, source, 4.0);
    ASSERT_TRUE(whole);
    EXPECT_NEAR(whole->seconds, c.seconds, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Speeds, TrimBesideSpeed, ::testing::ValuesIn(kSpeeds),
                         [](const ::testing::TestParamInfo<SpeedCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrova::test
