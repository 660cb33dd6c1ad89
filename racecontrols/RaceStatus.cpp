/*
 * Copies the race's state into labels, images and panels, once at start and again after each
 * frame. show() does this work at different rates: signs and the reset button are set on each
 * call, the lamps when their count changes, the clocks when the rounded millisecond changes, and
 * the other labels when the Shown snapshot differs from the last. The reset key takes its own
 * path, from onFrame through ResetCar to the race.
 */
#include "racecontrols/RaceStatus.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

#include "platform/keyboard.h"
#include "platform/time.h"
#include "platform/vehicle.h"

namespace rd {

namespace {

const char* ordinal(int position) { return position == 1 ? "1st" : "2nd"; }

// Values under 0.05 either way become zero first, so -0.04 reads "+0.0 s" and not "-0.0 s".
std::string seconds(float s) {
    char text[32];
    if (std::fabs(s) < 0.05f) s = 0;
    std::snprintf(text, sizeof text, "%+.1f s", static_cast<double>(s));
    return text;
}

}  // namespace

void RaceStatus::set(const Ref<TextLabel>& label, const std::string& text) {
    if (label && label->text != text) label->text = text;
}

void RaceStatus::setActive(const ObjectRef& o, bool active) {
    if (o) o->setActive(active);
}

void RaceStatus::onStart() { show(); }

void RaceStatus::onFrame() {
    if (keyboard().wasPressedThisFrame(resetKey)) ResetCar();
}

void RaceStatus::ResetCar() { race->resetPlayer(); }

void RaceStatus::show() {
    const Race& r = *race;
    const RacePhase phase = r.phase();
    const RaceCar& me = r.player();
    const RaceCar& them = r.opponent();
    const bool underWay = phase == RacePhase::Racing || phase == RacePhase::Finished;

    // The lights from their start until go, then the go sign for a moment.
    const double sinceGo = underWay ? r.raceTime() : -1;
    setActive(lightsPanel, phase == RacePhase::Lights);
    setActive(goSign, underWay && !me.finished() && sinceGo < goSeconds);
    // shownLights_ starts at -1, so even a first count of 0 paints the lamps.
    if (r.lightsOn() != shownLights_) {
        shownLights_ = r.lightsOn();
        for (int i = 0; i < lights.size(); ++i)
            if (const Ref<Image>& light = lights[i]) light->color = i < shownLights_ ? lightOn : lightOff;
    }
    setActive(wrongWaySign, underWay && me.wrongWay);
    // The test of me.car must come before canReset, which dereferences it.
    setActive(resetButton, underWay && me.car && r.canReset(*me.car) && me.stuckSeconds >= r.stuckAfter);

    // The clocks change with every shown millisecond; the rest only when what they say does.
    const long ms = std::lround(r.raceTime() * 1000);
    if (ms != shownMs_) {
        shownMs_ = ms;
        set(timeText, formatRaceTime(r.raceTime()));
        const double lapNow = underWay && !me.finished() ? r.raceTime() - me.lapStart : -1;
        set(currentLapText, "Lap   " + (me.finished() ? formatRaceTime(me.lastLap) : formatRaceTime(lapNow)));
    }
    // Values are rounded as they are displayed, so changes too small to see cause no rewrite: a
    // gap of 1.26 is held as 13 tenths and shown as "+1.3 s".
    const Shown now{me.lap(r.laps),
                    me.position,
                    static_cast<int>(std::lround(r.gap() * 10)),
                    std::lround(me.bestLap * 1000),
                    static_cast<int>(r.winner()),
                    underWay && them.car,
                    me.finished(),
                    them.finished()};
    // A label added below needs its value in Shown, or it is refreshed only when some other member
    // changes.
    if (now == shown_) return;
    shown_ = now;
    set(lapText, "Lap " + std::to_string(now.lap) + "/" + std::to_string(r.laps));
    set(bestLapText, "Best " + formatRaceTime(me.bestLap));
    set(positionText, underWay ? ordinal(me.position) : "");
    set(gapText, now.gapShown ? seconds(static_cast<float>(now.gapTenths) / 10) : "");
    std::string message;
    // The text stays empty otherwise, which clears the message once the player finishes too.
    if (r.winner() == Race::Winner::Opponent && !me.finished())
        message = "The opponent has finished: you can still finish";
    set(messageText, message);

    // Runs again when the opponent finishes later, since rivalFinished changes the snapshot;
    // "still racing" then gives way to a time.
    if (me.finished()) {
        const bool won = r.winner() == Race::Winner::Player;
        set(resultTitle, won ? "You win!" : "You lose");
        char top[32];
        std::snprintf(top, sizeof top, "%.0f", static_cast<double>(me.topSpeed));
        const std::string cells[] = {"You",
                                     formatRaceTime(me.finishTime),
                                     "best lap " + formatRaceTime(me.bestLap),
                                     "Opponent",
                                     them.finished() ? formatRaceTime(them.finishTime) : "still racing",
                                     "best lap " + formatRaceTime(them.bestLap),
                                     "Your top speed",
                                     std::string(top) + " " + (me.car ? me.car->speedUnit() : "")};
        // Cells pair with labels by index, so their order must match resultCells; the shorter list
        // ends the loop.
        for (int i = 0; i < resultCells.size() && i < static_cast<int>(std::size(cells)); ++i)
            set(resultCells[i], cells[i]);
    }
}

void RaceStatus::describe(Fields& f) const {
    Behaviour::describe(f);
    f.add("lights", shownLights_);
}

}  // namespace rd
