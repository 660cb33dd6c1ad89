// The monkey. The runner reads its script from a stream whose lines the monkey
// makes only when the runner asks for the next one, so that each choice sees
// the game as the previous line left it.
//
// Every action is followed by at least two frames: a click that loads a scene
// is delivered in the first and the load is carried out in the second, so the
// next choice never picks a widget of a scene about to go.
#include "runner/monkey.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <streambuf>
#include <vector>

#include "ads/service.h"
#include "engine/engine.h"
#include "fileio/interrupt.h"
#include "fileio/output.h"
#include "platform/fmath.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "runner/runner.h"
#include "runner/wav.h"

namespace rd {

namespace {
/// What the heap has handed out (glibc's count past 2 GiB; the web's dlmalloc has only the old one).
double heapBytes() {
#if defined(__GLIBC__)
    return static_cast<double>(mallinfo2().uordblks);
#else
    return static_cast<double>(mallinfo().uordblks);
#endif
}
}  // namespace

namespace {

namespace fs = std::filesystem;
using WallClock = std::chrono::steady_clock;

double residentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double peakMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

std::string fixed(double v, int decimals) {
    std::ostringstream s;
    s.setf(std::ios::fixed);
    s.precision(decimals);
    s << v;
    return s.str();
}

/// A path as one runner word: quoted when it holds a blank, a `#` or a quote.
std::string word(const std::string& path) {
    if (path.find_first_of(" \t#\"\\") == std::string::npos && !path.empty()) return path;
    std::string q = "\"";
    for (char c : path) {
        if (c == '"' || c == '\\') q += '\\';
        q += c;
    }
    return q + '"';
}

// What the random-script review threw at the controls: values at and beyond
// the ends of every range a float or an int can hold.
const char* const kExtremeValues[] = {"-1e30",       "1e-320",     "3.4e38", "-3.4e38", "2147483648",
                                      "-2147483648", "4294967296", "0",      "-0",      "1e-7"};
const char* const kExtremeIndices[] = {"-1", "2147483647", "-2147483648", "7", "1000"};
const int kFrameRates[] = {1, 5, 15, 24, 30, 60, 60, 60, 90, 120, 144, 240, 1000};
const char* const kDrivingKeys[] = {"Up", "Down", "Left", "Right", "Space", "Shift"};
const char* const kFaults[] = {"load", "show", "init"};

/// A recording the monkey swaps in: the file the run opens, and the name its script gives it.
struct ClipFile {
    std::string run, inScript;
};

/// Writes the few recordings the monkey swaps in: mono and stereo, rates
/// from 8 kHz to 96 kHz, from one frame to a second long. "" or what went wrong.
std::string writeClips(const fs::path& dir, const std::string& dirInScript, std::vector<ClipFile>& files) {
    struct Recording {
        const char* name;
        int rate, channels;
        double seconds, hz;
    };
    const Recording recordings[] = {{"sine440.wav", 48000, 1, 1.0, 440},
                                    {"buzz.wav", 44100, 2, 0.25, 110},
                                    {"click.wav", 8000, 1, 0.000125, 0},
                                    {"hiss.flac", 96000, 2, 0.5, -1}};
    std::minstd_rand noise(7);
    for (const Recording& s : recordings) {
        const fs::path path = dir / s.name;
        const auto frames = std::max<long>(1, std::lround(s.seconds * s.rate));
        std::vector<float> data(static_cast<std::size_t>(frames * s.channels));
        for (long i = 0; i < frames; ++i)
            for (int c = 0; c < s.channels; ++c) {
                float v = 0.5f;
                if (s.hz > 0)
                    v = 0.5f * static_cast<float>(
                                   fmath::sin(2 * std::numbers::pi * s.hz * static_cast<double>(i) / s.rate));
                if (s.hz < 0) v = static_cast<float>(noise() % 2001) / 2000.0f - 0.5f;
                data[static_cast<std::size_t>(i * s.channels + c)] = v;
            }
        std::string error;
        const std::string bytes =
            encodeRecording(path.extension() == ".flac", s.rate, s.channels, data, error);
        if (error.empty()) error = fileio::writeWholeFile(path.string(), bytes);
        if (!error.empty()) return path.string() + ": " + error;
        files.push_back({path.string(), dirInScript.empty() ? path.string() : dirInScript + '/' + s.name});
    }
    return "";
}

class Player {
public:
    Player(Engine& engine, const MonkeyOptions& monkey, const RunnerOptions& runner, std::ostream& out,
           std::ostream* log, std::vector<ClipFile> clipFiles)
        : engine_(engine),
          out_(out),
          log_(log),
          random_(monkey.seed),
          fps_(runner.fps),
          budget_(monkey.minutes * 60.0),
          clipFiles_(std::move(clipFiles)) {
        if (log_)
            *log_ << "# revduel monkey " << monkey.seed << ", "
                  << text::fromFloat(static_cast<float>(monkey.minutes))
                  << " minutes. Replay: revduel --headless --seed " << runner.seed << " --fps " << runner.fps
                  << " --script FILE\n"
                  << std::flush;
        queue("load boot");
        queue("frames 2");
        memoryStart_ = sampleMemory();
        minuteWall_ = WallClock::now();
    }

