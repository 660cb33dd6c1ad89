// The headless runner. Each line of a script is one command of the table;
// UI commands are queued as the real UI would queue them and are delivered in
// the next frame's event step, their paths resolved then.
#include "runner/runner.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <istream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>

#include "engine/engine.h"
#include "platform/gamepad.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace rd {

/// The state of one run that handlers reach through RunnerCall.
class RunnerSession {
public:
    // The options are copied, so an `fps` line changes this run and not the caller's options.
    RunnerSession(Engine& engine, const RunnerOptions& runOptions) : options(runOptions), engine_(engine) {}
    // Events still queued when the script ends must not reach a session that is gone.
    ~RunnerSession() { *alive_ = false; }

    // Runs up to n frames of equal length at the current rate. The conditions are tested before
    // each frame, so if an event fails in the first frame of `frames 100`, the other 99 are not
    // run.
    void runFrames(long n) {
        const float dt = 1.0f / static_cast<float>(options.fps);
        for (long i = 0; i < n && !eventProblem_ && !stopped(); ++i) engine_.frame(dt);
    }
    // One frame of the given length, whatever the frame rate; it is skipped under the same
    // conditions that end runFrames.
    void runFrame(float seconds) {
        if (!eventProblem_ && !stopped()) engine_.frame(seconds);
    }
    // Without a stop callback the run goes on to the end of the script. With one, it is asked
    // before each line and before each frame.
    bool stopped() const { return options.stop && options.stop(); }

    void queueEvent(std::function<std::string()> deliver) {
        engine_.queueEvent([this, alive = alive_, line = lineNo, deliver = std::move(deliver)] {
            // The alive flag has to be tested first: eventProblem_ is reached through the session,
            // which may be gone by then. After one problem the remaining deliveries do nothing, so
            // the first problem is the one reported.
            if (!*alive || eventProblem_) return;
            std::string problem = deliver();
            if (!problem.empty()) eventProblem_.emplace(line, std::move(problem));
        });
    }

    /// The pointer the runner aims at one path with: each path its own, a
    /// hovering one, so that a held `down` on one control and a `click` on
    /// another are two fingers. Negative ids, apart from the script's own.
    int pathPointer(const std::string& path) {
        // The first path gets -1, the second -2, and so on. A path keeps its id for the whole run,
        // so an `up` ends the press that an earlier `down` on the same path began.
        auto it = pathPointers_.find(path);
        if (it == pathPointers_.end())
            it = pathPointers_.emplace(path, -1 - static_cast<int>(pathPointers_.size())).first;
        return it->second;
    }

    // Counts from 1 once the first line is read; queued events copy it.
    int lineNo = 0;
    // The queuing line and message of the first event that failed. Once it is set, no further
    // frame runs and no further event is delivered.
    std::optional<std::pair<int, std::string>> eventProblem_;
    /// The status a refused line ends the run with: 1 when it was an output that failed.
    int failureStatus = 2;
    /// The run's options; `fps` changes the frame rate from its line on.
    RunnerOptions options;

private:
    Engine& engine_;
    // Shared with the queued events, so the flag outlives the session and can still be read after
    // it has ended.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::map<std::string, int> pathPointers_;
};

// RunnerSession is defined in this file, so what handlers may do to it is forwarded from here.
void RunnerCall::runFrames(long n) const { session.runFrames(n); }
void RunnerCall::runFrame(float seconds) const { session.runFrame(seconds); }
void RunnerCall::setFps(int fps) const { session.options.fps = fps; }
// This only changes the exit status. The handler must still return a problem, or the script
// carries on.
void RunnerCall::outputFailed() const { session.failureStatus = 1; }
// The string that `deliver` returns is empty on success; otherwise it ends the run, as a handler's
// own result does.
void RunnerCall::queueEvent(std::function<std::string()> deliver) const {
    session.queueEvent(std::move(deliver));
}

namespace {

/// A line cut into words. Blanks separate words and `#` starts a comment,
/// except inside double quotes: `"Pit Wall"` is one word (without its
/// quotes), and `\"` and `\\` stand for a quote and a backslash there.
struct Words {
    // When `problem` is set, this holds only the words before the faulty one.
    std::vector<std::string> words;
    std::string problem;  ///< "" or what is wrong with the line
};

// The outer loop finds where a word starts and the inner one builds it. Quotes may open in the
// middle of a word: `a"b c"d` is the one word `ab cd`.
Words splitLine(const std::string& line) {
    Words w;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        // A carriage return counts as a blank, so a script with CRLF line ends reads the same.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '#') break;
        std::string word;
        bool quoted = false;
        while (i < line.size()) {
            const char d = line[i];
            if (quoted) {
                // Before any other character a backslash stays as it is, so `"a\b"` keeps its
                // backslash. The length test guards the look ahead at the end of the line.
                if (d == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                    word += line[i + 1];
                    i += 2;
                    continue;
                }
                if (d == '"') quoted = false;
                else word += d;
                ++i;
                continue;
            }
            // The ending character is not consumed; the outer loop sees it again and skips the
            // blank or stops at the `#`. So `a#b` gives the word `a` and a comment.
            if (d == ' ' || d == '\t' || d == '\r' || d == '#') break;
            if (d == '"') quoted = true;
            else word += d;
            ++i;
        }
        // The line ran out inside quotes. A quoted word cannot continue on the next line.
        if (quoted) {
            w.problem = "a quote opened in this line is not closed";
            return w;
        }
        // Pushed even when empty, so `""` counts as an argument.
        w.words.push_back(std::move(word));
    }
    return w;
}

