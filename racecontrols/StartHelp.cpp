/*
 * Shows a panel on the first start in a process and holds the race's start until Close, reached
 * from the timer in onFrame or by an outside call.
 */
#include "racecontrols/StartHelp.h"

#include "platform/tilt.h"
#include "platform/time.h"

namespace rd {

void StartHelp::onStart() {
    const ObjectRef shownPanel = panel ? panel : ObjectRef(&object());
    if (shown) {
        shownPanel->setActive(false);
        return;
    }
    shown = true;
    showing_ = true;
    race->holdStart();
    shownPanel->setActive(true);
}

void StartHelp::onFrame() {
    if (!showing_) return;
    if (touchLine && !touchWithTilt.empty() && tilt().available() && touchLine->text != touchWithTilt)
        touchLine->text = touchWithTilt;
    age_ += time().deltaTime();
    if (age_ >= showSeconds) Close();
}

void StartHelp::Close() {
    // A second call does nothing, so the one hold taken in onStart gets one release.
    if (!showing_) return;
    showing_ = false;
    race->releaseStart();
    (panel ? panel : ObjectRef(&object()))->setActive(false);
}

void StartHelp::describe(Fields& f) const {
    Behaviour::describe(f);
    f.add("showing", showing_);
}

}  // namespace rd
