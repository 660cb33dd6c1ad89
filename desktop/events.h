#pragma once
// Scripted device input for tests and demos: SDL events pushed into the
// window's own event queue at given frames, so that the whole path (SDL's
// queue, the input map, the runner, the engine) is the player's.
//
// One event a line, `#` starts a comment:
//   FRAME mousedown X Y | mouseup X Y | mousemove X Y | click X Y   (window pixels)
//   FRAME fingerdown ID X Y | fingermove ID X Y | fingerup ID X Y   (X, Y 0..1 of the window)
//   FRAME keydown KEY | keyup KEY | key KEY                          (SDL key names: Up, Escape, C)
//   FRAME quit | terminate (the system ends the app) | devicereset (the GL context was lost and made anew)
#include <SDL2/SDL.h>

#include <istream>
#include <string>
#include <vector>

namespace rd::desk {

class EventScript {
public:
    /// Reads the script; returns "" or `LINE: message`.
    std::string read(std::istream& in);
    /// Pushes the events of frame `frame` into SDL's queue.
    void push(long frame) const;
    bool empty() const { return events_.empty(); }

private:
    struct Timed {
        long frame;
        SDL_Event event;
    };
    std::vector<Timed> events_;
};

}  // namespace rd::desk
