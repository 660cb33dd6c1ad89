// The start and finish line lies across the tarmac where the race counts its
// laps, whatever the centre line's first point.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/track.h"
#include "render/meshes.h"

namespace rd::desk::test {
using namespace rd::gfx;
namespace {

TEST(Stadium, TheChequeredBandLiesAcrossTheTarmacAtTheStartLine) {
    // A rectangle with rounded corners, its first point halfway down a straight
    // along +z, with points enough that the straight stays straight.
    const std::vector<TrackSample> line = trackCentreLine(
        {{0, 0, 0}, {0, 0, 50}, {0, 0, 100}, {-60, 0, 100}, {-60, 0, -100}, {0, 0, -100}, {0, 0, -50}});
    const float halfWidth = 6;
    for (const float startLine : {0.0f, 18.0f, 40.0f}) {
        SCOPED_TRACE(startLine);
        // The band's dark squares: the only near-black faces just above the tarmac.
        float sumX = 0, sumZ = 0, minX = 1e9f, maxX = -1e9f;
        int count = 0;
        for (const Vertex3& v : stadium(line, halfWidth, 1.5f, 9, startLine))
            if (v.r < 0.1f && v.g < 0.1f && v.b < 0.1f && std::fabs(v.py - 0.04f) < 0.001f) {
                sumX += v.px;
                sumZ += v.pz;
                minX = std::min(minX, v.px);
                maxX = std::max(maxX, v.px);
                ++count;
            }
        ASSERT_GT(count, 0);
        // The straight runs along z from the first point: the band's centre lies
        // startLine metres up it, and spans the tarmac from side to side.
        EXPECT_NEAR(sumZ / static_cast<float>(count), startLine, 0.6f);
        EXPECT_NEAR(sumX / static_cast<float>(count), 0, 0.6f);
        EXPECT_NEAR(minX, -halfWidth, 0.1f);
        EXPECT_NEAR(maxX, halfWidth, 0.1f);
    }
}

}  // namespace
}  // namespace rd::desk::test
