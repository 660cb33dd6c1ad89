/*
 * Fills a ProgramArgs from the command line and builds the usage, help and version texts. Parsing
 * and printing both read one static table, where an entry holds an option's names, its help and a
 * setter that checks and stores the value. The parser splits an argument into name and value,
 * finds the entry and calls its setter, so ranges are checked there. Combinations of options are
 * judged after the last argument, so their order on the command line does not matter. Problems
 * travel back as text, with an empty string for success.
 */
#include "runner/options.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#ifndef REVDUEL_VERSION
#define REVDUEL_VERSION "unknown"
#endif

namespace rd {

namespace {

/// A whole number in lo..hi and nothing else: an overflow is no number.
bool parseInt(const std::string& text, long long lo, long long hi, long long& out) {
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an ERANGE left by an
    // earlier call would make a good number fail.
    errno = 0;
    out = std::strtoll(text.c_str(), &end, 10);
    // Empty text needs its own test: strtoll leaves end on the terminating zero and yields 0,
    // which would pass where lo is 0. The output is written even on failure, so callers read it
    // only after true.
    return !text.empty() && *end == '\0' && errno != ERANGE && out >= lo && out <= hi;
}

// The largest 32-bit unsigned value, so the casts of the checked seeds to uint32_t cannot wrap.
constexpr long long kMaxSeed = 4294967295LL;

/// What an option naming a file sets: the name, which may not be empty (an
/// empty one would quietly mean "no file").
ProgramOption::Setter fileName(std::string ProgramArgs::*field, std::string option) {
    // The message is captured by value because the setter stays in the static table long after the
    // option parameter is gone.
    return [field, problem = option + " needs a file name"](ProgramArgs& a, const std::string& v) {
        if (v.empty()) return problem;
        a.*field = v;
        return std::string();
    };
}

/// "WxH", each 16..8192.
bool parseSize(const std::string& text, int& width, int& height) {
    const std::size_t x = text.find('x');
    if (x == std::string::npos || x == 0 || x + 1 == text.size()) return false;
    long long w = 0, h = 0;
    // Splitting at the first x leaves any further one in the height: "100x200x300" gives
    // "200x300", which parseInt refuses at its x.
    if (!parseInt(text.substr(0, x), 16, 8192, w) || !parseInt(text.substr(x + 1), 16, 8192, h)) return false;
    // Written after both halves have passed, so a refused size leaves the caller's width and
    // height as they were.
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

}  // namespace

const std::vector<ProgramOption>& programOptions() {
    // Built once, on the first call, and kept for the life of the program, so the returned
    // reference stays valid. The order here is the order in the usage and the help.
    static const std::vector<ProgramOption> options = {
        {"--headless", "", "",
         "runs without a window: a script, or the demo play-through (without it: the window)",
         [](ProgramArgs& a, const std::string&) {
             a.headless = true;
             return std::string();
         }},
        {"--script", "", "FILE", "runs the runner script FILE (- reads standard input) instead of the demo",
         [](ProgramArgs& a, const std::string& v) {
             // An empty name is refused because an empty args.script stands for the demo.
             if (v.empty()) return std::string("--script needs a file name or -");
             a.script = v;
             return std::string();
         }},
        {"--seed", "", "N", "seeds the random numbers (default 1)",
         [](ProgramArgs& a, const std::string& v) {
             long long n = 0;
             if (!parseInt(v, 0, kMaxSeed, n)) return std::string("--seed needs an integer in 0..4294967295");
             a.runner.seed = static_cast<std::uint32_t>(n);
             return std::string();
         }},
        {"--fps", "", "N", "frames per second of the fixed frame time (default 60)",
         [](ProgramArgs& a, const std::string& v) {
             long long n = 0;
             if (!parseInt(v, 1, 1000, n)) return std::string("--fps needs an integer in 1..1000");
             a.runner.fps = static_cast<int>(n);
             return std::string();
         }},
        {"--wav", "", "FILE", "renders everything the listener hears to a 48 kHz stereo WAV file",
         fileName(&ProgramArgs::wav, "--wav")},
        {"--monkey", "", "SEED", "plays the game at random from SEED instead of a script (see --minutes)",
         [](ProgramArgs& a, const std::string& v) {
             long long n = 0;
             if (!parseInt(v, 0, kMaxSeed, n)) return std::string("--monkey needs a seed in 0..4294967295");
             a.monkey = true;
             // Kept apart from the runner's seed: "--seed 5 --monkey 9" stores 5 in the runner's
             // options and 9 here.
             a.monkeyOptions.seed = static_cast<std::uint32_t>(n);
             return std::string();
         }},
        {"--minutes", "", "M",
         "how long the monkey plays, in minutes of frame time (default 2, at most 1440)",
         [](ProgramArgs& a, const std::string& v) {
             char* end = nullptr;
             const double m = std::strtod(v.c_str(), &end);
             // strtod also reads "nan", which both comparisons would let through, hence the
             // isfinite test.
             if (v.empty() || *end != '\0' || !std::isfinite(m) || m <= 0 || m > 1440)
                 return std::string("--minutes needs a number of minutes above 0 and at most 1440");
             // The default of 2 minutes cannot show whether the option was given, and the check
             // for --minutes without --monkey needs to know.
             a.minutesGiven = true;
             a.monkeyOptions.minutes = m;
             return std::string();
         }},
        {"--monkey-log", "", "FILE", "writes the monkey's run as a runner script that replays it",
         fileName(&ProgramArgs::monkeyLog, "--monkey-log")},
        {"--size", "", "WxH", "the window's size, or the screenshot's (default 1280x720)",
         [](ProgramArgs& a, const std::string& v) {
             if (!parseSize(v, a.width, a.height))
                 return std::string("--size needs WIDTHxHEIGHT, each 16..8192");
             return std::string();
         }},
        {"--safe-area", "", "L,T,R,B",
         "pixels covered at the left, top, right and bottom edges (a notch, rounded corners)",
         [](ProgramArgs& a, const std::string& v) {
             const std::string bad = "--safe-area needs four pixel counts L,T,R,B, each 0..4096";
             int out[4] = {};
             std::size_t at = 0;
             for (int i = 0; i < 4; ++i) {
                 // The first three numbers must end at a comma and the fourth takes the rest.
                 // "0,44,0,34" has commas at 1, 4 and 6, so the last piece is "34"; a fifth number
                 // would leave a comma in that piece and parseInt would refuse it.
                 const std::size_t comma = i < 3 ? v.find(',', at) : v.size();
                 if (comma == std::string::npos) return bad;
                 long long n = 0;
                 if (!parseInt(v.substr(at, comma - at), 0, 4096, n)) return bad;
                 out[i] = static_cast<int>(n);
                 at = comma + 1;
             }
             if (at != v.size() + 1) return bad;
             std::copy(out, out + 4, a.safeArea);
             return std::string();
         }},
        {"--render-scale", "", "S",
         "the 3D view at S (0.5..1) of the window's resolution, text at full (default: 1 up to 1280x720's "
         "pixel count, then keeping that many)",
         [](ProgramArgs& a, const std::string& v) {
             char* end = nullptr;
             const double s = std::strtod(v.c_str(), &end);
             // The lower bound also keeps 0 out, which in renderScale means that the default
             // applies.
             if (v.empty() || *end != '\0' || !std::isfinite(s) || s < 0.5 || s > 1)
                 return std::string("--render-scale needs a number from 0.5 to 1");
             a.renderScale = static_cast<float>(s);
             return std::string();
         }},
        {"--fullscreen", "", "", "starts the window full screen (F11 switches)",
         [](ProgramArgs& a, const std::string&) {
             a.fullscreen = true;
             return std::string();
         }},
        {"--screenshot", "", "FILE", "with --headless: draws the last frame as the window would, to a PNG",
         fileName(&ProgramArgs::screenshot, "--screenshot")},
        {"--record", "", "FILE",
         "writes what the player does in the window as a runner script, to replay headless",
         fileName(&ProgramArgs::record, "--record")},
        {"--events", "", "FILE",
         "plays the SDL input events of FILE into the window at their frames (for tests)",
         fileName(&ProgramArgs::events, "--events")},
        {"--help", "-h", "", "prints this help and exits",
         [](ProgramArgs& a, const std::string&) {
             // Parsing goes on after this flag, so "--help --fps 0" still returns the problem with
             // --fps.
             a.help = true;
             return std::string();
         }},
        {"--version", "", "", "prints the version and exits",
         [](ProgramArgs& a, const std::string&) {
             a.version = true;
             return std::string();
         }},
    };
    return options;
}

std::string parseProgramArgs(int argc, const char* const* argv, ProgramArgs& args) {
    const auto& options = programOptions();
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool inlineValue = false;
        // Splitting at the first = lets a value contain more of them: "--wav=a=b.wav" names the
        // file "a=b.wav".
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
            // Remembered apart from the value, so that "--wav=" passes on an empty value to be
            // refused instead of taking the next argument.
            inlineValue = true;
        }
        const auto option = std::find_if(options.begin(), options.end(), [&](const ProgramOption& o) {
            // Without the test for an empty alias, an empty argument would match the first option
            // that has none.
            return o.name == arg || (!o.alias.empty() && o.alias == arg);
        });
        if (option == options.end()) return "unknown argument " + escapeForLog(argv[i]);
        if (option->value.empty()) {
            if (inlineValue) return option->name + " takes no value";
        } else if (!inlineValue) {
            if (i + 1 >= argc) return option->name + " needs " + option->value;
            // The next argument is taken whatever it looks like, which lets "--script -" work;
            // advancing i keeps it from being read as an option.
            value = argv[++i];
        }
        // Stops at the first problem, with the options before it already stored in args. An option
        // given twice keeps its later value.
        if (std::string problem = option->set(args, value); !problem.empty()) return problem;
    }
    // A script, a WAV file or a screenshot is a headless run; a recording is of the window.
    if (!args.script.empty() || !args.wav.empty() || !args.screenshot.empty() || args.monkey) {
        // Tested before headless is set below; otherwise the user would be told about --headless,
        // which they may not have typed.
        if (!args.record.empty())
            return "--record records the window: it goes with neither --script, --wav, --screenshot nor "
                   "--monkey";
        args.headless = true;
    }
    if (args.headless && !args.record.empty())
        return "--record records the window: it does not go with --headless";
    // Headless may have been implied above, so --events with --wav is refused here too.
    if (args.headless && !args.events.empty())
        return "--events plays into the window: it does not go with --headless";
    if (args.monkey && !args.script.empty()) return "--monkey and --script exclude each other";
    if (!args.monkey && (args.minutesGiven || !args.monkeyLog.empty()))
        return std::string(args.minutesGiven ? "--minutes" : "--monkey-log") + " needs --monkey";
    return "";
}

std::string programUsage() {
    std::string s = "usage: revduel";
    for (const ProgramOption& o : programOptions())
        s += " [" + o.name + (o.value.empty() ? "" : " " + o.value) + ']';
    return s + '\n';
}

std::string programHelp(const RunnerCommands& table) {
    std::string s = programUsage() + "\noptions:\n";
    std::size_t width = 0;
    auto shown = [](const ProgramOption& o) {
        return (o.alias.empty() ? "" : o.alias + ", ") + o.name + (o.value.empty() ? "" : " " + o.value);
    };
    // A first pass finds the widest entry, so the padding below cannot go negative. The widest is
    // "--safe-area L,T,R,B" with 19 characters, so "-h, --help" with 10 gets 11 spaces before its
    // help.
    for (const ProgramOption& o : programOptions()) width = std::max(width, shown(o).size());
    for (const ProgramOption& o : programOptions())
        s += "  " + shown(o) + std::string(width + 2 - shown(o).size(), ' ') + o.help + '\n';
    s += "\nrunner commands (one a line in a script; # starts a comment):\n" + commandHelp(table);
    return s;
}

std::string programVersion() { return std::string("revduel ") + REVDUEL_VERSION + '\n'; }

}  // namespace rd
