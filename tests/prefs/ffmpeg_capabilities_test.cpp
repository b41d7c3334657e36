/*
 * Fills the ffmpeg capabilities with a file and raised flags, then checks that
 * initialiseModuleState() lowers the flags read here and leaves no current executable.
 */
#include "batch/state_reset.h"
#include "prefs/ffmpeg_capabilities.h"

#include <gtest/gtest.h>

using namespace kestrova;

TEST(FFmpegCapabilities, FirstValuesAfterInitialise)
{
    ffmpegCapabilities() = {makeFile(QStringLiteral("/usr/bin/ffmpeg")), true, true, true, true, true};
    initialiseModuleState();
    EXPECT_FALSE(ffmpegCapabilities().FFmpegHasLibvidstab);
    EXPECT_FALSE(ffmpegCapabilities().FFmpegHasLibxavs || ffmpegCapabilities().FFmpegHasMcdeint);
    EXPECT_EQ(ffmpegCapabilities().CurrentFFmpegExecutable, nullptr);
}
