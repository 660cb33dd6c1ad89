#pragma once
// The advert on screen as part of the scene: the ad layer is a canvas above
// every other whose full-screen "Advert" button takes every touch while an
// advert is up (nothing below it can be pressed through it) and whose
// "Advert/SkipButton" skips the advert when clicked. Both are widgets like any
// other, hit through the pointer event system, so a tap, a click of the mouse,
// a game controller's press and a script's `click` all skip the same way.
// The layer shows while the ad service has an advert on screen.
#include "platform/components.h"
#include "platform/ui.h"

namespace rd {

class AdLayer : public Behaviour {
    RD_COMPONENT(AdLayer)
public:
    /// The ad layer's canvas sorts above every scene canvas.
    static constexpr int kSortOrder = 1000;
    /// Active while an advert is on screen. Required.
    ObjectRef advert;
    /// Its click skips the advert. Required.
    Ref<Button> skipButton;

    void describe(Fields& f) const override;

protected:
    void onStart() override;
    void onFrame() override;

private:
    void follow();
};

}  // namespace rd
