/*
 * Keeps the race's heads-up display in step with the car on the track, and opens and closes the
 * sound controls. Each frame the display looks up the active car, reads its controller and writes
 * speed, gear, revs and sound pack into widgets the scene builder wired in. The drawer holds one
 * open flag and copies it to its own panel and to the cars' panels.
 */
#include "scenes/race_hud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "carsound/DemoGameControllerVehicle.h"
#include "engine/engine.h"
#include "platform/keyboard.h"
#include "platform/vehicle.h"
#include "sounddesign/library.h"

namespace rd {

namespace {

// Index 0 and below is reverse, 1 neutral, and forward gears start at 2, so index 4 reads "3".
std::string gearText(int gearIndex) {
    if (gearIndex <= 0) return "R";
    if (gearIndex == 1) return "N";
    return std::to_string(gearIndex - 1);
}

}  // namespace

void RaceHud::set(const Ref<TextLabel>& label, const std::string& text) {
    if (label && label->text != text) label->text = text;
}

void RaceHud::onFrame() {
    const bool driversSeat = camera && camera->isFirstPerson();
    if (slowMotion) slowMotion->setActive(time().timeScale() < 1.0f && !driversSeat);
    // Hiding the panel does not stop the updates below: the dashboard shares the Pack label, so
    // its text must stay current in first person too.
    if (panel) panel->setActive(!driversSeat);
    const SceneObject* car = nullptr;
    if (cars)
        for (int i = 0; i < cars->childCount() && !car; ++i)
            if (cars->child(i)->activeInHierarchy()) car = cars->child(i).get();
    const auto vc = car ? car->getComponent<VehicleController>() : Ref<VehicleController>();
    // Without an active car the labels keep their last text.
    if (!vc) return;
    const bool miles =
        engine().service<VehicleSettings>().speedUnit == VehicleSettings::SpeedUnit::MilesPerHour;
    set(speed, std::to_string(static_cast<int>(std::lround(std::fabs(vc->speedPerHour())))));
    set(unit, miles ? "mph" : "km/h");
    set(gear, gearText(vc->currentGearIndex()));
    // Whole hundreds, so the number does not flicker at a steady speed.
    set(rpm, std::to_string(static_cast<int>(std::lround(vc->engineRPM() / 100)) * 100) + " rpm");
    std::string packName;
    // The lookup is kept per car and repeated while it finds nothing.
    if (car != packCar_ || !packSwitch_) {
        packCar_ = car;
        const ObjectRef sounds = car->find("EngineSounds");
        packSwitch_ =
            sounds ? sounds->getComponent<DemoGameControllerVehicle>() : Ref<DemoGameControllerVehicle>();
    }
    if (packSwitch_) {
        // Two neighbouring values share a pack: 6 and 7 both give 3. An index past the table
        // leaves the name empty, which clears the label.
        const int p = packSwitch_->currentSoundpakcIDandCam / 2;
        if (p >= 0 && p < static_cast<int>(kEnginePackNames.size()))
            packName = "sound: " + std::string(kEnginePackNames[static_cast<std::size_t>(p)]);
    }
    set(pack, packName);
    // The bar in whole percent: a layout change at most a hundred times a sweep.
    const float fraction = std::clamp(vc->engineRPM() / std::max(vc->maxEngineRPM(), 1.0f), 0.0f, 1.0f);
    // 4530 of 7000 rpm is 0.647, drawn as 0.65; the colour below uses the unrounded fraction.
    const float fill = std::round(fraction * 100) / 100;
    if (rpmFill && fill != shownFill_) {
        shownFill_ = fill;
        RectLayout l = rpmFill->layout();
        l.anchorMax.x = fill;
        rpmFill->setLayout(l);
    }
    // Red from the shift point up.
    if (rpmFillImage)
        rpmFillImage->color = fraction > vc->gearbox.upshiftAt
                                  ? Color{0.93f, 0.16f, 0.12f, 1}
                                  : Color{0.3f + 0.7f * fraction, 0.85f, 0.3f, 1};
}

void SoundDrawer::onStart() { apply(); }

void SoundDrawer::onFrame() {
    // Open, the key's own shortcut clicks the button; closed, the same
    // operation is called here.
    if (muteButton && !muteButton->isActiveAndEnabled() && keyboard().wasPressedThisFrame(Key::M))
        muteButton->onClick.raise(*muteButton, "click");
}

void SoundDrawer::Toggle() {
    open_ = !open_;
    apply();
}

// Also run at start, so panels added while the scene is built take the current state.
void SoundDrawer::apply() {
    if (drawer) drawer->setActive(open_);
    for (const ObjectRef& p : carPanels)
        if (p) p->setActive(open_);
}

}  // namespace rd
