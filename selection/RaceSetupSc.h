#pragma once
// The race's two choices besides the cars: how many laps, and how hard the
// opponent drives. Kept for the life of the process like the car choice; the
// garage writes them, the race scene reads them; nothing stores them on disk.
#include <array>

#include "platform/components.h"
#include "platform/driver.h"
#include "platform/ui.h"

namespace rd {

/// Class-wide only: one set of choices per process. One of the game's few
/// process-wide values.
class RaceSetupSc : public Behaviour {
    RD_COMPONENT(RaceSetupSc)
public:
    /// The laps a race may have.
    static constexpr std::array<int, 3> kLapChoices{1, 3, 5};

    /// Laps of the next race: 1, 3 or 5. Default 3.
    static inline int laps = 3;
    /// How hard the opponent's driver races. Default normal.
    static inline Difficulty difficulty = Difficulty::Normal;
};

/// The garage's two buttons for them: each press steps its choice round.
class RaceOptionsMenu : public Behaviour {
    RD_COMPONENT(RaceOptionsMenu)
public:
    /// Say the current choices; each optional.
    Ref<TextLabel> lapsText;
    Ref<TextLabel> difficultyText;

    /// 1 -> 3 -> 5 -> 1 laps.
    void NextLaps();
    /// easy -> normal -> hard -> easy.
    void NextDifficulty();
    void describe(Fields& f) const override;

protected:
    void onStart() override { show(); }

private:
    void show();
};

}  // namespace rd
