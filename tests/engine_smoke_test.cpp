/*
 * Runs a bare engine for one frame and checks its count.
 */
#include <gtest/gtest.h>

#include "engine/engine.h"

TEST(EngineSmoke, RunsAFrame) {
    rd::Engine e;
    e.frame(1.0f / 60);
    EXPECT_EQ(e.time().frameCount(), 1);
}
