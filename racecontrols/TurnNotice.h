#pragma once
// The "turn your phone" screen. The game is played in landscape: on a screen
// taller than it is wide (a phone held upright, a window made narrow) this
// covers whatever scene is loaded, the ad layer included, and takes every tap
// meant for what is under it. A race pauses under it (RacePause) and goes on
// once the screen is wide again.
#include "platform/components.h"
#include "platform/screen.h"

namespace rd {

class TurnNotice : public Behaviour {
    RD_COMPONENT(TurnNotice)
public:
    /// It comes and goes over a paused race too.
    static constexpr bool kRunsWhilePaused = true;
    /// Above the ad layer's canvas (ads/layer.h).
    static constexpr int kSortOrder = 2000;

    /// Shown while the screen is upright; the behaviour's own object when unset.
    ObjectRef panel;

    /// Whether `screen` is taller than it is wide: the shape the notice covers.
    static bool upright(const Screen& screen) { return screen.height() > screen.width(); }
    bool isShowing() const { return showing_; }
    void describe(Fields& f) const override;

protected:
    void onStart() override;
    void onFrame() override;

private:
    void follow();
    bool showing_ = false;
};

}  // namespace rd
