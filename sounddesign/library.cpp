#include "sounddesign/library.h"

#include <future>
#include <string>

#include "engine/assets.h"
#include "sounddesign/clips.h"
#include "sounddesign/dsp.h"
#include "sounddesign/enginepacks.h"

namespace rd {

namespace {

std::shared_ptr<AudioClip> mono(std::string name, std::vector<float> s) {
    return std::make_shared<AudioClip>(std::move(name), synth::kRate, 1, std::move(s));
}

}  // namespace

std::vector<std::shared_ptr<AudioClip>> synthesizeGameClips() {
    using Clips = std::vector<std::shared_ptr<AudioClip>>;
    // Independent, deterministic pieces of work: each runs on its own thread
    // and the results are joined in a fixed order.
    std::vector<std::future<Clips>> work;
    auto run = [&](auto f) { work.push_back(std::async(std::launch::async, f)); };
    run([] {
        Clips c;
        c.push_back(mono("click", synth::click()));
        c.push_back(mono("hum", synth::hum()));
        for (int i = 0; i < kCrackleClipCount; ++i) c.push_back(mono("crackle/" + std::to_string(i), synth::crackle(i)));
        for (int i = 0; i < 8; ++i) c.push_back(mono("beep/" + std::to_string(i), synth::reverseBeep(i % 4, i >= 4)));
        return c;
    });
    run([] {
        Clips c;
        for (int i = 0; i < 12; ++i) {
            c.push_back(mono("wind/" + std::to_string(i), synth::wind(i % 6, i >= 6)));
            c.push_back(mono("reverse/" + std::to_string(i), synth::reverseWhine(i % 6, i >= 6)));
        }
        return c;
    });
    for (int i = 0; i < kMusicTrackCount; ++i)
        run([i] {
            synth::Track t = synth::music(i);
            return Clips{std::make_shared<AudioClip>("music/" + std::to_string(i), t.rate, 2, std::move(t.interleaved))};
        });
    for (const EnginePackInfo& pack : enginePacks()) run([&pack] { return synthesizeEnginePack(pack); });

    Clips clips;
    for (auto& w : work)
        for (auto& c : w.get()) clips.push_back(std::move(c));
    return clips;
}

void addGameClips(Assets& assets) {
    // Made once: the clips are constants of the program, shared read-only.
    static const std::vector<std::shared_ptr<AudioClip>> library = synthesizeGameClips();
    for (const auto& c : library)
        if (!assets.clip(c->name())) assets.addClip(c);
}

}  // namespace rd
