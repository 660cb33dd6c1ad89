// The race track's physics alone: a field of cars driven by the track driver,
// stepped together, kept inside the walls and met against each other, against
// the same field driving through everything on an open plane.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/engine.h"
#include "platform/vehicle.h"
#include "scenes/scenes.h"

namespace {

constexpr float kDt = 1.0f / 60;

/// The race scene's track, and `cars` cars in pairs on its first straight, a
/// car's length and a half between rows, each following the waypoints; on the
/// track or not. Driven two seconds, so that the field is under way and bunched.
struct Field {
    rd::Engine e;
    rd::Ref<rd::RaceTrack> track;

    Field(int cars, bool onTrack) {
        e.addScene("field", [&](rd::Engine& en) {
            rd::addRaceTrack(en);
            track = en.find("Track")->getComponent<rd::RaceTrack>();
            for (int i = 0; i < cars; ++i) {
                const rd::ObjectRef o = en.createRoot("Car" + std::to_string(i));
                o->transform().setLocalPosition(
                    {i % 2 == 0 ? 77.0f : 83.0f, 0, -140.0f + 6.5f * static_cast<float>(i / 2)});
                const rd::Ref<rd::VehicleController> car = o->addComponent<rd::VehicleController>();
                const rd::Ref<rd::TrackDriver> driver = o->addComponent<rd::TrackDriver>();
                driver->waypoints = en.find("Track/Waypoints");
                car->setControlSource(driver);
                if (onTrack) car->track = track;
            }
        });
        e.loadScene("field");
        for (int i = 0; i < 120; ++i) e.frame(kDt);
    }
};

/// A frame of N cars' physics (range 0), on the track with its walls and contacts (range 1 = 1) or on an open
/// plane.
void BM_TrackField(benchmark::State& state) {
    const int cars = static_cast<int>(state.range(0));
    Field f(cars, state.range(1) != 0);
    const int before = f.track->carContacts();
    for (auto _ : state) f.e.frame(kDt);
    state.counters["car_contacts_per_frame"] =
        static_cast<double>(f.track->carContacts() - before) / static_cast<double>(state.iterations());
    state.counters["per_car"] = benchmark::Counter(static_cast<double>(state.iterations()) * cars,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TrackField)
    ->Args({2, 0})
    ->Args({2, 1})
    ->Args({60, 0})
    ->Args({60, 1})
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
