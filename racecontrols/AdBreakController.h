#pragma once
// The race scene's restart and back-to-menu buttons. On every second start of
// the scene the plain pair gives way to a pair that first shows an interstitial
// advert and then navigates.
#include "platform/ads.h"
#include "platform/components.h"

namespace rd {

class AdBreakController : public Behaviour {
    RD_COMPONENT(AdBreakController)
public:
    /// Asked to show the advert. Required.
    Ref<InterstitialAd> adloader;
    /// Plain restart and menu buttons (no advert).
    ObjectRef restartBtn;
    ObjectRef menuBtn;
    /// The ad-break variants shown in the same places.
    ObjectRef restartBtnAds;
    ObjectRef menuBtnAds;

    /// Starts of the scene since the last ad break, process-wide: 0 at process
    /// start, never stored. Only this behaviour reads or writes it.
    static inline int reklamSayisi = 0;

    /// Ad break, then reload the active scene by its build index.
    void restartWithsAdsMethods();
    /// Ad break, then the menu scene "m".
    void menuWithAdsMethod();
    void describe(Fields& f) const override;

protected:
    void onStart() override;
};

}  // namespace rd
