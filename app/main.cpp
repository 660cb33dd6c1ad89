// revduel: the program. The game in a window, or headless: a script or the demo
// play-through, optionally drawn to a screenshot.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "app/runner.h"
#include "app/wav.h"
#include "desktop/frontend.h"
#include "engine/engine.h"
#include "scenes/scenes.h"

namespace {

int usage(const char* message) {
    if (message) std::cerr << "revduel: " << message << '\n';
    std::cerr << "usage: revduel [--headless] [--seed N] [--fps N] [--script FILE|-] [--wav FILE]\n"
                 "               [--size WxH] [--fullscreen] [--screenshot OUT.png] [--record FILE]\n";
    return 2;
}

bool parseInt(const std::string& text, long& out) {
    char* end = nullptr;
    out = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
    bool headless = false;
    std::string script, wav, screenshot;
    rd::RunnerOptions options;
    rd::desk::DesktopOptions desktopOptions;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        long n = 0;
        if (arg == "--headless") {
            headless = true;
        } else if (arg == "--seed") {
            if (!value(v) || !parseInt(v, n) || n < 0) return usage("--seed needs a non-negative integer");
            options.seed = static_cast<std::uint32_t>(n);
        } else if (arg == "--fps") {
            if (!value(v) || !parseInt(v, n) || n < 1 || n > 1000) return usage("--fps needs an integer in 1..1000");
            options.fps = static_cast<int>(n);
        } else if (arg == "--script") {
            if (!value(script)) return usage("--script needs a file name or -");
        } else if (arg == "--wav") {
            if (!value(wav)) return usage("--wav needs a file name");
        } else if (arg == "--size") {
            if (!value(v) || !rd::desk::parseSize(v, desktopOptions.width, desktopOptions.height))
                return usage("--size needs WIDTHxHEIGHT, each 16..8192");
        } else if (arg == "--fullscreen") {
            desktopOptions.fullscreen = true;
        } else if (arg == "--screenshot") {
            if (!value(screenshot)) return usage("--screenshot needs a file name");
        } else if (arg == "--record") {
            if (!value(desktopOptions.record)) return usage("--record needs a file name");
        } else if (arg == "--help" || arg == "-h") {
            return usage(nullptr);
        } else {
            return usage(("unknown argument " + arg).c_str());
        }
    }
    if (headless && !desktopOptions.record.empty()) return usage("--record records a window; it needs no --headless");
    if (!headless && !script.empty()) return usage("--script runs headless: add --headless");

    rd::Engine engine(options.seed);
    engine.errors().sink = [](const std::string& line) { std::cerr << "error: " << line << '\n'; };
    rd::registerGameScenes(engine);
    rd::desk::Desktop desktop(engine, desktopOptions.width, desktopOptions.height);
    rd::RunnerExtensions ext = rd::gameRunnerExtensions();
    desktop.addRunnerWords(ext);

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
    if (!headless) {
        std::string why;
        status = rd::desk::runWindow(engine, desktop, desktopOptions, options, ext, std::cout, std::cerr, why);
        if (status < 0) std::cout << "revduel: no display to open a window on; running the headless demo play-through.\n";
    }
    if (status >= 0) {
        // The window ran the game.
    } else if (script.empty()) {
        status = rd::runDemo(engine, std::cout, std::cerr, options);
    } else if (script == "-") {
        status = rd::runScript(engine, std::cin, "-", std::cout, std::cerr, options, ext);
    } else {
        std::ifstream in(script);
        if (!in) {
            std::cerr << "revduel: cannot open " << script << '\n';
            return 2;
        }
        status = rd::runScript(engine, in, script, std::cout, std::cerr, options, ext);
    }
    if (status == 0 && !screenshot.empty()) {
        const std::string error = desktop.screenshots().write(engine, screenshot);
        if (!error.empty()) {
            std::cerr << "revduel: " << screenshot << ": " << error << '\n';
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
