#include "scenes/carfigures.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "engine/engine.h"
#include "platform/vehicle.h"
#include "scenes/carmodel.h"

namespace rd {

namespace {

/// The measuring driver: the accelerator held down, nothing else.
class FullThrottle : public ControlSource {
    RD_COMPONENT(FullThrottle)
public:
    DriverInputs read(const VehicleController&) override {
        DriverInputs in;
        in.throttle = 1;
        return in;
    }
};

CarFigures measure(int k) {
    CarFigures out;
    const CarSpec& model = carSpec(k);
    out.mass = model.mass;
    // The car itself, driven: a world of its own so that nothing of a running
    // game is touched.
    Engine world;
    const ObjectRef o = world.createRoot("Car");
    const Ref<VehicleController> car = o->addComponent<VehicleController>();
    applyCarSpec(*car, k);
    car->setControlSource(o->addComponent<FullThrottle>());
    // Peak power from the engine's own torque curve, sampled finely.
    const EngineSettings& e = car->engineSettings;
    for (int i = 0; i <= 400; ++i) {
        const float rpm = e.maxRPM * static_cast<float>(i) / 400;
        const float kw = e.peakTorque * e.torqueCurve.evaluate(rpm / e.maxRPM) * rpm * 0.10471976f / 1000;
        out.powerKw = std::max(out.powerKw, kw);
    }
    // Frames of one physics step, so the 100 km/h crossing is found to the step.
    const float dt = car->fixedStep;
    float t = 0, last = 0, best = 0, bestAt = 0;
    for (int i = 0; i < 12000; ++i) {  // two minutes of driving at most
        world.frame(dt);
        t += dt;
        const float kmh = car->velocity().length() * 3.6f;
        if (out.zeroTo100 == 0 && kmh >= 100) {
            // Between the last two steps, linearly.
            const float f = kmh > last ? (100 - last) / (kmh - last) : 1;
            out.zeroTo100 = t - dt + f * dt;
        }
        if (kmh > best + 0.05f) {
            best = kmh;
            bestAt = t;
        }
        last = kmh;
        // Levelled off: no gain worth a twentieth of a km/h for five seconds.
        if (t - bestAt > 5) break;
    }
    out.topSpeed = best;
    return out;
}

}  // namespace

float FigureRange::fraction(float v) const { return std::clamp((v - lo) / (hi - lo), 0.0f, 1.0f); }

const CarFigures& measuredFigures(int k) {
    static std::mutex lock;
    static std::array<CarFigures, 61> figures;
    static std::array<bool, 61> done{};
    const std::size_t i = static_cast<std::size_t>(std::clamp(k, 1, 61) - 1);
    const std::lock_guard<std::mutex> hold(lock);
    if (!done[i]) {
        figures[i] = measure(static_cast<int>(i) + 1);
        done[i] = true;
    }
    return figures[i];
}

}  // namespace rd
