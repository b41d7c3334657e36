// The tests' waits for real work: stretched on a busy machine, never spun
// through when what they wait for cannot come.

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>

namespace kestrova::test {
namespace {

TEST(PatientWaits, AWaitThatCannotEndGivesUpAtOnce)
{
    QProcess neverStarted;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(waitForEnd(neverStarted, 60000));
    EXPECT_FALSE(waitForStart(neverStarted, 60000));
    EXPECT_LT(clock.elapsed(), 30000) << "the failed waits were spun through their time";

    const double slowness = machineSlowness();
    EXPECT_GE(slowness, 1.0);
    EXPECT_LE(slowness, 20.0);
    EXPECT_GE(patientMs(1000), 1000);
}

} // namespace
} // namespace kestrova::test
