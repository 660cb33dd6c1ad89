#include "fileio/interrupt.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "fileio/temporaries.h"

namespace rd::fileio {

namespace {

// The only state a signal handler may touch: lock-free atomics.
std::atomic<int> caught{0};
std::atomic<bool> stopping{false};

void onSignal(int signal) {
    int none = 0;
    if (caught.compare_exchange_strong(none, signal)) {
        stopping.store(true);
        return;
    }
    // The second signal: nothing half-written stays behind, and the process
    // dies by the signal, as the one who sent it twice expects.
    removeTemporariesNow();
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

}  // namespace

void catchInterrupts() {
    static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // A write or a read the signal lands in goes on; the run stops between frames.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int interruptSignal() { return caught.load(); }

bool stopRequested() { return stopping.load(std::memory_order_relaxed); }

void requestStop() { stopping.store(true); }

std::string signalName(int signal) {
    if (signal == SIGINT) return "SIGINT";
    if (signal == SIGTERM) return "SIGTERM";
    return "signal " + std::to_string(signal);
}

void resetInterrupts() {
    caught.store(0);
    stopping.store(false);
}

}  // namespace rd::fileio
