#include "sounddesign/library.h"

#include <future>
#include <map>
#include <mutex>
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

using Clips = std::vector<std::shared_ptr<AudioClip>>;

namespace {

/// Runs independent, deterministic pieces of work each on its own thread and
/// joins the results in a fixed order.
class Parallel {
public:
    template <class F>
    void run(F f) {
        work_.push_back(std::async(std::launch::async, std::move(f)));
    }
    Clips join() {
        Clips clips;
        for (auto& w : work_)
            for (auto& c : w.get()) clips.push_back(std::move(c));
        return clips;
    }

private:
    std::vector<std::future<Clips>> work_;
};

/// Everything but the engine packs.
void runBaseClips(Parallel& p) {
    p.run([] {
        Clips c;
        c.push_back(mono("click", synth::click()));
        c.push_back(mono("hum", synth::hum()));
        for (int i = 0; i < kCrackleClipCount; ++i)
            c.push_back(mono("crackle/" + std::to_string(i), synth::crackle(i)));
        for (int i = 0; i < 8; ++i)
            c.push_back(mono("beep/" + std::to_string(i), synth::reverseBeep(i % 4, i >= 4)));
        return c;
    });
    // The wind and the whine are as long in the making as a music track: each on
    // its own thread, so that neither holds the start-up back.
    p.run([] {
        Clips c;
        for (int i = 0; i < 12; ++i)
            c.push_back(mono("wind/" + std::to_string(i), synth::wind(i % 6, i >= 6)));
        return c;
    });
    p.run([] {
        Clips c;
        for (int i = 0; i < 12; ++i)
            c.push_back(mono("reverse/" + std::to_string(i), synth::reverseWhine(i % 6, i >= 6)));
        return c;
    });
    for (int i = 0; i < kMusicTrackCount; ++i)
        p.run([i] {
            synth::Track t = synth::music(i);
            return Clips{std::make_shared<AudioClip>("music/" + std::to_string(i), t.rate, 2,
                                                     std::move(t.interleaved))};
        });
}

void runPack(Parallel& p, const EnginePackInfo& pack) {
    for (bool cabin : {false, true})
        p.run([&pack, cabin] { return synthesizeEnginePackVariant(pack, cabin); });
}

/// A pack's clips, made (in the background) on the first request and kept for
/// the process, shared read-only by every engine (the packs are constants of
/// the program).
std::shared_future<Clips> packWork(const EnginePackInfo& pack) {
    // The synthesis's own shared table exists before the map of work, so that at
    // exit it outlives the map, whose destruction waits for unfinished work: a
    // program that ends while a pack is still being made must not pull the
    // table from under it.
    synth::sineTable();
    static std::mutex mutex;
    static std::map<std::string, std::shared_future<Clips>> made;
    const std::lock_guard<std::mutex> lock(mutex);
    auto it = made.find(pack.name);
    if (it == made.end()) {
        auto work = std::async(std::launch::async, [&pack] {
            Parallel p;
            runPack(p, pack);
            return p.join();
        });
        it = made.emplace(pack.name, work.share()).first;
    }
    return it->second;
}

/// The map keeps the work, so the clips outlive the future returned.
const Clips& packClips(const EnginePackInfo& pack) { return packWork(pack).get(); }

void addClips(Assets& assets, const Clips& clips) {
    for (const auto& c : clips)
        if (!assets.clip(c->name())) assets.addClip(c);
}

}  // namespace

Clips synthesizeGameClips() {
    Parallel p;
    runBaseClips(p);
    for (const EnginePackInfo& pack : enginePacks()) runPack(p, pack);
    return p.join();
}

void addEnginePackClips(Assets& assets, std::string_view packName) {
    if (const EnginePackInfo* pack = findEnginePack(packName)) addClips(assets, packClips(*pack));
}

void prepareEnginePack(std::string_view packName) {
    if (const EnginePackInfo* pack = findEnginePack(packName)) packWork(*pack);
}

void addGameClips(Assets& assets) {
    // Made once: the clips are constants of the program, shared read-only.
    static const Clips base = [] {
        Parallel p;
        runBaseClips(p);
        return p.join();
    }();
    addClips(assets, base);
    // An engine pack is made when one of its clips is first asked for.
    assets.setClipMaker([](Assets& a, const std::string& name) {
        constexpr std::string_view prefix = "engine/";
        if (name.compare(0, prefix.size(), prefix) != 0) return;
        const std::size_t end = name.find('/', prefix.size());
        addEnginePackClips(a, std::string_view(name).substr(prefix.size(), end - prefix.size()));
    });
}

}  // namespace rd
