// Audio: mixing a race second, one engine-sound component alone, start-up
// synthesis of the clip library and the memory its clips hold.
#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <future>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/mixer.h"
#include "platform/engineaudio.h"
#include "scenes/scenes.h"
#include "sounddesign/enginepacks.h"
#include "sounddesign/library.h"

namespace {

constexpr float kFrame = 1.0f / 60;

/// Two cars with their crackle sources and wind, the music, a listener; or one
/// engine-sound component alone.
struct Scene {
    rd::Engine e;
    rd::Mixer mixer;
    rd::Ref<rd::EngineSound> engines[2];
    rd::Ref<rd::AudioSource> crackles[2];
    int cars;
    double t = 0;

    explicit Scene(bool race) : cars(race ? 2 : 1) {
        rd::addGameClips(e.assets());
        rd::finishClips();  // made before anything is timed, not in the background beside it
        e.setAudioOutput(&mixer);
        e.addScene("s", [this, race](rd::Engine& en) {
            auto camera = en.createRoot("Camera");
            camera->addComponent<rd::AudioListener>();
            for (int i = 0; i < cars; ++i) {
                auto car = en.createRoot("Car" + std::to_string(i));
                car->transform().setLocalPosition({2.0f * static_cast<float>(i), 0, 5});
                auto es = car->addComponent<rd::EngineSound>();
                es->packName = i ? "four" : "v8";
                es->maxRPM = 7000;
                es->aggressivenessVolume = 0.5f;
                es->windNoise = race ? rd::WindNoise::On : rd::WindNoise::Off;
                engines[i] = es;
                if (race) {
                    crackles[i] = car->createChild("Crackle")->addComponent<rd::AudioSource>();
                    crackles[i]->spatialBlend = 1;
                }
            }
            if (race) {
                auto music = camera->addComponent<rd::AudioSource>();
                music->clip = en.assets().clip("music/0");
                music->loop = true;
                music->playOnEnable = true;
            }
        });
        e.loadScene("s");
        e.frame(0);
    }
    /// One second of driving: throttle up and down through the range, a lift
    /// and a crackle every half second.
    void second() {
        for (int i = 0; i < 60; ++i, t += kFrame) {
            const double phase = std::fmod(t, 4.0);
            for (int c = 0; c < cars; ++c) {
                engines[c]->engineRPM = static_cast<float>(1500 + 5000 * std::fabs(phase / 2 - 1));
                engines[c]->gasPedalPressing = std::fmod(t, 0.5) < 0.4;
                engines[c]->roadSpeed = static_cast<float>(40 * phase);
                if (crackles[c] && i % 30 == 0) {
                    crackles[c]->clip = e.assets().clip("crackle/" + std::to_string((i / 30 + c) % 6));
                    crackles[c]->play();
                }
            }
            e.frame(kFrame);
        }
    }
};

void runSeconds(benchmark::State& state, bool race) {
    Scene s(race);
    s.second();  // warm: every source has come alive
    for (auto _ : state) s.second();
    state.counters["realtime_x"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

/// One second (60 frames) of two engine-sound components with wind, crackles and music, mixed.
void BM_MixRaceSecond(benchmark::State& state) { runSeconds(state, true); }
BENCHMARK(BM_MixRaceSecond)->Unit(benchmark::kMillisecond);

/// One second (60 frames) of one engine-sound component alone, mixed.
void BM_OneEngineSoundSecond(benchmark::State& state) { runSeconds(state, false); }
BENCHMARK(BM_OneEngineSoundSecond)->Unit(benchmark::kMillisecond);

/// Synthesizing the whole clip library afresh, in wall time (it runs on worker
/// threads); cpu_ms is the CPU time of every thread of the process.
void BM_SynthesizeAllClips(benchmark::State& state) {
    std::size_t bytes = 0, clips = 0;
    const std::clock_t cpuBefore = std::clock();
    for (auto _ : state) {
        auto all = rd::synthesizeGameClips();
        bytes = 0;
        for (auto& c : all) bytes += c->bytes();
        clips = all.size();
        benchmark::DoNotOptimize(all.data());
    }
    const double cpuSeconds = static_cast<double>(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    state.counters["cpu_ms"] = 1e3 * cpuSeconds / static_cast<double>(state.iterations());
    state.counters["clips"] = static_cast<double>(clips);
    state.counters["clip_MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_SynthesizeAllClips)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

/// Every engine pack, exterior and interior, made afresh, each batch on a
/// thread of its own (run it on two cores: taskset -c 0,1), in wall time; the
/// memory its clips hold.
void BM_SynthesizeEveryPack(benchmark::State& state) {
    std::size_t bytes = 0, clips = 0;
    for (auto _ : state) {
        std::vector<std::future<std::vector<std::shared_ptr<const rd::ClipSamples>>>> work;
        for (const rd::EnginePackInfo& pack : rd::enginePacks())
            for (bool cabin : {false, true})
                for (rd::synth::ClipBatch& b : rd::enginePackBatches(pack, cabin))
                    work.push_back(std::async(std::launch::async, std::move(b.make)));
        bytes = clips = 0;
        for (auto& w : work)
            for (const auto& c : w.get()) {
                bytes += c->data.size() * sizeof(std::int16_t);
                ++clips;
            }
    }
    state.counters["clips"] = static_cast<double>(clips);
    state.counters["clip_MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_SynthesizeEveryPack)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

/// A music track's length of synthesized samples (30 s of stereo at 48 kHz)
/// turned into a clip: the peak scan and the conversion to 16 bits.
void BM_ClipFromSamples(benchmark::State& state) {
    std::vector<float> samples(2 * 48000 * 30);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.7f * std::sin(0.001f * static_cast<float>(i));
    for (auto _ : state) {
        rd::AudioClip clip("track", 48000, 2, samples);
        benchmark::DoNotOptimize(clip.bytes());
    }
    state.counters["ns_per_sample"] =
        benchmark::Counter(static_cast<double>(samples.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ClipFromSamples)->Unit(benchmark::kMillisecond);

/// The race loaded and driven for a second: the clips it holds (the engine
/// packs are made when first needed: the player's default pack and the
/// opponent's), and the same after the player has tried every pack.
void BM_ClipsHeldByTheRace(benchmark::State& state) {
    auto held = [](rd::Engine& e) {
        std::size_t bytes = 0;
        e.assets().forEachClip([&](const rd::AudioClip& c) { bytes += c.bytes(); });
        return static_cast<double>(bytes) / (1024.0 * 1024.0);
    };
    double atStart = 0, everyPack = 0;
    for (auto _ : state) {
        rd::Engine e;
        rd::registerGameScenes(e);
        e.loadScene("race");
        for (int i = 0; i < 60; ++i) e.frame(1.0f / 60);
        atStart = held(e);
        for (std::string_view pack : rd::kEnginePackNames) rd::addEnginePackClips(e.assets(), pack);
        everyPack = held(e);
    }
    state.counters["race_MiB"] = atStart;
    state.counters["every_pack_MiB"] = everyPack;
}
BENCHMARK(BM_ClipsHeldByTheRace)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
