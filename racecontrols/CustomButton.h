#pragma once
// A button that can be polled as a held control: whether a pointer is down on
// it right now, and whether the pointer is over it.
#include "platform/heldcontrol.h"

namespace rd {

class CustomButton : public HeldControl {
    RD_COMPONENT(CustomButton)
public:
    /// True between the pointer entering and leaving the button. Disabling,
    /// deactivating or locking the button does not clear it.
    bool IsPointerInside() const { return isPointerInside_; }
    /// The base button's pressed test, computed at each read: active,
    /// interactable (groups included) and a pointer down on it.
    bool Pressed() const { return isPressed(); }

    bool isHeld() const override { return Pressed(); }
    bool isPointerOver() const override { return IsPointerInside(); }

    void onPointerEnter() override;
    void onPointerExit() override;
    void describe(Fields& f) const override;

private:
    bool isPointerInside_ = false;
};

}  // namespace rd
