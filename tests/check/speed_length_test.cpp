// What a Set PTS or Set Audio PTS expression makes of a second of its
// stream, as the filter builders hand it to the plan beside the filter
// they write.

#include "check/output_length.h"

#include <gtest/gtest.h>

#include <optional>

namespace kestrova::engine {
namespace {

TEST(SpeedLength, AnExpressionTellsHowItChangesItsStreamsLength)
{
    struct Case {
        const char* expression;
        std::optional<double> video;
        std::optional<double> audio;
    };
    const Case cases[] = {
        {"PTS-STARTPTS", 1.0, 1.0},
        {"2.0*PTS", 2.0, 2.0},
        {"PTS*2", 2.0, 2.0},
        {"PTS/4", 0.25, 0.25},
        {"'0.5*(PTS-STARTPTS)'", 0.5, 0.5},
        {"expr=2*PTS", 2.0, 2.0},
        {"PTS+2/TB", 1.0, 1.0},
        // A sound's start moved with the speed keeps its length.
        {"PTS-STARTPTS+STARTPTS*2", std::nullopt, 1.0},
        // Times made by what the expression does not tell.
        {"N/FRAME_RATE/TB", std::nullopt, std::nullopt},
        {"0*PTS", std::nullopt, std::nullopt},
        {"fast", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(ptsExpressionScale(QString::fromLatin1(c.expression), StreamKind::Video), c.video);
        EXPECT_EQ(ptsExpressionScale(QString::fromLatin1(c.expression), StreamKind::Audio), c.audio);
    }
    // The start moved with the speed, as the tempo filter's builder writes it.
    const QString moved = soundStartAtSpeedFilter(2.0).mid(QStringLiteral("asetpts=").size());
    EXPECT_EQ(ptsExpressionScale(moved, StreamKind::Audio), 1.0);
}

} // namespace
} // namespace kestrova::engine