    /// The next line, or false when the run is over.
    bool next(std::string& line) {
        const bool ranFrames = lastFrames_ > 0;
        account();
        // A line goes to the log once it has run: a run stopped inside a line
        // logs what of it ran instead (closeLog).
        if (log_ && !lastLogged_.empty()) {
            *log_ << lastLogged_ << '\n';
            if (ranFrames) *log_ << std::flush;
        }
        lastLogged_.clear();
        if (pending_.empty()) {
            if (finished_) return false;
            if (elapsed_ >= budget_) finish();
            else act();
        }
        Line chosen = std::move(pending_.front());
        pending_.pop_front();
        line = std::move(chosen.run);
        lastLogged_ = chosen.inScript.empty() ? line : std::move(chosen.inScript);
        lastFrames_ = framesOf(line);
        lineStartFrame_ = engine_.time().frameCount();
        lines_ += 1;
        return true;
    }

    /// The log's last lines: the line the run was in (when it was cut short,
    /// the frames of it that ran) and how the run ended.
    void closeLog(const std::string& ending, bool cutShort) {
        if (!log_) return;
        if (!lastLogged_.empty()) {
            const long ran = engine_.time().frameCount() - lineStartFrame_;
            if (!cutShort || lastFrames_ == 0 || ran == lastFrames_) *log_ << lastLogged_ << '\n';
            else if (ran > 0) *log_ << "frames " << ran << '\n';
            lastLogged_.clear();
        }
        *log_ << "# " << ending << '\n' << std::flush;
    }

    void fill(MonkeyReport& r) const {
        r.lines = lines_;
        r.frames = frames_;
        r.memoryStartMb = memoryStart_;
        r.memoryFirstMinuteMb = memoryFirstMinute_ > 0 ? memoryFirstMinute_ : sampleMemory();
        r.memoryEndMb = sampleMemory();
        // The kernel's high-water mark can lag a sample taken a moment ago.
        r.memoryPeakMb = std::max(peakMb(), memoryPeakSampled_);
        r.frameMsFirstMinute = firstMinuteMs_ >= 0 ? firstMinuteMs_ : minuteMs();
        r.frameMsLastMinute = lastMinuteMs_ >= 0 ? lastMinuteMs_ : minuteMs();
    }

private:
    // --- random choices -----------------------------------------------------
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
    int below(int n) { return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(random_); }
    template <class T, std::size_t N>
    const T& pick(const T (&items)[N]) {
        return items[below(static_cast<int>(N))];
    }

    /// A line to run, and the same line as its script says it when that differs (a clip's file name).
    struct Line {
        std::string run, inScript;
    };
    void queue(std::string line) { pending_.push_back({std::move(line), {}}); }

    /// Resident memory now, kept for the peak.
    double sampleMemory() const {
        const double mb = residentMb();
        memoryPeakSampled_ = std::max(memoryPeakSampled_, mb);
        return mb;
    }

    /// Frames a line will run, to keep the budget in frame time.
    long framesOf(const std::string& line) const {
        if (line.rfind("frames ", 0) == 0) return std::stol(line.substr(7));
        if (line.rfind("seconds ", 0) == 0) return std::lround(std::stod(line.substr(8)) * fps_);
        return 0;
    }

