#pragma once
// The monkey: plays the game at random, as a runner script written on the fly.
//
// Each line it makes is chosen from what the game shows at that moment and run
// by the runner like any script line: fingers on the visible, interactable
// widgets at their real positions (taps, and held fingers on the driving
// controls), values no finger reaches by path, the driving keys, the camera,
// the advert network's faults, the frame rate, a clip swap now and then. The lines it ran, written out, are a
// script that replays the run exactly: the engine is deterministic and the monkey's own random numbers only
// choose the lines.
#include <cstdint>
#include <iosfwd>
#include <string>

namespace rd {

class Engine;
struct RunnerOptions;

struct MonkeyOptions {
    std::uint32_t seed = 1;
    /// How long it plays, in minutes of frame time (unscaled: slow motion does
    /// not stretch the run).
    double minutes = 2;
    /// Where the recordings it swaps in are written during the run; "" for a
    /// folder of its own in the system's temporary folder, removed at the end
    /// (the replay then lacks the files: give a log to keep them, beside it).
    std::string clipDir;
    /// What its script calls that folder, relative to the script's own folder
    /// (the runner takes a relative name from there), so that the script and
    /// its clips move together; "" names the files where they were written.
    std::string clipDirInScript;
};

/// What a run came to, besides what it printed.
struct MonkeyReport {
    int status = 0;  ///< the runner's status (2: a line it made was refused), else 1 after an engine error
    long lines = 0;
    long frames = 0;
    long engineErrors = 0;
    long advertsShown = 0;
    /// Resident memory before the first scene, after the first minute (the
    /// game's working set) and at the end; the peak includes start-up.
    double memoryStartMb = 0, memoryFirstMinuteMb = 0, memoryEndMb = 0, memoryPeakMb = 0;
    double frameMsFirstMinute = 0, frameMsLastMinute = 0;
    /// How the run ended, as the script's last line says: "done", "interrupted
    /// by SIGTERM", "stopped at a refused line", ...
    std::string ending;
    /// False when it could not start (its recordings could not be written):
    /// then it wrote no script.
    bool played = true;
};

/// Plays on `engine` (with the game's scenes registered) from the boot scene.
/// The runner's output goes to `out`, one progress line a minute of frame time
/// and the summary after it; `log` (if given) receives the script, flushed
/// whenever the frames of a line have run, and ending with a line that says
/// how the run ended (`# done`, `# interrupted by SIGTERM`). A run the
/// runner's stop cut short logs the frames that ran, so its script replays to
/// the frame where it stopped. Recordings it cannot write fail the run (status
/// 1, one line on `err`) before it starts.
MonkeyReport runMonkey(Engine& engine, const MonkeyOptions& monkey, const RunnerOptions& runner,
                       std::ostream& out, std::ostream& err, std::ostream* log);

}  // namespace rd
