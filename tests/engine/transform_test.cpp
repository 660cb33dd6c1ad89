/*
 * Checks the engine's geometry against results worked out by hand: the axes an orientation gives,
 * world placement through a three-level tree, and where a camera projects known points. A last
 * test compares the time step a FrameLoop lets through with what the engine takes directly. The
 * placement test is one long sequence in which each move builds on the ones before, so its steps
 * can't be reordered or removed without working out the later numbers again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/engine.h"
#include "engine/frameloop.h"
#include "platform/components.h"
#include "tests/support/scene_fixture.h"

namespace rd {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Compares each component within an absolute 1e-4; the label tells which table row or step failed.
void expectNear(Vec3 a, Vec3 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4) << what;
}

TEST(Transforms, OrientationsTurnTheAxesTheDocumentedWay) {
    struct Case {
        const char* what;
        // Yaw, pitch and roll in radians, in that order.
        Orientation o;
        Vec3 forward, right, up;
    };
    const Case cases[] = {
        {"none", {}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {"a quarter yaw faces +x", {kPi / 2, 0, 0}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {"a quarter pitch looks down", {0, kPi / 2, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {"a quarter roll lowers the right side", {0, 0, kPi / 2}, {0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
        {"yaw applies after pitch",
         {kPi / 2, kPi / 4, 0},
         {0.7071068f, -0.7071068f, 0},
         {0, 0, -1},
         {0.7071068f, 0.7071068f, 0}},
    };
    for (const Case& c : cases) {
        const Basis b = Basis::from(c.o);
        expectNear(b.forward, c.forward, c.what);
        expectNear(b.right, c.right, c.what);
        expectNear(b.up, c.up, c.what);
        // Ties the three axes together: up cross forward has to give right, so a mirrored basis
        // fails.
        expectNear(cross(b.up, b.forward), b.right, c.what);
        // In the quarter pitch row forward points straight down and has no heading of its own, so
        // the row's yaw is handed in as well.
        const Orientation back = lookAlong(b.forward, c.o.yaw);
        // A direction carries no roll, so the way back is checked only for rows without it.
        if (c.o.roll == 0) {
            expectNear(Basis::from(back).forward, c.forward, c.what);
        }
    }
}

TEST(Transforms, WorldPlacementComposesDownTheTreeAndFollowsEveryChange) {
    rdtest::SceneFixture f;
    ObjectRef car, seat, eye;
    f.engine.addScene("s", [&](Engine& e) {
        car = e.createRoot("Car");
        seat = car->createChild("Seat");
        eye = seat->createChild("Eye");
    });
    f.load("s");
    car->transform().setLocal({10, 0, 20}, {kPi / 2, 0, 0});  // facing +x
    seat->transform().setLocalPosition({-0.5f, 0.5f, 1});
    eye->transform().setLocal({0, 0.6f, 0}, {0, 0.1f, 0});
    // With the car facing +x its right is -z. The seat's local (-0.5, 0.5, 1) therefore adds 1 to
    // x and 0.5 to z: (10 + 1, 0.5, 20 + 0.5).
    expectNear(seat->worldPosition(), {11, 0.5f, 20.5f}, "turned with the car");
    expectNear(eye->worldPosition(), {11, 1.1f, 20.5f}, "two levels down");
    expectNear(eye->transform().transformPoint({0, 0, 1}), eye->worldPosition() + eye->transform().forward(),
               "a point");
    expectNear(eye->transform().inverseTransformPoint(eye->transform().transformPoint({1, 2, 3})), {1, 2, 3},
               "and back");
    const Mat4 m = eye->transform().localToWorld();
    expectNear(m.transformPoint({1, 2, 3}), eye->transform().transformPoint({1, 2, 3}), "the matrix");
    EXPECT_FLOAT_EQ(eye->worldYaw(), kPi / 2) << "a pitched leaf keeps its parents' heading";

    // Moving the root moves everything below at the next read.
    car->transform().setLocal({0, 0, 0}, {kPi, 0, 0});
    // A half turn flips x and z, so the seat's offset (-0.5, 0.5, 1) becomes (0.5, 0.5, -1).
    expectNear(seat->worldPosition(), {0.5f, 0.5f, -1}, "after the car turned round");
    expectNear(eye->transform().forward(), {-0.0f, -std::sin(0.1f), -std::cos(0.1f)}, "the eye turned too");
    seat->transform().setLocalYaw(kPi);
    // The two half turns of car and seat add up to a full one: the eye faces +z again and keeps
    // its own 0.1 dip.
    expectNear(eye->transform().forward(), {0, -std::sin(0.1f), std::cos(0.1f)}, "after the middle changed");
    // Below upright parents the heading is the exact, unwrapped sum of the yaws.
    EXPECT_EQ(seat->worldYaw(), kPi + kPi);

    // The car's position alone read between its moves (as a driver reads it
    // every physics step): what is below still follows each move.
    expectNear(eye->worldPosition(), {0.5f, 1.1f, -1}, "read before the moves");
    car->transform().setLocalPosition({1, 0, 0});
    expectNear(car->worldPosition(), {1, 0, 0}, "the car alone");
    car->transform().setLocal({2, 0, 0}, {kPi / 2, 0, 0});
    expectNear(car->worldPosition(), {2, 0, 0}, "the car alone again");
    car->transform().setLocalPosition({3, 0, 0});
    // setLocalPosition leaves the quarter turn from the move before in place, so the seat is at (3
    // + 1, 0.5, 0 + 0.5).
    expectNear(seat->worldPosition(), {4, 0.5f, 0.5f}, "after the moves");
    expectNear(eye->worldPosition(), {4, 1.1f, 0.5f}, "two levels down, after the moves");
    // A child whose position alone was read follows the next move too.
    car->transform().setLocal({0, 0, 0}, {});
    expectNear(seat->worldPosition(), {-0.5f, 0.5f, 1}, "the seat alone, the car square");
    car->transform().setLocalPosition({0, 0, 5});
    expectNear(seat->worldPosition(), {-0.5f, 0.5f, 6}, "the seat alone, after the car moved");
}

TEST(Cameras, KnownPointsProjectWhereTheViewVolumeSays) {
    rdtest::SceneFixture f;
    Ref<Camera> cam;
    f.engine.addScene("s", [&](Engine& e) {
        auto o = e.createRoot("Camera");
        cam = o->addComponent<Camera>();
        // The field of view is vertical. At 90 degrees the half height of the view equals the
        // depth, and at aspect 2 the half width is twice the depth.
        cam->fieldOfView = 90;
        cam->nearPlane = 1;
        cam->farPlane = 101;
    });
    f.load("s");
    cam->transform().setLocal({5, 2, 0}, {kPi / 2, 0, 0});  // at (5,2,0) looking along +x
    const float aspect = 2;
    struct Case {
        const char* what;
        Vec3 world;
        Vec3 expected;  // device x, y and the depth
    };
    // Depth is world x - 5 and right is -z. For (9, 0, 2) the depth is 4, right is -2 and up is
    // -2, giving x = -2 / (4 * 2) = -0.25 and y = -2 / 4 = -0.5.
    const Case cases[] = {
        {"straight ahead", {15, 2, 0}, {0, 0, 10}},
        {"the top edge at 45 degrees up", {15, 12, 0}, {0, 1, 10}},
        {"the right edge, twice as far out at 2:1", {15, 2, -20}, {1, 0, 10}},
        {"left and down", {9, 0, 2}, {-0.25f, -0.5f, 4}},
        {"behind", {0, 2, 0}, {0, 0, -5}},
    };
    for (const Case& c : cases) expectNear(cam->project(c.world, aspect), c.expected, c.what);
    // The depth range: near maps to -1, far to +1.
    const Mat4 p = cam->projection(aspect);
    for (auto [depth, ndc] : {std::pair{1.0f, -1.0f}, std::pair{101.0f, 1.0f}}) {
        const Vec4 clip = p * Vec4{0, 0, depth, 1};
        EXPECT_NEAR(clip.z / clip.w, ndc, 1e-5);
    }
}

TEST(FrameLoop, AFrontEndFrameIsCappedTheHeadlessOneIsNot) {
    rdtest::SceneFixture f;
    FrameLoop loop(f.engine);
    // The loop returns the step it really ran: a long frame is cut to 0.1 s and a negative one
    // counts as 0.
    EXPECT_FLOAT_EQ(loop.frame(1.0 / 60), 1.0f / 60);
    EXPECT_FLOAT_EQ(loop.frame(5.0), 0.1f) << "a stall";
    EXPECT_FLOAT_EQ(loop.frame(-1), 0);
    EXPECT_NEAR(f.engine.time().time(), 1.0 / 60 + 0.1, 1e-6);
    f.engine.frame(5.0f);
    EXPECT_NEAR(f.engine.time().time(), 1.0 / 60 + 5.1, 1e-5) << "the engine itself takes the whole frame";
}

}  // namespace
}  // namespace rd
