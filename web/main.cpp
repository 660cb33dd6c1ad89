// revduel in a web page: the game on the page's canvas, or, with `--script
// FILE` (the page's `?script=URL`, fetched into the page's files before this
// runs), that script run as the headless runner runs it, its lines printed to
// the browser's console, and then its last state drawn and held.
#include <emscripten.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "fileio/input.h"
#include "render/observer.h"
#include "runner/options.h"
#include "runner/runner.h"
#include "scenes/scenes.h"
#include "web/page/page.h"

namespace {

// clang-format off
EM_JS(void, revduel_script_done, (int status), {
    const r = window.revduel = window.revduel || {};
    r.script = Object.assign(r.script || {}, {done: true, status: status});
    console.log('revduel: script finished with status ' + status);
});
// clang-format on

}  // namespace

int main(int argc, char** argv) {
    rd::ProgramArgs args;
    if (const std::string problem = rd::parseProgramArgs(argc, argv, args); !problem.empty()) {
        std::cerr << "revduel: " << problem << '\n';
        return 2;
    }
    // The page's engine lives as long as the page: its main loop runs after main returns.
    auto* engine = new rd::Engine(args.runner.seed);
    engine->errors().sink = [](const std::string& line) { std::cerr << "error: " << line << '\n'; };
    rd::registerGameScenes(*engine);
    rd::web::PageOptions page;
    page.seed = args.runner.seed;
    page.renderScale = args.renderScale;
    // As the desktop's front end: it sees every frame, a script's too.
    auto* observer = new rd::gfx::SceneObserver;
    observer->attach(*engine);
    page.observer = observer;
    if (!args.script.empty()) {
        // As the headless program sets up a run: the screen --size gives, 1080 units high.
        engine->screen().setSize(
            std::round(1080.0f * static_cast<float>(args.width) / static_cast<float>(args.height)), 1080);
        std::string problem;
        std::unique_ptr<rd::fileio::InputFile> input = rd::fileio::InputFile::open(args.script, problem);
        int status = 2;
        if (!input) {
            std::cerr << "revduel: --script " << args.script << ": " << problem << '\n';
        } else {
            std::istream in(input.get());
            rd::RunnerOptions options = args.runner;
            status = rd::runScript(*engine, in, args.script, std::cout, std::cerr, options);
        }
        std::cout.flush();
        revduel_script_done(status);
        page.frozen = true;
    }
    if (!rd::web::startPage(*engine, page)) return 1;
    return 0;
}