// Cuts a command's name the same way as a script line, so `print time` becomes two words that can
// be compared one by one.
std::vector<std::string> words(const std::string& name) { return splitLine(name).words; }

// Accepts a string only if the whole of it is a finite number: `1.5x`, `inf`, `nan` and an empty
// string are refused.
std::optional<double> number(const std::string& s) {
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // be taken for a new error.
    errno = 0;
    const double v = std::strtod(s.c_str(), &end);
    // ERANGE is also set for results too small for a double. Those have a magnitude far below 1
    // and are accepted, so `1e-400` is not refused while `1e400` is.
    if (s.empty() || *end != '\0' || !std::isfinite(v) || (errno == ERANGE && std::fabs(v) > 1.0))
        return std::nullopt;
    return v;
}

/// A number that a float holds: beyond its range the conversion would not survive.
std::optional<float> floatNumber(const std::string& s) {
    const auto v = number(s);
    // Tested before the cast, because converting a double outside a float's range is undefined.
    // `1e39` is a valid double and is refused here.
    if (!v || std::fabs(*v) > std::numeric_limits<float>::max()) return std::nullopt;
    return static_cast<float>(*v);
}

/// A whole number in lo..hi, nothing else: no overflow, no trailing text.
std::optional<long long> integerIn(const std::string& s, long long lo, long long hi) {
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    // On overflow strtoll returns the nearest limit, which would pass the range test when lo..hi
    // is the full range; ERANGE tells the two apart. `2.5` is refused because parsing stops at the
    // dot.
    if (s.empty() || *end != '\0' || errno == ERANGE || v < lo || v > hi) return std::nullopt;
    return v;
}

// The full range leaves just the question whether the text is a whole number; the caller checks
// the value.
std::optional<long long> integer(const std::string& s) {
    return integerIn(s, std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max());
}

/// A widget's rectangle is its placement, shown as `rect=` beside the active
/// flags rather than among the components, as the transform is not listed either.
bool isPlacement(const Component& c) { return c.typeName() == WidgetRect::kTypeName; }

/// The `print` line of one object.
std::string describeObject(const SceneObject& o) {
    std::string line = o.path() + " active=" + (o.activeSelf() ? "1" : "0") +
                       " inHierarchy=" + (o.activeInHierarchy() ? "1" : "0");
    // The rectangle's fields are written without a type name or brackets, and the loop below then
    // passes over that component.
    if (const auto rect = o.getComponent<WidgetRect>()) {
        Fields f;
        rect->describe(f);
        line += ' ' + f.str();
    }
    for (int i = 0; i < o.componentCount(); ++i) {
        const Component& c = o.component(i);
        if (isPlacement(c)) continue;
        Fields f;
        c.describe(f);
        line += ' ';
        line += c.typeName();
        // Each remaining component follows as its type name with its described state in brackets,
        // in the object's own order.
        line += '(' + f.str() + ')';
    }
    return line;
}

// Prints an object before its children, two blanks for each level: at depth 2 the name starts
// after four blanks.
void printTree(const SceneObject& o, int depth, std::ostream& out) {
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << o.name()
        << " active=" << (o.activeSelf() ? 1 : 0);
    // Counts the components printed, not those present, so an object with nothing but its
    // placement gets no empty brackets.
    int listed = 0;
    for (int i = 0; i < o.componentCount(); ++i)
        if (!isPlacement(o.component(i))) out << (listed++ == 0 ? " [" : " ") << o.component(i).typeName();
    if (listed > 0) out << ']';
    out << '\n';
    for (int i = 0; i < o.childCount(); ++i) printTree(*o.child(i), depth + 1, out);
}

// Visits an object and then its children, depth first. An inactive object ends the walk there, so
// its whole subtree is left out. The same callable is passed down by reference, so state it holds
// is shared across the walk.
template <class F>
void forEachActive(const SceneObject& o, F&& f) {
    if (!o.activeInHierarchy()) return;
    f(o);
    for (int i = 0; i < o.childCount(); ++i) forEachActive(*o.child(i), f);
}

/// Resolves a path when the event is delivered: the control, or the problem.
template <class W>
W* resolve(Engine& engine, const std::string& path, const char* what, std::string& problem) {
    // A null result comes with `problem` set, telling a missing object from an object without the
    // wanted control. The returned pointer does not keep the widget alive, so callers use it
    // within the same event.
    auto o = engine.find(path);
    if (!o) {
        problem = "no object at " + path;
        return nullptr;
    }
    auto w = o->getComponent<W>();
    if (!w) problem = path + " has no " + what;
    return w ? w.get() : nullptr;
}

