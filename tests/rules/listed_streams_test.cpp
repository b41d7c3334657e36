// ffmpeg's listing of a file's streams read into their typed facts: each
// line's map, its stream's number, codec, rates and channels, whatever odd
// layout or rate the line names.

#include "rules/listed_streams.h"

#include "support/qstring_printer.h"

#include <QStringList>

#include <optional>

#include <gtest/gtest.h>

using namespace kestrova;

namespace {

TEST(ListedStreams, EachLineIsReadIntoItsStreamsFacts)
{
    struct Case {
        const char* line;
        const char* specifier;
        int index;
        const char* codec;
        double rate;
        double baseRate;
        int channels;
        const char* layout;
        bool cover = false;
    };
    const Case cases[] = {
        {"Stream #0:0[0x1](und): Video: h264 (High) (avc1 / 0x31637661), yuv420p(progressive), 160x120, 25 fps, "
         "25 tbr, 12800 tbn",
         "0:0", 0, "h264", 25, 25, 0, ""},
        // A phone's clip: its average apart from ffmpeg's guess of its base
        // rate; one that states no average; a rate in thousands.
        {"Stream #0:1: Video: hevc (Main), yuv420p, 1920x1080, 26.89 fps, 120 tbr, 90k tbn", "0:1", 1, "hevc", 26.89,
         120, 0, ""},
        {"Stream #0:2: Video: vp9 (Profile 0), yuv420p(tv), 320x240, SAR 1:1 DAR 4:3, 120 tbr, 1k tbn", "0:2", 2, "vp9",
         0, 120, 0, ""},
        {"Stream #0:3: Video: rawvideo, gray, 16x16, 1k fps, 1k tbr, 1k tbn", "0:3", 3, "rawvideo", 1000, 1000, 0, ""},
        {"Stream #0:1(eng): Audio: aac (LC) (mp4a / 0x6134706D), 48000 Hz, 5.1(side), fltp, 384 kb/s", "0:1", 1, "aac",
         48000, 0, 6, "5.1(side)"},
        {"Stream #0:12: Audio: pcm_s16le, 44100 Hz, 12 channels, s16, 8467 kb/s", "0:12", 12, "pcm_s16le", 44100, 0, 12,
         "12 channels"},
        {"Stream #0:1[0x2]: Audio: pcm_s16le (sowt / 0x74776F73), 44100 Hz, downmix, s16, 1411 kb/s", "0:1", 1,
         "pcm_s16le", 44100, 0, 2, "downmix"},
        {"Stream #0:0: Audio: pcm_s16le ([1][0][0][0] / 0x0001), 44100 Hz, 3 channels (FL+FR+TBC), s16, 2116 kb/s",
         "0:0", 0, "pcm_s16le", 44100, 0, 3, "3 channels (FL+FR+TBC)"},
        {"  Stream #1:0(ger): Audio: AC3, 48000 Hz, stereo, fltp", "1:0", 0, "ac3", 48000, 0, 2, "stereo"},
        {"Stream #0:3: Subtitle: hdmv_pgs_subtitle (pgssub), 1920x1080", "0:3", 3, "hdmv_pgs_subtitle", 0, 0, 0, ""},
        // A layout ffmpeg does not count.
        {"Stream #0:2: Audio: opus, 48000 Hz, unknown, fltp", "0:2", 2, "opus", 48000, 0, 0, "unknown"},
        // A song's cover, which a sound-only output keeps.
        {"Stream #0:1: Video: mjpeg (Baseline), yuvj420p(pc, bt470bg/unknown/unknown), 300x300 [SAR 1:1 DAR 1:1], "
         "90k tbr, 90k tbn (attached pic)",
         "0:1", 1, "mjpeg", 0, 90000, 0, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const SourceFacts facts = sourceFactsOfListing(QStringList{QLatin1String(c.line)});
        ASSERT_EQ(facts.streams.size(), 1U);
        const SourceStream& stream = facts.streams.front();
        EXPECT_EQ(stream.specifier, QLatin1String(c.specifier));
        EXPECT_EQ(stream.index, c.index);
        EXPECT_EQ(stream.codec, QLatin1String(c.codec));
        EXPECT_DOUBLE_EQ(stream.rate, c.rate);
        EXPECT_DOUBLE_EQ(stream.baseRate, c.baseRate);
        EXPECT_EQ(stream.channels, c.channels);
        EXPECT_EQ(stream.layout, QLatin1String(c.layout));
        EXPECT_EQ(stream.cover, c.cover);
    }

    // A listing kept as one text, as an outside sound file's is: its lines
    // in the order the file numbers them; a line that names no stream
    // gives none.
    const SourceFacts kept =
        sourceFactsOfListing(QStringLiteral("Stream #0:2: Audio: mp3, 44100 Hz, mono, fltp\r\nno stream here\r\n"
                                            "Stream #0:1: Audio: flac, 48000 Hz, 5.1(side), s32 (24 bit)\r\n"));
    ASSERT_EQ(kept.streams.size(), 2U);
    EXPECT_EQ(kept.streams[0].codec, QLatin1String("flac"));
    EXPECT_EQ(kept.streams[0].bits, 24);
    EXPECT_EQ(kept.streams[1].codec, QLatin1String("mp3"));
    EXPECT_TRUE(sourceFactsOfListing(QString()).streams.empty());
}

// The listing's Duration line tells where the file's clock starts (a
// transport stream's as a recorder writes it, a sound's encoder delay
// before 0), and names no stream; a listing without one tells none.
TEST(ListedStreams, TheDurationLineTellsWhereTheFilesClockStarts)
{
    const char* const video = "Stream #0:0[0x100]: Video: h264 (High), yuv420p, 160x176, 25 fps, 25 tbr, 90k tbn";
    struct Case {
        const char* line;
        std::optional<double> start;
    };
    const Case cases[] = {
        {"  Duration: 00:00:10.02, start: 1.400000, bitrate: 512 kb/s", 1.4},
        {"Duration: N/A, start: 0.000000, bitrate: N/A", 0.0},
        {"  Duration: 00:00:04.00, start: -0.021333, bitrate: 96 kb/s", -0.021333},
        {"  Duration: 00:00:04.00, bitrate: 96 kb/s", std::nullopt},
        {"no duration here, start: 3.000000", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const SourceFacts facts = sourceFactsOfListing(QStringList{QLatin1String(c.line), QLatin1String(video)});
        ASSERT_EQ(facts.streams.size(), 1U);
        EXPECT_EQ(facts.streams.front().codec, QLatin1String("h264"));
        ASSERT_EQ(facts.clockStart.has_value(), c.start.has_value());
        if (c.start) {
            EXPECT_DOUBLE_EQ(*facts.clockStart, *c.start);
        }
    }
    EXPECT_FALSE(sourceFactsOfListing(QStringList{QLatin1String(video)}).clockStart);
}

} // namespace
