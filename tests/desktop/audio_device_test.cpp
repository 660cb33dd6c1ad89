// The SDL sound device, on SDL's dummy driver: no sound card, no display.
#include "desktop/audio_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <sstream>
#include <thread>

#include "desktop/input.h"
#include "engine/engine.h"
#include "engine/mixer.h"

namespace {

/// A scene with one looping tone, heard through a mixer.
struct Tone {
    rd::Engine e;
    rd::Mixer mixer;
    Tone() {
        e.addScene("t", [](rd::Engine& en) {
            en.createRoot("Listener")->addComponent<rd::AudioListener>();
            // 4800 samples at 48000 a second last 0.1 s, which holds exactly 44 periods of 440 Hz,
            // so the loop joins without a jump.
            std::vector<float> s(4800);
            for (std::size_t i = 0; i < s.size(); ++i)
                s[i] = 0.5f * static_cast<float>(
                                  std::sin(2 * std::numbers::pi * 440 * static_cast<double>(i) / 48000));
            auto src = en.createRoot("S")->addComponent<rd::AudioSource>();
            src->clip = en.assets().addClip(std::make_shared<rd::AudioClip>("tone", 48000, 1, s));
            src->loop = true;
            src->playOnEnable = true;
        });
        e.loadScene("t");
        // Loading takes effect in the next frame; a frame of zero length builds the scene without
        // advancing time.
        e.frame(0);
    }
    /// Runs frames in real time for `seconds`.
    void run(double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            // The simulated step nearly matches the 16 ms sleep, so game time keeps roughly in
            // step with a device that pulls in real time.
            e.frame(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
    }
};

TEST(AudioDevice, TheDevicePullsTheMixerOnItsOwnThreadAndPausesWithTheWindow) {
    // Set before the device is opened, because SDL picks its audio driver from the environment
    // when audio is initialised.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Tone t;
    // Declared after the Tone, so it is destroyed first, while the mixer it pulls from still
    // exists.
    rd::AudioDevice device;
    std::ostringstream log;
    ASSERT_TRUE(device.open(t.mixer, log)) << log.str();
    EXPECT_TRUE(log.str().empty());
    EXPECT_TRUE(t.mixer.deviceDriven());
    EXPECT_GT(device.bufferFrames(), 0);
    // kBufferFrames is an upper bound; a smaller buffer is accepted too.
    EXPECT_LE(device.bufferFrames(), rd::AudioDevice::kBufferFrames);
    t.e.setAudioOutput(&t.mixer);
    t.run(0.4);
    const long long pulled = t.mixer.framesRendered();
    // At 48000 frames a second, 0.4 s would give about 19200. Asking for more than 4800 leaves
    // room for a slow start on a busy machine.
    EXPECT_GT(pulled, 48000 / 10) << "the device's thread renders on its own";
    EXPECT_GT(t.mixer.soundingVoices(), 0);
    // The tone's amplitude is 0.5, so 0.2 proves that it is audible without fixing the exact
    // mixing gain.
    EXPECT_GT(t.mixer.peak(), 0.2f);

    device.pause(true);
    t.run(0.1);  // a callback under way when it paused still reports
    const long long atPause = t.mixer.framesRendered();
    t.run(0.3);
    EXPECT_EQ(t.mixer.framesRendered(), atPause) << "paused: nothing pulled";
    device.pause(false);
    t.run(0.3);
    EXPECT_GT(t.mixer.framesRendered(), atPause);
    device.close();
    t.e.setAudioOutput(nullptr);
}

TEST(AudioDevice, WithoutADeviceTheGameRunsSilentWithOneLine) {
    // A driver name that SDL does not know makes opening fail the same way on machines with and
    // without a sound card.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    Tone t;
    rd::AudioDevice device;
    std::ostringstream log;
    EXPECT_FALSE(device.open(t.mixer, log));
    EXPECT_FALSE(device.isOpen());
    EXPECT_FALSE(t.mixer.deviceDriven());
    const std::string line = log.str();
    EXPECT_NE(line.find("the game runs silent"), std::string::npos) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
    EXPECT_EQ(device.underruns(), 0);
    // The environment belongs to the whole process, so the dummy driver is put back for tests that
    // run later in it.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// The window's game and sound wait while nobody can see or hear it, and only then:
// on a desktop, losing the keyboard's focus to another window goes on playing.
TEST(WindowPause, MinimisedHiddenOrInTheBackgroundWaitsAndComesBackWhenShown) {
    auto window = [](Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        return e;
    };
    auto app = [](Uint32 type) {
        SDL_Event e{};
        e.type = type;
        return e;
    };
    // `before` is the paused state when the event arrives and `after` the state expected from it.
    // Rows where the two are equal are events that must leave the state alone.
    struct Case {
        const char* what;
        SDL_Event event;
        bool before, after;
    };
    // Losing focus neither starts nor ends a pause, so both starting states are tried. On the way
    // back from the background, only the event sent after the return resumes; the one announcing
    // it does not.
    const Case cases[] = {
        {"minimised", window(SDL_WINDOWEVENT_MINIMIZED), false, true},
        {"hidden", window(SDL_WINDOWEVENT_HIDDEN), false, true},
        {"restored", window(SDL_WINDOWEVENT_RESTORED), true, false},
        {"shown", window(SDL_WINDOWEVENT_SHOWN), true, false},
        {"focus lost", window(SDL_WINDOWEVENT_FOCUS_LOST), false, false},
        {"focus lost while minimised", window(SDL_WINDOWEVENT_FOCUS_LOST), true, true},
        {"resized", window(SDL_WINDOWEVENT_RESIZED), true, true},
        {"going to the background", app(SDL_APP_WILLENTERBACKGROUND), false, true},
        {"in the background", app(SDL_APP_DIDENTERBACKGROUND), false, true},
        {"about to come back", app(SDL_APP_WILLENTERFOREGROUND), true, true},
        {"back in the foreground", app(SDL_APP_DIDENTERFOREGROUND), true, false},
        {"a key", app(SDL_KEYDOWN), true, true},
    };
    for (const Case& c : cases) EXPECT_EQ(rd::desk::pausedAfter(c.event, c.before), c.after) << c.what;
}

}  // namespace
