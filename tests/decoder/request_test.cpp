// The requests the check's decoder takes on its standard input: each form
// read into what it asks, and any other text refused rather than guessed.

#include "decoder/request.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace kestrova;

namespace {

TEST(DecoderRequest, ReadsEachFormAndRefusesTheRest)
{
    struct Case {
        std::string text;
        bool read;
        bool picture = false;
        bool ends = false;
        bool fingerprints = false;
        int threads = 1;
        bool lastPicture = true;
        std::vector<int64_t> times = {};
        int64_t window = 0;
        std::string file = {};
        std::optional<decoder::PictureChain> chain = {};
        bool packetTimes = false;
        int64_t reach = 0;
        std::optional<int> subtitleStream = {};
    };
    // "negate,crop=200:150" in hexadecimal.
    const std::string negate = "6e65676174652c63726f703d3230303a313530";
    const Case cases[] = {
        {"7 c /out/a b.mp4", true, false, false, false, 1, true, {}, 0, "/out/a b.mp4"},
        {"8 p /out/x.mkv", true, true, false, false, 1, true, {}, 0, "/out/x.mkv"},
        {"8 p12 /out/x.mkv", true, true, false, false, 12, true, {}, 0, "/out/x.mkv"},
        // The picture's decode with its ends' fingerprints.
        {"8 P /out/x.mkv", true, true, true, false, 1, true, {}, 0, "/out/x.mkv"},
        {"8 P4 /out/x.mkv", true, true, true, false, 4, true, {}, 0, "/out/x.mkv"},
        {"9 f100000:0,29960000 /in/s.mp4", true, false, false, true, 1, true, {0, 29960000}, 100000, "/in/s.mp4"},
        {"9 f100000:0,29960000/4 /in/s.mp4", true, false, false, true, 4, true, {0, 29960000}, 100000, "/in/s.mp4"},
        {"9 n100000:0,29960000/4 /in/s.mp4", true, false, false, true, 4, false, {0, 29960000}, 100000, "/in/s.mp4"},
        {"9 f0: /out/o.mov", true, false, false, true, 1, true, {}, 0, "/out/o.mov"},
        // A nearly still window's pictures out to 2.5 s too.
        {"9 n260000+2500000:0,3960000/2 /in/s.mp4",
         true,
         false,
         false,
         true,
         2,
         false,
         {0, 3960000},
         260000,
         "/in/s.mp4",
         {},
         false,
         2500000},
        {"9 f260000+:0 /in/s.mp4", false},
        {"9 f+2500000:0 /in/s.mp4", false},
        {"9 f260000+25x:0 /in/s.mp4", false},
        {"9 f260000+1+2:0 /in/s.mp4", false},
        {"9 f0:/64 /out/o/1.mov", true, false, false, true, 64, true, {}, 0, "/out/o/1.mov"},
        // The pictures near the times through a chain of filters, from a
        // seek of 1 s (of -2 s); its bytes in pairs of hexadecimal digits,
        // none a NUL.
        {"9 n100000:1000000/2~1000000~" + negate + " /in/s.mp4",
         true,
         false,
         false,
         true,
         2,
         false,
         {1000000},
         100000,
         "/in/s.mp4",
         decoder::PictureChain{"negate,crop=200:150", 1000000}},
        {"9 f0:1000000~-2000000~" + negate + " /in/s.mp4",
         true,
         false,
         false,
         true,
         1,
         true,
         {1000000},
         0,
         "/in/s.mp4",
         decoder::PictureChain{"negate,crop=200:150", -2000000}},
        // Where the source's second subtitle stream shows anything, beside
        // the pictures through a chain or without one.
        {"9 n100000:1000000/2@1~1000000~" + negate + " /in/s.mkv",
         true,
         false,
         false,
         true,
         2,
         false,
         {1000000},
         100000,
         "/in/s.mkv",
         decoder::PictureChain{"negate,crop=200:150", 1000000},
         false,
         0,
         1},
        {"9 f0:0,3960000@0 /in/s.mkv",
         true,
         false,
         false,
         true,
         1,
         true,
         {0, 3960000},
         0,
         "/in/s.mkv",
         {},
         false,
         0,
         0},
        {"9 f0:0@ /in/s.mkv", false},
        {"9 f0:0@x /in/s.mkv", false},
        {"9 f0:0@12345 /in/s.mkv", false},
        {"9 f0:0@1/2 /in/s.mkv", false},
        {"9 f0:0@-1 /in/s.mkv", false},
        {"9 f0:1000000~1000000~6e6 /in/s.mp4", false},
        {"9 f0:1000000~1000000~6e00 /in/s.mp4", false},
        {"9 f0:1000000~1000000~zz /in/s.mp4", false},
        {"9 f0:1000000~~6e /in/s.mp4", false},
        {"9 f0:1000000~6e /in/s.mp4", false},
        // The times of a source's packets, for its import.
        {"10 t /in/a b.mp4", true, false, false, false, 1, true, {}, 0, "/in/a b.mp4", {}, true},
        // Threads out of range, or where they are not taken.
        {"8 p0 /out/x.mkv", false},
        {"8 p65 /out/x.mkv", false},
        {"8 c4 /out/x.mkv", false},
        {"8 P0 /out/x.mkv", false},
        {"9 f0:/0 /out/o.mov", false},
        {"9 f0:/65 /out/o.mov", false},
        {"9 n0:/0 /out/o.mov", false},
        {"9 f0:/ /out/o.mov", false},
        {"9 f0:1,/4 /out/o.mov", false},
        {"9 f0:1/4/4 /out/o.mov", false},
        {"10 t4 /in/a.mp4", false},
        // No file, no mode, no serial.
        {"9 p", false},
        {"9 p ", false},
        {"p /out/x.mkv", false},
        {"x p /out/x.mkv", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<decoder::Request> request = decoder::parseRequest(c.text);
        ASSERT_EQ(request.has_value(), c.read);
        if (!request)
            continue;
        EXPECT_EQ(request->picture, c.picture);
        EXPECT_EQ(request->ends, c.ends);
        EXPECT_EQ(request->fingerprints, c.fingerprints);
        EXPECT_EQ(request->threads, c.threads);
        EXPECT_EQ(request->lastPicture, c.lastPicture);
        EXPECT_EQ(request->times, c.times);
        EXPECT_EQ(request->window, c.window);
        EXPECT_EQ(request->reach, c.reach);
        EXPECT_EQ(request->file, c.file);
        ASSERT_EQ(request->chain.has_value(), c.chain.has_value());
        if (c.chain) {
            EXPECT_EQ(request->chain->text, c.chain->text);
            EXPECT_EQ(request->chain->seekMicroseconds, c.chain->seekMicroseconds);
        }
        EXPECT_EQ(request->packetTimes, c.packetTimes);
        EXPECT_EQ(request->subtitleStream, c.subtitleStream);
    }
}

} // namespace
