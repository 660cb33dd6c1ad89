#pragma once
// The slow-motion switch: two buttons for two states, working through the
// engine's process-wide time scale (the only game code that writes it).
#include "platform/components.h"

namespace rd {

class SpeedSc : public Behaviour {
    RD_COMPONENT(SpeedSc)
public:
    /// Shown at normal speed; offers slow motion. Required.
    ObjectRef slowBtn;
    /// Shown in slow motion; offers the way back. Required.
    ObjectRef fastBtn;

    static constexpr float kNormal = 1.0f;
    static constexpr float kSlowMotion = 0.3f;

    /// Normal speed: time scale 1, the slow-motion button shown.
    void SpeedUP();
    /// Slow motion: time scale 0.3, the normal-speed button shown.
    void SpeedDown();

protected:
    /// Every start of the scene is at normal speed, whatever came before.
    void onStart() override;
};

}  // namespace rd
