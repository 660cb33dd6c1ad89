#include "selection/RaceSetupSc.h"

#include <algorithm>
#include <string>

namespace rd {

void RaceOptionsMenu::NextLaps() {
    const auto& choices = RaceSetupSc::kLapChoices;
    const auto at = std::find(choices.begin(), choices.end(), RaceSetupSc::laps);
    // A value that is no choice (never set so by the game) starts the round again.
    RaceSetupSc::laps = at == choices.end() || at + 1 == choices.end() ? choices.front() : *(at + 1);
    show();
}

void RaceOptionsMenu::NextDifficulty() {
    const int n = static_cast<int>(RaceSetupSc::kDifficultyNames.size());
    RaceSetupSc::difficulty = std::clamp(RaceSetupSc::difficulty, 0, n - 1) + 1;
    if (RaceSetupSc::difficulty >= n) RaceSetupSc::difficulty = 0;
    show();
}

void RaceOptionsMenu::show() {
    if (lapsText)
        lapsText->text = std::to_string(RaceSetupSc::laps) + (RaceSetupSc::laps == 1 ? " lap" : " laps");
    const int d =
        std::clamp(RaceSetupSc::difficulty, 0, static_cast<int>(RaceSetupSc::kDifficultyNames.size()) - 1);
    if (difficultyText)
        difficultyText->text =
            "Opponent: " + std::string(RaceSetupSc::kDifficultyNames[static_cast<std::size_t>(d)]);
}

void RaceOptionsMenu::describe(Fields& f) const {
    Behaviour::describe(f);
    f.add("laps", RaceSetupSc::laps)
        .add("difficulty", RaceSetupSc::kDifficultyNames[static_cast<std::size_t>(
                               std::clamp(RaceSetupSc::difficulty, 0, 2))]);
}

}  // namespace rd
