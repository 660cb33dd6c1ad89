#include "desktop/frontend.h"

#include "engine/engine.h"
#include "fileio/output.h"

namespace rd::desk {

Desktop::Desktop(Engine& engine, int width, int height)
    : screenshots_(std::make_unique<Screenshots>(width, height, &observer_)) {
    observer_.attach(engine);
}

Desktop::~Desktop() = default;

void Desktop::addDesktopCommands(RunnerCommands& table, Desktop* desktop) {
    table.push_back({"screenshot", "FILE", "draws the frame as the window would and writes it as a PNG", 1, 1,
                     [desktop](const RunnerCall& call) {
                         if (!desktop) return std::string("screenshot: no front end in this run");
                         const std::string& path = call.args[0];
                         if (desktop->plan_) {
                             if (std::string problem = desktop->plan_->checkOutput("screenshot", path);
                                 !problem.empty())
                                 return "screenshot " + path + ": " + problem;
                         }
                         const std::string error = desktop->screenshots_->write(call.engine, path);
                         if (error.empty()) return error;
                         call.outputFailed();
                         return "screenshot " + path + ": " + error;
                     }});
}

}  // namespace rd::desk