// An argument that reads as a whole number is taken as a build index, so a scene whose name is a
// number can be reached by index but not by name.
std::string loadScene(const RunnerCall& call) {
    Engine& engine = call.engine;
    const std::string& scene = call.args[0];
    if (auto index = integer(scene)) {
        // The range is checked on the wide value before the cast; 5000000000 is refused here
        // rather than being cut down to some valid index.
        if (*index < 0 || *index >= engine.sceneCount()) return "no scene with build index " + scene;
        engine.loadScene(static_cast<int>(*index));
        return "";
    }
    // The name is looked up first so that an unknown scene is refused at this line, before the
    // engine is asked to load it.
    bool known = false;
    for (int i = 0; i < engine.sceneCount(); ++i) known = known || engine.sceneName(i) == scene;
    if (!known) return "no scene named " + scene;
    engine.loadScene(scene);
    return "";
}

/// The finger `tap` and `click` use: down and up in one go, so one id serves all.
constexpr int kTapPointer = -1000000;

/// `click`, `down`, `up`, `enter`, `exit`: through the pointer event system, at
/// the centre of the control's rectangle.
RunnerCommand pointerCommand(const std::string& name, const std::string& help) {
    // The five commands share this handler, and the captured name picks the branch at delivery.
    // The path is copied because the arguments last only as long as the line, while the event runs
    // in a later frame. The session can be captured by reference because queueEvent skips the
    // delivery once the session has ended.
    return {name, "PATH", help, 1, 1, [name](const RunnerCall& call) {
                call.queueEvent([name, &engine = call.engine, &out = call.out, &session = call.session,
                                 path = call.args[0]] {
                    std::string problem;
                    Selectable* s = resolve<Selectable>(engine, path, "button or other control", problem);
                    // A missing object or control ends the script with an error. An inactive or
                    // covered control below only prints a line, and the script goes on.
                    if (!s) return problem;
                    PointerEvents& pointers = engine.pointers();
                    const int id = session.pathPointer(path);
                    const auto rect = s->object().getComponent<WidgetRect>();
                    const Canvas* canvas = rect ? rect->canvas() : nullptr;
                    // The point (-1, -1) stands in for a missing rectangle. It serves the inactive
                    // cases below; an active control without a rectangle is refused before it is
                    // used.
                    const Vec2 centre = rect ? rect->rect().centre() : Vec2{-1, -1};
                    // The rectangle is in the canvas's units while pointer events are in screen
                    // units, hence the conversion where there is a canvas.
                    const Vec2 at = canvas ? canvas->toScreen(centre) : centre;
                    if (!s->isActiveAndEnabled()) {
                        // A press still ends with its pointer, whatever became of the widget.
                        if (name == "up" && pointers.pressedBy(id).get() == s) {
                            // Sent although the widget is inactive, so that the pointer does not
                            // stay pressed on it. The test before it makes sure that this path's
                            // pointer holds this very widget.
                            pointers.dispatch({id, PointerPhase::Up, at, true});
                            out << "up " << path << ": not active, its press ends\n";
                            return problem;
                        }
                        out << name << ' ' << path << ": not active, nothing happens\n";
                        return problem;
                    }
                    // Only `click` is stopped here. The other words still reach the pointer
                    // system, which decides what they do to a control that is not interactable.
                    if (name == "click" && !s->isInteractable()) {
                        out << "click " << path << ": not interactable, no click\n";
                        return problem;
                    }
                    // Checked after the activity test, so an inactive control without a rectangle
                    // gets the `not active` line and not this error.
                    if (!rect) return path + " has no rectangle to aim at";
                    PointerEvents::Hit hit;
                    if (name == "enter") {
                        hit = pointers.dispatch({id, PointerPhase::Move, at, true});
                    } else if (name == "exit") {
                        // Off every canvas: nothing is there.
                        pointers.dispatch({id, PointerPhase::Move, {-1, -1}, true});
                        // Returns before the comparison below: the pointer was sent to nowhere, so
                        // not hitting the control is the expected result.
                        return problem;
                    } else if (name == "down") {
                        hit = pointers.dispatch({id, PointerPhase::Down, at, true});
                    } else if (name == "up") {
                        hit = pointers.dispatch({id, PointerPhase::Up, at, true});
                    } else {
                        // A tap of a finger of its own.
                        hit = pointers.dispatch({kTapPointer, PointerPhase::Down, at, false});
                        pointers.dispatch({kTapPointer, PointerPhase::Up, at, false});
                    }
                    // Something else lies over the control's centre, or nothing was hit. The event
                    // has already gone to whatever was there; this line only tells the script's
                    // reader.
                    if (hit.widget.get() != s)
                        out << name << ' ' << path << ": "
                            << (hit ? hit.widget->object().path() : std::string("nothing"))
                            << " is on top at its centre\n";
                    return problem;
                });
                // The handler itself succeeds as soon as the event is queued. Problems with the
                // path come up in a later frame.
                return std::string();
            }};
}

