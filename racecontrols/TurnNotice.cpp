#include "racecontrols/TurnNotice.h"

namespace rd {

void TurnNotice::onStart() {
    showing_ = !upright(screen());  // so that the first look sets the panel either way
    follow();
}

void TurnNotice::onFrame() { follow(); }

void TurnNotice::follow() {
    const bool show = upright(screen());
    if (show == showing_) return;
    showing_ = show;
    (panel ? panel : ObjectRef(&object()))->setActive(show);
}

void TurnNotice::describe(Fields& f) const {
    Behaviour::describe(f);
    f.add("showing", showing_);
}

}  // namespace rd
