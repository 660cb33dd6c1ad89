#include "ads/layer.h"

#include "ads/service.h"

namespace rd {

void AdLayer::onStart() {
    skipButton->onClick.addListener([this] { AdService::of(engine()).skip(); });
    follow();
}

void AdLayer::onFrame() { follow(); }

void AdLayer::follow() {
    const bool up = !AdService::of(engine()).onScreen().empty();
    if (advert->activeSelf() != up) advert->setActive(up);
}

void AdLayer::describe(Fields& f) const {
    Behaviour::describe(f);
    f.add("advert", advert && advert->activeSelf());
}

}  // namespace rd
