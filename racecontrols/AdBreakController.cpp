#include "racecontrols/AdBreakController.h"

#include "platform/scenes.h"

namespace rd {

void AdBreakController::onStart() {
    restartBtn->setActive(true);
    menuBtn->setActive(true);
    restartBtnAds->setActive(false);
    menuBtnAds->setActive(false);

    reklamSayisi = reklamSayisi + 1;
    // Equality, not "2 or more": a counter that got past 2 without an ad break
    // (the scene left through a plain button) never offers one again.
    if (reklamSayisi == 2) {
        restartBtn->setActive(false);
        menuBtn->setActive(false);
        restartBtnAds->setActive(true);
        menuBtnAds->setActive(true);
    }
}

void AdBreakController::restartWithsAdsMethods() {
    // The show returns at once; the break is used up even when no advert appears.
    adloader->ShowAd();
    reklamSayisi = 0;
    scenes().loadScene(scenes().activeSceneBuildIndex());
}

void AdBreakController::menuWithAdsMethod() {
    adloader->ShowAd();
    reklamSayisi = 0;
    scenes().loadScene("m");
}

void AdBreakController::describe(Fields& f) const {
    Behaviour::describe(f);
    f.add("reklamSayisi", reklamSayisi);
}

}  // namespace rd