    /// Books the frames of the line just run, and the wall time they took.
    void account() {
        if (lastFrames_ <= 0) return;
        frames_ += lastFrames_;
        minuteFrames_ += lastFrames_;
        elapsed_ += static_cast<double>(lastFrames_) / fps_;
        lastFrames_ = 0;
        while (elapsed_ >= (minute_ + 1) * 60.0) {
            minute_ += 1;
            const double ms = minuteMs();
            if (firstMinuteMs_ < 0) {
                firstMinuteMs_ = ms;
                memoryFirstMinute_ = sampleMemory();
            }
            lastMinuteMs_ = ms;
            out_ << "monkey minute " << minute_ << ": frames=" << frames_
                 << " memory=" << fixed(sampleMemory(), 1)
                 << " MB heap=" << fixed(heapBytes() / (1024.0 * 1024.0), 1) << " MB frame=" << fixed(ms, 3)
                 << " ms\n";
            minuteFrames_ = 0;
            minuteWall_ = WallClock::now();
        }
    }

    double minuteMs() const {
        const double wall = std::chrono::duration<double, std::milli>(WallClock::now() - minuteWall_).count();
        return minuteFrames_ > 0 ? wall / static_cast<double>(minuteFrames_) : 0;
    }

    void wait() {
        // At least two frames (see the top of the file), never much more than half a second.
        const int most = std::max(2, std::min(30, fps_ / 2));
        queue("frames " + std::to_string(2 + below(most - 1)));
    }

    // --- what the game shows --------------------------------------------------
    struct Widget {
        std::string path;
        const Selectable* control;
    };

    /// Every control on an active object whose path finds it again.
    std::vector<Widget> widgets(bool liveOnly) const {
        std::vector<Widget> found;
        collect(engine_.sceneRoot(), liveOnly, found);
        return found;
    }

    void collect(const SceneObject& o, bool liveOnly, std::vector<Widget>& found) const {
        if (&o != &engine_.sceneRoot()) {
            if (liveOnly && !o.activeInHierarchy()) return;
            for (int i = 0; i < o.componentCount(); ++i) {
                const auto* s = dynamic_cast<const Selectable*>(&o.component(i));
                if (!s || (liveOnly && (!s->isActiveAndEnabled() || !s->isInteractable()))) continue;
                const std::string path = o.path();
                // A name shared by siblings finds the first of them only.
                if (engine_.find(path).get() != &o) continue;
                found.push_back({path, s});
                break;
            }
        }
        for (int i = 0; i < o.childCount(); ++i) collect(*o.child(i), liveOnly, found);
    }

    void allPaths(const SceneObject& o, std::vector<std::string>& paths) const {
        if (&o != &engine_.sceneRoot()) paths.push_back(o.path());
        for (int i = 0; i < o.childCount(); ++i) allPaths(*o.child(i), paths);
    }

    // --- actions -------------------------------------------------------------
    void act() {
        releaseSomething();
        const double r = std::uniform_real_distribution<double>(0, 1)(random_);
        if (r < 0.45) tap();
        else if (r < 0.58) driveKey();
        else if (r < 0.66) drive();
        else if (r < 0.71) queue("key C");
        else if (r < 0.74) queue("key N");
        else if (r < 0.77) fault();
        else if (r < 0.80) frameRate();
        else if (r < 0.83) skipAdvert();
        else if (r < 0.86) look();
        else if (r < 0.87) pointerAnywhere();
        else if (r < 0.88) tapAnywhere();
        else if (r < 0.89) swapClip();
        else if (r < 0.90) loadDirectly();
        else tap();
        if (pending_.empty() || framesOf(pending_.back().run) == 0) wait();
    }

    /// Where a control is on the screen, in screen pixels, if it has a place.
    static std::optional<Rect> screenRect(const Selectable& control) {
        const auto rect = control.object().getComponent<WidgetRect>();
        if (!rect) return std::nullopt;
        Rect r = rect->rect();
        if (const Canvas* canvas = rect->canvas()) {
            const Vec2 topLeft = canvas->toScreen({r.x, r.y});
            const Vec2 size = canvas->toScreen({r.w, r.h});
            r = {topLeft.x, topLeft.y, size.x, size.y};
        }
        if (!(r.w >= 1 && r.h >= 1)) return std::nullopt;
        return r;
    }

