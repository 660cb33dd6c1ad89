#pragma once
// What the program asks of the desktop front end: the window with its frame
// loop, and the runner's `screenshot FILE`.
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "desktop/screenshot.h"
#include "render/observer.h"
#include "runner/runner.h"

namespace rd::fileio {
class FilePlan;
class OutputFile;
}  // namespace rd::fileio

namespace rd::desk {

using gfx::SceneObserver;

struct DesktopOptions {
    int width = 1280, height = 720;
    bool fullscreen = false;
    /// Where what the player does goes, as a runner script (null for nowhere),
    /// flushed at every frame's end; `recordName` is its name for its first line.
    fileio::OutputFile* record = nullptr;
    std::string recordName;
    /// Asked once a frame: true ends the window's run at the end of that frame.
    bool (*stop)() = nullptr;
    /// What the recording's last line says when `stop` ended the run ("interrupted by SIGTERM").
    std::string (*stopReason)() = nullptr;
    /// SDL input events to push into the window's queue at given frames ("" for none; desktop/events.h).
    std::string events;
};

/// The desktop front end's share of a run: what it observes of the scene and
/// its offscreen screenshots. Attach before the first frame.
class Desktop {
public:
    Desktop(Engine& engine, int width, int height);
    ~Desktop();
    SceneObserver& observer() { return observer_; }
    Screenshots& screenshots() { return *screenshots_; }
    /// Adds `screenshot FILE` to the runner's commands.
    void addRunnerCommands(RunnerCommands& table) { addDesktopCommands(table, this); }
    /// The same for a table that only lists them (`--help`) when `desktop` is null.
    static void addDesktopCommands(RunnerCommands& table, Desktop* desktop);
    /// The run's files: a script's `screenshot FILE` may not be one of them.
    void setFilePlan(const fileio::FilePlan* plan) { plan_ = plan; }

private:
    const fileio::FilePlan* plan_ = nullptr;
    SceneObserver observer_;
    std::unique_ptr<Screenshots> screenshots_;
};

/// The game in a window until the player quits (the window closed, or the game
/// asked to: Esc on the title screen): returns the exit status, or -1 without
/// touching the engine when no display can be opened. `seed` is the run's, for
/// the recording.
int runWindow(Engine& engine, Desktop& desktop, const DesktopOptions& options, std::uint32_t seed,
              std::ostream& err);

}  // namespace rd::desk