/// `mouse down|move|up X Y`: the mouse, pointer 0, which hovers: it is over
/// what it is over with its button up, as a window's mouse is.
std::string mouseAt(const RunnerCall& call) {
    // There is no `cancel` here; that word belongs to the `pointer` command.
    static const std::pair<const char*, PointerPhase> phases[] = {
        {"down", PointerPhase::Down}, {"move", PointerPhase::Move}, {"up", PointerPhase::Up}};
    const auto phase = std::find_if(std::begin(phases), std::end(phases),
                                    [&](const auto& p) { return call.args[0] == p.first; });
    const auto x = floatNumber(call.args[1]), y = floatNumber(call.args[2]);
    // This refuses an unknown phase word before `phase` is dereferenced below.
    if (phase == std::end(phases) || !x || !y) return std::string("usage: mouse down|move|up X Y");
    // Everything is parsed by now, so the queued event holds plain values and cannot fail at
    // delivery for a bad argument.
    const PointerEvent event{0, phase->second, {*x, *y}, true};
    call.queueEvent([event, &engine = call.engine] {
        engine.pointers().dispatch(event);
        return std::string();
    });
    return std::string();
}

/// `screen W H`: the device surface's size, as a window's front end sets it.
std::string screenSize(const RunnerCall& call) {
    const auto w = number(call.args[0]), h = number(call.args[1]);
    // number() has already refused nan and infinities, so these comparisons settle the range. Both
    // limits are themselves allowed.
    if (!w || !h || *w < 1 || *h < 1 || *w > 100000 || *h > 100000)
        return std::string("screen: W and H must be sizes in 1..100000");
    // Set at once and not queued, so the new size is in place before events queued by earlier
    // lines are delivered.
    call.engine.screen().setSize(static_cast<float>(*w), static_cast<float>(*h));
    return std::string();
}

/// `pointer down|move|up|cancel ID X Y`: one finger at a position.
std::string pointerAt(const RunnerCall& call) {
    static const std::pair<const char*, PointerPhase> phases[] = {{"down", PointerPhase::Down},
                                                                  {"move", PointerPhase::Move},
                                                                  {"up", PointerPhase::Up},
                                                                  {"cancel", PointerPhase::Cancel}};
    const auto phase = std::find_if(std::begin(phases), std::end(phases),
                                    [&](const auto& p) { return call.args[0] == p.first; });
    // Ids from a script are zero or more, which keeps them apart from the negative ids of the path
    // commands and of `tap`.
    const auto id = integerIn(call.args[1], 0, 1000000);
    const auto x = floatNumber(call.args[2]), y = floatNumber(call.args[3]);
    if (phase == std::end(phases) || !id || !x || !y)
        return std::string("usage: pointer down|move|up|cancel ID X Y (ID in 0..1000000)");
    const PointerEvent event{static_cast<int>(*id), phase->second, {*x, *y}, false};
    // The argument text is copied for the messages, as it does not outlive the line. It lacks the
    // command's name, so that is put in front.
    call.queueEvent([event, &engine = call.engine, &out = call.out, said = "pointer " + call.text] {
        PointerEvents& pointers = engine.pointers();
        // A finger does not hover: a move, up or cancel without an earlier down is reported and
        // not dispatched. `mouse` has no such test, because a mouse moves with its button up.
        if (event.phase != PointerPhase::Down && !pointers.isDown(event.id)) {
            out << said << ": pointer " << event.id << " is not down, nothing happens\n";
            return std::string();
        }
        const PointerEvents::Hit hit = pointers.dispatch(event);
        // Only a press that hits nothing is worth a line; dragging or lifting a finger over empty
        // space is ordinary.
        if (event.phase == PointerPhase::Down && !hit) out << said << ": nothing there\n";
        return std::string();
    });
    return std::string();
}

/// `tap X Y`: a finger down and up at a position.
std::string tapAt(const RunnerCall& call) {
    const auto x = floatNumber(call.args[0]), y = floatNumber(call.args[1]);
    if (!x || !y) return std::string("usage: tap X Y");
    const Vec2 at{*x, *y};
    // Both halves are sent within one event, so no frame runs between them and the shared tap
    // pointer is up again before the next tap uses it.
    call.queueEvent([at, &engine = call.engine, &out = call.out, said = "tap " + call.text] {
        PointerEvents& pointers = engine.pointers();
        const PointerEvents::Hit hit = pointers.dispatch({kTapPointer, PointerPhase::Down, at, false});
        pointers.dispatch({kTapPointer, PointerPhase::Up, at, false});
        if (!hit) out << said << ": nothing there\n";
        return std::string();
    });
    return std::string();
}

/// `pad connect|disconnect`, `pad axis NAME V`, `pad button NAME down|up`: a game controller.
std::string padInput(const RunnerCall& call) {
    const auto& a = call.args;
    const std::string usage =
        "usage: pad connect|disconnect | pad axis steer|throttle|brake V | pad button NAME down|up";
    Gamepad& pad = call.engine.gamepad();
    // The table only limits the count to 1..3, so each form checks its own count and words here.
    // What fits none of them falls through to the usage text.
    if (a.size() == 1 && (a[0] == "connect" || a[0] == "disconnect")) {
        call.engine.setPadConnected(a[0] == "connect");
        return std::string();
    }
    if (a.size() == 3 && a[0] == "axis") {
        const auto axis = padAxisFromName(a[1]);
        const auto v = floatNumber(a[2]);
        if (!axis || !v) return usage;
        // The value goes on as written; the check above only makes sure that it fits a float. The
        // axis is set directly, as InputRecorder::padAxis does.
        pad.setAxis(*axis, *v);
        return std::string();
    }
    if (a.size() == 3 && a[0] == "button" && (a[2] == "down" || a[2] == "up")) {
        const auto button = padButtonFromName(a[1]);
        // The form was right and only the name is unknown, so the message lists the names instead
        // of the general usage.
        if (!button)
            return "pad button: unknown button " + a[1] +
                   " (south, east, west, north, back, start, up, down, left, right)";
        // Buttons go through the engine's queue while axes are set directly.
        // InputRecorder::padButton makes the same call, so a recorded press replays the same way.
        call.engine.queuePadButton(*button, a[2] == "down");
        return std::string();
    }
    return usage;
}