    /// A point well inside the rectangle (where a thumb would land), as "X Y".
    std::string pointIn(const Rect& r) {
        const float fx = std::uniform_real_distribution<float>(0.1f, 0.9f)(random_);
        const float fy = std::uniform_real_distribution<float>(0.1f, 0.9f)(random_);
        return text::fromFloat(std::round(r.x + fx * r.w)) + ' ' +
               text::fromFloat(std::round(r.y + fy * r.h));
    }

    /// Plays a visible, interactable control: a finger at its real position
    /// through the pointer event system where it has one, its value by path
    /// for the values a finger cannot reach.
    void tap() {
        const auto live = widgets(true);
        if (live.empty()) return;
        const Widget& w = live[static_cast<std::size_t>(below(static_cast<int>(live.size())))];
        const std::string path = word(w.path);
        const std::optional<Rect> at = screenRect(*w.control);
        if (const auto* slider = dynamic_cast<const Slider*>(w.control)) {
            if (at && chance(0.5)) {
                queue("tap " + pointIn(*at));
            } else if (chance(0.5)) {
                queue("slider " + path + ' ' + pick(kExtremeValues));
            } else {
                const float lo = std::min(slider->minValue, slider->maxValue);
                const float hi = std::max(slider->minValue, slider->maxValue);
                const float v = std::uniform_real_distribution<float>(lo, hi)(random_);
                queue("slider " + path + ' ' + text::fromFloat(v));
            }
        } else if (const auto* toggle = dynamic_cast<const Toggle*>(w.control)) {
            if (at && chance(0.7)) queue("tap " + pointIn(*at));
            else queue("toggle " + path + (toggle->isOn() ? " off" : " on"));
        } else if (const auto* dropdown = dynamic_cast<const Dropdown*>(w.control)) {
            const int n = static_cast<int>(dropdown->options.size());
            if (n == 0 || chance(0.2)) queue("dropdown " + path + ' ' + pick(kExtremeIndices));
            else queue("dropdown " + path + ' ' + std::to_string(below(n)));
        } else if (!at) {
            return;  // a button nobody can put a finger on
        } else if (held(w.control->object()) ? chance(0.8) : chance(0.15)) {
            // On-screen driving controls and the pedal are held, then let go later.
            const int id = nextFinger_++ % 1000 + 1;
            const std::string point = pointIn(*at);
            queue("pointer down " + std::to_string(id) + ' ' + point);
            fingers_.push_back(std::to_string(id) + ' ' + point);
        } else if (chance(0.8)) {
            queue("tap " + pointIn(*at));
        } else {
            queue("click " + path);  // the path word: down, up and click at the centre
        }
    }

    /// A finger put down anywhere, on something or on nothing.
    void tapAnywhere() {
        const float x = std::uniform_real_distribution<float>(0, engine_.screen().width())(random_);
        const float y = std::uniform_real_distribution<float>(0, engine_.screen().height())(random_);
        queue("tap " + text::fromFloat(std::round(x)) + ' ' + text::fromFloat(std::round(y)));
    }

    /// Controls that are meant to be held down: the on-screen driving controls and the pedal.
    static bool held(const SceneObject& o) {
        for (int i = 0; i < o.componentCount(); ++i) {
            const std::string_view type = o.component(i).typeName();
            if (type == "CustomButton" || type == "CarSimulator") return true;
        }
        return false;
    }

    void driveKey() {
        const std::string key = pick(kDrivingKeys);
        const bool held = std::find(heldKeys_.begin(), heldKeys_.end(), key) != heldKeys_.end();
        if (held) {
            queue("release " + key);
            std::erase(heldKeys_, key);
        } else {
            queue("hold " + key);
            heldKeys_.push_back(key);
        }
    }

    void drive() {
        const double s = 0.5 + below(8) * 0.5;
        if (std::lround(s * fps_) < 2) return;  // wait() makes it two frames
        queue("seconds " + text::fromFloat(static_cast<float>(s)));
    }

