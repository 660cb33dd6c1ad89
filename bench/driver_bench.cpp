// The racing driver: what its planning costs each frame of a race, and the
// one-off laying of its line and speeds for a track.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "engine/engine.h"
#include "platform/driver.h"
#include "platform/vehicle.h"
#include "scenes/carmodel.h"
#include "scenes/scenes.h"

namespace {

constexpr float kDt = 1.0f / 60;

/// Passes a racing driver's inputs through, timing each of its reads.
class TimedDriver : public rd::ControlSource {
    RD_COMPONENT(TimedDriver)
public:
    rd::Ref<rd::RacingDriver> driver;
    double seconds = 0;
    int reads = 0;

    rd::DriverInputs read(const rd::VehicleController& car) override {
        const auto start = std::chrono::steady_clock::now();
        const rd::DriverInputs in = driver->read(car);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++reads;
        return in;
    }
};

/// The race scene's track with the default car twice on its grid, both raced;
/// the opponent's driver timed. Driven ten seconds first, so that the line is
/// laid and the two are racing each other into the first corner.
struct Duel {
    rd::Engine e;
    rd::Ref<TimedDriver> timed;

    Duel() {
        e.addScene("duel", [&](rd::Engine& en) {
            rd::addRaceTrack(en);
            const rd::Ref<rd::RaceTrack> track = en.find("Track")->getComponent<rd::RaceTrack>();
            for (int i = 0; i < 2; ++i) {
                const rd::ObjectRef o = en.createRoot("Car" + std::to_string(i));
                o->transform().setLocalPosition({i == 0 ? 77.0f : 83.0f, 0, -138});
                const rd::Ref<rd::VehicleController> car = o->addComponent<rd::VehicleController>();
                rd::applyCarSpec(*car, 1);
                car->track = track;
                const rd::Ref<rd::RacingDriver> driver = o->addComponent<rd::RacingDriver>();
                driver->seed = static_cast<std::uint32_t>(i + 1);
                if (i == 1) {
                    timed = o->addComponent<TimedDriver>();
                    timed->driver = driver;
                    car->setControlSource(timed);
                } else {
                    car->setControlSource(driver);
                }
            }
        });
        e.loadScene("duel");
        for (int i = 0; i < 600; ++i) e.frame(kDt);
        timed->reads = 0;
    }
};

/// The opponent's planning in one frame of a race (manual time: its reads
/// alone, one or two physics steps' worth at 60 frames a second).
void BM_DriverPlanning(benchmark::State& state) {
    Duel d;
    for (auto _ : state) {
        d.timed->seconds = 0;
        d.e.frame(kDt);
        state.SetIterationTime(d.timed->seconds);
    }
    state.counters["reads_per_frame"] =
        benchmark::Counter(static_cast<double>(d.timed->reads), benchmark::Counter::kAvgIterations);
    if (d.e.errors().count != 0) state.SkipWithError("the race reported errors");
}
BENCHMARK(BM_DriverPlanning)->UseManualTime()->Iterations(3600)->Unit(benchmark::kMicrosecond);

/// Laying the line and planning its speeds for the race's track: once per track and car.
void BM_DriverLayLine(benchmark::State& state) {
    rd::Engine e;
    rd::Ref<rd::RaceTrack> track;
    e.addScene("track", [&](rd::Engine& en) {
        rd::addRaceTrack(en);
        track = en.find("Track")->getComponent<rd::RaceTrack>();
    });
    e.loadScene("track");
    e.frame(kDt);
    const rd::ChassisSettings chassis;
    for (auto _ : state) {
        rd::RacingLine line = rd::layRacingLine(track->centreLine(), 6.3f);
        rd::planSpeeds(line, chassis, 0.9f, 0.9f, 80);
        benchmark::DoNotOptimize(line.points.data());
    }
}
BENCHMARK(BM_DriverLayLine)->Unit(benchmark::kMillisecond);

}  // namespace
