#pragma once
// The garage menu: the player steps through the 61 cars of each bank, one
// showroom model of each bank is on show, and every frame the two counters are
// copied into the selection store for the race scene to read.
#include "platform/audio.h"
#include "platform/components.h"
#include "selection/GameStatsSc.h"

namespace rd {

class MenuMAnager : public Behaviour {
    RD_COMPONENT(MenuMAnager)
public:
    using Models = IndexedArray<ObjectRef, 1, 61>;

    /// Plays on every button press. Required.
    Ref<AudioSource> clickSounds;
    /// Showroom models of the player bank ("Birinci arabalar"); slot k shows car k. All required.
    Models araba;
    /// Showroom models of the opponent bank ("ikinci arabalar"); slot k shows car k. All required.
    Models aaraba;
    /// Player-car counter: the car on show, 1..61 while the wrap rules hold.
    int arabaSayisi = 1;
    /// Opponent-car counter: the car on show, 1..61 while the wrap rules hold.
    int aarabaSayisi = 1;

    /// Click, then the player's car one forward (61 wraps to 1). The model and
    /// the flags follow at the next frame.
    void BirinciArabarakamArttir();
    /// Click, then the opponent's car one back (1 wraps to 61).
    void ikinciArabaraRakamAzalt();

    void describe(Fields& f) const override;

protected:
    void onStart() override;
    void onFrame() override;

private:
    /// Writes one bank's flags and then shows its model, when the counter
    /// names a car; a counter outside 1..61 leaves the bank as it is.
    static void syncBank(int counter, GameStatsSc::Bank& flags, Models& models);
};

}  // namespace rd
