#pragma once
// One engine-sound component heard through the mixer, for the engine-sound
// tests: a car object carrying it (and, if asked, the car's controller driven
// by a fixed throttle), a listener some metres away, the render captured.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/mixer.h"
#include "platform/engineaudio.h"
#include "platform/vehicle.h"
#include "sounddesign/library.h"
#include "tests/support/signal.h"

namespace rdtest {

inline constexpr float kFrame = 1.0f / 60;

/// A driver that holds the throttle where the test puts it.
class HeldThrottle : public rd::ControlSource {
    RD_COMPONENT(HeldThrottle)
public:
    float throttle = 0;
    rd::DriverInputs read(const rd::VehicleController&) override {
        rd::DriverInputs in;
        in.throttle = throttle;
        return in;
    }
};

/// One engine-sound component on a car, a listener `distance` metres away, the
/// mixer rendering into a capture. A driven car carries a controller whose
/// driver holds `driver->throttle`, and the sound sits on a child of it.
struct Car {
    rd::Engine e;
    rd::Mixer mixer;
    rdtest::Capture out;
    rd::Ref<rd::EngineSound> es;
    rd::Ref<HeldThrottle> driver;
    rd::ObjectRef car, listener;

    explicit Car(const std::string& pack, bool interior = false, float distance = 1,
                 std::function<void(rd::EngineSound&)> setup = {},
                 rd::EngineSoundClipTables tables = {{"wind", 6}, {"reverse", 6}, {"beep", 4}},
                 bool driven = false) {
        rd::addGameClips(e.assets());
        e.service<rd::EngineSoundClipTables>() = std::move(tables);
        mixer.setSink(&out);
        e.setAudioOutput(&mixer);
        e.addScene("t", [&](rd::Engine& en) {
            car = en.createRoot("Car");
            rd::ObjectRef holder = car;
            if (driven) {
                // The listener rides along, `distance` behind the car, as a chase camera does.
                auto vc = car->addComponent<rd::VehicleController>();
                driver = car->addComponent<HeldThrottle>();
                vc->setControlSource(driver);
                holder = car->createChild("Sound");
                listener = car->createChild("Camera");
                listener->transform().setLocalPosition({0, 0, -distance});
            } else {
                listener = en.createRoot("Camera");
                car->transform().setLocalPosition({0, 0, distance});
            }
            auto heard = listener->addComponent<rd::AudioListener>();
            es = holder->addComponent<rd::EngineSound>();
            es->packName = pack;
            es->interior = interior;
            es->listener = heard;
            es->gasPedalPressing = true;
            if (setup) setup(*es);
        });
        e.loadScene("t");
        e.frame(0);
    }
    /// Runs `seconds`, calling `each(t)` before every frame with the time so far.
    void run(double seconds, const std::function<void(double)>& each = {}) {
        const int n = static_cast<int>(std::lround(seconds / kFrame));
        for (int i = 0; i < n; ++i) {
            if (each) each(i * static_cast<double>(kFrame));
            e.frame(kFrame);
        }
    }
    /// The last `seconds` of what was heard.
    std::vector<float> last(double seconds) const {
        const auto m = out.mono();
        const auto n = std::min(m.size(), static_cast<std::size_t>(seconds * 48000));
        return {m.end() - static_cast<long>(n), m.end()};
    }
    /// Holds the engine at `rpm` for a while and returns the last 0.8 s.
    std::vector<float> steady(float rpm, bool gas = true) {
        es->engineRPM = rpm;
        es->gasPedalPressing = gas;
        run(1.0);
        return last(0.8);
    }
};

}  // namespace rdtest
