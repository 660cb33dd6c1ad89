#pragma once
// The two car choices, kept for the life of the process. The menu writes them,
// the race scene's line-up reads them; nothing stores them on disk.
#include "platform/components.h"

namespace rd {

/// Class-wide only: one set of flags per process, whether or not any scene
/// object carries the behaviour. One of the game's few process-wide values.
class GameStatsSc : public Behaviour {
    RD_COMPONENT(GameStatsSc)
public:
    using Bank = IndexedArray<bool, 1, 61>;

    /// Player bank: car[k] true means car k is the one the player drives.
    /// Defaults: car1 true, car2 .. car61 false.
    static Bank car;
    /// Opponent bank: ccar[k] true means car k is the opponent's.
    /// Defaults: ccar1 true, ccar2 .. ccar61 false.
    static Bank ccar;
};

}  // namespace rd
