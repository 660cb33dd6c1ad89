#pragma once
// The race's switch for steering by tilting the device, beside the on-screen
// steering. Shown only where the platform reports its orientation; off until
// the player switches it on, and then on for every race of the process, like
// the race's other choices (nothing stores it on disk).
#include "platform/components.h"
#include "platform/ui.h"

namespace rd {

class TiltSwitch : public Behaviour {
    RD_COMPONENT(TiltSwitch)
public:
    /// Class-wide: whether tilt steers, for the life of the process. One of the
    /// game's few process-wide values.
    static inline bool steering = false;

    /// The switch itself. Required.
    Ref<Toggle> toggle;
    /// Shown while the platform has a sensor; the toggle's object when unset.
    ObjectRef panel;

    bool isShowing() const { return showing_; }
    void describe(Fields& f) const override;

protected:
    void onStart() override;
    void onFrame() override;
    void onDisabled() override;

private:
    void follow();
    bool showing_ = false;
};

}  // namespace rd
