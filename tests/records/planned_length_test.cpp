// The time a job's status line runs to, as its plan tells it: the span of
// the source its trim cuts at the speed its filters give each kind of
// stream, the longer of its picture's and its sound's where they change
// apart. The job's progress counts to it.

#include "records/line_plan.h"

#include <gtest/gtest.h>

#include <optional>

namespace kestrova {
namespace {

using Kind = PlannedStream::Kind;

PlannedStream stream(Kind kind)
{
    PlannedStream s;
    s.kind = kind;
    return s;
}

TEST(PlannedLength, TheStatusTimeRunsToTheOutputsSpanAtItsSpeed)
{
    struct Case {
        const char* name;
        bool picture;
        bool sound;
        double trimStart;
        std::optional<double> trimLength;
        std::optional<double> pictureScale;
        std::optional<double> soundScale;
        std::optional<double> written; // of a 10 s source
    };
    const Case cases[] = {
        {"a trim slowed twice", true, true, 1, 4.0, 2.0, 2.0, 8.0},
        {"a trim sped up twice", true, true, 1, 8.0, 0.5, 0.5, 4.0},
        {"the whole source", true, true, 0, std::nullopt, 1.0, 1.0, 10.0},
        {"the rest after a start", true, true, 4, std::nullopt, 1.0, 1.0, 6.0},
        // The picture alone slowed: the sound ends first.
        {"the picture alone slowed", true, true, 2, 3.0, 2.0, 1.0, 6.0},
        // One kind without the other.
        {"the sound alone, sped up", false, true, 2, 3.0, 1.0, 0.5, 1.5},
        {"the picture alone, slowed", true, false, 2, 3.0, 2.0, 1.0, 6.0},
        // A speed the filters do not tell of a stream the output holds; of
        // one it does not hold, nothing.
        {"the sound's speed untold", true, true, 0, std::nullopt, 1.0, std::nullopt, std::nullopt},
        {"the untold speed of no sound", true, false, 0, std::nullopt, 2.0, std::nullopt, 20.0},
        // A start past the source's end, and a plan of no streams (a line
        // the user edited).
        {"a start past the end", true, true, 12, std::nullopt, 1.0, 1.0, std::nullopt},
        {"no streams", false, false, 0, std::nullopt, 1.0, 1.0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlannedOutput plan;
        if (c.picture)
            plan.streams.push_back(stream(Kind::Picture));
        if (c.sound)
            plan.streams.push_back(stream(Kind::Sound));
        plan.trimStart = c.trimStart;
        plan.trimLength = c.trimLength;
        plan.pictureTimeScale = c.pictureScale;
        plan.soundTimeScale = c.soundScale;
        EXPECT_EQ(plan.writtenSeconds(10.0), c.written);
    }
}

// A cover and a subtitle run to no time of their own; a merged sound ends
// with the shortest of what it joins.
TEST(PlannedLength, CoversSubtitlesAndMergesKeepTheirOwnEnds)
{
    PlannedOutput plan;
    PlannedStream cover = stream(Kind::Picture);
    cover.cover = true;
    plan.streams = {cover, stream(Kind::Subtitle), stream(Kind::Sound)};
    plan.soundTimeScale = 2.0;
    plan.pictureTimeScale = std::nullopt;
    EXPECT_EQ(plan.writtenSeconds(10.0), 20.0);

    PlannedStream merged = stream(Kind::Sound);
    merged.merged = true;
    merged.mergedEnd = 7.0;
    plan.streams = {merged};
    plan.soundTimeScale = 1.0;
    plan.trimStart = 2;
    EXPECT_EQ(plan.writtenSeconds(10.0), 5.0);
    // A trim's length within what it joins holds.
    plan.trimLength = 3.0;
    EXPECT_EQ(plan.writtenSeconds(10.0), 3.0);
}

} // namespace
} // namespace kestrova
