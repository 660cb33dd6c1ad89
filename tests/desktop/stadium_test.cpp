// The start and finish line lies across the tarmac where the race counts its
// laps, whatever the centre line's first point; the coarser builds for far
// parts paint the track as the full one does and cover the same ground.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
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

// A rectangle with rounded corners and tight bends, long enough for stands,
// sampled about as finely as the game's track (a segment of 3.7 m).
std::vector<TrackSample> testLine() {
    return trackCentreLine({{0, 0, 0},
                            {0, 0, 60},
                            {0, 0, 120},
                            {-30, 0, 150},
                            {-90, 0, 150},
                            {-120, 0, 120},
                            {-120, 0, -120},
                            {-90, 0, -150},
                            {0, 0, -150},
                            {0, 0, -60}},
                           24);
}

/// The colour of the highest flat face over (x, z), with whether there is one.
bool topColour(const std::vector<Vertex3>& mesh, float x, float z, Color& out) {
    float best = -1;
    for (std::size_t i = 0; i + 2 < mesh.size(); i += 3) {
        const Vertex3 &a = mesh[i], &b = mesh[i + 1], &c = mesh[i + 2];
        if (a.ny < 0.99f || std::fabs(a.py - b.py) > 1e-4f || std::fabs(a.py - c.py) > 1e-4f || a.py > 0.5f ||
            a.py <= best)
            continue;
        auto side = [&](const Vertex3& p, const Vertex3& q) {
            return (q.px - p.px) * (z - p.pz) - (q.pz - p.pz) * (x - p.px);
        };
        const float s0 = side(a, b), s1 = side(b, c), s2 = side(c, a);
        if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0)) {
            best = a.py;
            out = {a.r, a.g, a.b, 1};
        }
    }
    return best >= 0;
}

TEST(Stadium, CoarserDetailsPaintTheTrackAsTheFullOneDoes) {
    // Midway along each segment, across the tarmac, its lines, the dashes and
    // the verges or kerbs: merging two segments into one must keep every
    // stripe's colour where it was (a pair taken one segment out of step would
    // move the dashes and the shading by a segment). In a bend the merged
    // chord lies up to 0.2 m inside the curve, so the thin lines are looked at
    // where the track runs straight. Where distant detail lays four straight
    // segments as one, the tarmac's shading and the dashes, a third of a
    // pixel deep there, take the mean of the four segments' colours.
    const std::vector<TrackSample> line = testLine();
    const float halfWidth = 6, verge = 1.5f;
    const std::vector<Vertex3> full = stadium(line, halfWidth, verge, 9, 0, Detail::Full);
    const std::size_t n = line.size();
    for (const Detail detail : {Detail::Far, Detail::Distant}) {
        SCOPED_TRACE(static_cast<int>(detail));
        const std::vector<Vertex3> coarse = stadium(line, halfWidth, verge, 9, 0, detail);
        int compared = 0, averaged = 0;
        for (const float across : {-6.75f, -4.0f, -0.45f, 0.0f, 2.0f, 5.55f, 6.75f}) {
            SCOPED_TRACE(across);
            auto at = [&](const std::vector<Vertex3>& mesh, std::size_t i, Color& out) {
                const TrackSample &a = line[i], &b = line[(i + 1) % n];
                const Vec3 p = (a.p + b.p) * 0.5f + normalized(a.right + b.right) * across;
                return topColour(mesh, p.x, p.z, out);
            };
            for (std::size_t i = 0; i < n; ++i) {
                const bool straight = 1 - dot(line[(i + n - 2) % n].right, line[(i + 3) % n].right) < 0.0001f;
                if (!straight && std::fabs(across) < 6 && std::fabs(across) != 4 && across != 2) continue;
                Color want{}, got{};
                ASSERT_TRUE(at(full, i, want));
                ASSERT_TRUE(at(coarse, i, got)) << "nothing at " << i;
                ++compared;
                if (detail == Detail::Distant && std::fabs(across) < 5 && !(want == got)) {
                    // The mean of the four segments it is laid with.
                    Color sum{0, 0, 0, 1};
                    for (std::size_t k = i - i % 4; k < i - i % 4 + 4; ++k) {
                        Color c{};
                        ASSERT_TRUE(at(full, k % n, c));
                        sum = {sum.r + c.r / 4, sum.g + c.g / 4, sum.b + c.b / 4, 1};
                    }
                    EXPECT_NEAR(got.r, sum.r, 1e-4f) << "segment " << i;
                    EXPECT_NEAR(got.g, sum.g, 1e-4f) << "segment " << i;
                    EXPECT_NEAR(got.b, sum.b, 1e-4f) << "segment " << i;
                    ++averaged;
                    continue;
                }
                EXPECT_TRUE(want == got) << "segment " << i;
            }
        }
        EXPECT_GT(compared, 500);
        if (detail == Detail::Distant) {
            EXPECT_GT(averaged, 50);
        }
    }
}

