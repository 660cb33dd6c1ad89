#pragma once
// The headless runner: drives the engine from a script, one command a line.
#include <cstdint>
#include <iosfwd>
#include <string>

namespace rd {

class Engine;

struct RunnerOptions {
    std::uint32_t seed = 1;
    int fps = 60;
};

/// Runs a script against the game's engine. Returns the process exit status:
/// 0, or 2 after printing `FILE:LINE: message` on `err` for a bad line.
int runScript(Engine& engine, std::istream& script, const std::string& fileName, std::ostream& out,
              std::ostream& err, const RunnerOptions& options);

/// The built-in demo play-through, narrated on `out`.
int runDemo(Engine& engine, std::ostream& out, std::ostream& err, const RunnerOptions& options);

}  // namespace rd
