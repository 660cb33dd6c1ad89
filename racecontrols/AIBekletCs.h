#pragma once
// Holds the opponent back: one second of game time after the start, every
// direct child of this behaviour's object is switched on.
#include "platform/components.h"
#include "platform/routines.h"

namespace rd {

class AIBekletCs : public Behaviour {
    RD_COMPONENT(AIBekletCs)
public:
    void describe(Fields& f) const override;

protected:
    void onStart() override;

private:
    Routine Bekle();

    /// Game time: slow motion stretches the delay.
    Wait _wait{1.0f};
    bool finished_ = false;
};

}  // namespace rd