/// `tilt sensor|none`, `tilt V`: the device's orientation sensor, and the steering its tilt gives.
std::string tiltInput(const RunnerCall& call) {
    const std::string& a = call.args[0];
    Tilt& tilt = call.engine.tilt();
    // The two words are tried before the number; anything that is neither gets the usage text.
    if (a == "sensor" || a == "none") {
        tilt.setAvailable(a == "sensor");
        return std::string();
    }
    const auto v = floatNumber(a);
    if (!v) return "usage: tilt sensor|none|V (V from -1 full left to 1 full right)";
    tilt.setSteer(*v);
    return std::string();
}

/// Queues a change of a widget's value, made only if the widget is live and interactable.
template <class W, class F>
void queueWidget(const RunnerCall& call, const char* what, F apply) {
    // `what` is kept as a bare pointer until delivery, so callers must pass a string literal. The
    // path and `apply` are copied into the event.
    call.queueEvent([&engine = call.engine, &out = call.out, path = call.args[0], what, apply] {
        std::string problem;
        W* w = resolve<W>(engine, path, what, problem);
        if (!w) return problem;
        // An unavailable widget prints a line and the script goes on, whereas a path that finds no
        // such widget ends it.
        if (!w->isActiveAndEnabled() || !w->isInteractable())
            out << what << ' ' << path << ": not active or not interactable, no change\n";
        else apply(*w);
        return problem;
    });
}

void printErrors(Engine& engine, std::ostream& out) {
    const auto& log = engine.errors();
    out << "errors count=" << log.count << '\n';
    const std::size_t n = log.lines.size();
    // Starts at the fifth line from the end: with 8 lines it begins at index 3. The sizes are
    // unsigned, so n - 5 must not be computed for a shorter log.
    for (std::size_t i = n > 5 ? n - 5 : 0; i < n; ++i) out << "  " << log.lines[i] << '\n';
}

/// The entry whose words begin the line, the longest such (so `print time` wins over `print PATH`).
const RunnerCommand* match(const RunnerCommands& table, const std::vector<std::string>& t,
                           std::size_t& nameWords) {
    // Both results are set together: the best entry, and how many of the line's words its name
    // took up. No match leaves null and 0.
    const RunnerCommand* best = nullptr;
    nameWords = 0;
    for (const RunnerCommand& c : table) {
        const auto w = words(c.name);
        // Only a longer name replaces the current best, so of two equal names the earlier entry
        // wins. The size test against the line must come before std::equal, which would otherwise
        // read past its end.
        if (w.size() <= nameWords || w.size() > t.size() || !std::equal(w.begin(), w.end(), t.begin()))
            continue;
        best = &c;
        nameWords = w.size();
    }
    return best;
}

// The message may quote words from the script, so it is escaped along with the file name to keep
// the report on one line. runScript ends with the session's status and ignores the value returned
// here.
int fail(std::ostream& err, const std::string& file, int line, const std::string& message) {
    err << escapeForLog(file) << ':' << line << ": " << escapeForLog(message) << '\n';
    return 2;
}

/// Reads one line of at most kMaxLineBytes; a longer one is refused when its
/// bound is passed, before the rest of it is held anywhere.
enum class LineRead { Line, End, TooLong };
// Reads from the stream's buffer byte by byte, because std::getline would collect a line of any
// length before its size could be checked.
LineRead readLine(std::istream& in, std::string& line) {
    line.clear();
    std::streambuf* buf = in.rdbuf();
    for (;;) {
        const int c = buf->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            // Reading the buffer directly leaves the stream's state alone, so the end is marked by
            // hand.
            in.setstate(std::ios::eofbit);
            // A last line without a newline still counts as a line; the next call then finds
            // nothing and reports the end.
            return line.empty() ? LineRead::End : LineRead::Line;
        }
        if (c == '\n') return LineRead::Line;
        // Tested after the newline, so a line of exactly kMaxLineBytes is accepted and the first
        // byte beyond that is refused.
        if (line.size() == kMaxLineBytes) return LineRead::TooLong;
        line += static_cast<char>(c);
    }
}

}  // namespace

