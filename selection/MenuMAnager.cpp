#include "selection/MenuMAnager.h"

namespace rd {

void MenuMAnager::onStart() {
    // An earlier choice is not cleared here: until the first frame's sync a bank
    // may hold two true flags. The race line-up never runs in that window.
    GameStatsSc::car[1] = true;
    GameStatsSc::ccar[1] = true;

    araba[1]->setActive(true);
    for (int k = 2; k <= Models::last; ++k) araba[k]->setActive(false);

    if (GameStatsSc::ccar[1]) {
        aaraba[1]->setActive(true);
        for (int k = 2; k <= Models::last; ++k) aaraba[k]->setActive(false);
    }
}

void MenuMAnager::onFrame() {
    syncBank(arabaSayisi, GameStatsSc::car, araba);
    syncBank(aarabaSayisi, GameStatsSc::ccar, aaraba);
}

void MenuMAnager::syncBank(int counter, GameStatsSc::Bank& flags, Models& models) {
    // No change detection: every frame rewrites the flags and re-asks for each
    // model's state, so a model switched by anything else is put back.
    for (int k = Models::first; k <= Models::last; ++k) {
        if (counter != k) continue;
        for (int j = Models::first; j <= Models::last; ++j) flags[j] = (j == k);
        for (int j = Models::first; j <= Models::last; ++j) models[j]->setActive(j == k);
    }
}

void MenuMAnager::BirinciArabarakamArttir() {
    clickSounds->play();
    // Counted one bit wider, so that a scene-stored extreme wraps instead of overflowing.
    const long long next = static_cast<long long>(arabaSayisi) + 1;
    arabaSayisi = next > 61 ? 1 : static_cast<int>(next);
}

void MenuMAnager::ikinciArabaraRakamAzalt() {
    clickSounds->play();
    const long long next = static_cast<long long>(aarabaSayisi) - 1;
    aarabaSayisi = next < 1 ? 61 : static_cast<int>(next);
}

void MenuMAnager::describe(Fields& f) const {
    Behaviour::describe(f);
    f.add("arabaSayisi", arabaSayisi);
    f.add("aarabaSayisi", aarabaSayisi);
}

}  // namespace rd
