#pragma once
// The program's arguments. Like the runner's commands, each option is one
// entry of a table (name, value, help, what it sets), from which `--help` is
// printed; adding an option is adding one entry.
#include <functional>
#include <string>
#include <vector>

#include "runner/monkey.h"
#include "runner/runner.h"

namespace rd {

/// What the arguments ask for.
struct ProgramArgs {
    bool headless = false;
    bool help = false;     ///< --help, -h: usage on standard output, exit 0
    bool version = false;  ///< --version
    std::string script;    ///< --script FILE, "-" for standard input; empty for the demo
    std::string wav;       ///< --wav FILE
    RunnerOptions runner;
    bool monkey = false;        ///< --monkey SEED
    bool minutesGiven = false;  ///< --minutes M
    MonkeyOptions monkeyOptions;
    std::string monkeyLog;           ///< --monkey-log FILE
    int width = 1280, height = 720;  ///< --size WxH: the window, or the screenshot
    int safeArea[4] = {0, 0, 0, 0};  ///< --safe-area L,T,R,B: pixels covered at each edge
    float renderScale = 0;    ///< --render-scale S: the 3D view's share of the pixels, 0 for the default
    bool fullscreen = false;  ///< --fullscreen
    std::string screenshot;   ///< --screenshot FILE: the last frame, headless, as a PNG
    std::string record;       ///< --record FILE: what the player does in the window, as a script
    std::string events;       ///< --events FILE: SDL input events played into the window (tests)
};

struct ProgramOption {
    std::string name;   ///< "--seed"
    std::string alias;  ///< "-h", or empty
    std::string value;  ///< the value's name in the usage ("N"); empty for a flag
    std::string help;
    /// Takes the value ("" for a flag); returns "" or what is wrong with it.
    using Setter = std::function<std::string(ProgramArgs&, const std::string& value)>;
    Setter set;
};

const std::vector<ProgramOption>& programOptions();

/// Reads argv[1..]: `--name VALUE` and `--name=VALUE` alike. Returns "" or the
/// problem (the caller prints it with the usage and exits 2). A value is
/// never empty, never out of its range and never wrapped.
std::string parseProgramArgs(int argc, const char* const* argv, ProgramArgs& args);

/// The usage line.
std::string programUsage();
/// `--help`: the usage, every option and every runner command of `table`
/// (the program's whole table, the front end's commands included).
std::string programHelp(const RunnerCommands& table);
/// `--version`.
std::string programVersion();

}  // namespace rd