TEST(Stadium, CoarserDetailsCoverTheSameCellsWithFewerTriangles) {
    const std::vector<TrackSample> line = testLine();
    std::map<std::pair<int, int>, double> fullGrass;
    std::size_t fullCorners = 0, lastCorners = 0;
    for (const Detail detail : {Detail::Full, Detail::Far, Detail::Distant}) {
        SCOPED_TRACE(static_cast<int>(detail));
        const std::vector<Vertex3> mesh = stadium(line, 6, 1.5f, 9, 0, detail);
        if (detail == Detail::Full) fullCorners = mesh.size();
        else EXPECT_LT(mesh.size(), detail == Detail::Far ? fullCorners * 2 / 3 : lastCorners);
        lastCorners = mesh.size();
        // The grass of each cell covers the same area in every detail: a cell
        // drawn in distant detail beside one drawn in full leaves no hole.
        std::map<std::pair<int, int>, double> grass;
        for (const Chunk& c : splitIntoChunks(mesh, kStadiumCell)) {
            double area = 0;
            for (std::size_t i = 0; i + 2 < c.vertices.size(); i += 3) {
                const Vertex3 &a = c.vertices[i], &b = c.vertices[i + 1], &d = c.vertices[i + 2];
                if (a.py != 0 || b.py != 0 || d.py != 0) continue;
                area += std::fabs((b.px - a.px) * (d.pz - a.pz) - (b.pz - a.pz) * (d.px - a.px)) / 2;
            }
            grass[{c.cellX, c.cellZ}] = area;
        }
        if (detail == Detail::Full) {
            fullGrass = grass;
            continue;
        }
        ASSERT_EQ(grass.size(), fullGrass.size());
        for (const auto& [cell, area] : fullGrass) {
            ASSERT_TRUE(grass.count(cell));
            EXPECT_NEAR(grass[cell], area, 1e-3 * area) << cell.first << "," << cell.second;
        }
    }
}

}  // namespace
}  // namespace rd::desk::test

namespace rd::desk::test {
using namespace rd::gfx;
namespace {

/// Whether a triangle's front faces `eye`, by its corners' turn.
bool facing(const Vertex3* t, Vec3 eye) {
    const Vec3 a{t[0].px, t[0].py, t[0].pz}, b{t[1].px, t[1].py, t[1].pz}, c{t[2].px, t[2].py, t[2].pz};
    return dot(cross(b - a, c - a), eye - a) > 0;
}

TEST(FacingGroups, AGroupTurnedAwayHasNoTriangleFacingTheEye) {
    // The stadium's parts and a car, seen from eyes all round, high and low,
    // near and far: a group said to be turned away must hold no triangle that
    // faces the eye, and every triangle with an area is in some group.
    std::vector<std::vector<Vertex3>> meshes;
    for (const Chunk& c : splitIntoChunks(stadium(testLine(), 6, 1.5f, 9), kStadiumCell))
        meshes.push_back(c.vertices);
    WheelLayout wheels;
    meshes.push_back(carBody(BodyStyle::Pickup, wheels));
    meshes.push_back(wheel(wheels));
    int culled = 0, kept = 0;
    for (std::vector<Vertex3>& mesh : meshes) {
        const std::size_t before = mesh.size();
        const std::vector<FacingGroup> groups = groupByFacing(mesh);
        ASSERT_FALSE(groups.empty());
        EXPECT_EQ(groups.back().first + groups.back().corners, static_cast<int>(mesh.size()));
        EXPECT_LE(mesh.size(), before);
        Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        for (const Vertex3& v : mesh)
            lo = {std::min(lo.x, v.px), std::min(lo.y, v.py), std::min(lo.z, v.pz)},
            hi = {std::max(hi.x, v.px), std::max(hi.y, v.py), std::max(hi.z, v.pz)};
        const Vec3 mid = (lo + hi) * 0.5f;
        for (int k = 0; k < 60; ++k) {
            const float turn = static_cast<float>(k) * 0.37f, reach = 0.5f + static_cast<float>(k % 7) * 30;
            const Vec3 eye =
                mid + Vec3{std::cos(turn) * reach, static_cast<float>(k % 5) * 6 - 2, std::sin(turn) * reach};
            for (const FacingGroup& g : groups) {
                if (!turnedAway(g, eye)) {
                    ++kept;
                    continue;
                }
                ++culled;
                for (int i = g.first; i < g.first + g.corners; i += 3)
                    ASSERT_FALSE(facing(&mesh[static_cast<std::size_t>(i)], eye))
                        << "corner " << i << " from " << eye.x << "," << eye.y << "," << eye.z;
            }
        }
    }
    // And it leaves out much of what is turned away.
    EXPECT_GT(culled, kept / 4);
}

}  // namespace
}  // namespace rd::desk::test
