#pragma once
// The headless runner: drives the engine from a script, one command a line.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace rd {

class Engine;

struct RunnerOptions {
    std::uint32_t seed = 1;
    int fps = 60;
};

/// What a subsystem adds to the runner: `print NAME` words and commands of its
/// own. A command returns "" on success or the message for `FILE:LINE: message`.
struct RunnerExtensions {
    struct Printer {
        std::string name;
        std::function<void(Engine&, std::ostream&)> print;
    };
    struct Command {
        std::string name;
        std::function<std::string(Engine&, const std::vector<std::string>& args, std::ostream& out)> run;
    };
    std::vector<Printer> printers;
    std::vector<Command> commands;
};

/// Everything the game's subsystems add (app/extensions.cpp).
RunnerExtensions gameRunnerExtensions();
void addSelectionExtensions(RunnerExtensions& ext);     // app/ext_selection.cpp
void addRaceControlExtensions(RunnerExtensions& ext);   // app/ext_racecontrols.cpp
void addVehicleExtensions(RunnerExtensions& ext);       // app/ext_vehicle.cpp
void addAudioExtensions(RunnerExtensions& ext);         // app/ext_audio.cpp

/// Runs a script against the engine. Returns the process exit status: 0, or 2
/// after printing `FILE:LINE: message` on `err` for a bad line.
int runScript(Engine& engine, std::istream& script, const std::string& fileName, std::ostream& out,
              std::ostream& err, const RunnerOptions& options, const RunnerExtensions& ext = gameRunnerExtensions());

/// The built-in demo play-through, narrated on `out`.
int runDemo(Engine& engine, std::ostream& out, std::ostream& err, const RunnerOptions& options);

}  // namespace rd
