/*
 * Applies typed input to the engine and, when a stream was given, writes the script line that
 * repeats it. The engine call comes first and does not depend on the stream, so the game runs the
 * same with or without a recording. Lines carry no timestamps: input takes its place in time from
 * the frame lines around it, so callers must make their calls in the order the game should see
 * them. Positions, sizes and times pass through one helper that writes a blank and then the
 * number.
 */
#include "runner/recorder.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "engine/engine.h"

namespace rd {

namespace {
// A move is the default, so a phase without a case of its own is written as a move.
const char* phaseName(PointerPhase phase) {
    switch (phase) {
        case PointerPhase::Down:
            return "down";
        case PointerPhase::Up:
            return "up";
        case PointerPhase::Cancel:
            return "cancel";
        default:
            return "move";
    }
}
}  // namespace

InputRecorder::InputRecorder(Engine& engine, std::ostream* record)
    : engine_(engine), loop_(engine), record_(record) {}

void InputRecorder::number(float value) {
    // The shortest text that reads back to the same float.
    char text[32];
#if defined(__cpp_lib_to_chars) || !defined(_LIBCPP_VERSION)
    // to_chars writes no terminating zero, so the end pointer alone tells how much of the buffer
    // is text.
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
#else
    // An older C++ library (the web build's) without to_chars for floats: the
    // fewest significant digits that read back the same.
    int length = 0;
    // Nine significant digits bring back any finite float; 0.1f already stops at one digit, as
    // 0.1.
    for (int digits = 1; digits <= 9; ++digits) {
        length = std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) break;
    }
    const char* end = text + length;
#endif
    *record_ << ' ';
    record_->write(text, end - text);
}

void InputRecorder::begin(std::uint32_t seed, std::string_view scene) {
    engine_.loadScene(scene);
    // The seed is written but not applied here; the engine must already be running on it for a
    // replay to match.
    if (record_) *record_ << "seed " << seed << "\nload " << scene << '\n';
}

void InputRecorder::screen(float width, float height) {
    engine_.screen().setSize(width, height);
    if (!record_) return;
    *record_ << "screen";
    number(width);
    number(height);
    *record_ << '\n';
}

void InputRecorder::pointer(const PointerEvent& event) {
    engine_.queuePointer(event);
    if (!record_) return;
    // The mouse line has no cancel word, so a cancelled mouse is written as a pointer line with id
    // 0.
    if (event.hovers && event.id == 0 && event.phase != PointerPhase::Cancel) {
        *record_ << "mouse " << phaseName(event.phase);
    } else {
        *record_ << "pointer " << phaseName(event.phase) << ' ' << event.id;
    }
    number(event.position.x);
    number(event.position.y);
    *record_ << '\n';
}

void InputRecorder::hold(Key key, bool down) {
    if (down) engine_.keyboard().hold(key);
    else engine_.keyboard().release(key);
    if (record_) *record_ << (down ? "hold " : "release ") << keyName(key) << '\n';
}

void InputRecorder::press(Key key) {
    engine_.keyboard().press(key);
    if (record_) *record_ << "key " << keyName(key) << '\n';
}

void InputRecorder::background(bool away) {
    engine_.time().setInBackground(away);
    if (record_) *record_ << "background " << (away ? "on" : "off") << '\n';
}

void InputRecorder::padConnected(bool connected) {
    engine_.setPadConnected(connected);
    if (record_) *record_ << "pad " << (connected ? "connect" : "disconnect") << '\n';
}

void InputRecorder::padAxis(PadAxis axis, float value) {
    engine_.gamepad().setAxis(axis, value);
    if (!record_) return;
    *record_ << "pad axis " << padAxisName(axis);
    number(value);
    *record_ << '\n';
}

void InputRecorder::padButton(PadButton button, bool down) {
    engine_.queuePadButton(button, down);
    if (record_) *record_ << "pad button " << padButtonName(button) << (down ? " down" : " up") << '\n';
}

void InputRecorder::tiltSensor(bool present) {
    engine_.tilt().setAvailable(present);
    if (record_) *record_ << "tilt " << (present ? "sensor" : "none") << '\n';
}

void InputRecorder::tilt(float steer) {
    engine_.tilt().setSteer(steer);
    if (!record_) return;
    *record_ << "tilt";
    number(steer);
    *record_ << '\n';
}

float InputRecorder::frame(double elapsedSeconds) {
    const float used = loop_.frame(elapsedSeconds);
    if (record_) {
        *record_ << "frame";
        // The time the loop used, not the time passed in, because the replayed line goes to the
        // engine without passing the frame loop again.
        number(used);
        *record_ << '\n';
    }
    return used;
}

void InputRecorder::note(std::string_view text) {
    if (record_) *record_ << "# " << text << '\n';
}

}  // namespace rd
