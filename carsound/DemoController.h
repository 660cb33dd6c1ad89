#pragma once
// The sound lab's panel: auditions the engine-sound packs placed under its object
// without a car, from pack buttons, a view switch, sliders, toggles and a
// throttle simulator.
//
// A pack is a pair of engine sounds in allChildren: the exterior recording at an
// even index 2p, the interior one at 2p + 1; image p of carSoundButtons belongs
// to it. Only the selected pair is enabled, and of every pair only the object of
// the current view is active. The per-frame values (engine RPM, pitch,
// aggressiveness, road speed) go to the one component being heard.
//
// Setup the panel relies on: at least 14 engine sounds active under its object at
// start (the default pack is 12 and 13), a CarSimulator on gasPedalButton, the
// sliders, labels and toggles (gasPedalPressing is optional), 6 clip buttons, 3
// effect labels and clip tables of 12 wind, 12 reverse-gear and 8 beep clips,
// exterior variants in the first half. An operation that would reach past the end
// of one of its arrays raises the engine's index error before it changes anything.
#include <string>

#include "carsound/CarSimulator.h"
#include "platform/engineaudio.h"
#include "platform/ui.h"

namespace rd {

class DemoController : public Behaviour {
    RD_COMPONENT(DemoController)
public:
    /// The engine sounds of this object and its active descendants, in hierarchy
    /// order, taken at start (whatever the scene put here is replaced).
    Array<Ref<EngineSound>> allChildren;
    /// Carries the CarSimulator; shown only in simulated mode.
    ObjectRef gasPedalButton;
    /// Engine RPM in manual mode; follows the simulator while simulated.
    Ref<Slider> rpmSlider;
    Ref<Slider> pitchSlider;
    Ref<Slider> aggressivenessSlider;
    /// Road speed, in the unit of the maximum road speed.
    Ref<Slider> currentSpeedSlider;
    Ref<TextLabel> pitchText;
    /// The RPM as a percentage of 7000.
    Ref<TextLabel> rpmText;
    Ref<TextLabel> currentSpeed;
    /// Optional. While simulated it mirrors the simulator's gas pedal.
    Ref<Toggle> gasPedalPressing;
    /// The simulated-mode control group; shown only in simulated mode.
    ObjectRef accelerationSpeed;
    /// One per pack: green for the selected one, white for the others.
    Array<Ref<Image>> carSoundButtons;
    Ref<Toggle> hasReverseGearSound;
    Ref<Toggle> hasReverseBeepSound;
    Ref<Toggle> hasWindSound;
    /// 0 wind previous, 1 wind next, 2 reverse-gear previous, 3 reverse-gear
    /// next, 4 beep previous, 5 beep next.
    Array<Ref<Button>> nextPreviousButtons;
    /// 0 wind, 1 reverse gear, 2 reverse beep.
    Array<Ref<TextLabel>> soundEffectsTexts;
    Array<ClipRef> windClips;
    /// Wind clip number, 1 to 6.
    int windID = 1;
    Array<ClipRef> reverseClips;
    /// Reverse-gear clip number, 1 to 6.
    int reverseID = 1;
    Array<ClipRef> reverseBeepClips;
    /// Reverse-beep clip number, 1 to 4.
    int reverseBeepID = 1;
    /// The engine-speed source: the simulator (true) or the RPM slider.
    bool simulated = true;
    /// Exterior index of the selected pack (even).
    int currentSoundpackID = 12;
    /// Index of the component being heard: the pack, plus 1 in the interior view.
    int currentSoundpakcIDandCam = 12;
    bool isInterior = false;
    /// Found on gasPedalButton at start.
    Ref<CarSimulator> carSimulator;

    // --- bound to the panel's controls ----------------------------------------
    /// Selects the pack whose exterior component is at `a` (0, 2, 4, ...).
    void ChangeCarSound(int a);
    /// The view switch: true for interior.
    void ExteriorInterior(bool a);
    /// The engine-speed source dropdown: option 0 simulated, option 1 manual.
    void IsSimulated(Ref<Dropdown> drpDown);
    /// The RPM-limiter toggle.
    void UpdateRPM(Ref<Toggle> togl);
    /// The gas-pedal toggle (gasPedalPressing).
    void UpdateGasPedal(Ref<Toggle> togl);
    /// The reversing toggle; locks or frees the two reversing sub-sounds.
    void IsReversing(Ref<Toggle> isReversingTgl);
    /// The reverse-gear sound toggle (hasReverseGearSound).
    void IsReverseGear(Ref<Toggle> isGear);
    /// The reverse-beep toggle (hasReverseBeepSound).
    void IsReverseBeep(Ref<Toggle> isBeep);
    /// The wind toggle; reads hasWindSound.
    void WindSound();
    /// Wind buttons: true next, false previous.
    void ChangeWindClip(bool nextOrPrevious);
    /// Reverse-gear buttons: true next, false previous.
    void ChangeReversingClip(bool nextOrPrevious);
    /// Reverse-beep buttons: true next, false previous.
    void ChangeReversingBeepClip(bool nextOrPrevious);

    void describe(Fields& f) const override;

protected:
    void onStart() override;
    void onFrame() override;

private:
    /// One of the three numbered clip families and the controls that show it.
    struct ClipFamily {
        int& number;
        int maximum;
        const Array<ClipRef>& table;
        int previousButton;
        int nextButton;
        int label;
        const char* labelFirst;
        const char* labelLast;
        int EngineSound::*clipNumber;
        ClipRef EngineSound::*clip;
    };
    /// A family's two buttons and its label.
    struct FamilyControls {
        Ref<Button> previous;
        Ref<Button> next;
        Ref<TextLabel> label;
    };
    ClipFamily windFamily();
    ClipFamily reverseGearFamily();
    ClipFamily reverseBeepFamily();
    FamilyControls controlsOf(const ClipFamily& family) const;
    /// "Wind Noise: 3/6" and the like.
    static std::string counted(const ClipFamily& family);
    void stepClip(const ClipFamily& family, bool nextOrPrevious);

    /// The engine sound on the entry's object, looked up again (unset when it holds none).
    Ref<EngineSound> soundOn(int i) const;
};

}  // namespace rd
