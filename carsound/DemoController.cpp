/*
 * Runs the sound lab's panel over a flat list of engine sounds kept in pairs, the exterior one at
 * an even index and its interior partner right after it. Starting up gathers that list, which the
 * handlers then index, and picks a pack. From then on each frame copies the sliders, or the
 * simulated engine speed, into the one entry being heard, while toggle handlers mostly broadcast
 * their flag to all entries. Two indices tie this together: the pack's even index, and the heard
 * index, which is one higher in interior view. Wind, reverse gear and reverse beep clips share one
 * stepping routine, each described by a small family record.
 */
#include "carsound/DemoController.h"

#include "platform/text.h"

namespace rd {

namespace {
constexpr Color kGreen{0, 1, 0, 1};
constexpr Color kWhite{1, 1, 1, 1};
}  // namespace

Ref<EngineSound> DemoController::soundOn(int i) const {
    // Asked of the entry's object, so the first engine sound on an object answers
    // for every entry on it.
    return allChildren[i]->object().getComponent<EngineSound>();
}

// The list must be filled before the pack is chosen, since choosing indexes it. The simulator sits
// on the gas pedal button's object and is fetched here once for use in the frames.
void DemoController::onStart() {
    allChildren = object().getComponentsInChildren<EngineSound>();
    ChangeCarSound(currentSoundpakcIDandCam);
    carSimulator = gasPedalButton->getComponent<CarSimulator>();
    // Odd entries are the interior sounds, so the panel begins with the exterior objects active.
    // The entries stay in the list while their objects are off.
    for (int i = 1; i < allChildren.size(); i += 2) allChildren[i]->object().setActive(false);
    for (int i = 0; i < allChildren.size(); ++i)
        if (auto sound = soundOn(i)) sound->maxRoadSpeed = 250;
    carSoundButtons[currentSoundpackID / 2]->color = kGreen;
}

// Takes the index of a pair's exterior entry, not a pack number: 6 means entries 6 and 7 and
// button 3, and in interior view entry 7 becomes the heard one. Components are enabled for both
// halves of the pair, while object activation is left to ExteriorInterior, so the chosen view
// survives a pack change.
void DemoController::ChangeCarSound(int a) {
    // The pair and its image are reached before anything changes: a pack index
    // past the end is reported and leaves the panel as it was.
    const Ref<EngineSound> exterior = allChildren[a];
    const Ref<EngineSound> interior = allChildren[a + 1];
    const Ref<Image> selected = carSoundButtons[a / 2];

    currentSoundpackID = a;
    currentSoundpakcIDandCam = isInterior ? a + 1 : a;

    // Disabling comes before enabling because entries on one object resolve to the same component.
    // Were the order reversed, an entry outside the pair could switch off a sound just enabled.
    for (int i = 0; i < allChildren.size(); ++i)
        if (i != a && i != a + 1)
            if (auto sound = soundOn(i)) sound->setEnabled(false);
    if (auto sound = exterior->object().getComponent<EngineSound>()) sound->setEnabled(true);
    if (auto sound = interior->object().getComponent<EngineSound>()) sound->setEnabled(true);

    selected->color = kGreen;
    for (int p = 0; p < carSoundButtons.size(); ++p)
        if (p != a / 2) carSoundButtons[p]->color = kWhite;
}

void DemoController::onFrame() {
    // The heard entry's index is checked first, so a bad index writes nothing at
    // all; its component is looked up only where the first value goes to it.
    const Ref<EngineSound> heardEntry = allChildren[currentSoundpakcIDandCam];

    // Read before the simulator's speed moves the slider below, so while simulated
    // the label trails the simulator by one frame.
    const int rpmWhole = static_cast<int>(rpmSlider->value());
    // Integer division turns RPM into a percentage of 7000: 3500 shows 50%, 6999 shows 99%. The 70
    // is fixed here and does not follow the simulator's maxRPM.
    rpmText->text = "Engine RPM is at: " + text::fromInt(rpmWhole / 70) + "%";

    pitchText->text = text::fromFloat(pitchSlider->value());
    currentSpeed->text = text::fromFloat(currentSpeedSlider->value());

    const Ref<EngineSound> current = heardEntry->object().getComponent<EngineSound>();
    if (current) {
        // The sliders go to the heard entry alone; one that becomes heard later receives their
        // values on its next frame here.
        current->pitchMultiplier = pitchSlider->value();
        current->aggressivenessVolume = aggressivenessSlider->value();
    }

    // Speed flows one way per mode. Simulated, the simulator feeds the sound and moves the slider;
    // manual, the slider feeds the sound and overwrites the simulator, so switching back to
    // simulation carries on from the slider's speed.
    if (simulated) {
        if (current) current->engineRPM = carSimulator->rpm;
        rpmSlider->setValue(carSimulator->rpm);
    } else {
        if (current) current->engineRPM = rpmSlider->value();
        carSimulator->rpm = rpmSlider->value();
    }

    if (current) current->roadSpeed = currentSpeedSlider->value();

    // The toggle raises its value-changed event on a change, and UpdateGasPedal,
    // bound to it, hands the flag to the heard component.
    if (simulated && gasPedalPressing) gasPedalPressing->setIsOn(carSimulator->gasPedalPressing);
}

// Switches the objects of all pairs, not just the current one, so that a later pack change needs
// to touch components only. The loop bound skips a last entry that has no partner. With pack index
// 4, the heard index becomes 5 for interior and 4 for exterior.
void DemoController::ExteriorInterior(bool a) {
    isInterior = a;
    for (int p = 0; 2 * p + 1 < allChildren.size(); ++p) {
        allChildren[2 * p]->object().setActive(!isInterior);
        allChildren[2 * p + 1]->object().setActive(isInterior);
    }
    currentSoundpakcIDandCam = isInterior ? currentSoundpackID + 1 : currentSoundpackID;
}

// Option 0 is simulated and 1 is manual; another value changes nothing. Hiding the pedal button
// also disables the simulator on it, which lets go of a held pedal.
void DemoController::IsSimulated(Ref<Dropdown> drpDown) {
    const int option = drpDown->value();
    if (option == 0) {
        simulated = true;
        accelerationSpeed->setActive(true);
        gasPedalButton->setActive(true);
    } else if (option == 1) {
        simulated = false;
        accelerationSpeed->setActive(false);
        gasPedalButton->setActive(false);
    }
}

// Sets the limiter flag on all entries and leaves the engine speed alone.
void DemoController::UpdateRPM(Ref<Toggle> togl) {
    const bool on = togl->isOn();
    for (int i = 0; i < allChildren.size(); ++i)
        if (auto sound = soundOn(i)) sound->rpmLimiter = on;
}

void DemoController::UpdateGasPedal(Ref<Toggle> togl) {
    const bool on = togl->isOn();
    if (auto sound = soundOn(currentSoundpakcIDandCam)) sound->gasPedalPressing = on;
}

// The step buttons and numbered label of a sub-effect follow this toggle only if that sub-effect's
// own toggle is on; otherwise its buttons are left as they are.
void DemoController::IsReversing(Ref<Toggle> isReversingTgl) {
    const bool on = isReversingTgl->isOn();
    const ClipFamily gear = reverseGearFamily();
    const ClipFamily beep = reverseBeepFamily();
    const FamilyControls gearControls = controlsOf(gear);
    const FamilyControls beepControls = controlsOf(beep);

    for (int i = 0; i < allChildren.size(); ++i)
        if (auto sound = soundOn(i)) sound->isReversing = on;

    hasReverseGearSound->setInteractable(on);
    if (hasReverseGearSound->isOn()) {
        gearControls.previous->object().setActive(on);
        gearControls.next->object().setActive(on);
        gearControls.label->text = counted(gear);
    }

    hasReverseBeepSound->setInteractable(on);
    if (hasReverseBeepSound->isOn()) {
        beepControls.previous->object().setActive(on);
        beepControls.next->object().setActive(on);
        beepControls.label->text = counted(beep);
    }

    // The sub-toggles keep their on-states: reversing off only locks them.
    if (!on) {
        // Must come last: the branches above write the numbered label even when reversing goes
        // off, and this puts the plain names back.
        gearControls.label->text = "Reverse Gear sfx";
        beepControls.label->text = "Reverse Beep sfx";
    }
}

void DemoController::WindSound() {
    const bool on = hasWindSound->isOn();
    const ClipFamily wind = windFamily();
    const FamilyControls controls = controlsOf(wind);
    // Written to each entry directly rather than through soundOn, so entries sharing an object all
    // receive it.
    for (auto& entry : allChildren) entry->windNoise = on ? WindNoise::On : WindNoise::Off;
    controls.previous->object().setActive(on);
    controls.next->object().setActive(on);
    controls.label->text = on ? counted(wind) : "Wind Noise";
}

// Turning the effect off hides the step buttons but keeps the clip number, so turning it on again
// shows the same count.
void DemoController::IsReverseGear(Ref<Toggle> isGear) {
    const bool on = isGear->isOn();
    const ClipFamily gear = reverseGearFamily();
    const FamilyControls controls = controlsOf(gear);
    for (int i = 0; i < allChildren.size(); ++i)
        if (auto sound = soundOn(i)) sound->reverseGearSound = on;
    controls.previous->object().setActive(on);
    controls.next->object().setActive(on);
    controls.label->text = on ? counted(gear) : "Reverse Gear sfx";
}

void DemoController::IsReverseBeep(Ref<Toggle> isBeep) {
    const bool on = isBeep->isOn();
    const ClipFamily beep = reverseBeepFamily();
    const FamilyControls controls = controlsOf(beep);
    for (int i = 0; i < allChildren.size(); ++i)
        if (auto sound = soundOn(i)) sound->reverseBeep = on;
    controls.previous->object().setActive(on);
    controls.next->object().setActive(on);
    controls.label->text = on ? counted(beep) : "Reverse Beep sfx";
}

// --- the numbered clips ------------------------------------------------------

DemoController::ClipFamily DemoController::windFamily() {
    // The number is held by reference, so a step made through the const family changes windID
    // itself. Wind uses step buttons 0 and 1 with label 0; the other two families take 2, 3 with
    // 1, and 4, 5 with 2, so no control is shared.
    return {windID,
            6,
            windClips,
            0,
            1,
            0,
            "Wind Noise: ",
            "/6",
            &EngineSound::windClipNumber,
            &EngineSound::windClip};
}

DemoController::ClipFamily DemoController::reverseGearFamily() {
    return {reverseID,
            6,
            reverseClips,
            2,
            3,
            1,
            "Reverse Gear sfx: ",
            "/6",
            &EngineSound::reverseGearClipNumber,
            &EngineSound::reverseGearClip};
}

DemoController::ClipFamily DemoController::reverseBeepFamily() {
    return {reverseBeepID,
            4,
            reverseBeepClips,
            4,
            5,
            2,
            "Reverse Beep sfx: ",
            "/4",
            &EngineSound::reverseBeepClipNumber,
            &EngineSound::reverseBeepClip};
}

DemoController::FamilyControls DemoController::controlsOf(const ClipFamily& family) const {
    return {nextPreviousButtons[family.previousButton], nextPreviousButtons[family.nextButton],
            soundEffectsTexts[family.label]};
}

// With windID at 3 this gives "Wind Noise: 3/6".
std::string DemoController::counted(const ClipFamily& family) {
    return family.labelFirst + text::fromInt(family.number) + family.labelLast;
}

void DemoController::ChangeWindClip(bool nextOrPrevious) { stepClip(windFamily(), nextOrPrevious); }

void DemoController::ChangeReversingClip(bool nextOrPrevious) {
    stepClip(reverseGearFamily(), nextOrPrevious);
}

void DemoController::ChangeReversingBeepClip(bool nextOrPrevious) {
    stepClip(reverseBeepFamily(), nextOrPrevious);
}

// Moves a family's clip number by one within 1 to its maximum, true meaning next. The table holds
// the exterior clips in its first half and the interior ones in its second: with 12 wind clips,
// stepping from 2 to 3 takes index 2 for exterior and 8 for interior.
void DemoController::stepClip(const ClipFamily& family, bool nextOrPrevious) {
    const FamilyControls controls = controlsOf(family);
    const bool moves = nextOrPrevious ? family.number < family.maximum : family.number >= 2;
    if (moves) {
        const int number = nextOrPrevious ? family.number + 1 : family.number - 1;
        // Both clips are taken from the table before the number moves, so a table
        // shorter than the family needs is reported and changes nothing.
        const int half = family.table.size() / 2;
        const ClipRef exterior = family.table[number - 1];
        const ClipRef interior = family.table[number - 1 + half];
        family.number = number;
        for (int i = 0; i < allChildren.size(); ++i) {
            EngineSound& entry = *allChildren[i];
            // The family's member pointers select which number and clip field of the engine sound
            // is written. All entries get the clip, so it is kept across pack and view changes.
            entry.*family.clipNumber = number;
            entry.*family.clip = i % 2 == 0 ? exterior : interior;
        }
        // A move frees both buttons first, and the checks below then lock the one that reached its
        // end. Those checks also run when nothing moved, so a press at a limit still locks its
        // button.
        controls.previous->setInteractable(true);
        controls.next->setInteractable(true);
    }
    if (nextOrPrevious && family.number == family.maximum) controls.next->setInteractable(false);
    if (!nextOrPrevious && family.number == 1) controls.previous->setInteractable(false);
    controls.label->text = counted(family);
}

void DemoController::describe(Fields& f) const {
    Behaviour::describe(f);
    f.add("components", allChildren.size())
        .add("pack", currentSoundpackID)
        .add("heard", currentSoundpakcIDandCam)
        .add("interior", isInterior)
        .add("simulated", simulated)
        .add("windID", windID)
        .add("reverseID", reverseID)
        .add("reverseBeepID", reverseBeepID);
}

}  // namespace rd
