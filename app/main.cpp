// revduel: the program. Today it runs headless: a script, or the demo play-through.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/options.h"
#include "app/runner.h"
#include "app/wav.h"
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
    if (!args.headless) {
        std::cerr << "revduel: only --headless is available in this build\n" << rd::programUsage();
        return 2;
    }
    const rd::RunnerOptions& options = args.runner;
    const std::string& script = args.script;
    const std::string& wav = args.wav;

    rd::Engine engine(options.seed);
    engine.errors().sink = [](const std::string& line) { std::cerr << "error: " << line << '\n'; };
    rd::registerGameScenes(engine);
#if defined(__GLIBC__)
    // The clips were synthesized on worker threads, whose heaps keep the pages
    // of every scratch buffer; hand those back before the game begins.
    malloc_trim(0);
#endif

    std::unique_ptr<rd::WavRecording> recording;
    if (!wav.empty()) {
        std::string error;
        recording = rd::startWavRecording(engine, wav, error);
        if (!recording) {
            std::cerr << "revduel: " << wav << ": " << error << '\n';
            return 1;
        }
    }

    int status = 0;
    if (script.empty()) {
        status = rd::runDemo(engine, std::cout, std::cerr, options);
    } else if (script == "-") {
        status = rd::runScript(engine, std::cin, "-", std::cout, std::cerr, options);
    } else {
        std::ifstream in(script);
        if (!in) {
            std::cerr << "revduel: cannot open " << script << '\n';
            return 2;
        }
        status = rd::runScript(engine, in, script, std::cout, std::cerr, options);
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
