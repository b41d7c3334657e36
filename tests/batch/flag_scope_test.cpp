#include "batch/flag_scope.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kestrova;

// A scope puts back the value the flag had before it, also when an
// exception leaves it and when scopes of one flag nest.
TEST(FlagScope, RestoresThePreviousValueOnEveryWayOut)
{
    bool flag = false;
    try {
        const FlagScope outer(flag);
        EXPECT_TRUE(flag);
        {
            const FlagScope lowered(flag, false);
            EXPECT_FALSE(flag);
            {
                const FlagScope inner(flag);
                EXPECT_TRUE(flag);
            }
            EXPECT_FALSE(flag) << "the inner scope unwinds to the lowered value, not to false by rule";
        }
        EXPECT_TRUE(flag);
        throw std::runtime_error("leaves the scope");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(flag);

    LoadingSettings = true;
    {
        const LoadingSettingsScope loading;
        EXPECT_TRUE(LoadingSettings);
    }
    EXPECT_TRUE(LoadingSettings) << "a loader running inside another keeps the outer loading on";
    LoadingSettings = false;
}
