// The probe listing of a source read into the values its plan takes: each
// line's map, its stream's number, codec and channels.

#include "cmdline/probed_streams.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace kestrova {
namespace {

TEST(ProbedStreams, EachLineOfTheListingIsReadIntoItsStreamsValues)
{
    struct Case {
        const char* line;
        const char* specifier;
        int index;
        const char* codec;
        int channels;
    };
    const Case cases[] = {
        {"Stream #0:0[0x1](und): Video: h264 (High) (avc1 / 0x31637661), yuv420p(progressive), 160x120, 25 fps", "0:0",
         0, "h264", 0},
        {"Stream #0:1(eng): Audio: aac (LC) (mp4a / 0x6134706D), 48000 Hz, 5.1(side), fltp, 384 kb/s", "0:1", 1, "aac",
         6},
        {"Stream #0:12: Audio: pcm_s16le, 44100 Hz, 12 channels, s16, 8467 kb/s", "0:12", 12, "pcm_s16le", 12},
        {"  Stream #1:0(ger): Audio: AC3, 48000 Hz, stereo, fltp", "1:0", 0, "ac3", 2},
        {"Stream #0:3: Subtitle: hdmv_pgs_subtitle (pgssub), 1920x1080", "0:3", 3, "hdmv_pgs_subtitle", 0},
        // A layout ffmpeg does not count, and lines that name no stream.
        {"Stream #0:2: Audio: opus, 48000 Hz, unknown, fltp", "0:2", 2, "opus", 0},
        {"Stream #0:1 -y /tmp/x: Audio: aac", "", -1, "aac", 0},
        {"no stream here", "", -1, "", 0},
    };
    QStringList lines;
    for (const Case& c : cases)
        lines << QLatin1String(c.line);
    const std::vector<ProbedStream> streams = probedStreams(lines.join(QLatin1String("\r\n")));
    ASSERT_EQ(streams.size(), std::size(cases));
    for (size_t i = 0; i < streams.size(); ++i) {
        SCOPED_TRACE(cases[i].line);
        EXPECT_EQ(streams[i].specifier, QLatin1String(cases[i].specifier));
        EXPECT_EQ(streams[i].index, cases[i].index);
        EXPECT_EQ(streams[i].codec, QLatin1String(cases[i].codec));
        EXPECT_EQ(streams[i].channels, cases[i].channels);
    }
    EXPECT_TRUE(probedStreams(QString()).empty());
}

} // namespace
} // namespace kestrova
