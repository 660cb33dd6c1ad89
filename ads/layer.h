#pragma once
// The advert on screen as part of the scene: the ad layer is a canvas above
// every other whose full-screen "Advert" button takes every touch while an
// advert is up (nothing below it can be pressed through it) and whose
// "Advert/SkipButton" skips the advert when clicked. Both are widgets like any
// other, hit through the pointer event system, so a tap, a click of the mouse,
// a game controller's press and a script's `click` all skip the same way.
// The layer shows while the ad service has an advert on screen, and keeps its
// view (what a renderer draws of the advert) up to date, also while the game
// clock is paused.
#include "platform/components.h"
#include "platform/drawing.h"
#include "platform/ui.h"

namespace rd {

class AdLayer : public Behaviour {
    RD_COMPONENT(AdLayer)
public:
    /// The ad layer's canvas sorts above every scene canvas.
    static constexpr int kSortOrder = 1000;
    /// An advert can come up over a paused race: it covers it, and skips, all the same.
    static constexpr bool kRunsWhilePaused = true;
    /// Active while an advert is on screen. Required.
    ObjectRef advert;
    /// Its click skips the advert. Required.
    Ref<Button> skipButton;
    /// What is drawn of the advert on screen. Optional.
    Ref<AdvertView> view;

    void describe(Fields& f) const override;

protected:
    void onStart() override;
    void onFrame() override;

private:
    void follow();
};

}  // namespace rd
