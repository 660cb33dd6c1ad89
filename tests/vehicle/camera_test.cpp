/*
 * Steps small scenes frame by frame and checks where the camera, its listener and the engine sound
 * end up. The vehicle tests fill a scene in a callback, keep references to the parts they need and
 * load it; after that time moves only when a test calls frame(). A key press, a speed or a preset
 * set by a test therefore shows in the camera only after the next frame. The last test asks a
 * camera for projections directly and needs neither a scene nor a frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "platform/audio.h"
#include "platform/vehicle.h"

namespace rd {
namespace {

TEST(VehicleCamera, CyclesPresetsAndRidesWithThePlayersCar) {
    rd::Engine e;
    Ref<VehicleCamera> cam;
    ObjectRef camera, parked, player;
    e.addScene("t", [&](Engine& en) {
        camera = en.createRoot("MainCamera");
        camera->addComponent<Camera>();
        cam = camera->addComponent<VehicleCamera>();
        // Created before the player's car and given no control source, so a camera that simply
        // took the first car it found would fail the target check.
        parked = en.createRoot("Parked");
        parked->addComponent<VehicleController>();
        player = en.createRoot("Player");
        // Off the origin and a quarter turn round, so that an offset applied without the car's
        // position or heading lands somewhere else and is caught.
        player->transform().setLocal({10, 0, 20}, {3.14159265f / 2, 0, 0});  // facing +x
        player->addComponent<VehicleController>()->setControlSource(player->addComponent<PlayerInput>());
    });
    e.loadScene("t");
    e.frame(1.0f / 60);

    EXPECT_EQ(cam->target.get(), player.get()) << "the car the player drives";
    // Chase stands at both ends to show that cycling past the last preset wraps round. Each pass
    // checks the view that the key press at the end of the pass before selected.
    const char* order[] = {"chase", "topdown", "cockpit", "chase"};
    for (const char* name : order) {
        SCOPED_TRACE(name);
        const CameraPreset& p = cam->presets[cam->activePreset];
        EXPECT_EQ(p.name, name);
        EXPECT_EQ(cam->isFirstPerson(), std::string(name) == "cockpit");
        // The preset's offset turned with the car: forward (+z in the car) is +x here.
        const Vec3 at = camera->worldPosition();
        // The quarter turn also takes the car's +x to the world's -z, hence the minus in the z
        // check: an offset of {1, 2, -6} would put the camera at {4, 2, 19}.
        EXPECT_NEAR(at.x, 10 + p.offset.z, 1e-3);
        EXPECT_NEAR(at.y, p.offset.y, 1e-3);
        EXPECT_NEAR(at.z, 20 - p.offset.x, 1e-3);
        EXPECT_NEAR(camera->worldYaw(), player->worldYaw(), 1e-6);
        e.keyboard().press(Key::C);
        e.frame(1.0f / 60);
    }

    player->setActive(false);
    e.frame(1.0f / 60);
    EXPECT_FALSE(cam->target) << "no active car of the player's";
    // Having found none, it still notices one that comes back or comes along.
    e.frame(1.0f / 60);
    player->setActive(true);
    e.frame(1.0f / 60);
    EXPECT_EQ(cam->target.get(), player.get()) << "the player's car active again";
    destroy(*player);
    e.frame(1.0f / 60);
    e.frame(1.0f / 60);
    EXPECT_FALSE(cam->target);
    // Made while the scene is already running, so the camera can't have met this car when it
    // started and must still be searching.
    const ObjectRef next = e.createRoot("Next");
    next->addComponent<VehicleController>()->setControlSource(next->addComponent<PlayerInput>());
    e.frame(1.0f / 60);
    EXPECT_EQ(cam->target.get(), next.get()) << "a new car of the player's";
}

TEST(VehicleCamera, EachPresetLooksWhereItSays) {
    rd::Engine e;
    Ref<VehicleCamera> cam;
    Ref<Camera> view;
    ObjectRef player;
    e.addScene("t", [&](Engine& en) {
        const ObjectRef camera = en.createRoot("MainCamera");
        view = camera->addComponent<Camera>();
        cam = camera->addComponent<VehicleCamera>();
        player = en.createRoot("Player");
        player->transform().setLocal({10, 0, 20}, {3.14159265f / 2, 0, 0});  // facing +x
        player->addComponent<VehicleController>()->setControlSource(player->addComponent<PlayerInput>());
    });
    e.loadScene("t");
    e.frame(1.0f / 60);
    const Vec3 car = player->worldPosition(), carForward = player->transform().forward();
    // A reference, so it shows the camera's new place after each later frame. The car's position
    // and heading above are copies, which stay right because no key is held and the car stands
    // still.
    const Transform& t = view->object().transform();
    // Chase: behind and above, looking at the car, which is in the lower middle of the picture.
    EXPECT_LT(dot(t.position() - car, carForward), -5);
    EXPECT_GT(t.position().y, 1.5f);
    // A cosine of 0.98 allows the view to point about 11 degrees away from the car, which leaves
    // room for framing it below the centre.
    EXPECT_GT(dot(t.forward(), normalized(car - t.position())), 0.98f);
    // Projected x and y are 0 at the centre of the picture and 1 or -1 at its edges, so a y
    // between -1 and 0 is in the lower half.
    const Vec3 onScreen = view->project(car, 16.0f / 9);
    EXPECT_NEAR(onScreen.x, 0, 1e-3);
    EXPECT_LT(onScreen.y, 0);
    EXPECT_GT(onScreen.y, -1);
    EXPECT_GT(onScreen.z, 0);
    // Top-down: straight down, the car's nose towards the top of the picture, the
    // car on the middle line below the centre (more of the road ahead than behind)
    // and large: nose to tail 15 % of the picture's height at least.
    cam->cyclePreset();
    e.frame(1.0f / 60);
    EXPECT_NEAR(t.forward().y, -1, 1e-4);
    // Looking straight down, the forward direction no longer tells which way the picture is
    // turned; only the up direction does.
    EXPECT_GT(dot(t.up(), carForward), 0.99f);
    const Vec3 seen = view->project(car, 16.0f / 9);
    EXPECT_NEAR(seen.x, 0, 1e-3);
    EXPECT_LT(seen.y, -0.1f);
    EXPECT_GT(seen.y, -0.5f);
    const Vec3 nose = view->project(car + carForward * 2.1f, 16.0f / 9),
               tail = view->project(car - carForward * 2.1f, 16.0f / 9);
    // The picture is 2 units high, from -1 to 1, so half the difference is the share of the
    // height: a nose at 0.05 and a tail at -0.35 give 0.4 / 2 = 0.2, or 20 %.
    EXPECT_GT((nose.y - tail.y) / 2, 0.15f) << "ahead of the car is up the picture, at an honest size";
    // Cockpit: at the driver's eye, looking ahead.
    cam->cyclePreset();
    e.frame(1.0f / 60);
    EXPECT_GT(dot(t.forward(), carForward), 0.999f);
    EXPECT_NEAR(t.position().y, 1.1f, 1e-3);
    EXPECT_LT((t.position() - car).length(), 1.5f);
}

TEST(VehicleCamera, TheTopDownViewDrawsBackWithSpeedAndTheCarKeepsItsPlaceInThePicture) {
    rd::Engine e;
    Ref<VehicleCamera> cam;
    Ref<Camera> view;
    Ref<VehicleController> car;
    e.addScene("t", [&](Engine& en) {
        const ObjectRef camera = en.createRoot("MainCamera");
        view = camera->addComponent<Camera>();
        cam = camera->addComponent<VehicleCamera>();
        // Chosen before the first frame, so the height at rest is measured without a change of
        // preset beforehand.
        cam->activePreset = 1;
        const ObjectRef player = en.createRoot("Player");
        car = player->addComponent<VehicleController>();
        car->setControlSource(player->addComponent<PlayerInput>());
    });
    e.loadScene("t");
    e.frame(1.0f / 60);
    const CameraPreset& topDown = cam->presets[1];
    const float atRest = view->object().worldPosition().y;
    EXPECT_NEAR(atRest, topDown.offset.y, 1e-3);
    const float placeAtRest = view->project(car->object().worldPosition(), 16.0f / 9).y;
    // Starts the car at 60 m/s, which is 60 * 3.6 = 216 km/h. No key is held, so it coasts from
    // there.
    car->placeAt({{0, 0, 0}, 0}, 60);
    float highest = atRest;
    for (int i = 0; i < 120; ++i) {
        e.frame(1.0f / 60);
        const float height = view->object().worldPosition().y;
        // Compared with the highest point so far, not with the previous frame, so a slow sinking
        // adds up and is caught too. The millimetre of slack is for rounding.
        ASSERT_GE(height, highest - 1e-3f) << "it eases out, without a jump back";
        highest = height;
        // Measured at the pose the car is drawn at. The car covers about a metre per frame at this
        // speed, so a pose from a slightly different moment would miss the tolerance.
        ASSERT_NEAR(view->project(car->interpolatedPose().position, 16.0f / 9).y, placeAtRest, 1e-3);
    }
    EXPECT_GT(highest, atRest * 1.3f) << "farther back at 200 km/h";
    // The drawing back has a ceiling relative to the height at rest: with 20 m at rest and a
    // mostDrawnBack of 1.5, the highest point has to lie between 26 and 30 m.
    EXPECT_LE(highest, atRest * topDown.mostDrawnBack + 1e-3f);
}

TEST(VehicleCamera, ItsListenerHearsTheCarFromNoFartherThanTheHearingDistance) {
    // A view from high above hears the car as near as the chase view does,
    // whatever the height it is framed from; a view within reach hears from
    // the camera itself.
    for (float height : {3.0f, 20.0f, 45.0f, 300.0f})
        for (int preset : {0, 1, 2}) {
            SCOPED_TRACE(::testing::Message() << "top-down at " << height << " m, preset " << preset);
            rd::Engine e;
            Ref<VehicleCamera> cam;
            Ref<AudioListener> ear;
            ObjectRef player;
            e.addScene("t", [&](Engine& en) {
                const ObjectRef camera = en.createRoot("MainCamera");
                camera->addComponent<Camera>();
                cam = camera->addComponent<VehicleCamera>();
                // Only preset 1 takes the height. The runs with presets 0 and 2 check that the
                // framing of a preset not in use doesn't disturb the listener.
                cam->presets[1].offset = {0, height, 0};
                cam->activePreset = preset;
                ear = camera->addComponent<AudioListener>();
                player = en.createRoot("Player");
                player->transform().setLocal({10, 0, 20}, {1, 0, 0});
                player->addComponent<VehicleController>()->setControlSource(
                    player->addComponent<PlayerInput>());
            });
            e.loadScene("t");
            e.keyboard().hold(Key::Up);
            // A second of full throttle, so the distances are checked behind a moving car and not
            // just one at rest.
            for (int i = 0; i < 60; ++i) e.frame(1.0f / 60);
            const Vec3 car = player->getComponent<VehicleController>()->interpolatedPose().position;
            const Vec3 eye = ear->object().worldPosition();
            const float far = (eye - car).length();
            // With a hearing distance of 10, say, a camera 45 m away puts the ear 10 m from the
            // car, while one 3 m away leaves it at 3 m, where the camera is.
            EXPECT_NEAR((ear->position() - car).length(), std::min(far, cam->hearingDistance), 1e-3);
            // On the line from the car to the camera, so the car is heard where it is seen.
            EXPECT_GT(dot(normalized(ear->position() - car), normalized(eye - car)), 0.9999f);
        }
}

TEST(VehicleCamera, AListenerAddedLaterOrInPlaceOfAnotherIsTheOneItPlaces) {
    rd::Engine e;
    Ref<VehicleCamera> cam;
    ObjectRef camera, player;
    e.addScene("t", [&](Engine& en) {
        camera = en.createRoot("MainCamera");
        camera->addComponent<Camera>();
        cam = camera->addComponent<VehicleCamera>();
        cam->activePreset = 1;  // from high above: the ears sit apart from the camera
        player = en.createRoot("Player");
        player->addComponent<VehicleController>()->setControlSource(player->addComponent<PlayerInput>());
    });
    e.loadScene("t");
    // The camera runs for a few frames with no listener on its object, so looking for one only at
    // the start wouldn't be enough.
    for (int i = 0; i < 3; ++i) e.frame(1.0f / 60);
    auto hearsTheCar = [&](const AudioListener& ear) {
        return (ear.position() - player->worldPosition()).length() < cam->hearingDistance + 1e-3f;
    };
    const Ref<AudioListener> first = camera->addComponent<AudioListener>();
    e.frame(1.0f / 60);
    EXPECT_TRUE(hearsTheCar(*first)) << "added after the camera started";
    destroy(*first);
    // A frame with the old listener gone and no new one yet: the camera has to get through it
    // without holding on to the destroyed one.
    e.frame(1.0f / 60);
    const Ref<AudioListener> second = camera->addComponent<AudioListener>();
    e.keyboard().press(Key::C);  // a cut
    e.frame(1.0f / 60);
    // A new listener has counted no jumps, so exactly one means that this cut reached it, and
    // reached it once.
    EXPECT_EQ(second->jumps(), 1u) << "the cut is told to the listener there now";
    // The cut left the high view. Going back to it sets camera and ears apart again, so the next
    // check can pass only if the new listener is being placed.
    cam->activePreset = 1;
    e.frame(1.0f / 60);
    EXPECT_TRUE(hearsTheCar(*second));
}

TEST(VehicleSoundEffects, HumsWithTheEngine) {
    rd::Engine e;
    Ref<VehicleController> car;
    Ref<AudioSource> hum;
    e.addScene("t", [&](Engine& en) {
        const ObjectRef o = en.createRoot("Car");
        car = o->addComponent<VehicleController>();
        car->setControlSource(o->addComponent<PlayerInput>());
        const ObjectRef fx = o->createChild("SoundEffects");
        fx->addComponent<VehicleSoundEffects>();
        // The test sets no field that ties the effects to the car or to this source; they are
        // related only by their places in the object tree, the car above and the source below.
        hum = fx->createChild("EngineSource")->addComponent<AudioSource>();
        hum->loop = true;
        hum->playOnEnable = true;
    });
    e.loadScene("t");
    e.frame(1.0f / 60);
    e.frame(1.0f / 60);
    EXPECT_TRUE(hum->isPlaying());
    // Read before the throttle is touched, as the pitch that two seconds of full throttle must
    // raise.
    const float idlePitch = hum->pitch;
    e.keyboard().hold(Key::Up);
    for (int i = 0; i < 120; ++i) e.frame(1.0f / 60);
    EXPECT_GT(hum->pitch, idlePitch);
    EXPECT_GT(hum->volume, 0.5f);
    hum->object().setActive(false);
    // Checked with no frame in between: switching the object off has to silence the source at
    // once.
    EXPECT_FALSE(hum->isPlaying());
}

}  // namespace
}  // namespace rd

namespace rd {
namespace {

TEST(Camera, ANarrowViewKeepsTheSidesOfA43OneAndShowsMoreAboveAndBelow) {
    Engine e;
    const Ref<Camera> camera = e.createRoot("Eye")->addComponent<Camera>();
    // A point on the right edge and one on the top edge of a 4:3 view, 10 m ahead.
    const float halfHeight = 10 * std::tan(camera->fieldOfView * 3.14159265f / 360);
    // The field of view is the full vertical angle in degrees, so pi / 360 turns it into half the
    // angle in radians. At 60 degrees the top edge 10 m ahead is 10 * tan(30°) = 5.77 m up and the
    // 4:3 right edge 7.70 m across.
    const Vec3 right{halfHeight * 4 / 3, 0, 10}, top{0, halfHeight, 10};
    struct Case {
        float aspect, rightX, topY;
    };
    // Above 4:3 the x of the side point shrinks to (4/3) / aspect, so 16:9 gives 0.75. Below it
    // the y of the top point shrinks to aspect / (4/3), so 9:16 gives 0.5625 * 0.75 = 0.421875.
    const Case cases[] = {
        {16.0f / 9, 0.75f, 1},      // wider: the height is kept
        {4.0f / 3, 1, 1},           // the minimum itself
        {1, 1, 0.75f},              // square: the sides are kept, more shows above and below
        {9.0f / 16, 1, 0.421875f},  // upright
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(camera->project(right, c.aspect).x, c.rightX, 1e-4) << c.aspect;
        EXPECT_NEAR(camera->project(top, c.aspect).y, c.topY, 1e-4) << c.aspect;
    }
}

}  // namespace
}  // namespace rd
