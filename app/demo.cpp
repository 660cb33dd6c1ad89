// The built-in demo play-through: a runner script with narration.
#include <sstream>

#include "app/runner.h"
#include "engine/engine.h"

namespace rd {

namespace {

const char* const kDemo = R"(say revduel demo play-through
say The title screen.
load boot
frames 2
print scene
)";

}  // namespace

// Plays the script through the same runner as a user's script and hands its status back unchanged.
// No command table is passed, unlike in main()'s own script calls, so the demo should not count on
// words that the desktop adds to that table.
int runDemo(Engine& engine, std::ostream& out, std::ostream& err, const RunnerOptions& options) {
    // A stream, because runScript() also reads files and standard input that way.
    std::istringstream script(kDemo);
    // "demo" takes the place where main() gives the script's path, or "-" for standard input.
    return runScript(engine, script, "demo", out, err, options);
}

}  // namespace rd
