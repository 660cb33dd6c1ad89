#pragma once
// An on-screen control that is read as held, the way a pedal or a steering
// button on a touch screen is: polled each step rather than listened to.
#include "platform/ui.h"

namespace rd {

class HeldControl : public Button {
public:
    /// A pointer is down on the control right now (and it is active and interactable).
    virtual bool isHeld() const = 0;
    /// The pointer is over the control, pressed or not.
    virtual bool isPointerOver() const = 0;
};

}  // namespace rd
