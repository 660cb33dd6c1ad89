#pragma once
// The front end's way into the engine: typed input, each event handed to the
// engine as it takes it (a pointer queued for the next event step, a key held
// or pressed, the screen resized, a frame run through the frame loop) and, when
// a recording is being made, written as the runner line that does the same.
// A recording is therefore a script: replayed headless it is the same game,
// float for float, because each number is written so that it reads back to the
// same bits.
//
// A platform backend (the SDL window, a browser page) translates its own
// events into these calls and never builds text itself.
#include <cstdint>
#include <ostream>
#include <string_view>

#include "engine/frameloop.h"
#include "platform/gamepad.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

namespace rd {

class Engine;

class InputRecorder {
public:
    /// `record` receives the runner lines; null for none.
    InputRecorder(Engine& engine, std::ostream* record = nullptr);

    /// The recording's first lines: its seed and the scene the program starts in,
    /// which is loaded.
    void begin(std::uint32_t seed, std::string_view scene);
    /// The engine's screen in its units (`screen W H`).
    void screen(float width, float height);
    /// A finger (`pointer PHASE ID X Y`, id 0..1000000) or the mouse (id 0,
    /// hovering: `mouse PHASE X Y`), in the engine's screen units.
    void pointer(const PointerEvent& event);
    /// A driving key held or let go (`hold K` / `release K`).
    void hold(Key key, bool down);
    /// A key pressed once (`key K`).
    void press(Key key);
    /// The application gone to the background (a minimised window) or back
    /// (`background on|off`): the race pauses on it.
    void background(bool away);
    /// A game controller plugged in or pulled out, an axis moved, a button.
    void padConnected(bool connected);
    void padAxis(PadAxis axis, float value);
    void padButton(PadButton button, bool down);
    /// The device's orientation sensor found or lost (`tilt sensor|none`), and
    /// the steering its tilt gives (`tilt V`, -1..1).
    void tiltSensor(bool present);
    void tilt(float steer);
    /// Runs one frame of `elapsedSeconds` of wall time through the frame loop
    /// (`frame S` with the capped time it used); returns that time.
    float frame(double elapsedSeconds);
    /// A comment line in the recording (`# TEXT`).
    void note(std::string_view text);

    /// Whether every line so far reached the recording (true without one).
    bool recordOk() const { return !record_ || static_cast<bool>(*record_); }

private:
    void number(float value);

    Engine& engine_;
    FrameLoop loop_;
    std::ostream* record_;
};

}  // namespace rd
