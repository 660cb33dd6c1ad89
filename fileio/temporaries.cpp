/*
 * Keeps paths in fixed static storage with an atomic state per slot, so claiming, releasing and
 * unlinking take no lock and allocate nothing.
 */
#include "fileio/temporaries.h"

#include <unistd.h>

#include <atomic>
#include <cstring>

namespace rd::fileio {

namespace {

constexpr int kSlots = 64;
constexpr std::size_t kPathBytes = 4096;

struct Slot {
    std::atomic<int> state{0};  // 0 free, 1 being written, 2 holds a path
    char path[kPathBytes];
};
Slot slots[kSlots];

}  // namespace

int registerTemporary(const std::string& path) {
    // A 4095-byte path still fits with its terminator; 4096 is refused.
    if (path.size() >= kPathBytes) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        if (!slots[i].state.compare_exchange_strong(expected, 1)) continue;
        std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
        // Stored last, so a reader that sees 2 also sees the whole path.
        slots[i].state.store(2, std::memory_order_release);
        return i;
    }
    return -1;
}

void forgetTemporary(int slot) {
    // The -1 of a failed registration is ignored here.
    if (slot >= 0 && slot < kSlots) slots[slot].state.store(0, std::memory_order_release);
}

void removeTemporariesNow() {
    for (Slot& s : slots)
        if (s.state.load(std::memory_order_acquire) == 2) unlink(s.path);
}

}  // namespace rd::fileio
