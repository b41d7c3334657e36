// What a queued job expects of its item's source: the source, the length
// its item gives and its frame rate where the rate is constant. What the
// line leaves of it is the plan's, never read back from the line's text.

#include "engine_fixture.h"

#include "engine/batch_scheduler.h"

using namespace kestrova;
using namespace kestrova::test;

namespace {

class JobExpectation : public EngineTest {};

TEST_F(JobExpectation, TheJobCarriesWhatItsSourceHolds)
{
    const QString source = QStringLiteral("/clips/in.mp4");
    const QString constantRate =
        QStringLiteral("Stream #0:0: Video: h264, yuv420p, 160x120, 25 fps, 25 tbr, 12800 tbn");
    struct Case {
        const char* name;
        double highestRate;
        std::optional<double> rate;
    };
    const Case cases[] = {
        {"a constant rate", 0, 25.0},
        {"a rate that varies", 50, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A trim in the line's text is no part of it.
        BatchItemPtr item = makeJobItem(QStringLiteral(" -ss 2 -i \"%1\" -t 3 -y out.mp4").arg(source));
        item->sourcePath = makeFile(source);
        item->VideoStreams = constantRate;
        item->sourceHighestFrameRate = c.highestRate;
        batchScheduler().queue(Job{item, item->plan, jobs::Encode{}});
        ASSERT_EQ(batchScheduler().queuedJobs().size(), 1u);
        const engine::OutputExpectation& expected = batchScheduler().queuedJobs().front().expected;
        EXPECT_EQ(expected.source, source);
        EXPECT_EQ(expected.sourceSeconds, 10.0);
        EXPECT_EQ(expected.sourceFrameRate, c.rate);
        batchScheduler().takeOff(item);
    }

    // An item without a source expects nothing of one: no check runs.
    BatchItemPtr sourceless = makeJobItem(QStringLiteral(" -f lavfi -i testsrc -t 1 -y out.mp4"));
    batchScheduler().queue(Job{sourceless, sourceless->plan, jobs::Encode{}});
    EXPECT_TRUE(batchScheduler().queuedJobs().front().expected.source.isEmpty());
    batchScheduler().takeOff(sourceless);
}

} // namespace