// Builds the table afresh for the caller. An entry holds the name, the argument pattern for the
// usage text, the help, the least and greatest argument count, and the handler. A handler returns
// an empty string on success or a message that ends the run. The order of entries is the order of
// the help; match() goes by the longest name, so `print` may stand before `print time`.
RunnerCommands coreRunnerCommands() {
    RunnerCommands table;
    table.push_back({"load", "NAME|INDEX",
                     "loads a scene (boot 0, m 1, race 2, soundlab 3) at the next frame", 1, 1, loadScene});
    table.push_back({"frames", "N", "runs N frames (at most " + std::to_string(kMaxFrames) + ")", 1, 1,
                     [](const RunnerCall& call) {
                         // Zero is allowed and runs nothing, which also leaves queued events
                         // waiting.
                         auto n = integerIn(call.args[0], 0, kMaxFrames);
                         if (!n)
                             return "frames: N must be a whole number in 0.." + std::to_string(kMaxFrames);
                         call.runFrames(static_cast<long>(*n));
                         return std::string();
                     }});
    table.push_back(
        {"seconds", "S", "runs the frames of S unscaled seconds", 1, 1, [](const RunnerCall& call) {
             auto s = number(call.args[0]);
             const double fps = call.options.fps;
             // The limit is on frames, not seconds, so it moves with the rate. The product is
             // checked as a double before it is rounded to a long.
             if (!s || *s < 0 || *s * fps > static_cast<double>(kMaxFrames))
                 return "seconds: S must be a number of seconds in 0.." +
                        text::fromFloat(static_cast<float>(kMaxFrames / fps)) + " (" +
                        std::to_string(kMaxFrames) + " frames at " + std::to_string(call.options.fps) +
                        " per second)";
             // Rounds to the nearest frame: at 60 frames per second 1.5 gives 90 frames, 0.01
             // gives one, and 0.005 gives none.
             call.runFrames(std::lround(*s * fps));
             return std::string();
         }});
    // What a recording of the window replays with: its seed and each frame as long as it was.
    table.push_back(
        {"frame", "S", "runs one frame of S unscaled seconds (0..10)", 1, 1, [](const RunnerCall& call) {
             auto s = number(call.args[0]);
             // Zero is allowed: it still runs a frame, which delivers the queued events.
             if (!s || *s < 0 || *s > 10) return std::string("frame: S must be a number of seconds in 0..10");
             call.runFrame(static_cast<float>(*s));
             return std::string();
         }});
    table.push_back(
        {"seed", "N", "seeds the random numbers afresh, as --seed N does", 1, 1, [](const RunnerCall& call) {
             auto n = integerIn(call.args[0], 0, 4294967295LL);
             if (!n) return std::string("seed: N must be a whole number in 0..4294967295");
             // Replaces the whole generator at once, so its past draws have no effect on what
             // follows. The range check above makes the cast exact.
             call.engine.random() = Random(static_cast<std::uint32_t>(*n));
             return std::string();
         }});
    table.push_back(
        {"fps", "N", "the frame rate of the frames that follow (1..1000)", 1, 1, [](const RunnerCall& call) {
             // The lower bound of 1 keeps runFrames from dividing by zero.
             auto n = integerIn(call.args[0], 1, 1000);
             if (!n) return std::string("fps: N must be a whole number in 1..1000");
             call.setFps(static_cast<int>(*n));
             return std::string();
         }});
    // The path words aim at the centre of the control's rectangle through the
    // pointer event system, each path with a pointer of its own.
    table.push_back(pointerCommand("click", "taps a control at its centre: down, up and the click"));
    table.push_back(pointerCommand("down", "pointer down at a control's centre (a held button)"));
    table.push_back(pointerCommand("up", "pointer up at a control's centre, ending its press"));
    table.push_back(pointerCommand("enter", "the pointer comes over a control's centre"));
    table.push_back(pointerCommand("exit", "the pointer leaves a control, to nowhere"));
    table.push_back({"pointer", "down|move|up|cancel ID X Y",
                     "finger ID at a position, reference pixels from the top left (the space of `rect=`)", 4,
                     4, pointerAt});
    table.push_back(
        {"tap", "X Y", "a finger down and up at a position; says so when nothing is there", 2, 2, tapAt});
    table.push_back(
        {"mouse", "down|move|up X Y", "the mouse (pointer 0, which hovers) at a position", 3, 3, mouseAt});
    table.push_back({"pad", "connect|disconnect | axis NAME V | button NAME down|up",
                     "a game controller: plugged in, an axis (steer -1..1, throttle and brake 0..1), a "
                     "button (south is hand brake and a menu press, the d-pad moves the highlight)",
                     1, 3, padInput});
    table.push_back({"tilt", "sensor|none|V",
                     "the device's orientation sensor found or lost, or the steering its tilt gives "
                     "(-1..1; steers only where the race's tilt toggle is on)",
                     1, 1, tiltInput});
    table.push_back({"screen", "W H",
                     "the screen's size in pixels, as a window sets it (1920 x 1080 headless)", 2, 2,
                     screenSize});
    table.push_back({"slider", "PATH VALUE", "moves a slider", 2, 2, [](const RunnerCall& call) {
                         const auto v = floatNumber(call.args[1]);
                         if (!v) return std::string("slider: VALUE must be a number within +-3.4028235e38");
                         // VALUE is checked while the line is read, but the path is looked up only
                         // at delivery, so the two kinds of error can appear at different moments.
                         queueWidget<Slider>(call, "slider", [v = *v](Slider& s) { s.setValue(v); });
                         return std::string();
                     }});
    table.push_back({"toggle", "PATH on|off", "switches a toggle", 2, 2, [](const RunnerCall& call) {
                         const std::string& to = call.args[1];
                         // The word is checked now, so the queued change carries a plain bool.
                         if (to != "on" && to != "off") return std::string("usage: toggle PATH on|off");
                         queueWidget<Toggle>(call, "toggle", [on = to == "on"](Toggle& g) { g.setIsOn(on); });
                         return std::string();
                     }});
    table.push_back({"dropdown", "PATH INDEX", "picks a dropdown's option", 2, 2, [](const RunnerCall& call) {
                         // Bounded to what an int holds so that the cast below is exact. Whether
                         // such an option exists is not checked here.
                         auto i = integerIn(call.args[1], std::numeric_limits<int>::min(),
                                            std::numeric_limits<int>::max());
                         if (!i)
                             return "dropdown: INDEX must be a whole number in " +
                                    std::to_string(std::numeric_limits<int>::min()) + ".." +
                                    std::to_string(std::numeric_limits<int>::max());
                         queueWidget<Dropdown>(call, "dropdown",
                                               [i = static_cast<int>(*i)](Dropdown& d) { d.setValue(i); });
                         return std::string();
                     }});
    table.push_back({"key", "NAME", "a key pressed in the next frame (`N`, `C`, `Up`, ...)", 1, 1,
                     [](const RunnerCall& call) {
                         auto k = keyFromName(call.args[0]);
                         if (!k) return "unknown key " + call.args[0];
                         // The press goes straight to the keyboard state, which the next frame
                         // reads; it is not one of the queued events.
                         call.engine.keyboard().press(*k);
                         return std::string();
                     }});
    table.push_back({"tree", "[PATH]", "the hierarchy with active flags and components", 0, 1,
                     [](const RunnerCall& call) {
                         if (!call.args.empty()) {
                             // Looked up at once, so the output shows the scene as the last frame
                             // left it. A click queued just above has no effect on it until a
                             // frame has run.
                             auto o = call.engine.find(call.args[0]);
                             if (!o) return "no object at " + call.args[0];
                             printTree(*o, 0, call.out);
                             return std::string();
                         }
                         const SceneObject& root = call.engine.sceneRoot();
                         // The scene's root is not printed itself; its children are the top level,
                         // at depth 0.
                         for (int i = 0; i < root.childCount(); ++i) printTree(*root.child(i), 0, call.out);
                         return std::string();
                     }});
    table.push_back({"print", "PATH",
                     "one object: its path, `active=` `inHierarchy=`, a widget's `rect=x,y,w,h`, each "
                     "component's state",
                     1, 1, [](const RunnerCall& call) {
                         // Like `tree`, this reads the present state without running a frame.
                         auto o = call.engine.find(call.args[0]);
                         if (!o) return "no object at " + call.args[0];
                         call.out << describeObject(*o) << '\n';
                         return std::string();
                     }});
    table.push_back(
        {"print time", "", "the time scale, game time and frame count", 0, 0, [](const RunnerCall& call) {
             // The name has two words and takes no arguments, so `print time` comes here even if
             // an object has that path. Quoting makes no difference, as quotes are gone before the
             // names are matched.
             const Time& time = call.engine.time();
             call.out << "time scale=" << text::fromFloat(time.timeScale())
                      << " game=" << text::fromFloat(static_cast<float>(time.time()))
                      << " frame=" << time.frameCount() << '\n';
             return std::string();
         }});
    table.push_back({"print scene", "", "the scene's name and build index", 0, 0, [](const RunnerCall& call) {
                         call.out << "scene name=" << call.engine.activeSceneName()
                                  << " index=" << call.engine.activeSceneBuildIndex() << '\n';
                         return std::string();
                     }});
    table.push_back({"print errors", "", "the engine's error count and its last five lines", 0, 0,
                     [](const RunnerCall& call) {
                         printErrors(call.engine, call.out);
                         return std::string();
                     }});
    table.push_back({"printall", "TYPE", "`print` of every active object carrying that component type", 1, 1,
                     [](const RunnerCall& call) {
                         const SceneObject& root = call.engine.sceneRoot();
                         for (int i = 0; i < root.childCount(); ++i)
                             forEachActive(*root.child(i), [&](const SceneObject& o) {
                                 // The first matching component prints the object and ends the
                                 // search, so an object that carries the type twice is still
                                 // printed once. The name has to match exactly, upper and lower
                                 // case included.
                                 for (int c = 0; c < o.componentCount(); ++c)
                                     if (o.component(c).typeName() == call.args[0]) {
                                         call.out << describeObject(o) << '\n';
                                         break;
                                     }
                             });
                         return std::string();
                     }});
    table.push_back({"say", "TEXT", "prints its words, one space apart (the demo narrates with it)", 0,
                     RunnerCommand::kAnyCount, [](const RunnerCall& call) {
                         // The text is rebuilt from the words, so repeated blanks shrink to one,
                         // and a `#` starts a comment unless it stands in quotes.
                         call.out << call.text << '\n';
                         return std::string();
                     }});
    table.push_back({"help", "[markdown]", "lists these commands (`markdown`: as the README's table)", 0, 1,
                     [](const RunnerCall& call) {
                         if (!call.args.empty() && call.args[0] != "markdown")
                             return std::string("usage: help [markdown]");
                         // Lists the table this run was started with, so commands a caller has
                         // added appear as well.
                         call.out << (call.args.empty() ? commandHelp(call.table)
                                                        : commandMarkdown(call.table));
                         return std::string();
                     }});
    return table;
}

