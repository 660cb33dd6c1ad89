/*
 * Steps the two process-wide race choices round, one step a press, and rewrites both labels
 * straight away. The menu keeps no copy of a choice, so one created later in the same process
 * shows the last values picked.
 */
#include "selection/RaceSetupSc.h"

#include <algorithm>
#include <string>

namespace rd {

void RaceOptionsMenu::NextLaps() {
    const auto& choices = RaceSetupSc::kLapChoices;
    // The test for end comes first below, so at + 1 is formed only from a real element. From 5 the
    // next is the end, which gives 1.
    const auto at = std::find(choices.begin(), choices.end(), RaceSetupSc::laps);
    // A value that is no choice (never set so by the game) starts the round again.
    RaceSetupSc::laps = at == choices.end() || at + 1 == choices.end() ? choices.front() : *(at + 1);
    show();
}

void RaceOptionsMenu::NextDifficulty() {
    switch (RaceSetupSc::difficulty) {
        case Difficulty::Easy:
            RaceSetupSc::difficulty = Difficulty::Normal;
            break;
        case Difficulty::Normal:
            RaceSetupSc::difficulty = Difficulty::Hard;
            break;
        case Difficulty::Hard:
            RaceSetupSc::difficulty = Difficulty::Easy;
            break;
    }
    show();
}

void RaceOptionsMenu::show() {
    if (lapsText)
        lapsText->text = std::to_string(RaceSetupSc::laps) + (RaceSetupSc::laps == 1 ? " lap" : " laps");
    if (difficultyText)
        difficultyText->text = std::string("Opponent: ") + difficultyName(RaceSetupSc::difficulty);
}

void RaceOptionsMenu::describe(Fields& f) const {
    Behaviour::describe(f);
    f.add("laps", RaceSetupSc::laps).add("difficulty", difficultyName(RaceSetupSc::difficulty));
}

}  // namespace rd
