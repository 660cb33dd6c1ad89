#include "sounddesign/library.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "engine/assets.h"
#include "sounddesign/clips.h"
#include "sounddesign/dsp.h"
#include "sounddesign/enginepacks.h"

namespace rd {

using synth::ClipBatch;
using Clips = std::vector<std::shared_ptr<AudioClip>>;
using Made = std::vector<std::shared_ptr<const ClipSamples>>;

namespace {

ClipBatch mono(std::string name, std::vector<float> (*make)()) {
    return {{name}, [make] { return Made{makeClipSamples(synth::kRate, 1, make())}; }};
}

/// A family of mono variants, `count` of them, made together.
template <class F>
ClipBatch monoFamily(const std::string& family, int count, F make) {
    ClipBatch b;
    for (int i = 0; i < count; ++i) b.names.push_back(family + "/" + std::to_string(i));
    b.make = [count, make] {
        Made m;
        for (int i = 0; i < count; ++i) m.push_back(makeClipSamples(synth::kRate, 1, make(i)));
        return m;
    };
    return b;
}

/// Everything but the engine packs, the quick ones first. The wind and the
/// whine are as long in the making as a music track: each family is one batch.
std::vector<ClipBatch> baseBatches() {
    std::vector<ClipBatch> b;
    b.push_back(mono("hum", synth::hum));
    b.push_back(mono("click", synth::click));
    b.push_back(monoFamily("crackle", kCrackleClipCount, [](int i) { return synth::crackle(i); }));
    b.push_back(monoFamily("impact", synth::kImpactClipCount, [](int i) { return synth::impact(i); }));
    b.push_back(mono("scrape", synth::scrape));
    b.push_back(mono("squeal", synth::squeal));
    b.push_back(mono("gravel", synth::gravel));
    b.push_back(mono("grass", synth::grass));
    b.push_back(monoFamily("beep", 8, [](int i) { return synth::reverseBeep(i % 4, i >= 4); }));
    b.push_back(monoFamily("wind", 12, [](int i) { return synth::wind(i % 6, i >= 6); }));
    b.push_back(monoFamily("reverse", 12, [](int i) { return synth::reverseWhine(i % 6, i >= 6); }));
    for (int i = 0; i < kMusicTrackCount; ++i)
        b.push_back({{"music/" + std::to_string(i)}, [i] {
                         const synth::Track t = synth::music(i);
                         return Made{makeClipSamples(t.rate, 2, t.interleaved)};
                     }});
    return b;
}

std::vector<ClipBatch> packBatches(const EnginePackInfo& pack) {
    std::vector<ClipBatch> b = enginePackBatches(pack, false);
    for (ClipBatch& c : enginePackBatches(pack, true)) b.push_back(std::move(c));
    return b;
}

/// A batch in the making: run once, by a worker or by the first reader of one
/// of its clips, whichever comes first; a reader that comes while a worker
/// runs it waits for it.
class Job {
public:
    explicit Job(std::function<Made()> work) : work_(std::move(work)) {}
    const Made& made() {
        std::call_once(once_, [this] {
            made_ = work_();
            work_ = nullptr;
        });
        return made_;
    }

private:
    std::once_flag once_;
    std::function<Made()> work_;
    Made made_;
};

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
// A page without cross-origin isolation has no threads: the batches wait for
// their first reader or for makeNextClipBatch(), on the main thread.
constexpr bool kThreads = false;
#else
constexpr bool kThreads = true;
#endif

/// The library's worker threads: they make the batches in the order asked for.
class Workers {
public:
    static Workers& get() {
        static Workers workers;
        return workers;
    }
    void setCores(int cores) {
        const std::lock_guard<std::mutex> lock(mutex_);
        limit_ = workersFor(cores);
    }
    /// Makes the first batch no worker has taken, on this thread.
    bool makeNext() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (queue_.empty()) return false;
        const std::shared_ptr<Job> job = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        job->made();
        lock.lock();
        if (queue_.empty() && running_ == 0 && whenIdle_) {
            const std::function<void()> idle = whenIdle_;
            lock.unlock();
            idle();
        }
        return true;
    }
    void whenIdle(std::function<void()> f) {
        const std::lock_guard<std::mutex> lock(mutex_);
        whenIdle_ = std::move(f);
    }
    void add(std::shared_ptr<Job> job) {
        const std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(job));
        // Another worker while there is more waiting than idle workers to take it.
        if (static_cast<int>(queue_.size()) > idle_ && static_cast<int>(threads_.size()) < limit_)
            threads_.emplace_back([this] { work(); });
        wake_.notify_one();
    }
    ~Workers() {
        {
            // Batches not begun by now are not needed: the program is ending.
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

private:
    /// One core is left to the game, and a few workers are enough: the first
    /// frames of a race need a handful of batches, begun first, and more
    /// workers would only contend with the game (and whatever else runs) for
    /// the cores while the rest is made.
    static int workersFor(int cores) { return kThreads ? std::clamp(cores - 1, 1, 4) : 0; }

    Workers() = default;
    void work() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            ++idle_;
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            --idle_;
            if (stopping_) return;
            const std::shared_ptr<Job> job = std::move(queue_.front());
            queue_.pop_front();
            ++running_;
            lock.unlock();
            job->made();
            lock.lock();
            --running_;
            if (queue_.empty() && running_ == 0 && whenIdle_) {
                const std::function<void()> idle = whenIdle_;
                lock.unlock();
                idle();
                lock.lock();
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Job>> queue_;
    std::vector<std::thread> threads_;
    int limit_ = workersFor(static_cast<int>(std::thread::hardware_concurrency()));
    std::function<void()> whenIdle_;
    int idle_ = 0;     // workers waiting for work
    int running_ = 0;  // batches being made by workers
    bool stopping_ = false;
};

/// The batches' clips, made in the background: each clip's samples are waited
/// for (or made there and then) when it is first read.
Clips inTheBackground(std::vector<ClipBatch> batches) {
    Clips clips;
    for (ClipBatch& b : batches) {
        auto job = std::make_shared<Job>(std::move(b.make));
        for (std::size_t i = 0; i < b.names.size(); ++i)
            clips.push_back(std::make_shared<AudioClip>(b.names[i], [job, i] { return job->made()[i]; }));
        Workers::get().add(std::move(job));
    }
    return clips;
}

std::mutex& libraryMutex() {
    static std::mutex m;
    return m;
}

/// Every clip asked for so far, for finishClips().
Clips& everyClip() {
    static Clips all;
    return all;
}

/// A pack's clips, put in the making on the first request and kept for the
/// process, shared read-only by every engine (the packs are constants of the
/// program).
const Clips& packClips(const EnginePackInfo& pack) {
    const std::lock_guard<std::mutex> lock(libraryMutex());
    static std::map<std::string, Clips> made;
    auto it = made.find(pack.name);
    if (it == made.end()) {
        it = made.emplace(pack.name, inTheBackground(packBatches(pack))).first;
        everyClip().insert(everyClip().end(), it->second.begin(), it->second.end());
    }
    return it->second;
}

const Clips& baseClips() {
    const std::lock_guard<std::mutex> lock(libraryMutex());
    static const Clips base = [] {
        Clips c = inTheBackground(baseBatches());
        everyClip().insert(everyClip().end(), c.begin(), c.end());
        return c;
    }();
    return base;
}

void addClips(Assets& assets, const Clips& clips) {
    for (const auto& c : clips)
        if (!assets.clip(c->name())) assets.addClip(c);
}

}  // namespace

Clips synthesizeGameClips() {
    std::vector<ClipBatch> batches = baseBatches();
    for (const EnginePackInfo& pack : enginePacks())
        for (ClipBatch& b : packBatches(pack)) batches.push_back(std::move(b));
    // Each batch on a thread of its own, joined in a fixed order.
    std::vector<std::future<Made>> work;
    for (const ClipBatch& b : batches)
        work.push_back(std::async(kThreads ? std::launch::async : std::launch::deferred, b.make));
    Clips clips;
    for (std::size_t k = 0; k < batches.size(); ++k) {
        const Made made = work[k].get();
        for (std::size_t i = 0; i < made.size(); ++i) {
            const std::shared_ptr<const ClipSamples> samples = made[i];
            clips.push_back(std::make_shared<AudioClip>(batches[k].names[i], [samples] { return samples; }));
        }
    }
    return clips;
}

void addEnginePackClips(Assets& assets, std::string_view packName) {
    if (const EnginePackInfo* pack = findEnginePack(packName)) addClips(assets, packClips(*pack));
}

void prepareEnginePack(std::string_view packName) {
    if (const EnginePackInfo* pack = findEnginePack(packName)) packClips(*pack);
}

void addGameClips(Assets& assets) {
    addClips(assets, baseClips());
    // An engine pack is made when one of its clips is first asked for.
    assets.setClipMaker([](Assets& a, const std::string& name) {
        constexpr std::string_view prefix = "engine/";
        if (name.compare(0, prefix.size(), prefix) != 0) return;
        const std::size_t end = name.find('/', prefix.size());
        addEnginePackClips(a, std::string_view(name).substr(prefix.size(), end - prefix.size()));
    });
}

void finishClips() {
    Clips all;
    {
        const std::lock_guard<std::mutex> lock(libraryMutex());
        all = everyClip();
    }
    for (const auto& c : all) c->data();
}

void setSynthesisCores(int cores) { Workers::get().setCores(cores); }

bool makeNextClipBatch() { return Workers::get().makeNext(); }

void whenClipsMade(std::function<void()> f) { Workers::get().whenIdle(std::move(f)); }

}  // namespace rd
