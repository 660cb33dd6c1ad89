#pragma once
// The race scene's line-up: when the scene loads, the chosen car of each bank is
// switched on and the other 60 off, from the selection store.
#include "platform/components.h"
#include "selection/GameStatsSc.h"

namespace rd {

class ManagerGameSC : public Behaviour {
    RD_COMPONENT(ManagerGameSC)
public:
    using Cars = IndexedArray<ObjectRef, 1, 61>;

    /// The player's cars ("Birinci arabalar"); slot k is car k. All required.
    Cars araba;
    /// The opponent's cars ("ikinci arabalar"); slot k is car k. All required.
    Cars aaraba;

protected:
    /// The line-up runs here, so the chosen cars are live before any start call.
    void onCreate() override;

private:
    /// Each true flag in index order switches its car on and the rest off: the
    /// highest true flag wins; no true flag leaves the bank as the scene made it.
    static void lineUp(const GameStatsSc::Bank& flags, Cars& cars);
};

}  // namespace rd
