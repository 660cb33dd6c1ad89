#pragma once
// The headless runner: drives the engine from a script, one command a line.
//
// Every command is one entry of a table (RunnerCommand): its words, its
// arguments, one line of help and its handler. The runner's `help`, the
// program's `--help` and the README's command table are all printed from it,
// so adding a command is adding one entry.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace rd {

class Engine;
class RunnerSession;
struct RunnerCommand;
using RunnerCommands = std::vector<RunnerCommand>;

/// Bounds on what a script may ask for: a longer line, or more frames in one
/// `frames` or `seconds`, is refused.
constexpr std::size_t kMaxLineBytes = 4096;
constexpr long long kMaxFrames = 10'000'000;

struct RunnerOptions {
    std::uint32_t seed = 1;
    int fps = 60;
    /// The folder a relative file name in the script is taken from (the
    /// script's own); "" for the working directory.
    std::string baseDir;
    /// Asked between frames and lines: true ends the run there, at the end of
    /// a frame, with status 0 (the caller knows why it asked). Null: never.
    bool (*stop)() = nullptr;
};

/// What a handler gets: the engine, the command's arguments, the output, and
/// the runner's own services (running frames, queueing an event).
struct RunnerCall {
    Engine& engine;
    const std::vector<std::string>& args;  ///< the words after the command's name, unquoted, comment removed
    const std::string& text;               ///< those words joined by one space (for free text)
    std::ostream& out;
    const RunnerOptions& options;
    const RunnerCommands& table;  ///< every command of this run
    RunnerSession& session;

    /// Runs N frames of 1/fps unscaled seconds; stops early when a queued event failed.
    void runFrames(long n) const;
    /// Runs one frame of `seconds` unscaled seconds (unless a queued event failed).
    void runFrame(float seconds) const;
    /// The frame rate of the frames that follow, for the rest of the run.
    void setFps(int fps) const;
    /// Queues `deliver` for the next frame's event step, as the real UI would.
    /// The message it returns ("" for none) stops the run, reported at this line.
    void queueEvent(std::function<std::string()> deliver) const;
    /// The message this handler returns is of an output that could not be
    /// written: the run ends with status 1 rather than 2.
    void outputFailed() const;
};

/// One runner command. A handler returns "" on success or the message for
/// `FILE:LINE: message`; a line with a wrong argument count never reaches it
/// (the runner answers `usage: NAME ARGS`).
struct RunnerCommand {
    static constexpr int kAnyCount = -1;

    std::string name;  ///< its words: "load", or "print time" for a word of `print`
    std::string args;  ///< the arguments as shown in usage and help, e.g. "PATH on|off"
    std::string help;  ///< what it does, one line
    int minArgs = 0;
    int maxArgs = 0;  ///< kAnyCount: any number
    std::function<std::string(const RunnerCall&)> run;

    std::string usage() const { return args.empty() ? name : name + ' ' + args; }
};

/// The engine's own commands: scenes, frames, UI events, keys, tree and print, say, help.
RunnerCommands coreRunnerCommands();
/// The core commands and everything the game's subsystems add (runner/extensions.cpp).
RunnerCommands gameRunnerCommands();
void addSelectionCommands(RunnerCommands& table);    // runner/ext_selection.cpp
void addRaceControlCommands(RunnerCommands& table);  // runner/ext_racecontrols.cpp
void addVehicleCommands(RunnerCommands& table);      // runner/ext_vehicle.cpp
/// `clip` holds the script's clips to `clipBudget` samples together.
void addAudioCommands(RunnerCommands& table, long long clipBudget = 1LL << 26);  // runner/ext_audio.cpp
void addRaceCommands(RunnerCommands& table);                                     // runner/ext_race.cpp

/// The table as aligned text lines (`help`, `--help`) or as the README's Markdown table.
std::string commandHelp(const RunnerCommands& table);
std::string commandMarkdown(const RunnerCommands& table);

/// `text` with every byte outside printable ASCII written as \xHH, so that
/// whatever a script or an argument holds prints as one plain line.
std::string escapeForLog(const std::string& text);

/// Runs a script against the engine. Returns the process exit status: 0, or 2
/// after printing `FILE:LINE: message` on `err` for a bad line.
int runScript(Engine& engine, std::istream& script, const std::string& fileName, std::ostream& out,
              std::ostream& err, const RunnerOptions& options,
              const RunnerCommands& table = gameRunnerCommands());

/// The built-in demo play-through, narrated on `out`.
int runDemo(Engine& engine, std::ostream& out, std::ostream& err, const RunnerOptions& options);

}  // namespace rd