    void fault() {
        const std::string kind = pick(kFaults);
        const bool on = std::find(faults_.begin(), faults_.end(), kind) != faults_.end();
        queue("fail-ads " + kind + (on ? " off" : " on"));
        if (on) std::erase(faults_, kind);
        else faults_.push_back(kind);
    }

    void frameRate() {
        fps_ = pick(kFrameRates);
        queue("fps " + std::to_string(fps_));
    }

    void skipAdvert() {
        if (!AdService::of(engine_).onScreen().empty()) queue("skip-ad");
    }

    /// A look at anything, live or not: every path of every scene gets printed now and then.
    void look() {
        const double r = std::uniform_real_distribution<double>(0, 1)(random_);
        if (r < 0.2) return queue("print ads");
        if (r < 0.3) return queue("print scene");
        if (r < 0.4) return queue("print time");
        if (r < 0.5) return queue("print audio");
        std::vector<std::string> paths;
        allPaths(engine_.sceneRoot(), paths);
        if (paths.empty()) return;
        const std::string& path = paths[static_cast<std::size_t>(below(static_cast<int>(paths.size())))];
        if (engine_.find(path)) queue("print " + word(path));
    }

    /// A pointer coming over or leaving any control, even a hidden one.
    void pointerAnywhere() {
        std::vector<Widget> placed;
        for (const Widget& w : widgets(false))
            if (screenRect(*w.control)) placed.push_back(w);
        if (placed.empty()) return;
        const Widget& w = placed[static_cast<std::size_t>(below(static_cast<int>(placed.size())))];
        queue((chance(0.5) ? "enter " : "exit ") + word(w.path));
    }

    /// A few clips, picked once, take turns with the recordings: memory then
    /// settles once each holds one, and a soak shows what else grows.
    void swapClip() {
        if (clipFiles_.empty() || engine_.assets().clipCount() == 0) return;
        if (swapNames_.empty()) {
            std::vector<std::string> names;
            engine_.assets().forEachClip([&](const AudioClip& c) { names.push_back(c.name()); });
            for (int i = 0; i < kSwappedClips; ++i)
                swapNames_.push_back(names[static_cast<std::size_t>(below(static_cast<int>(names.size())))]);
        }
        const std::string& name = swapNames_[static_cast<std::size_t>(below(kSwappedClips))];
        const ClipFile& file =
            clipFiles_[static_cast<std::size_t>(below(static_cast<int>(clipFiles_.size())))];
        pending_.push_back(
            {"clip " + word(name) + ' ' + word(file.run), "clip " + word(name) + ' ' + word(file.inScript)});
    }

    /// A scene of the build list, by name or by build index.
    void loadDirectly() {
        const int n = engine_.sceneCount();
        if (n == 0) return;
        // The race is left through its own buttons: leaving it another way while
        // the advert buttons show ends ad breaks for the rest of the process.
        if (engine_.activeSceneName() == "race") return;
        // Let go first, in a frame of its own: a load goes before the frame's events.
        releaseEverything();
        queue("frames 2");
        const int index = below(n);
        queue("load " + (chance(0.5) ? std::to_string(index) : word(engine_.sceneName(index))));
    }

    /// Now and then a held key or control is let go.
    void releaseSomething() {
        if (!heldKeys_.empty() && chance(0.2)) {
            const std::string key =
                heldKeys_[static_cast<std::size_t>(below(static_cast<int>(heldKeys_.size())))];
            queue("release " + key);
            std::erase(heldKeys_, key);
        }
        if (!fingers_.empty() && chance(0.3)) {
            // Lifted where it went down, whatever is there now.
            queue("pointer up " + fingers_.front());
            fingers_.erase(fingers_.begin());
        }
    }

    void releaseEverything() {
        for (const std::string& key : heldKeys_) queue("release " + key);
        heldKeys_.clear();
        for (const std::string& finger : fingers_) queue("pointer up " + finger);
        fingers_.clear();
    }

    void finish() {
        releaseEverything();
        for (const std::string& kind : faults_) queue("fail-ads " + kind + " off");
        faults_.clear();
        queue("frames 2");
        queue("print ads");
        queue("print errors");
        finished_ = true;
    }

