#pragma once
// The desktop front end: the window with its frame loop, and offscreen
// screenshots. The program reaches it through desktop/module.h; the desktop's
// own tests hold one directly.
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "desktop/module.h"
#include "desktop/screenshot.h"
#include "render/observer.h"
#include "runner/runner.h"

namespace rd::desk {

using gfx::SceneObserver;

/// The desktop front end's share of a run: what it observes of the scene and
/// its offscreen screenshots.
class Desktop : public FrontEnd {
public:
    /// With an observer of its own, attached to `engine` now: before the first
    /// frame. `renderScale` is the screenshots' (Renderer::setRenderScale).
    Desktop(Engine& engine, int width, int height, float renderScale = 0);
    /// Drawing what `observer`, the program's, notes.
    Desktop(int width, int height, const SceneObserver* observer, float renderScale = 0);
    ~Desktop() override;
    const SceneObserver& observer() const { return *observer_; }
    Screenshots& screenshots() { return *screenshots_; }
    /// Adds `screenshot FILE` to the runner's commands, drawn by this front end.
    void addRunnerCommands(RunnerCommands& table) {
        addScreenshotCommand(table, [this](std::string&) -> FrontEnd* { return this; });
    }

    std::string screenshot(Engine& engine, std::string& png) override {
        return screenshots_->encode(engine, png);
    }
    int runWindow(Engine& engine, const DesktopOptions& options, std::uint32_t seed,
                  std::ostream& err) override;

private:
    std::optional<SceneObserver> own_;
    const SceneObserver* observer_;
    std::unique_ptr<Screenshots> screenshots_;
};

/// The game in a window, drawing what `observer` notes (see FrontEnd::runWindow).
int runWindow(Engine& engine, const SceneObserver& observer, const DesktopOptions& options,
              std::uint32_t seed, std::ostream& err);

}  // namespace rd::desk
