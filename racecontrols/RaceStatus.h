#pragma once
// The race's heads-up display: lap, race time, the current and best laps,
// position and gap, the start lights, the wrong-way sign, the reset button of
// a stuck car, the opponent's finish, and the results panel's text. It writes
// widgets only; the race itself is the vehicle package's Race.
#include <string>

#include "platform/components.h"
#include "platform/keyboard.h"
#include "platform/race.h"
#include "platform/ui.h"

namespace rd {

class RaceStatus : public Behaviour {
    RD_COMPONENT(RaceStatus)
public:
    /// Required.
    Ref<Race> race;
    /// Each optional: a label missing is a line not shown.
    Ref<TextLabel> lapText, timeText, currentLapText, bestLapText, positionText, gapText;
    /// "the opponent has finished" and the like, at once when it happens.
    Ref<TextLabel> messageText;
    /// Shown while the lights count down; the lights in it, left to right.
    ObjectRef lightsPanel;
    Array<Ref<Image>> lights;
    /// Shown for `goSeconds` after the lights go out.
    ObjectRef goSign;
    float goSeconds = 1;
    ObjectRef wrongWaySign;
    /// Shown while the player's car is stuck; its click is bound to ResetCar.
    ObjectRef resetButton;
    /// The results panel's heading.
    Ref<TextLabel> resultTitle;
    /// The results table, a label to a cell so that its columns line up in
    /// any font, row by row: the player's name, total time and best lap; the
    /// opponent's; the player's top speed (name and figure).
    Array<Ref<TextLabel>> resultCells;
    Key resetKey = Key::R;

    Color lightOn{0.95f, 0.08f, 0.06f, 1};
    Color lightOff{0.16f, 0.05f, 0.05f, 1};

    /// The player's car back on the track at the last sector it passed.
    void ResetCar();
    void describe(Fields& f) const override;

protected:
    void onStart() override;
    void onFrame() override;
    /// After the frame, so that what it shows is what this frame's race did.
    void onAfterFrame() override { show(); }

private:
    void show();
    static void set(const Ref<TextLabel>& label, const std::string& text);
    static void setActive(const ObjectRef& o, bool active);

    long shownMs_ = -1;  // the race time the clocks were last written for, ms
    // What the other labels were last written for.
    struct Shown {
        int lap = -1, position = 0, gapTenths = 0;
        long bestMs = 0;
        int winner = -1;
        bool gapShown = false, finished = false, rivalFinished = false;
        friend bool operator==(const Shown&, const Shown&) = default;
    };
    Shown shown_;
    int shownLights_ = -1;
};

}  // namespace rd