    Engine& engine_;
    std::ostream& out_;
    std::ostream* log_;
    std::mt19937 random_;
    int fps_;
    double budget_;
    std::vector<ClipFile> clipFiles_;
    static constexpr int kSwappedClips = 12;
    std::vector<std::string> swapNames_;

    std::deque<Line> pending_;
    std::string lastLogged_;  ///< the line running now, as the log will say it
    long lineStartFrame_ = 0;
    bool finished_ = false;
    std::vector<std::string> heldKeys_, faults_;
    std::vector<std::string> fingers_;  // "ID X Y" of each finger held down
    int nextFinger_ = 0;

    long lines_ = 0, frames_ = 0, lastFrames_ = 0, minuteFrames_ = 0;
    double elapsed_ = 0;
    int minute_ = 0;
    WallClock::time_point minuteWall_;
    double memoryStart_ = 0, memoryFirstMinute_ = 0, firstMinuteMs_ = -1, lastMinuteMs_ = -1;
    mutable double memoryPeakSampled_ = 0;
};

/// The script stream: each line is made when the runner reads it.
class MonkeyScript : public std::streambuf {
public:
    explicit MonkeyScript(Player& player) : player_(player) {}

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        if (!player_.next(line_)) return traits_type::eof();
        line_ += '\n';
        setg(line_.data(), line_.data(), line_.data() + line_.size());
        return traits_type::to_int_type(*gptr());
    }

private:
    Player& player_;
    std::string line_;
};

}  // namespace

MonkeyReport runMonkey(Engine& engine, const MonkeyOptions& monkey, const RunnerOptions& runner,
                       std::ostream& out, std::ostream& err, std::ostream* log) {
    MonkeyReport report;
    // Without a folder of its own the recordings go to a temporary one,
    // removed however the run ends.
    std::unique_ptr<fileio::OutputFolder> ownFolder;
    std::string clipDir = monkey.clipDir;
    std::string problem;
    if (clipDir.empty()) {
        ownFolder = fileio::OutputFolder::make("", problem);
        if (ownFolder) clipDir = ownFolder->path();
    }
    std::vector<ClipFile> clips;
    if (problem.empty())
        problem = writeClips(clipDir, monkey.clipDir.empty() ? "" : monkey.clipDirInScript, clips);
    if (!problem.empty()) {
        err << "revduel: " << escapeForLog(problem) << '\n';
        report.status = 1;
        report.ending = "stopped: its recordings could not be written";
        report.played = false;
        return report;
    }
    Player player(engine, monkey, runner, out, log, std::move(clips));
    MonkeyScript buffer(player);
    std::istream script(&buffer);

    report.status = runScript(engine, script, "monkey", out, err, runner);
    const bool stopped = report.status != 2 && runner.stop && runner.stop();
    const int signal = fileio::interruptSignal();
    report.ending = report.status == 2 ? "stopped at a refused line"
                    : !stopped         ? "done"
                    : signal           ? "interrupted by " + fileio::signalName(signal)
                                       : "stopped: an output could not be written";
    player.closeLog(report.ending, stopped);
    player.fill(report);
    report.engineErrors = engine.errors().count;
    report.advertsShown = AdService::of(engine).showsCompleted();
    if (report.status == 0 && report.engineErrors > 0) report.status = 1;

    out << "monkey seed=" << monkey.seed << " lines=" << report.lines << " frames=" << report.frames
        << " adverts shown=" << report.advertsShown << '\n';
    out << "monkey memory start=" << fixed(report.memoryStartMb, 1)
        << " MB first minute=" << fixed(report.memoryFirstMinuteMb, 1)
        << " MB end=" << fixed(report.memoryEndMb, 1) << " MB peak=" << fixed(report.memoryPeakMb, 1)
        << " MB\n";
    out << "monkey frame time first minute=" << fixed(report.frameMsFirstMinute, 3)
        << " ms last minute=" << fixed(report.frameMsLastMinute, 3) << " ms\n";
    // A run that ended early did not reach its own `print errors`.
    if (report.status == 2) out << "errors count=" << report.engineErrors << '\n';
    else if (stopped) out << "monkey " << report.ending << ": errors count=" << report.engineErrors << '\n';
    return report;
}

}  // namespace rd
