// The real race scene: its load, and its frame with and without the mixer, for
// the two chosen cars and for up to 60 cars on the track.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/engine.h"
#include "engine/mixer.h"
#include "platform/driver.h"
#include "platform/race.h"
#include "platform/track.h"
#include "platform/vehicle.h"
#include "scenes/scenes.h"
#include "sounddesign/library.h"

namespace {

constexpr float kDt = 1.0f / 60;
/// The car sweeps time the same stretch of racing: the five seconds after the
/// extra cars join, while the field is still bunched near the camera and every
/// car is heard (later the field spreads out and most voices fall silent).
constexpr int kWindow = 300;

/// The race loaded and driven past the lights, so that every bridge has
/// started and both cars are under way; then `cars - 2` more
/// opponent cars switched on beside the chosen one.
struct Race {
    rd::Engine e;
    rd::Mixer mixer;

    /// `autopilot`: the player's car raced by the opponent's driver code too, instead of held flat out.
    Race(bool mixed, int cars, bool autopilot = false) {
        rd::registerGameScenes(e);
        // Every pack made beforehand: a pack is synthesized in the background
        // from the first time a car sounds it, a one-off that
        // BM_SynthesizeAllClips measures, not a frame.
        for (std::string_view pack : rd::kEnginePackNames) rd::addEnginePackClips(e.assets(), pack);
        rd::finishClips();
        if (mixed) e.setAudioOutput(&mixer);
        e.loadScene("race");
        e.keyboard().hold(rd::Key::Up);
        if (autopilot) {
            e.frame(kDt);
            const rd::ObjectRef player = e.find("PlayerCars/Car01");
            player->getComponent<rd::VehicleController>()->setControlSource(
                player->addComponent<rd::RacingDriver>());
        }
        // Through the grid, the first race's controls help and the lights:
        // the frames timed are the race's, both cars under way.
        e.frame(kDt);  // the scene is built in the frame after its load
        const rd::Ref<rd::Race> race = e.find("Race")->getComponent<rd::Race>();
        for (int i = 0; i < 60 * 30 && race->phase() != rd::RacePhase::Racing; ++i) e.frame(kDt);
        for (int i = 0; i < 150; ++i) e.frame(kDt);
        const rd::ObjectRef opponents = e.find("OpponentStart/Opponents");
        std::vector<rd::ObjectRef> added;
        for (int k = 0; k < opponents->childCount() && static_cast<int>(added.size()) < cars - 2; ++k) {
            const rd::ObjectRef car = opponents->child(k);
            if (car->activeSelf()) continue;
            car->setActive(true);
            added.push_back(car);
        }
        e.frame(kDt);
        gridUp(added);
        for (int i = 0; i < 89; ++i) e.frame(kDt);  // the new cars' bridges start too
    }

    /// The extra cars all come alive on the opponent's one starting spot; a
    /// race starts them from a grid, three abreast, rows 7 m apart behind it.
    void gridUp(const std::vector<rd::ObjectRef>& cars) {
        if (cars.empty()) return;
        const rd::Ref<rd::RaceTrack> track = e.find("Track")->getComponent<rd::RaceTrack>();
        const std::vector<rd::TrackSample>& line = track->centreLine();
        const int n = static_cast<int>(line.size());
        int at = track->locate(cars[0]->transform().localPosition()).segment;
        float back = 0;
        for (std::size_t i = 0; i < cars.size(); ++i) {
            const float behind = 7.0f * static_cast<float>(i / 3 + 1);
            while (back < behind) {  // walk the centre line backwards, sample by sample
                const int prev = (at + n - 1) % n;
                back += (line[at].p - line[prev].p).length();
                at = prev;
            }
            const rd::TrackSample& s = line[at];
            const rd::Vec3 ahead = line[(at + 1) % n].p - s.p;
            const float across = 4.0f * (static_cast<float>(i % 3) - 1);
            cars[i]->getComponent<rd::VehicleController>()->placeAt(
                {s.p + s.right * across, std::atan2(ahead.x, ahead.z)});
        }
    }
};

void raceFrames(benchmark::State& state, bool mixed, int cars, bool autopilot = false) {
    Race r(mixed, cars, autopilot);
    for (auto _ : state) r.e.frame(kDt);
    if (r.e.errors().count != 0) state.SkipWithError("the race reported errors");
    if (mixed) {
        state.counters["voices"] = r.mixer.voiceCount();
        state.counters["sounding"] = r.mixer.soundingVoices();
    }
    state.counters["per_car"] = benchmark::Counter(static_cast<double>(state.iterations()) * cars,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/// A frame of the race, both chosen cars driving, no audio rendered (sources only advance).
void BM_RaceFrame(benchmark::State& state) { raceFrames(state, false, 2); }
BENCHMARK(BM_RaceFrame)->Unit(benchmark::kMicrosecond);

/// The same with both chosen cars racing: the player's on autopilot beside the opponent.
void BM_RaceFrameBothRacing(benchmark::State& state) { raceFrames(state, false, 2, true); }
BENCHMARK(BM_RaceFrameBothRacing)->Unit(benchmark::kMicrosecond);

/// A frame of the race with the mixer attached: both cars, every voice rendered for 1/60 s.
void BM_RaceFrameMixed(benchmark::State& state) { raceFrames(state, true, 2); }
BENCHMARK(BM_RaceFrameMixed)->Unit(benchmark::kMicrosecond);

/// A frame of the race with N cars driving (the player's and N - 1 opponents), mixer attached, over kWindow.
void BM_RaceCarsMixed(benchmark::State& state) { raceFrames(state, true, static_cast<int>(state.range(0))); }
BENCHMARK(BM_RaceCarsMixed)
    ->Arg(2)
    ->Arg(8)
    ->Arg(16)
    ->Arg(30)
    ->Arg(60)
    ->Iterations(kWindow)
    ->Unit(benchmark::kMicrosecond);

/// The same N cars without audio rendering, over kWindow: the game's own share of the frame.
void BM_RaceCars(benchmark::State& state) { raceFrames(state, false, static_cast<int>(state.range(0))); }
BENCHMARK(BM_RaceCars)->Arg(2)->Arg(8)->Arg(20)->Arg(60)->Iterations(kWindow)->Unit(benchmark::kMicrosecond);

/// Loading the race scene: the old scene unloaded, 122 cars built, the line-up, the first frame.
void BM_LoadRace(benchmark::State& state) {
    rd::Engine e;
    rd::registerGameScenes(e);
    rd::finishClips();  // made before anything is timed, not in the background beside it
    for (auto _ : state) {
        e.loadScene("race");
        e.frame(kDt);
    }
    if (e.errors().count != 0) state.SkipWithError("the race reported errors");
}
BENCHMARK(BM_LoadRace)->Unit(benchmark::kMillisecond);

}  // namespace
