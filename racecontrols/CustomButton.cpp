/*
 * Tracks whether the pointer is over the button, letting the base class handle each event first,
 * and reports both polled states.
 */
#include "racecontrols/CustomButton.h"

namespace rd {

void CustomButton::onPointerEnter() {
    Button::onPointerEnter();
    isPointerInside_ = true;
}

void CustomButton::onPointerExit() {
    Button::onPointerExit();
    isPointerInside_ = false;
}

void CustomButton::describe(Fields& f) const {
    Button::describe(f);
    f.add("pressed", Pressed());
    f.add("inside", isPointerInside_);
}

}  // namespace rd
