#pragma once
// The window's input as runner lines: keys become `hold`/`release`/`key`, the
// mouse becomes `mouse` and fingers `pointer` events in the engine's screen
// units, and the keyboard's shortcuts for on-screen buttons become taps on
// them. The engine's screen is the window at a height of 1080 units (`screen
// W 1080`), so a recording replays on the same layout at any window size.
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
    /// The engine's screen for a window of `width` x `height` points: 1080 high.
    static void screenFor(int width, int height, int& screenWidth, int& screenHeight);

    /// Appends the lines for `e` to `lines`. `width` x `height` is the window in
    /// points (mouse coordinates).
    Result translate(Engine& engine, const SDL_Event& e, int width, int height, std::string& lines);

private:
    Result key(Engine& engine, const SDL_KeyboardEvent& k, std::string& lines);
    /// A tap at the centre of the widget at `path`, when it is active; false otherwise.
    bool tapWidget(Engine& engine, const char* path, std::string& lines);
    /// A small pointer number for an SDL finger, kept while the finger is down.
    int fingerId(SDL_FingerID finger, bool release);
    std::map<SDL_FingerID, int> fingers_;
};

/// Whether the game and its sound wait after `e`, given whether they waited
/// before: a minimised or hidden window waits until it is shown again, and so
/// does an app sent to the background (a phone's home button or an incoming
/// call) until it comes back to the foreground.
bool pausedAfter(const SDL_Event& e, bool paused);

}  // namespace rd::desk
