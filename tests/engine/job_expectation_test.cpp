// What a queued job expects its output to hold: read off the line of its
// own plan that writes the output (the last of a two-pass plan's lines,
// not the first pass's) over its item's source, with the length and the
// frame rate its item gives.

#include "engine_fixture.h"

#include "engine/batch_scheduler.h"

using namespace kestrova;
using namespace kestrova::test;

namespace {

class JobExpectation : public EngineTest {};

TEST_F(JobExpectation, TheJobCarriesWhatItsPlanAsksOfItsSource)
{
    const QString source = QStringLiteral("/clips/in.mp4");
    const QString constantRate =
        QStringLiteral("Stream #0:0: Video: h264, yuv420p, 160x120, 25 fps, 25 tbr, 12800 tbn");
    struct Case {
        const char* name;
        const char* firstPass; // nullptr: one pass
        const char* line;
        double highestRate;
        double seconds; // what the line leaves of the 10 s source
        std::optional<double> rate;
        bool keyFramesOnly;
        bool framesCounted;
    };
    const Case cases[] = {
        {"the whole source", nullptr, " -i \"%1\" -c:v libx264 -y out.mp4", 0, 10.0, 25.0, false, true},
        {"a trim of the line", nullptr, " -ss 2 -i \"%1\" -t 3 -y out.mp4", 0, 3.0, 25.0, false, true},
        {"the last of two passes", " -i \"%1\" -t 1 -pass 1 -an -f rawvideo -y nul", " -i \"%1\" -pass 2 -y out.mp4", 0,
         10.0, 25.0, false, true},
        {"a rate that varies", nullptr, " -i \"%1\" -y out.mp4", 50, 10.0, std::nullopt, false, true},
        {"key frames only, fields doubled", nullptr, " -skip_frame nokey -i \"%1\" -vf yadif=1 -y out.mp4", 0, 10.0,
         25.0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BatchItemPtr item = makeJobItem(QString::fromLatin1(c.line).arg(source));
        if (c.firstPass)
            item->plan.passLines << QString::fromLatin1(c.firstPass).arg(source);
        item->sourcePath = makeFile(source);
        item->VideoStreams = constantRate;
        item->sourceHighestFrameRate = c.highestRate;
        batchScheduler().queue(Job{item, item->plan, jobs::Encode{}});
        ASSERT_EQ(batchScheduler().queuedJobs().size(), 1u);
        const engine::OutputExpectation& expected = batchScheduler().queuedJobs().front().expected;
        EXPECT_EQ(expected.source, source);
        EXPECT_EQ(expected.sourceSeconds, 10.0);
        EXPECT_EQ(expected.sourceFrameRate, c.rate);
        EXPECT_EQ(expected.keyFramesOnly, c.keyFramesOnly);
        EXPECT_EQ(expected.framesCounted, c.framesCounted);
        const std::optional<engine::ExpectedLength> length = expected.expected(std::nullopt);
        ASSERT_TRUE(length);
        EXPECT_NEAR(length->seconds, c.seconds, 0.01);
        batchScheduler().takeOff(item);
    }

    // An item without a source expects nothing of one: no check runs.
    BatchItemPtr sourceless = makeJobItem(QStringLiteral(" -f lavfi -i testsrc -t 1 -y out.mp4"));
    batchScheduler().queue(Job{sourceless, sourceless->plan, jobs::Encode{}});
    EXPECT_TRUE(batchScheduler().queuedJobs().front().expected.source.isEmpty());
    batchScheduler().takeOff(sourceless);
}

} // namespace
