#pragma once
// The sound pack switcher of a drivable car: exactly one pack sounds at a time.
//
// Pack k owns the components at 2k (exterior) and 2k + 1 (interior) of
// allChildren, the bridge at k of allSoundBridges and the button image at k of
// carSoundButtons; a pack is named by its exterior index 2k.
#include "carsound/VehicleSoundBridge.h"
#include "platform/engineaudio.h"
#include "platform/ui.h"

namespace rd {

class DemoGameControllerVehicle : public Behaviour {
    RD_COMPONENT(DemoGameControllerVehicle)
public:
    Array<Ref<EngineSound>> allChildren;
    Array<Ref<VehicleSoundBridge>> allSoundBridges;
    Array<Ref<Image>> carSoundButtons;
    Ref<Slider> aggressivenessSlider;
    /// Exterior index of the chosen pack; 12 is pack 6.
    int currentSoundpakcIDandCam = 12;

    /// For the pack buttons: `a` is the pack's exterior index. A pack that does
    /// not exist changes nothing and is reported on the engine's error log.
    void ChangeCarSound(int a);
    /// For the off-load dropdown, which passes itself: option 0 prerecorded,
    /// 1 simulated, for every pack.
    void ChangeOffload(const Ref<Dropdown>& dropdown);
    void describe(Fields& f) const override;

protected:
    void onStart() override;
    void onFrame() override;

private:
    /// The engine-sound component on the object of entry i, or unset.
    Ref<EngineSound> ComponentAt(int i) const;
};

}  // namespace rd
