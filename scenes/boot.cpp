// The title screen "boot" (build index 0):
//   Title          TextLabel
//   Ads            InterstitialAd, AdsInitializer (linked to it)
//   Canvas/PlayButton   LevelManager "m"
#include "engine/engine.h"
#include "platform/ads.h"
#include "scenes/scenes.h"
#include "scenes/ui_parts.h"

namespace rd {

void buildBootScene(Engine& engine) {
    engine.createRoot("Title")->addComponent<TextLabel>()->text = "revduel";

    // The interstitial comes first on the object, so its placement is picked
    // before the initialiser starts the service.
    auto ads = engine.createRoot("Ads");
    auto interstitial = ads->addComponent<InterstitialAd>();
    auto initializer = ads->addComponent<AdsInitializer>();
    initializer->androidGameId = "5000001";
    initializer->iosGameId = "5000002";
    initializer->interstitial = interstitial;

    addLevelButton(*engine.createRoot("Canvas"), "PlayButton", "m");
}

}  // namespace rd
