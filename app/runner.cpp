// The headless runner. Each line of a script is one command; see README.md for
// the list. UI commands are queued as the real UI would queue them and are
// delivered in the next frame's event step, their paths resolved then.
#include "app/runner.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <cstdlib>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>

#include "engine/engine.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace rd {

namespace {

// Turns script text into calls on the engine, and engine state into printed lines. A line is split
// into words and dispatched: queries print at once, time commands step the engine, and UI commands
// leave a closure in the engine's event queue. Those closures share the runner's state, above all
// the slot for a delivery failure, which stops the frame loop and ends the script. So a UI command
// needs a `frames` or `seconds` after it before its effect can be printed or its path checked.
std::vector<std::string> tokens(const std::string& line) {
    std::vector<std::string> out;
    // Without a '#', find gives npos and substr keeps the whole line. `click A # go` yields the
    // two words click and A.
    std::istringstream in(line.substr(0, line.find('#')));
    for (std::string t; in >> t;) out.push_back(t);
    return out;
}

// Accepts a word only if strtod consumes it to the end, so `1.5x` is refused. The isfinite test
// also refuses `inf`, `nan` and overflowing input such as `1e999`.
std::optional<double> number(const std::string& s) {
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // strtod on an empty string leaves end at the terminator, which would look like a full parse;
    // hence the separate empty test.
    if (s.empty() || *end != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Same whole-word rule in base 10, so `2.5` is no integer. A value too large for long comes back
// clamped to the type's limit, not as nullopt; range checks are left to the callers.
std::optional<long> integer(const std::string& s) {
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0') return std::nullopt;
    return v;
}

/// A widget's rectangle is its placement, shown as `rect=` beside the active
/// flags rather than among the components, as the transform is not listed either.
bool isPlacement(const Component& c) { return c.typeName() == WidgetRect::kTypeName; }

/// The `print` line of one object.
std::string describeObject(const SceneObject& o) {
    std::string line = o.path() + " active=" + (o.activeSelf() ? "1" : "0") +
                       " inHierarchy=" + (o.activeInHierarchy() ? "1" : "0");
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
        line += '(' + f.str() + ')';
    }
    return line;
}

// Walks depth first and indents two spaces a level. Unlike `printall`, it also goes into inactive
// objects.
void printTree(const SceneObject& o, int depth, std::ostream& out) {
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << o.name() << " active=" << (o.activeSelf() ? 1 : 0);
    int listed = 0;
    // The first listed component opens the bracket and later ones add a space, so an object with
    // nothing but a rectangle gets no brackets at all.
    for (int i = 0; i < o.componentCount(); ++i)
        if (!isPlacement(o.component(i))) out << (listed++ == 0 ? " [" : " ") << o.component(i).typeName();
    if (listed > 0) out << ']';
    out << '\n';
    for (int i = 0; i < o.childCount(); ++i) printTree(*o.child(i), depth + 1, out);
}

template <class F>
void forEachActive(const SceneObject& o, F&& f) {
    // Stopping here skips the whole subtree: a child of an object that is inactive in the
    // hierarchy cannot be active in it either.
    if (!o.activeInHierarchy()) return;
    f(o);
    for (int i = 0; i < o.childCount(); ++i) forEachActive(*o.child(i), f);
}

// Executes one script against one engine. Its queued closures hold `this`, so each of them also
// holds a copy of the alive_ pointer and tests it before touching a member.
class Runner {
public:
    Runner(Engine& engine, const std::string& file, std::ostream& out, std::ostream& err,
           const RunnerOptions& options, const RunnerExtensions& ext)
        : engine_(engine), file_(file), out_(out), err_(err), options_(options), ext_(ext) {}
    // Events still queued when the script ends must not reach a runner that is gone.
    ~Runner() { *alive_ = false; }

    int run(std::istream& script) {
        std::string line;
        while (std::getline(script, line)) {
            ++lineNo_;
            line_ = line;
            const auto t = tokens(line);
            if (t.empty()) continue;
            const std::string problem = execute(t);
            if (!problem.empty()) return fail(lineNo_, problem);
            if (eventProblem_) return fail(eventProblem_->first, eventProblem_->second);
        }
        return 0;
    }

private:
    int fail(int line, const std::string& message) {
        err_ << file_ << ':' << line << ": " << message << '\n';
        return 2;
    }

    // Steps fixed time slices, 1/60 s at the default rate. The loop condition is tested before
    // each frame, so no further frame runs after one whose events recorded a problem.
    void runFrames(long n) {
        const float dt = 1.0f / static_cast<float>(options_.fps);
        for (long i = 0; i < n && !eventProblem_; ++i) engine_.frame(dt);
    }

    // Returns "" for success or the message for the failing line. For UI commands, "" means only
    // that the event was queued; whether the path exists is not known yet.
    std::string execute(const std::vector<std::string>& t) {
        const std::string& cmd = t[0];
        // n counts arguments without the command word, hence n + 1 tokens.
        auto want = [&](std::size_t n) { return t.size() == n + 1; };
        if (cmd == "load") {
            if (!want(1)) return "usage: load NAME|INDEX";
            // An index is tried before a name, so a scene whose name is all digits can't be loaded
            // by name. The range is checked on the long, before the cast to int.
            if (auto index = integer(t[1])) {
                if (*index < 0 || *index >= engine_.sceneCount()) return "no scene with build index " + t[1];
                engine_.loadScene(static_cast<int>(*index));
            } else {
                bool known = false;
                for (int i = 0; i < engine_.sceneCount(); ++i) known = known || engine_.sceneName(i) == t[1];
                if (!known) return "no scene named " + t[1];
                engine_.loadScene(t[1]);
            }
            return "";
        }
        if (cmd == "frames") {
            // want(1) is tested first so that t[1] is not read on a line without arguments;
            // nullopt then leads to the usage message.
            auto n = want(1) ? integer(t[1]) : std::nullopt;
            if (!n || *n < 0) return "usage: frames N (N >= 0)";
            runFrames(*n);
            return "";
        }
        if (cmd == "seconds") {
            auto s = want(1) ? number(t[1]) : std::nullopt;
            if (!s || *s < 0) return "usage: seconds S (S >= 0)";
            // Rounds to the nearest whole frame. At 60 fps, 0.25 s gives 15 frames, 0.01 s gives 1
            // (from 0.6) and 0.005 s gives 0 (from 0.3).
            runFrames(std::lround(*s * options_.fps));
            return "";
        }
        if (cmd == "click" || cmd == "down" || cmd == "up" || cmd == "enter" || cmd == "exit") {
            if (!want(1)) return "usage: " + cmd + " PATH";
            queuePointer(cmd, t[1]);
            return "";
        }
        if (cmd == "pointer") {
            static const std::pair<const char*, PointerPhase> phases[] = {
                {"down", PointerPhase::Down}, {"move", PointerPhase::Move}, {"up", PointerPhase::Up},
                {"cancel", PointerPhase::Cancel}};
            const char* usage = "usage: pointer down|move|up|cancel ID X Y (ID >= 0)";
            if (!want(4)) return usage;
            const auto phase = std::find_if(std::begin(phases), std::end(phases),
                                            [&](const auto& p) { return t[1] == p.first; });
            const auto id = integer(t[2]);
            const auto x = number(t[3]), y = number(t[4]);
            // Refusing negative ids keeps script pointers apart from the runner's own, which are
            // all below zero; the upper bound keeps the cast to int in range.
            if (phase == std::end(phases) || !id || *id < 0 || *id > 1000000 || !x || !y) return usage;
            const std::string said = "pointer " + t[1] + ' ' + t[2] + ' ' + t[3] + ' ' + t[4];
            queuePointerAt(said, static_cast<int>(*id), phase->second, {static_cast<float>(*x), static_cast<float>(*y)});
            return "";
        }
        if (cmd == "tap") {
            const auto x = want(2) ? number(t[1]) : std::nullopt;
            const auto y = want(2) ? number(t[2]) : std::nullopt;
            if (!x || !y) return "usage: tap X Y";
            queueTap("tap " + t[1] + ' ' + t[2], {static_cast<float>(*x), static_cast<float>(*y)});
            return "";
        }
        if (cmd == "slider") {
            auto v = want(2) ? number(t[2]) : std::nullopt;
            if (!v) return "usage: slider PATH VALUE";
            queueWidget<Slider>(t[1], "slider", [v = static_cast<float>(*v)](Slider& s) { s.setValue(v); });
            return "";
        }
        if (cmd == "toggle") {
            // The word names the state to set, not a flip, so repeating `toggle PATH on` asks for
            // the same state again.
            if (!want(2) || (t[2] != "on" && t[2] != "off")) return "usage: toggle PATH on|off";
            queueWidget<Toggle>(t[1], "toggle", [on = t[2] == "on"](Toggle& g) { g.setIsOn(on); });
            return "";
        }
        if (cmd == "dropdown") {
            auto i = want(2) ? integer(t[2]) : std::nullopt;
            if (!i) return "usage: dropdown PATH INDEX";
            queueWidget<Dropdown>(t[1], "dropdown", [i = static_cast<int>(*i)](Dropdown& d) { d.setValue(i); });
            return "";
        }
        if (cmd == "key") {
            if (!want(1)) return "usage: key NAME";
            auto k = keyFromName(t[1]);
            if (!k) return "unknown key " + t[1];
            // Pressed at once rather than through queueEvent, so an unknown name fails on this
            // very line.
            engine_.keyboard().press(*k);
            return "";
        }
        if (cmd == "tree") {
            if (t.size() > 2) return "usage: tree [PATH]";
            if (t.size() == 2) {
                auto o = engine_.find(t[1]);
                if (!o) return "no object at " + t[1];
                printTree(*o, 0, out_);
            } else {
                // Without a path, the scene root itself is not printed; its children each start at
                // depth 0.
                const SceneObject& root = engine_.sceneRoot();
                for (int i = 0; i < root.childCount(); ++i) printTree(*root.child(i), 0, out_);
            }
            return "";
        }
        if (cmd == "print") return print(t);
        if (cmd == "say") {
            // Works on the raw line because the tokens have lost spacing and anything after '#'. `
            // say  lap  1 # go` prints `lap  1 # go`. The first "say" found is the command word
            // itself, as only blanks can precede it.
            const std::size_t at = line_.find("say") + 3;
            const std::size_t text = line_.find_first_not_of(" \t", at);
            out_ << (text == std::string::npos ? "" : line_.substr(text)) << '\n';
            return "";
        }
        if (cmd == "printall") {
            if (!want(1)) return "usage: printall TYPE";
            const SceneObject& root = engine_.sceneRoot();
            for (int i = 0; i < root.childCount(); ++i)
                forEachActive(*root.child(i), [&](const SceneObject& o) {
                    for (int c = 0; c < o.componentCount(); ++c)
                        if (o.component(c).typeName() == t[1]) {
                            out_ << describeObject(o) << '\n';
                            // One line per object, even if it has several components of the type;
                            // describeObject lists them all anyway.
                            break;
                        }
                });
            return "";
        }
        // Reached only when no built-in command matched, so an extension can't replace one. The
        // first entry with the name wins, and it gets the arguments without the command word.
        for (const auto& c : ext_.commands)
            if (c.name == cmd) return c.run(engine_, std::vector<std::string>(t.begin() + 1, t.end()), out_);
        return "unknown command " + cmd;
    }

    // Reads the state as it is now: a `print` right after a `click`, with no frame between, shows
    // the object before the click.
    std::string print(const std::vector<std::string>& t) {
        if (t.size() != 2) return "usage: print PATH|time|scene|errors";
        const std::string& what = t[1];
        if (what == "time") {
            const Time& time = engine_.time();
            out_ << "time scale=" << text::fromFloat(time.timeScale()) << " game=" << text::fromFloat(static_cast<float>(time.time()))
                 << " frame=" << time.frameCount() << '\n';
            return "";
        }
        if (what == "scene") {
            out_ << "scene name=" << engine_.activeSceneName() << " index=" << engine_.activeSceneBuildIndex() << '\n';
            return "";
        }
        if (what == "errors") {
            const auto& log = engine_.errors();
            out_ << "errors count=" << log.count << '\n';
            const std::size_t n = log.lines.size();
            // Shows at most the last five lines: with 7 stored, i runs from 2 to 6. The n > 5 test
            // is needed because n is unsigned and n - 5 would wrap for a short log.
            for (std::size_t i = n > 5 ? n - 5 : 0; i < n; ++i) out_ << "  " << log.lines[i] << '\n';
            return "";
        }
        // Searched before the object lookup, so a printer's name hides an object path spelled the
        // same, and `time`, `scene` and `errors` hide both.
        for (const auto& p : ext_.printers)
            if (p.name == what) {
                p.print(engine_, out_);
                return "";
            }
        auto o = engine_.find(what);
        if (!o) return "no object at " + what;
        out_ << describeObject(*o) << '\n';
        return "";
    }

    /// Resolves a path when the event is delivered; a missing object ends the run.
    template <class W>
    W* resolve(const std::string& path, int line, const char* what) {
        // The first problem wins. Path-based events delivered later in the same frame do nothing
        // and can't overwrite it.
        if (eventProblem_) return nullptr;
        auto o = engine_.find(path);
        if (!o) {
            eventProblem_.emplace(line, "no object at " + path);
            return nullptr;
        }
        auto w = o->getComponent<W>();
        if (!w) {
            eventProblem_.emplace(line, path + " has no " + what);
            return nullptr;
        }
        return w.get();
    }

    /// The pointer the runner aims at one path with: each path its own, a
    /// hovering one, so that a held `down` on one control and a `click` on
    /// another are two fingers. Negative ids, apart from the script's own.
    int pathPointer(const std::string& path) {
        // Ids are handed out as -1, -2, -3 in order of first use, and a path keeps its id for the
        // whole run. That is how a later `up` finds the press of an earlier `down`; the path must
        // be spelled the same in both.
        auto it = pathPointers_.find(path);
        if (it == pathPointers_.end()) it = pathPointers_.emplace(path, -1 - static_cast<int>(pathPointers_.size())).first;
        return it->second;
    }

    /// click, down, up, enter and exit PATH: through the pointer event system,
    /// at the centre of the widget's rectangle.
    void queuePointer(const std::string& cmd, const std::string& path) {
        // Copied now because lineNo_ will have moved on by the time the event is delivered.
        const int line = lineNo_;
        engine_.queueEvent([this, alive = alive_, cmd, path, line] {
            if (!*alive) return;
            Selectable* s = resolve<Selectable>(path, line, "button or other control");
            if (!s) return;
            PointerEvents& pointers = engine_.pointers();
            const int id = pathPointer(path);
            const auto rect = s->object().getComponent<WidgetRect>();
            const Canvas* canvas = rect ? rect->canvas() : nullptr;
            // A control without a rectangle gets a placeholder position here and is turned away
            // further down, after the checks that can end the event with a mere message. Without a
            // canvas, the centre is used unconverted.
            const Vec2 centre = rect ? rect->rect().centre() : Vec2{-1, -1};
            const Vec2 at = canvas ? canvas->toScreen(centre) : centre;
            if (!s->isActiveAndEnabled()) {
                // A press still ends with its pointer, whatever became of the widget.
                if (cmd == "up" && pointers.pressedBy(id).get() == s) {
                    pointers.dispatch({id, PointerPhase::Up, at, true});
                    out_ << "up " << path << ": not active, its press ends\n";
                    return;
                }
                out_ << cmd << ' ' << path << ": not active, nothing happens\n";
                return;
            }
            // Only `click` is held back for a control that is not interactable; down, up, enter
            // and exit still go to the event system.
            if (cmd == "click" && !s->isInteractable()) {
                out_ << "click " << path << ": not interactable, no click\n";
                return;
            }
            if (!rect) {
                eventProblem_.emplace(line, path + " has no rectangle to aim at");
                return;
            }
            PointerEvents::Hit hit;
            if (cmd == "enter") {
                hit = pointers.dispatch({id, PointerPhase::Move, at, true});
            } else if (cmd == "exit") {
                // Off every canvas: nothing is there.
                pointers.dispatch({id, PointerPhase::Move, {-1, -1}, true});
                // Returns before the comparison with s, which would otherwise report a widget
                // missed on purpose.
                return;
            } else if (cmd == "down") {
                hit = pointers.dispatch({id, PointerPhase::Down, at, true});
            } else if (cmd == "up") {
                hit = pointers.dispatch({id, PointerPhase::Up, at, true});
            } else {
                // A tap of a finger of its own.
                hit = pointers.dispatch({kTapPointer, PointerPhase::Down, at, false});
                pointers.dispatch({kTapPointer, PointerPhase::Up, at, false});
            }
            // Another widget covering the target is reported but is no error: the event has
            // already gone to whatever was on top, and the script continues.
            if (hit.widget.get() != s) {
                out_ << cmd << ' ' << path << ": " << (hit ? hit.widget->object().path() : std::string("nothing"))
                     << " is on top at its centre\n";
            }
        });
    }

    /// What a pointer event at a position reached, said when it reached nothing.
    void queuePointerAt(const std::string& said, int id, PointerPhase phase, Vec2 at) {
        engine_.queueEvent([this, alive = alive_, said, id, phase, at] {
            if (!*alive) return;
            PointerEvents& pointers = engine_.pointers();
            const bool tracked = pointers.isDown(id) || pointers.under(id);
            // A move, up or cancel is sent only for a pointer that is down or over something;
            // otherwise it is reported and dropped. A down always goes through.
            if (phase != PointerPhase::Down && !pointers.isDown(id) && !tracked) {
                out_ << said << ": pointer " << id << " is not down, nothing happens\n";
                return;
            }
            const PointerEvents::Hit hit = pointers.dispatch({id, phase, at, false});
            if (phase == PointerPhase::Down && !hit) out_ << said << ": nothing there\n";
        });
    }

    void queueTap(const std::string& said, Vec2 at) {
        // Aims at a position, so there is no path to resolve and nothing here can end the run. The
        // release is sent even when the press hit nothing, so that the shared id is not left down
        // for the next tap.
        engine_.queueEvent([this, alive = alive_, said, at] {
            if (!*alive) return;
            PointerEvents& pointers = engine_.pointers();
            const PointerEvents::Hit hit = pointers.dispatch({kTapPointer, PointerPhase::Down, at, false});
            pointers.dispatch({kTapPointer, PointerPhase::Up, at, false});
            if (!hit) out_ << said << ": nothing there\n";
        });
    }

    template <class W, class F>
    void queueWidget(const std::string& path, const char* what, F apply) {
        const int line = lineNo_;
        // Sets the value on the widget directly, without the pointer system, so a covering widget
        // doesn't matter. `what` is kept as a bare pointer until delivery and must outlive the
        // queue; the callers pass string literals.
        engine_.queueEvent([this, alive = alive_, path, what, line, apply] {
            if (!*alive) return;
            W* w = resolve<W>(path, line, what);
            if (!w) return;
            // A control that can't be used leaves a message and the script goes on, whereas a
            // missing object or component ends it.
            if (!w->isActiveAndEnabled() || !w->isInteractable()) {
                out_ << what << ' ' << path << ": not active or not interactable, no change\n";
                return;
            }
            apply(*w);
        });
    }

    Engine& engine_;
    std::string file_;
    std::ostream& out_;
    std::ostream& err_;
    RunnerOptions options_;
    // A reference, so the extensions must outlive the runner. runScript's default argument does:
    // the temporary lives until the call has finished.
    const RunnerExtensions& ext_;
    // Counts from 1 and includes blank and comment lines, so messages match the line numbers of
    // the script file.
    int lineNo_ = 0;
    std::string line_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Line and message of the first failed event. Once set it is not cleared, which stops
    // runFrames and makes run return 2.
    std::optional<std::pair<int, std::string>> eventProblem_;
    std::map<std::string, int> pathPointers_;
    /// The finger `tap` and `click` use: down and up in one go, so one id serves all.
    static constexpr int kTapPointer = -1000000;
};

}  // namespace

// The runner lives only for this call while the engine goes on; events still queued on return find
// the alive flag false and do nothing.
int runScript(Engine& engine, std::istream& script, const std::string& fileName, std::ostream& out, std::ostream& err,
              const RunnerOptions& options, const RunnerExtensions& ext) {
    Runner runner(engine, fileName, out, err, options, ext);
    return runner.run(script);
}

}  // namespace rd
