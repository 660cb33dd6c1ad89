#pragma once
// The controls help of the first race in a process: shown on the grid, it
// holds the start lights back until it closes (after `showSeconds` of game
// time, or at a tap on it), so that it never stands over them.
#include "platform/components.h"
#include "platform/race.h"
#include "platform/ui.h"

namespace rd {

class StartHelp : public Behaviour {
    RD_COMPONENT(StartHelp)
public:
    /// Required.
    Ref<Race> race;
    /// The panel shown; the behaviour's own object when unset.
    ObjectRef panel;
    float showSeconds = 3.5f;
    /// Where the device reports its tilt, this line says `touchWithTilt`
    /// instead, so the player learns of tilt steering where it exists.
    Ref<TextLabel> touchLine;
    std::string touchWithTilt;

    /// Whether the help has been shown in this process: only the first race
    /// shows it. One of the game's process-wide values; never stored.
    static inline bool shown = false;

    /// Closes the help and lets the lights begin.
    void Close();
    bool isShowing() const { return showing_; }
    void describe(Fields& f) const override;

protected:
    void onStart() override;
    void onFrame() override;

private:
    bool showing_ = false;
    float age_ = 0;
};

}  // namespace rd
