#pragma once
// A wait-free hand-over of a value from one thread to another: a triple
// buffer. The writer fills its back buffer and publishes it; the reader takes
// the newest published one. Neither ever waits, locks or allocates; a value
// published twice before the reader looks is replaced by the newer one, so
// what goes through must be state (the latest parameters), not events.
#include <atomic>
#include <cstddef>

namespace rd {

template <class T>
class TripleBuffer {
public:
    /// The writer's buffer: holds whatever was in it two publishes ago.
    T& back() { return slots_[back_]; }
    /// Hands the back buffer to the reader; the writer gets a free one.
    void publish() { back_ = middle_.exchange(back_ | kFresh, std::memory_order_acq_rel) & kIndex; }

    /// Takes the newest published value, if there is one the reader has not
    /// taken yet; returns whether it did.
    bool acquire() {
        if (!(middle_.load(std::memory_order_relaxed) & kFresh)) return false;
        front_ = middle_.exchange(front_, std::memory_order_acq_rel) & kIndex;
        return true;
    }
    /// The reader's buffer: the value last acquired.
    const T& front() const { return slots_[front_]; }

private:
    static constexpr unsigned kIndex = 3, kFresh = 4;
    // Each index on a cache line of its own: a side writing its own index does
    // not take the shared one (or the other side's) away from the other core.
    static constexpr std::size_t kLine = 64;
    T slots_[3]{};
    alignas(kLine) unsigned back_ = 0;                // the writer's alone
    alignas(kLine) std::atomic<unsigned> middle_{1};  // shared: index, and whether it is fresh
    alignas(kLine) unsigned front_ = 2;               // the reader's alone
};

}  // namespace rd