std::string commandHelp(const RunnerCommands& table) {
    std::size_t width = 0;
    // The widest usage is measured first. The padding below is then at least two blanks, and the
    // unsigned subtraction cannot wrap.
    for (const RunnerCommand& c : table) width = std::max(width, c.usage().size());
    std::string s;
    for (const RunnerCommand& c : table) {
        const std::string usage = c.usage();
        s += "  " + usage + std::string(width + 2 - usage.size(), ' ') + c.help + '\n';
    }
    return s;
}

std::string commandMarkdown(const RunnerCommands& table) {
    std::string s = "| command | what it does |\n|---|---|\n";
    for (const RunnerCommand& c : table) {
        std::string usage;
        // A bare pipe would end the table cell, even inside backticks, so `on|off` is written as
        // `on\|off`.
        for (char ch : c.usage()) usage += ch == '|' ? std::string("\\|") : std::string(1, ch);
        std::string help;
        for (char ch : c.help) help += ch == '|' ? std::string("\\|") : std::string(1, ch);
        s += "| `" + usage + "` | " + help + " |\n";
    }
    return s;
}

// Reads and runs the script one line at a time, so whatever stands before a bad line has already
// taken effect when the run ends. Returns 0 at the end of the script or when stopped, otherwise
// the session's failure status: 2, or 1 once a handler has called outputFailed.
int runScript(Engine& engine, std::istream& script, const std::string& fileName, std::ostream& out,
              std::ostream& err, const RunnerOptions& options, const RunnerCommands& table) {
    RunnerSession session(engine, options);
    std::string line;
    // The status is read when a line is refused, after the handler has run, so a handler that
    // reports a failed output decides the status of its own refusal.
    const auto refuse = [&session](std::ostream& e, const std::string& file, int lineNo,
                                   const std::string& message) {
        fail(e, file, lineNo, message);
        return session.failureStatus;
    };
    for (;;) {
        // Asked before reading, so a stopped run does not consume another line.
        if (session.stopped()) break;
        const LineRead read = readLine(script, line);
        if (read == LineRead::End) break;
        // Counted before anything is checked, so blank lines and comments count too and the number
        // agrees with a text editor's.
        ++session.lineNo;
        if (read == LineRead::TooLong)
            return refuse(err, fileName, session.lineNo,
                          "line longer than " + std::to_string(kMaxLineBytes) + " bytes");
        const Words split = splitLine(line);
        if (!split.problem.empty()) return refuse(err, fileName, session.lineNo, split.problem);
        const auto& t = split.words;
        if (t.empty()) continue;
        std::size_t nameWords = 0;
        const RunnerCommand* command = match(table, t, nameWords);
        if (!command) return refuse(err, fileName, session.lineNo, "unknown command " + t[0]);
        // What follows the command's own words: `print time` leaves nothing, while `print Car`
        // leaves `Car`.
        const std::vector<std::string> args(t.begin() + static_cast<std::ptrdiff_t>(nameWords), t.end());
        const int count = static_cast<int>(args.size());
        // Handlers rely on this check: they index their arguments up to the minimum count without
        // testing the size.
        if (count < command->minArgs ||
            (command->maxArgs != RunnerCommand::kAnyCount && count > command->maxArgs))
            return refuse(err, fileName, session.lineNo, "usage: " + command->usage());
        std::string text;
        for (const std::string& a : args) text += (text.empty() ? "" : " ") + a;
        // The arguments and the joined text last for this pass of the loop only. A handler that
        // queues an event must copy what the event needs.
        const std::string problem =
            command->run(RunnerCall{engine, args, text, out, session.options, table, session});
        if (!problem.empty()) return refuse(err, fileName, session.lineNo, problem);
        // Frames run by this line may have delivered an event that failed. The report names the
        // line that queued the event, not this one.
        if (session.eventProblem_)
            return refuse(err, fileName, session.eventProblem_->first, session.eventProblem_->second);
    }
    // Events queued after the last frame are not delivered by this function; a script that ends in
    // a `click` needs a frame after it.
    return 0;
}

// Keeps printable ASCII and writes the other bytes as two hex digits: a newline becomes `\x0a`. A
// backslash in the text passes unchanged, so the result is for reading and cannot be turned back
// with certainty.
std::string escapeForLog(const std::string& text) {
    static const char* const hex = "0123456789abcdef";
    std::string out;
    for (const char ch : text) {
        // char may be signed; without the cast a byte above 0x7f would be negative and give a
        // negative index into the digits.
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7f) {
            out += ch;
            continue;
        }
        out += "\\x";
        // The high half comes first: 0xe9 gives 14 and then 9, written as `e9`.
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

}  // namespace rd
