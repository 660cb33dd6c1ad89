#include <gtest/gtest.h>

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
        parked = en.createRoot("Parked");
        parked->addComponent<VehicleController>();
        player = en.createRoot("Player");
        player->transform().setLocal({10, 0, 20}, {3.14159265f / 2, 0, 0});  // facing +x
        player->addComponent<VehicleController>()->setControlSource(player->addComponent<PlayerInput>());
    });
    e.loadScene("t");
    e.frame(1.0f / 60);

    EXPECT_EQ(cam->target.get(), player.get()) << "the car the player drives";
    const char* order[] = {"chase", "topdown", "cockpit", "chase"};
    for (const char* name : order) {
        SCOPED_TRACE(name);
        const CameraPreset& p = cam->presets[cam->activePreset];
        EXPECT_EQ(p.name, name);
        EXPECT_EQ(cam->isFirstPerson(), std::string(name) == "cockpit");
        // The preset's offset turned with the car: forward (+z in the car) is +x here.
        const Vec3 at = camera->worldPosition();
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
        hum = fx->createChild("EngineSource")->addComponent<AudioSource>();
        hum->loop = true;
        hum->playOnEnable = true;
    });
    e.loadScene("t");
    e.frame(1.0f / 60);
    e.frame(1.0f / 60);
    EXPECT_TRUE(hum->isPlaying());
    const float idlePitch = hum->pitch;
    e.keyboard().hold(Key::Up);
    for (int i = 0; i < 120; ++i) e.frame(1.0f / 60);
    EXPECT_GT(hum->pitch, idlePitch);
    EXPECT_GT(hum->volume, 0.5f);
    hum->object().setActive(false);
    EXPECT_FALSE(hum->isPlaying());
}

}  // namespace
}  // namespace rd
