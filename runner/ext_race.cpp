// Runner words of the race: `print race` and `pause on|off`.
#include <cmath>
#include <cstdio>
#include <ostream>

#include "engine/engine.h"
#include "platform/race.h"
#include "racecontrols/RacePause.h"
#include "runner/runner.h"

namespace rd {

namespace {

// Lets a script look at the race and stop or resume it. Each command finds its components in the
// live scene when it runs and keeps no pointer afterwards, so scene loads between commands do no
// harm. Printing and the background switch act at once, while pausing is queued for the next
// frame's events. A handler answers with an empty string when it accepts the command and with a
// message when it does not.
template <class T>
T* firstLive(Engine& engine) {
    // The predicate accepts only components that are a T, which makes the static_cast valid; a
    // null result stays null, and callers test for it.
    return static_cast<T*>(engine.firstActive([](Component& c) { return dynamic_cast<T*>(&c) != nullptr; }));
}

// Each field brings its own leading blank, so the result can be appended straight to a line: "
// player.lap=2 player.sector=1" and so on.
std::string carFields(const char* who, const RaceCar& car, int laps) {
    return std::string(" ") + who + ".lap=" + std::to_string(car.lap(laps)) + ' ' + who +
           ".sector=" + std::to_string(car.sector) + ' ' + who + ".best=" + formatRaceTime(car.bestLap) +
           ' ' + who + ".position=" + std::to_string(car.position);
}

std::string printRace(const RunnerCall& call) {
    const Race* race = firstLive<Race>(call.engine);
    if (!race) return "print race: no race in this scene";
    char gap[32];
    const float g = race->gap();
    // Values that would round to zero are printed as plain 0.000: without the test, -0.0003 would
    // come out as "-0.000", while -0.0006 still prints as -0.001. snprintf cuts a huge value to 31
    // characters instead of overrunning the buffer.
    std::snprintf(gap, sizeof gap, "%.3f", std::fabs(g) < 0.0005f ? 0.0 : static_cast<double>(g));
    const char* winner = race->winner() == Race::Winner::Player     ? "player"
                         : race->winner() == Race::Winner::Opponent ? "opponent"
                                                                    : "-";
    // `paused=` comes from the engine's clock, not from the race, so it also shows a pause made on
    // the clock alone.
    call.out << "race state=" << racePhaseName(race->phase()) << " laps=" << race->laps
             << " lights=" << race->lightsOn() << " time=" << formatRaceTime(race->raceTime())
             << " paused=" << (call.engine.time().paused() ? 1 : 0)
             << carFields("player", race->player(), race->laps)
             << carFields("opponent", race->opponent(), race->laps) << " gap=" << gap
             << " wrongway=" << (race->player().wrongWay ? 1 : 0) << " winner=" << winner << '\n';
    return "";
}

std::string pause(const RunnerCall& call) {
    const std::string& to = call.args[0];
    if (to != "on" && to != "off") return "usage: pause on|off";
    // As the pause button and the panel's Resume would, in the next frame's events.
    call.queueEvent([&engine = call.engine, on = to == "on"] {
        // Looked up when the event runs, not when the command is read, as the scene may have
        // changed in between.
        if (RacePause* pause = firstLive<RacePause>(engine)) {
            if (on) pause->Pause();
            else pause->Resume();
        } else {
            engine.time().setPaused(on);
        }
        return std::string();
    });
    // Empty means accepted, not yet paused: a `print race` before the next frame still shows the
    // old `paused=`.
    return "";
}

}  // namespace

void addRaceCommands(RunnerCommands& table) {
    table.push_back({"print race", "",
                     "the race: `state=` grid, lights, racing or finished, `laps=`, `lights=` on, `time=`, "
                     "`paused=`, each car's lap, sector, best lap and position, `gap=` (seconds the player "
                     "trails), `wrongway=`, `winner=`",
                     0, 0, printRace});
    table.push_back(
        {"pause", "on|off",
         "pauses or resumes the game clock as the race's pause button and Resume do (the clock alone "
         "in a scene without them)",
         1, 1, pause});
    table.push_back(
        {"background", "on|off",
         "the application goes to the background (a minimised window) or comes back: the race pauses", 1, 1,
         [](const RunnerCall& call) {
             const std::string& to = call.args[0];
             // Spelled as std::string because both returns of a lambda without a declared type
             // must agree.
             if (to != "on" && to != "off") return std::string("usage: background on|off");
             call.engine.time().setInBackground(to == "on");
             return std::string();
         }});
}

}  // namespace rd
