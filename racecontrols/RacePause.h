#pragma once
// The race's pause, and the panels that stop the driving: the pause panel
// (Resume, and the race's own restart and menu buttons) and the results
// panel at the finish (the same restart and menu buttons, so the ad break of
// every second start applies to both unchanged).
//
// Esc (the game's Back) and P toggle the pause, as do the on-screen pause
// button and the panel's Resume; the application going to the background
// pauses it too, and so does a screen turned upright, under the turn-your-phone
// notice (racecontrols/TurnNotice.h), until it is wide again. The pause is the
// game clock's (Time::setPaused): the time scale is never touched. While a panel is open the driving controls
// give way and the navigation buttons move into it; closed, they go back where they were.
#include <vector>

#include "platform/audio.h"
#include "platform/components.h"
#include "platform/keyboard.h"
#include "platform/race.h"
#include "platform/screen.h"

namespace rd {

class RacePause : public Behaviour {
    RD_COMPONENT(RacePause)
public:
    /// It shows and fades the pause itself.
    static constexpr bool kRunsWhilePaused = true;

    /// Required: the results panel opens at its finish.
    Ref<Race> race;
    ObjectRef pausePanel;
    ObjectRef resultsPanel;
    /// The restart and menu buttons' holder: docked in the open panel.
    ObjectRef navigation;
    /// Where the navigation sits in an open panel, in its parent's rectangle.
    RectLayout navigationInPanel;
    /// Hidden while a panel is open (the driving controls, the HUD, the pause button).
    Array<ObjectRef> hiddenWhileOpen;
    /// Faded to silence while paused and back on resume (the engines, the effects).
    Array<MixerGroupRef> fadedGroups;
    /// Unscaled seconds of either fade.
    float fadeTime = 0.4f;
    Key backKey = Key::Escape;
    Key pauseKey = Key::P;

    bool isPaused() const;
    void Pause();
    void Resume();
    /// Pause when running, resume when paused.
    void TogglePause();
    void describe(Fields& f) const override;

protected:
    void onStart() override;
    void onFrame() override;
    void onDisabled() override;

private:
    void showPanels();
    void followShape();

    RectLayout navigationHome_;
    long backgroundSeen_ = 0;
    bool upright_ = false;
    /// The pause is the upright screen's, and ends when it turns back.
    bool pausedUpright_ = false;
    int open_ = -1;  // 0 none, 1 pause, 2 results; -1 before the first look
    float fade_ = 1;
    bool hidden_ = false;          // the objects to hide are hidden
    std::vector<bool> wasActive_;  // and how each was before
};

}  // namespace rd
