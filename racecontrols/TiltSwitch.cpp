#include "racecontrols/TiltSwitch.h"

#include "platform/screen.h"
#include "platform/tilt.h"

namespace rd {

void TiltSwitch::onStart() {
    toggle->setIsOnWithoutNotify(steering);
    toggle->onValueChanged.addListener([](bool on) { steering = on; });
    showing_ = !tilt().available();  // so that the first look sets the panel either way
    follow();
}

void TiltSwitch::onFrame() { follow(); }

void TiltSwitch::onDisabled() {
    // Hidden with the driving controls (a pause, the results): no tap here switches it on.
    tilt().setAskArea({});
}

void TiltSwitch::follow() {
    const bool show = tilt().available();
    if (show != showing_) {
        showing_ = show;
        (panel ? panel : ObjectRef(&toggle->object()))->setActive(show);
    }
    // While a tap would switch it on, the front end may have to ask for the
    // sensor inside that tap's own handler: it is told where the switch is.
    Rect area;
    const Ref<WidgetRect> rect = toggle->object().getComponent<WidgetRect>();
    if (show && !toggle->isOn() && toggle->isActiveAndEnabled() && toggle->isInteractable() && rect) {
        const Rect r = rect->rect();
        if (const Canvas* canvas = rect->canvas()) {
            const Vec2 at = canvas->toScreen({r.x, r.y}), size = canvas->toScreen({r.w, r.h});
            area = {at.x, at.y, size.x, size.y};
        }
    }
    tilt().setAskArea(area);
}

void TiltSwitch::describe(Fields& f) const {
    Behaviour::describe(f);
    f.add("steering", steering).add("showing", showing_);
}

}  // namespace rd
