// The frame rate a job's check counts its source's pictures by: the one
// its typed facts hold where the source keeps one rate, none where its
// rate varies, whatever its listing's text says.

#include "check/output_expectation.h"

#include "records/batch_item.h"
#include "rules/listed_streams.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kestrova;

namespace {

TEST(SourceRateExpectation, TheRateIsTheOneTheSourcesFactsHold)
{
    struct Case {
        const char* name;
        const char* line;               // the item's video stream listing
        std::optional<double> imported; // the picture's rate its import read (its average where untold)
        double highest;                 // the highest rate its pictures' times reach, above its rate
        std::optional<double> rate;
    };
    const Case cases[] = {
        {"one rate", "Stream #0:0: Video: h264 (High), yuv420p, 160x120, 25 fps, 25 tbr, 12800 tbn", {}, 0, 25.0},
        {"a film's rate", "Stream #0:0: Video: h264, yuv420p, 1920x1080, 23.98 fps, 23.98 tbr, 24k tbn", {}, 0, 23.98},
        {"imported at one rate", "Stream #0:0: Video: h264, yuv420p, 160x120, 25 fps, 25 tbr, 12800 tbn", 25.0, 0,
         25.0},
        // A phone's clip: its times go above its rate, or its average lies
        // apart from ffmpeg's guess of its base rate.
        {"times above the rate", "Stream #0:0: Video: h264, yuv420p, 160x120, 24 fps, 24 tbr, 1k tbn", 24.0, 30, {}},
        {"an average of times that vary",
         "Stream #0:0: Video: hevc (Main), yuv420p, 1920x1080, 26.89 fps, 120 tbr",
         {},
         0,
         {}},
        {"a base rate of fields",
         "Stream #0:0[0x100]: Video: h264 (High), yuv420i, 1920x1080, 25 fps, 50 tbr",
         {},
         0,
         {}},
        // No average stated: the rate the import read of the times where it
        // is ffmpeg's guess too, none where the listing is all there is.
        {"an average read where none is stated", "Stream #0:0: Video: vp9, yuv420p, 320x240, 30 tbr, 1k tbn", 30.0, 0,
         30.0},
        {"no average stated", "Stream #0:0: Video: vp9, yuv420p, 320x240, 30 tbr, 1k tbn", {}, 0, {}},
        {"no picture", "Stream #0:0: Audio: aac (LC), 48000 Hz, stereo, fltp", {}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BatchItem item;
        item.sourcePath = makeFile(QStringLiteral("/clips/in.mp4"));
        item.VideoStreams = QLatin1String(c.line);
        item.sourceHighestFrameRate = c.highest;
        if (c.imported) {
            // As the import holds it: the listing's facts, the picture at
            // the item's rate; its text no longer read.
            SourceFacts facts = sourceFactsOfListing(QStringList{item.VideoStreams});
            facts.streams.front().rate = *c.imported;
            item.source = std::make_shared<const SourceFacts>(std::move(facts));
            item.VideoStreams.clear();
        }
        EXPECT_EQ(engine::constantFrameRate(item), c.rate);
        EXPECT_EQ(engine::expectJobOutput(item).sourceFrameRate, c.rate);
    }
}

} // namespace
