// The mixer's two sides: the device callback's block, the game thread's share
// of a race frame, the cost per voice and sample, and how soon a change is heard.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

#include "engine/engine.h"
#include "engine/mixer.h"
#include "platform/audio.h"
#include "platform/vehicle.h"
#include "scenes/scenes.h"
#include "sounddesign/library.h"

namespace {

constexpr float kDt = 1.0f / 60;
constexpr int kBlock = rd::MixerDevice::kMaxBlock;

/// The race scene under way (both cars driving, every bridge started), its
/// mixer driven by a device.
struct Race {
    rd::Engine e;
    rd::Mixer mixer;
    Race() {
        rd::registerGameScenes(e);
        rd::finishClips();  // made before anything is timed, not in the background beside it
        mixer.setDeviceDriven(true);
        e.setAudioOutput(&mixer);
        e.loadScene("race");
        e.keyboard().hold(rd::Key::Up);
    }
    /// Runs frames, pulling the device in step as a callback would.
    void drive(int frames, std::vector<float>& buffer) {
        for (int i = 0; i < frames; ++i) {
            e.frame(kDt);
            for (int b = 0; b < 3; ++b) mixer.device().render(buffer.data(), kBlock);
        }
    }
};

/// Times the device's blocks of the race's mix, a game frame (untimed) every
/// third block as the device's pace and the game's have it.
void timeDeviceBlocks(benchmark::State& state, Race& r, std::vector<float>& buffer) {
    int n = 0;
    for (auto _ : state) {
        r.mixer.device().render(buffer.data(), kBlock);
        benchmark::DoNotOptimize(buffer.data());
        if (++n % 3 == 0) {
            state.PauseTiming();
            r.e.frame(kDt);
            state.ResumeTiming();
        }
    }
    if (r.e.errors().count != 0) state.SkipWithError("the race reported errors");
    state.counters["voices"] = r.mixer.voiceCount();
    state.counters["sounding"] = r.mixer.soundingVoices();
}

/// The device callback: one 256-frame block of the race's mix (both cars, crackle, wind, music).
void BM_DeviceBlockRace(benchmark::State& state) {
    Race r;
    std::vector<float> buffer(2 * kBlock);
    r.drive(240, buffer);
    timeDeviceBlocks(state, r, buffer);
}
BENCHMARK(BM_DeviceBlockRace)->Unit(benchmark::kMicrosecond);

/// The same block with every sound of a contact and the road playing on both
/// cars besides the engines: an impact (looped, so it never ends), the scrape,
/// the squeal, the verge, the grass and the wind, each at a third of full level.
void BM_DeviceBlockRaceEverySound(benchmark::State& state) {
    Race r;
    std::vector<float> buffer(2 * kBlock);
    r.drive(240, buffer);
    for (const char* car : {"PlayerCars/Car01", "OpponentStart/Opponents/Car01"}) {
        const rd::ObjectRef noises = r.e.find(std::string(car) + "/Noises");
        if (!noises) {
            state.SkipWithError("no noises on the car");
            return;
        }
        // Held at their levels: nothing turns them down.
        noises->getComponent<rd::VehicleNoises>()->setEnabled(false);
        for (const char* name : {"Impact", "Scrape", "Squeal", "Verge", "Grass", "Wind"}) {
            const rd::Ref<rd::AudioSource> s = noises->find(name)->getComponent<rd::AudioSource>();
            if (!s->clip) s->clip = r.e.assets().clip("impact/3");
            s->loop = true;
            s->volume = 0.33f;
            s->play();
        }
    }
    r.drive(30, buffer);
    timeDeviceBlocks(state, r, buffer);
}
BENCHMARK(BM_DeviceBlockRaceEverySound)->Unit(benchmark::kMicrosecond);

/// The game thread's race frame with the mixer attached, while a device thread
/// pulls 256-frame blocks on another core. The frames run far faster than real
/// time, so the device pulls as fast as it can to keep its reports coming.
void BM_RaceFrameGameSide(benchmark::State& state) {
    Race r;
    std::vector<float> buffer(2 * kBlock);
    r.drive(240, buffer);
    std::atomic<bool> stop{false};
    std::thread device([&] {
        std::vector<float> out(2 * kBlock);
        while (!stop.load(std::memory_order_relaxed)) r.mixer.device().render(out.data(), kBlock);
    });
    for (auto _ : state) r.e.frame(kDt);
    stop = true;
    device.join();
    if (r.e.errors().count != 0) state.SkipWithError("the race reported errors");
    state.counters["voices"] = r.mixer.voiceCount();
}
BENCHMARK(BM_RaceFrameGameSide)->Unit(benchmark::kMicrosecond);

/// N looping voices, resampled (pitch 1.13), placed and panned, one 256-frame
/// block, `lanes` frames at a time (0: as wide as the processor goes): the
/// cost per voice and output sample.
void mixVoices(benchmark::State& state, int voices, int lanes) {
    rd::Engine e;
    rd::Mixer mixer;
    mixer.setDeviceDriven(true);
    if (lanes != 0) {
        mixer.device().setLanes(lanes);
        if (mixer.device().lanes() != lanes) {
            state.SkipWithError("the processor has no vectors that wide");
            return;
        }
    }
    e.setAudioOutput(&mixer);
    e.addScene("v", [voices](rd::Engine& en) {
        en.createRoot("Listener")->addComponent<rd::AudioListener>();
        std::vector<float> s(48000);
        for (std::size_t i = 0; i < s.size(); ++i)
            s[i] = 0.1f *
                   static_cast<float>(std::sin(2 * std::numbers::pi * 220 * static_cast<double>(i) / 48000));
        auto clip = en.assets().addClip(std::make_shared<rd::AudioClip>("v", 48000, 1, s));
        for (int k = 0; k < voices; ++k) {
            auto o = en.createRoot("V" + std::to_string(k));
            o->transform().setLocalPosition({static_cast<float>(k % 7) - 3, 0, 4});
            auto src = o->addComponent<rd::AudioSource>();
            src->clip = clip;
            src->loop = true;
            src->pitch = 1.13f;
            src->spatialBlend = 1;
            src->dopplerLevel = 0;
            src->playOnEnable = true;
        }
    });
    e.loadScene("v");
    e.frame(0);
    std::vector<float> buffer(2 * kBlock);
    e.frame(kDt);
    for (int i = 0; i < 8; ++i) mixer.device().render(buffer.data(), kBlock);  // past the frame's ramp
    for (auto _ : state) {
        mixer.device().render(buffer.data(), kBlock);
        benchmark::DoNotOptimize(buffer.data());
    }
    e.frame(0);
    if (mixer.soundingVoices() != voices) state.SkipWithError("not every voice sounded");
    state.counters["per_voice_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * voices * kBlock,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_MixVoices(benchmark::State& state) { mixVoices(state, static_cast<int>(state.range(0)), 0); }
BENCHMARK(BM_MixVoices)->RangeMultiplier(2)->Range(1, 128)->Unit(benchmark::kMicrosecond);

/// The same at each width the device has loops for (voices, lanes).
void BM_MixVoicesAtWidth(benchmark::State& state) {
    mixVoices(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
}
BENCHMARK(BM_MixVoicesAtWidth)->ArgsProduct({{32, 128}, {4, 8, 16}})->Unit(benchmark::kMicrosecond);

/// From the game thread's hand-over of a frame to the end of the device's first
/// block that plays it, with the device pulling 256-frame blocks in real time:
/// at most one buffer (5.3 ms) plus the block's render.
void BM_ParameterLatency(benchmark::State& state) {
    Race r;
    std::vector<float> buffer(2 * kBlock);
    r.drive(60, buffer);
    std::atomic<bool> stop{false};
    std::thread device([&] {
        std::vector<float> out(2 * kBlock);
        auto next = std::chrono::steady_clock::now();
        while (!stop.load(std::memory_order_relaxed)) {
            r.mixer.device().render(out.data(), kBlock);
            next += std::chrono::microseconds(1000000 * kBlock / 48000);
            std::this_thread::sleep_until(next);
        }
    });
    auto& reports = r.mixer.device().reports();
    double worst = 0;
    for (auto _ : state) {
        r.e.frame(kDt);
        const std::uint64_t published = r.mixer.snapshotsPublished();
        const auto from = std::chrono::steady_clock::now();
        while (!(reports.acquire() && reports.front().snapshot >= published)) std::this_thread::yield();
        worst = std::max(
            worst,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count());
    }
    stop = true;
    device.join();
    state.counters["worst_ms"] = worst;
    state.counters["worst_buffers"] = worst / (1000.0 * kBlock / 48000);
}
BENCHMARK(BM_ParameterLatency)->Unit(benchmark::kMillisecond)->Iterations(60)->UseRealTime();

}  // namespace
