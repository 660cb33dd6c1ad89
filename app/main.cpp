// revduel: the program. The game in a window, or headless: a script or the demo
// play-through, optionally drawn to a screenshot.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "app/options.h"
#include "app/runner.h"
#include "app/wav.h"
#include "desktop/frontend.h"
#include "engine/engine.h"
#include "scenes/scenes.h"

int main(int argc, char** argv) {
    rd::ProgramArgs args;
    if (const std::string problem = rd::parseProgramArgs(argc, argv, args); !problem.empty()) {
        std::cerr << "revduel: " << problem << '\n' << rd::programUsage();
        return 2;
    }
    if (args.help) {
        std::cout << rd::programHelp();
        return 0;
    }
    if (args.version) {
        std::cout << rd::programVersion();
        return 0;
    }
    const rd::RunnerOptions& options = args.runner;
    const std::string& script = args.script;
    const std::string& wav = args.wav;

    rd::Engine engine(options.seed);
    engine.errors().sink = [](const std::string& line) { std::cerr << "error: " << line << '\n'; };
    rd::registerGameScenes(engine);
    rd::desk::Desktop desktop(engine, args.width, args.height);
    rd::RunnerCommands table = rd::gameRunnerCommands();
    desktop.addRunnerCommands(table);

    std::unique_ptr<rd::WavRecording> recording;
    if (!wav.empty()) {
        std::string error;
        recording = rd::startWavRecording(engine, wav, error);
        if (!recording) {
            std::cerr << "revduel: " << wav << ": " << error << '\n';
            return 1;
        }
    }

    int status = -1;
    if (!args.headless) {
        rd::desk::DesktopOptions window;
        window.width = args.width;
        window.height = args.height;
        window.fullscreen = args.fullscreen;
        window.record = args.record;
        status = rd::desk::runWindow(engine, desktop, window, options, table, std::cout, std::cerr);
        if (status < 0) std::cout << "revduel: no display to open a window on; running the headless demo play-through.\n";
    }
    if (status >= 0) {
        // The window ran the game.
    } else if (script.empty()) {
        status = rd::runDemo(engine, std::cout, std::cerr, options);
    } else if (script == "-") {
        status = rd::runScript(engine, std::cin, "-", std::cout, std::cerr, options, table);
    } else {
        std::ifstream in(script);
        if (!in) {
            std::cerr << "revduel: cannot open " << script << '\n';
            return 2;
        }
        status = rd::runScript(engine, in, script, std::cout, std::cerr, options, table);
    }
    if (status == 0 && !args.screenshot.empty()) {
        const std::string error = desktop.screenshots().write(engine, args.screenshot);
        if (!error.empty()) {
            std::cerr << "revduel: " << args.screenshot << ": " << error << '\n';
            status = 1;
        }
    }
    if (recording) {
        const std::string error = recording->finish();
        if (!error.empty()) {
            std::cerr << "revduel: " << wav << ": " << error << '\n';
            if (status == 0) status = 1;
        }
    }
    return status;
}
