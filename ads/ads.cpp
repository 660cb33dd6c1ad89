// The advertising behaviours of platform/ads.h, on top of the process's AdService.
#include "platform/ads.h"

#include "ads/service.h"
#include "engine/engine.h"

namespace rd {

void InterstitialAd::onCreate() {
    AdService& service = AdService::of(engine());
    placement_ = service.platform == DevicePlatform::IOS ? iosPlacement : androidPlacement;
    service.addPlacement(placement_);
}

void InterstitialAd::LoadAd() { AdService::of(engine()).load(placement_); }

void InterstitialAd::ShowAd() {
    AdService& service = AdService::of(engine());
    // The advert usually outlasts this scene (an ad break loads another one at
    // once), so loading the next must not need this behaviour to be alive.
    service.show(placement_, [&service, placement = placement_] { service.load(placement); });
}

void InterstitialAd::describe(Fields& f) const {
    Behaviour::describe(f);
    f.add("placement", placement_);
}

void AdsInitializer::onCreate() {
    AdService& service = AdService::of(engine());
    const std::string& gameId = service.platform == DevicePlatform::IOS ? iosGameId : androidGameId;
    service.initialize(gameId, testMode, [self = Ref<AdsInitializer>(this)] {
        // A title screen left before the network answered has nobody to tell;
        // the service has asked for the placements itself.
        if (!self) return;
        self->engine().guard(self.get(), "initialised", [&] { self->onInitialised(); });
    });
}

void AdsInitializer::onInitialised() { interstitial->LoadAd(); }

void AdsInitializer::describe(Fields& f) const {
    Behaviour::describe(f);
    f.add("testMode", testMode);
}

}  // namespace rd
