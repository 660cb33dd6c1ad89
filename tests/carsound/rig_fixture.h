#pragma once
// A small race rig built in code: a main camera with its controller and
// listener, and cars each carrying a vehicle controller, a scripted driver, the
// built-in hum and one sound pack (a bridge over an exterior and an interior
// engine-sound component).
#include <string>
#include <vector>

#include "carsound/VehicleSoundBridge.h"
#include "engine/engine.h"
#include "platform/vehicle.h"
#include "tests/support/scene_fixture.h"

namespace rd::test {

/// A driver whose inputs the test sets directly.
class ScriptedSource : public ControlSource {
    RD_COMPONENT(ScriptedSource)
public:
    DriverInputs inputs;
    DriverInputs read(const VehicleController&) override { return inputs; }
};

struct CarOptions {
    bool controlSource = true;
    bool soundEffects = true;
    const char* engineSourceName = "EngineSource";
    bool ownListener = false;
    DriverInputs inputs;
};

struct Car {
    ObjectRef object;
    Ref<VehicleController> vehicle;
    Ref<ScriptedSource> driver;
    Ref<VehicleSoundBridge> bridge;
    Ref<EngineSound> exterior, interior;
    ObjectRef engineSource;
};

struct Rig : rdtest::SceneFixture {
    bool cameraController = true;
    bool cameraListener = true;

    ObjectRef camera;
    Ref<VehicleCamera> vehicleCamera;
    std::vector<Car> cars;

    /// Adds a car to the scene being built.
    Car& addCar(Engine& e, const std::string& name, const CarOptions& options = {}) {
        Car c;
        c.object = e.createRoot(name);
        c.vehicle = c.object->addComponent<VehicleController>();
        c.vehicle->engineSettings.idleRPM = 1000;
        if (options.controlSource) {
            c.driver = c.object->addComponent<ScriptedSource>();
            c.driver->inputs = options.inputs;
            c.vehicle->setControlSource(c.driver);
        }
        if (options.ownListener) c.object->addComponent<AudioListener>();
        if (options.soundEffects) {
            const ObjectRef fx = c.object->createChild("SoundEffects");
            fx->addComponent<VehicleSoundEffects>();
            c.engineSource = fx->createChild(options.engineSourceName);
            const Ref<AudioSource> hum = c.engineSource->addComponent<AudioSource>();
            hum->loop = true;
            hum->playOnEnable = true;
        }
        const ObjectRef pack = c.object->createChild("Sounds")->createChild("Pack");
        c.bridge = pack->addComponent<VehicleSoundBridge>();
        c.exterior = pack->createChild("Exterior")->addComponent<EngineSound>();
        c.interior = pack->createChild("Interior")->addComponent<EngineSound>();
        cars.push_back(c);
        return cars.back();
    }

    void addCamera(Engine& e) {
        camera = e.createRoot("MainCamera");
        camera->addComponent<Camera>();
        if (cameraController) vehicleCamera = camera->addComponent<VehicleCamera>();
        if (cameraListener) camera->addComponent<AudioListener>();
    }

    /// Loads a scene of the camera and one car per entry of `options`; the
    /// scene is built in the next frame.
    void load(const std::vector<CarOptions>& options = {CarOptions{}}) {
        engine.addScene("rig", [this, options](Engine& e) {
            addCamera(e);
            for (std::size_t i = 0; i < options.size(); ++i)
                addCar(e, "Car" + std::to_string(i + 1), options[i]);
        });
        engine.loadScene("rig");
    }
};

}  // namespace rd::test
