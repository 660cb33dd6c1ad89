#pragma once
// The advertising service as the game sees it: an initialiser behaviour and an
// interstitial-advert behaviour, both set up in the scene editor.
//
// The service behind them (ads/) lives for the whole process: an advert on
// screen stays there across scene loads, and an advert loaded in one scene can
// be shown from another through the same placement. It delivers its callbacks
// on the main thread, it never throws into the game and it is the only part of
// the program that logs advertising failures.
#include <string>

#include "platform/components.h"

namespace rd {

/// Loads and shows full-screen adverts for one placement.
class InterstitialAd : public Behaviour {
    RD_COMPONENT(InterstitialAd)
public:
    /// Placement identifiers; the one for the running platform is picked at creation.
    std::string androidPlacement = "Interstitial_Android";
    std::string iosPlacement = "Interstitial_iOS";

    /// Asks the service to fetch an advert for the placement (nothing new while
    /// one is ready or on its way). A failure is logged and the service tries
    /// again after a back-off.
    void LoadAd();
    /// Asks the service to show the loaded advert and returns at once. Dropped,
    /// without any callback, while an advert is on screen. Once the advert
    /// completes, watched or skipped, the next one is loaded at once; after a
    /// failed show the service loads another after a back-off.
    void ShowAd();
    /// The placement picked at creation ("" before).
    const std::string& placement() const { return placement_; }
    void describe(Fields& f) const override;

protected:
    void onCreate() override;

private:
    std::string placement_;
};

/// Initialises the service once, when created; on completion its interstitial
/// loads the first advert. The service loads every known placement on
/// completion too, so an initialiser gone by then costs nothing.
class AdsInitializer : public Behaviour {
    RD_COMPONENT(AdsInitializer)
public:
    /// Game identifiers per platform. Settings, not secrets.
    std::string androidGameId;
    std::string iosGameId;
    /// Test adverts only, unless the scene turns it off.
    bool testMode = true;
    /// Asked to load once initialisation completes. Required.
    Ref<InterstitialAd> interstitial;

    void describe(Fields& f) const override;

protected:
    void onCreate() override;

private:
    void onInitialised();
};

}  // namespace rd
