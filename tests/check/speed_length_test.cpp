// What a line whose filters change the speed should write: the span of the
// source its cuts select, changed by the speed its filters give each kind
// of stream, where they tell by how much.

#include "check/output_length.h"

#include "platform/command_text.h"

#include <gtest/gtest.h>

#include <optional>

namespace kestrova::engine {
namespace {

using Kind = StreamKind;

TEST(SpeedLength, TheFiltersTellHowTheyChangeEachKindsLength)
{
    struct Case {
        const char* graph;
        std::optional<double> video;
        std::optional<double> audio;
    };
    const Case cases[] = {
        {"scale=320:-2,setpts=PTS-STARTPTS", 1.0, 1.0},
        {"setpts=2.0*PTS", 2.0, 1.0},
        {"setpts=PTS*2", 2.0, 1.0},
        {"setpts=PTS/4", 0.25, 1.0},
        {"setpts='0.5*(PTS-STARTPTS)'", 0.5, 1.0},
        {"setpts=expr=2*PTS", 2.0, 1.0},
        {"setpts=0.5*PTS,setpts=0.5*PTS", 0.25, 1.0},
        {"setpts=PTS+2/TB,drawtext=text='a\\, b',setpts=PTS-2/TB", 1.0, 1.0},
        {"atempo=0.5", 1.0, 2.0},
        {"atempo=tempo=2,atempo=2.0", 1.0, 0.25},
        {"asetpts=2*PTS,volume=2", 1.0, 2.0},
        {"asetpts=2.0*PTS,atempo=0.5", 1.0, 4.0},
        {"[0:v]setpts=2.0*PTS[v];[0:a]atempo=0.5[a]", 2.0, 2.0},
        // Time dropped or retimed by what the graph does not tell.
        {"select=eq(pict_type\\,I)", std::nullopt, 1.0},
        {"trim=0:2", std::nullopt, 1.0},
        {"setpts=N/FRAME_RATE/TB", std::nullopt, 1.0},
        {"mpdecimate,setpts=N/FRAME_RATE/TB", std::nullopt, 1.0},
        {"asetrate=88200", 1.0, std::nullopt},
        {"atrim=1:2", 1.0, std::nullopt},
        {"atempo=fast", 1.0, std::nullopt},
        {"[0:v][1:v]concat=n=2:v=1:a=0", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.graph);
        EXPECT_EQ(graphTimeScale(QString::fromLatin1(c.graph), Kind::Video), c.video);
        EXPECT_EQ(graphTimeScale(QString::fromLatin1(c.graph), Kind::Audio), c.audio);
    }
    // The closing of a transport stream's clock jumps keeps the length.
    EXPECT_EQ(graphTimeScale(clockJumpsClosedFilter() + QStringLiteral(",setpts=2*PTS"), Kind::Video), 2.0);
}

TEST(SpeedLength, ATrimBesideASpeedChangeExpectsItsSpanAtTheNewSpeed)
{
    const QString source = QStringLiteral("/in/clip.mov");
    struct Case {
        const char* line;
        std::optional<double> whole; // the output's length
        std::optional<double> video;
        std::optional<double> audio;
        bool trimmed;
    };
    const Case cases[] = {
        // The builder's trim beside a speed change: the span before the
        // input, the output held to it at its speed.
        {"-ss 1 -t 1 -i /in/clip.mov -af atempo=0.5 -vf setpts=2.0*PTS -t 2 -y /out/a.mov", 2.0, 2.0, 2.0, true},
        {"-ss 1 -t 1 -i /in/clip.mov -af atempo=2,atempo=2 -vf setpts=0.25*PTS -t 0.25 -y /out/a.mov", 0.25, 0.25, 0.25,
         true},
        // The whole source slowed or sped up: no trim.
        {"-i /in/clip.mov -vf setpts=2*PTS -af atempo=0.5 -y /out/a.mov", 20.0, 20.0, 20.0, false},
        {"-i /in/clip.mov -vf setpts=0.5*PTS -af atempo=2 -y /out/a.mov", 5.0, 5.0, 5.0, false},
        // The picture alone slowed: each kind has its length, the whole
        // output none that both share.
        {"-ss 2 -t 3 -i /in/clip.mov -vf setpts=2*PTS -y /out/a.mov", std::nullopt, 6.0, 3.0, true},
        // The sound's speed by what its filters do not tell.
        {"-ss 2 -t 3 -i /in/clip.mov -vf setpts=2*PTS -af asetrate=96000 -y /out/a.mov", std::nullopt, 6.0,
         std::nullopt, true},
        // A length after the input counts the output's time.
        {"-ss 1 -i /in/clip.mov -vf setpts=2*PTS -af atempo=0.5 -t 1 -y /out/a.mov", 1.0, 1.0, 1.0, true},
        // A graph of both kinds.
        {"-i /in/clip.mov -filter_complex [0:v]setpts=4*PTS[v];[0:a]atempo=0.5,atempo=0.5[a] -map [v] -map [a] -y "
         "/out/a.mov",
         40.0, 40.0, 40.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const QStringList args = platform::splitCommandLine(QString::fromLatin1(c.line));
        const auto whole = expectedOutputLength(args, source, 10.0);
        const auto video = expectedOutputLength(args, source, 10.0, Kind::Video);
        const auto audio = expectedOutputLength(args, source, 10.0, Kind::Audio);
        ASSERT_EQ(whole.has_value(), c.whole.has_value());
        ASSERT_EQ(video.has_value(), c.video.has_value());
        ASSERT_EQ(audio.has_value(), c.audio.has_value());
        if (whole) {
            EXPECT_DOUBLE_EQ(whole->seconds, *c.whole);
            EXPECT_EQ(whole->trimmed, c.trimmed);
        }
        if (video) {
            EXPECT_DOUBLE_EQ(video->seconds, *c.video);
            EXPECT_EQ(video->trimmed, c.trimmed);
        }
        if (audio) {
            EXPECT_DOUBLE_EQ(audio->seconds, *c.audio);
        }
    }
}

} // namespace
} // namespace kestrova::engine
