#pragma once
// Timed routines: move-only C++20 coroutines that a behaviour starts and owns.
//
//   Routine Bekle() { co_await _wait; ... }          // _wait is a Wait built once
//   Routine Pulse() { for (;;) co_await nextFrame; }
//
// A Wait is a reusable value of a fixed number of game seconds. Any number of
// routines may wait on one, each for the full length from its own start. A
// routine resumes in the routine pass of the first frame whose game time is at or
// past its start plus the length, at most once a frame.
#include <coroutine>
#include <exception>
#include <utility>

namespace rd {

/// What a suspended routine needs from the engine: the clock it waits on.
class RoutineClock {
public:
    virtual double gameTime() const = 0;
    virtual long frameIndex() const = 0;

protected:
    ~RoutineClock() = default;
};

class Routine {
public:
    struct promise_type {
        RoutineClock* clock = nullptr;
        double resumeAt = 0;    // game time at which the wait ends
        long resumeFrame = -1;  // or the frame after which a one-frame wait ends
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    Handle release() { return std::exchange(h_, {}); }
    explicit operator bool() const { return static_cast<bool>(h_); }

private:
    explicit Routine(Handle h) : h_(h) {}
    void reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

/// A reusable wait of a fixed number of seconds of game time.
class Wait {
public:
    explicit Wait(float seconds = 0) : seconds_(seconds) {}
    float seconds() const { return seconds_; }

    struct Awaiter {
        float seconds;
        bool await_ready() const noexcept { return false; }
        void await_suspend(Routine::Handle h) const noexcept {
            auto& p = h.promise();
            p.resumeAt = p.clock->gameTime() + seconds;
            p.resumeFrame = -1;
        }
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() const noexcept { return {seconds_}; }

private:
    float seconds_;
};

/// Waits until the next frame's routine pass.
struct NextFrame {
    struct Awaiter {
        bool await_ready() const noexcept { return false; }
        void await_suspend(Routine::Handle h) const noexcept {
            auto& p = h.promise();
            p.resumeFrame = p.clock->frameIndex();
        }
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() const noexcept { return {}; }
};
inline constexpr NextFrame nextFrame{};

}  // namespace rd
