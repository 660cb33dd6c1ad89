#pragma once
// The seam between the program and the desktop front end. The program is built
// without SDL, GL, libpng or the font library and loads the front end, a module
// beside it (revduel-desktop.so), only when a run needs a window or a picture:
// a headless run loads none of the window, display or sound-server libraries.
// A platform that cannot load modules links the front end in instead and
// reaches it through the same entry.
//
// Nothing here includes SDL or GL: the program includes this header alone.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

#include "fileio/output.h"
#include "runner/runner.h"

namespace rd {
class Engine;
}

namespace rd::gfx {
class SceneObserver;
}

namespace rd::desk {

struct DesktopOptions {
    int width = 1280, height = 720;
    bool fullscreen = false;
    /// The 3D view's share of the window's resolution, 0.5..1; 0 picks it from the
    /// window's pixel count, and follows the window's size (gfx::defaultRenderScale).
    float renderScale = 0;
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

/// What the program asks of the front end.
class FrontEnd {
public:
    virtual ~FrontEnd() = default;
    /// Draws the engine's state offscreen exactly as the window would and
    /// encodes it as a PNG file's bytes; "" or what went wrong.
    virtual std::string screenshot(Engine& engine, std::string& png) = 0;
    /// The game in a window until the player quits (the window closed, or the
    /// game asked to: Esc on the title screen): returns the exit status, or -1
    /// without touching the engine when no display can be opened. `seed` is the
    /// run's, for the recording.
    virtual int runWindow(Engine& engine, const DesktopOptions& options, std::uint32_t seed,
                          std::ostream& err) = 0;
};

/// The module's one entry: a front end whose screenshots are `width` x `height`
/// pixels with the 3D view at `renderScale` (0 for the default of that size),
/// drawing what `observer` (attached by the program from the run's first frame,
/// so that a late first picture sees the same history) noted. The caller owns
/// the result.
extern "C" FrontEnd* revduel_desktop_front_end(int width, int height, float renderScale,
                                               const gfx::SceneObserver* observer);
using FrontEndEntry = decltype(&revduel_desktop_front_end);
inline constexpr const char* kFrontEndEntry = "revduel_desktop_front_end";

/// One line to SDL's log (logcat on a phone), for a program whose front end is
/// linked in and whose standard error goes nowhere (app/log.h).
void logThroughSdl(const std::string& line);

/// The front end, made on first use; null with the reason set when there is none.
using FrontEndSource = std::function<FrontEnd*(std::string& why)>;

/// Adds the runner's `screenshot FILE` to `table`. Without `frontEnd` the
/// command is only listed (`--help`); `plan`, when set, names the run's files,
/// which a screenshot may not overwrite.
inline void addScreenshotCommand(RunnerCommands& table, FrontEndSource frontEnd,
                                 const fileio::FilePlan* plan = nullptr) {
    table.push_back({"screenshot", "FILE", "draws the frame as the window would and writes it as a PNG", 1, 1,
                     [frontEnd = std::move(frontEnd), plan](const RunnerCall& call) {
                         std::string why = "no front end in this run";
                         FrontEnd* front = frontEnd ? frontEnd(why) : nullptr;
                         if (!front) return "screenshot: " + why;
                         const std::string& path = call.args[0];
                         if (plan) {
                             if (std::string problem = plan->checkOutput("screenshot", path);
                                 !problem.empty())
                                 return "screenshot " + path + ": " + problem;
                         }
                         std::string png;
                         std::string error = front->screenshot(call.engine, png);
                         if (error.empty()) error = fileio::writeWholeFile(path, png);
                         if (error.empty()) return error;
                         call.outputFailed();
                         return "screenshot " + path + ": " + error;
                     }});
}

}  // namespace rd::desk
