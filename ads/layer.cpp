/*
 * Polls the ad service at start and on every frame, copying its on-screen state into the scene.
 * Only the skip button's click goes the other way.
 */
#include "ads/layer.h"

#include "ads/service.h"

namespace rd {

void AdLayer::onStart() {
    skipButton->onClick.addListener([this] { AdService::of(engine()).skip(); });
    follow();
}

void AdLayer::onFrame() { follow(); }

void AdLayer::follow() {
    const AdService& service = AdService::of(engine());
    const bool up = !service.onScreen().empty();
    if (advert->activeSelf() != up) advert->setActive(up);
    if (!view) return;
    if (view->placement != service.onScreen()) view->placement = service.onScreen();
    view->shownAt = service.onScreenSince();
    const SimulatedAdProvider* simulated = service.simulated();
    // Zero when another provider is plugged in, since only the simulated one exposes its advert's
    // length.
    view->seconds = simulated ? simulated->advertSeconds : 0;
    view->skipButton = skipButton;
}

void AdLayer::describe(Fields& f) const {
    Behaviour::describe(f);
    f.add("advert", advert && advert->activeSelf());
}

}  // namespace rd
