// The title screen "boot" (build index 0):
//   Ads            InterstitialAd, AdsInitializer (linked to it)
//   Canvas         Canvas, TitleBackdrop (the road under the title, and a line under it)
//     Title        TextLabel
//     PlayButton   LevelManager "m"
//   Keys           KeyShortcut (Esc quits)
//
// On screen (reference 1920 x 1080, landscape):
//   +--------------------------------------+
//   |               revduel                |
//   |            [    PLAY    ]            |
//   +--------------------------------------+
#include "engine/engine.h"
#include "platform/ads.h"
#include "platform/drawing.h"
#include "scenes/scenes.h"
#include "scenes/ui_parts.h"

namespace rd {

void buildBootScene(Engine& engine) {
    // The interstitial comes first on the object, so its placement is picked
    // before the initialiser starts the service.
    auto ads = engine.createRoot("Ads");
    auto interstitial = ads->addComponent<InterstitialAd>();
    auto initializer = ads->addComponent<AdsInitializer>();
    initializer->androidGameId = "5000001";
    initializer->iosGameId = "5000002";
    initializer->interstitial = interstitial;

    auto canvas = engine.createRoot("Canvas");
    addCanvas(*canvas);
    auto title = addText(*canvas, "Title", "revduel", TextStyle::Title,
                         RectLayout::at({0.5f, 0.3f}, edge::centre, {}, {900, 200}));
    auto backdrop = canvas->addComponent<TitleBackdrop>();
    backdrop->title = title->object().getComponent<WidgetRect>();
    backdrop->tagline = "two cars, one track, every engine heard";
    auto play = addLevelButton(*canvas, "PlayButton", "PLAY", "m", TextStyle::Heading);
    place(*play, RectLayout::at({0.5f, 0.62f}, edge::centre, {}, {520, 170}));
    addKeyShortcut(engine, Key::Escape, {}, "", true);
}

}  // namespace rd
