// revduel: the program. The game in a window, or headless: a script, the demo
// play-through or the monkey, optionally drawn to a screenshot.
//
// Exit status: 0 the run went through; 1 it went wrong while running (standard
// output, the WAV file or the screenshot could not be written, or the monkey
// met an engine error); 2 bad input (an argument, a script line, a file named
// that cannot be used), always with one line on standard error.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sched.h>
#endif

#include "app/monkey.h"
#include "app/options.h"
#include "app/runner.h"
#include "app/wav.h"
#if REVDUEL_DESKTOP
#include "desktop/frontend.h"
#endif
#include "engine/engine.h"
#include "scenes/scenes.h"
#include "sounddesign/library.h"

namespace {

/// A bad argument: one line, exit status 2.
int refuse(const std::string& message) {
    std::cerr << "revduel: " << rd::escapeForLog(message) << '\n';
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    rd::ProgramArgs args;
    if (const std::string problem = rd::parseProgramArgs(argc, argv, args); !problem.empty()) {
        // One line: the problem, and where the options are listed.
        return refuse(problem + " (revduel --help lists the options)");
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
#if !REVDUEL_DESKTOP
    if (!args.screenshot.empty())
        return refuse("--screenshot: this build has no renderer (no desktop front end)");
#endif

    // Every file named on the command line is checked before anything is
    // written, so a bad argument leaves nothing behind.
    std::ifstream scriptFile;
    if (!script.empty() && script != "-") {
        std::error_code ec;
        if (std::filesystem::is_directory(script, ec))
            return refuse("--script " + script + ": is a directory");
        scriptFile.open(script);
        if (!scriptFile) return refuse("--script " + script + ": cannot open: " + std::strerror(errno));
    }
    std::ofstream monkeyLog;
    if (!args.monkeyLog.empty()) {
        monkeyLog.open(args.monkeyLog);
        if (!monkeyLog)
            return refuse("--monkey-log " + args.monkeyLog + ": cannot create: " + std::strerror(errno));
    }

#if defined(__linux__)
    // The clips are made on the cores this process may run on (taskset and the
    // like narrow them), one left to the game.
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) == 0) rd::setSynthesisCores(CPU_COUNT(&cores));
#endif
#if defined(__GLIBC__)
    // The clips are synthesized on worker threads, whose heaps keep the pages
    // of every scratch buffer: hand those back once they are made.
    rd::whenClipsMade([] { malloc_trim(0); });
#endif
    rd::Engine engine(options.seed);
    engine.errors().sink = [](const std::string& line) { std::cerr << "error: " << line << '\n'; };
    rd::registerGameScenes(engine);
    // The screen a headless run draws its screenshots on has the shape --size
    // gives, 1080 units high, as the window's screen has.
    engine.screen().setSize(
        std::round(1080.0f * static_cast<float>(args.width) / static_cast<float>(args.height)), 1080);
    rd::RunnerCommands table = rd::gameRunnerCommands();
#if REVDUEL_DESKTOP
    rd::desk::Desktop desktop(engine, args.width, args.height);
    desktop.addRunnerCommands(table);
#endif

    std::unique_ptr<rd::WavRecording> recording;
    if (!wav.empty()) {
        std::string error;
        recording = rd::startWavRecording(engine, wav, error);
        if (!recording) return refuse("--wav " + wav + ": " + error);
    }

    int status = -1;
#if REVDUEL_DESKTOP
    if (!args.headless) {
        rd::desk::DesktopOptions window;
        window.width = args.width;
        window.height = args.height;
        window.fullscreen = args.fullscreen;
        window.record = args.record;
        window.events = args.events;
        status = rd::desk::runWindow(engine, desktop, window, options, table, std::cout, std::cerr);
        if (status < 0)
            std::cout << "revduel: no display to open a window on; running the headless demo play-through.\n";
    }
#else
    if (!args.headless)
        std::cout << "revduel: this build has no window; running the headless demo play-through.\n";
#endif
    if (status >= 0) {
        // The window ran the game.
    } else if (args.monkey) {
        rd::MonkeyOptions monkey = args.monkeyOptions;
        // The swapped-in recordings stay beside the log, so that it replays.
        if (!args.monkeyLog.empty()) monkey.clipDir = args.monkeyLog + ".clips";
        status = rd::runMonkey(engine, monkey, options, std::cout, std::cerr,
                               monkeyLog.is_open() ? &monkeyLog : nullptr)
                     .status;
        if (monkeyLog.is_open()) monkeyLog.close();
        if (!args.monkeyLog.empty() && monkeyLog.fail() && status == 0) {
            std::cerr << "revduel: --monkey-log " << rd::escapeForLog(args.monkeyLog)
                      << ": could not be written\n";
            status = 1;
        }
    } else if (script.empty()) {
        status = rd::runDemo(engine, std::cout, std::cerr, options);
    } else if (script == "-") {
        status = rd::runScript(engine, std::cin, "-", std::cout, std::cerr, options, table);
    } else {
        status = rd::runScript(engine, scriptFile, script, std::cout, std::cerr, options, table);
        if (scriptFile.bad()) {
            std::cerr << "revduel: --script " << rd::escapeForLog(script) << ": read failed\n";
            if (status == 0) status = 2;
        }
    }
#if REVDUEL_DESKTOP
    if (status == 0 && !args.screenshot.empty()) {
        const std::string error = desktop.screenshots().write(engine, args.screenshot);
        if (!error.empty()) {
            std::cerr << "revduel: --screenshot " << rd::escapeForLog(args.screenshot) << ": " << error
                      << '\n';
            status = 1;
        }
    }
#endif
    if (recording) {
        const std::string error = recording->finish();
        if (!error.empty()) {
            std::cerr << "revduel: --wav " << rd::escapeForLog(wav) << ": " << error << '\n';
            if (status == 0) status = 1;
        }
    }
    // Output that did not arrive is a failed run, not a quiet success.
    errno = 0;
    std::cout.flush();
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno;
    if (!std::cout || !flushed || std::ferror(stdout)) {
        std::cerr << "revduel: standard output: write failed"
                  << (error ? std::string(": ") + std::strerror(error) : std::string()) << '\n';
        if (status == 0) status = 1;
    }
    return status;
}
