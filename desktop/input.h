#pragma once
// The window's input as runner lines: keys become `hold`/`release`/`key`, the
// mouse and fingers become `pointer` events in the canvas's reference pixels,
// and the keyboard's shortcuts for on-screen buttons become taps on them.
#include <SDL2/SDL.h>

#include <map>
#include <string>

namespace rd {
class Engine;
}

namespace rd::desk {

class InputMap {
public:
    enum class Result { Handled, Ignored, Quit };
    /// Appends the lines for `e` to `lines`. `width` x `height` is the picture in pixels.
    Result translate(Engine& engine, const SDL_Event& e, int width, int height, std::string& lines);

private:
    Result key(Engine& engine, const SDL_KeyboardEvent& k, int width, int height, std::string& lines);
    /// A small pointer number for an SDL finger, kept while the finger is down.
    int fingerId(SDL_FingerID finger, bool release);
    std::map<SDL_FingerID, int> fingers_;
    bool mouseDown_ = false;
};

}  // namespace rd::desk
