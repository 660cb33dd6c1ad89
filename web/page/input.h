#pragma once
// The page's input: the browser's touch, mouse and keyboard events (as the
// page's event handlers hand them over, in CSS pixels of the canvas) become
// typed input calls on the recorder (runner/recorder.h), as the desktop's SDL
// events do. Keys are the browser's `KeyboardEvent.key` values, so letters
// follow the keyboard's layout as the desktop's do; each touch identifier a
// pointer of its own from 1, the mouse pointer 0 (hovering). Nothing here
// knows a scene or what a key does. The engine's screen is the canvas at a
// height of 1080 units, so a recording replays on the same layout.
//
// No browser call is made here: the page's glue (web/page/page.cpp) calls in.
#include <map>
#include <string_view>

#include "platform/keyboard.h"
#include "platform/screen.h"

namespace rd {
class InputRecorder;
}

namespace rd::web {

class WebInput {
public:
    explicit WebInput(InputRecorder& to) : to_(to) {}

    /// The engine's screen for a canvas of `width` x `height` CSS pixels: 1080 high.
    static void screenFor(double width, double height, int& screenWidth, int& screenHeight);
    /// The canvas's size in CSS pixels, which event coordinates are in.
    void setCanvas(double width, double height);

    enum class TouchPhase { Start, Move, End, Cancel };
    /// One changed touch point of a touch event.
    void touch(TouchPhase phase, long identifier, double x, double y);
    /// The mouse: `button` 0 is the main one; a move has button -1. Only the
    /// main button is a pointer's press.
    void mouse(PointerPhase phase, int button, double x, double y);
    /// A key event; true when it meant something here (the page then keeps it
    /// from the browser, so arrows and space do not scroll).
    bool key(std::string_view key, bool down, bool repeat);
    /// The browser's back (its button or gesture): Esc, which is Back.
    void back();
    /// The page lost the keyboard or was hidden: held keys are let go and
    /// fingers lifted (cancelled), since their ends will never arrive.
    void releaseAll();

    /// Tilt steering: the device held like a wheel. The screen's orientation
    /// angle (`screen.orientation.angle`, degrees: 90 with the device's top to
    /// the left, 270 or -90 with it to the right, 0 or 180 upright) picks the
    /// axis that runs across the screen: front-to-back tilt (`beta`) in
    /// landscape, side-to-side (`gamma`) upright. Within the dead zone of level
    /// it is 0, then grows evenly to full lock; -1 full left .. +1 full right.
    /// An angle that is not a number (a sensor that reports none) is level.
    static constexpr double kTiltDeadZone = 3;   // degrees
    static constexpr double kTiltFullLock = 27;  // degrees
    static float tiltSteer(double beta, double gamma, double screenAngle);
    /// A `deviceorientation` event: its steering goes to the game when it
    /// changed by a step (1/128 of full lock), so a still phone records nothing.
    void orientation(double beta, double gamma, double screenAngle);
    /// Whether the device reports its orientation (or will, once allowed).
    void orientationSensor(bool present);

    /// Fingers down now.
    int fingersDown() const { return static_cast<int>(fingers_.size()); }

    /// CSS pixels of the canvas in the engine's screen units.
    Vec2 toScreen(double x, double y) const;

private:
    InputRecorder& to_;
    double toScreen_ = 1;
    std::map<long, int> fingers_;  // touch identifier -> pointer id
    bool mouseDown_ = false;
    bool held_[static_cast<int>(Key::Count)] = {};
    float tilt_ = 0;
    bool sensor_ = false;
};

}  // namespace rd::web
