#pragma once
// What the program asks of the desktop front end: the window with its frame
// loop, and the runner words a window needs (`frame S` for replay, `seed N`,
// `screenshot FILE`).
#include <iosfwd>
#include <memory>
#include <string>

#include "app/runner.h"
#include "desktop/observer.h"
#include "desktop/screenshot.h"

namespace rd::desk {

struct DesktopOptions {
    int width = 1280, height = 720;
    bool fullscreen = false;
    /// Writes what the player does as a runner script ("" for none).
    std::string record;
};

/// Parses "WxH" (each 16..8192); false when it is not one.
bool parseSize(const std::string& text, int& width, int& height);

/// The desktop front end's share of a run: what it observes of the scene and
/// its offscreen screenshots. Attach before the first frame.
class Desktop {
public:
    Desktop(Engine& engine, int width, int height);
    ~Desktop();
    SceneObserver& observer() { return observer_; }
    Screenshots& screenshots() { return *screenshots_; }
    /// Adds `frame`, `seed` and `screenshot` to the runner's words.
    void addRunnerWords(RunnerExtensions& ext);

private:
    SceneObserver observer_;
    std::unique_ptr<Screenshots> screenshots_;
};

/// The game in a window until the player quits: returns the exit status, or -1
/// without touching the engine when no display can be opened (`why` says why).
int runWindow(Engine& engine, Desktop& desktop, const DesktopOptions& options, const RunnerOptions& runner,
              const RunnerExtensions& ext, std::ostream& out, std::ostream& err, std::string& why);

}  // namespace rd::desk
