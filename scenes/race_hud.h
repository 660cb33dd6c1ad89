#pragma once
// The race screen's own behaviours: the heads-up display of the player's car,
// made of the canvas's labels and images, and the Sound drawer that keeps the
// engine-sound and music controls out of the way until asked for.
#include <string>
#include <vector>

#include "platform/components.h"
#include "platform/screen.h"
#include "platform/ui.h"

namespace rd {

class DemoGameControllerVehicle;
class VehicleCamera;

/// Speed, gear, engine speed and sound pack of the player's car (the active
/// child of `cars`), written into its labels each frame; `panel` is hidden
/// from the driver's seat, where the dashboard shows the same.
class RaceHud : public Behaviour {
    RD_COMPONENT(RaceHud)
public:
    ObjectRef cars;
    Ref<VehicleCamera> camera;
    ObjectRef panel;
    Ref<TextLabel> speed, unit, gear, rpm, pack;
    /// Shown only while the game runs in slow motion, and not from the
    /// driver's seat, where the dashboard's status line says so.
    ObjectRef slowMotion;
    Ref<WidgetRect> rpmFill;
    Ref<Image> rpmFillImage;

protected:
    void onFrame() override;

private:
    void set(const Ref<TextLabel>& label, const std::string& text);
    float shownFill_ = -1;
    // The pack switcher of the car last shown, found once per car.
    const SceneObject* packCar_ = nullptr;
    Ref<DemoGameControllerVehicle> packSwitch_;
};

/// Opens and closes the drawer: `drawer` on the race canvas and the player
/// cars' own sound panels. Whether it is open is remembered for the process;
/// it starts closed.
class SoundDrawer : public Behaviour {
    RD_COMPONENT(SoundDrawer)
public:
    ObjectRef drawer;
    std::vector<ObjectRef> carPanels;
    /// The music's mute button in the drawer: the M key works it while the
    /// drawer is closed and the button hidden.
    Ref<Button> muteButton;

    void Toggle();
    static bool isOpen() { return open_; }
    /// Back to closed, as at the start of the process (for tests).
    static void reset() { open_ = false; }

protected:
    void onStart() override;
    void onFrame() override;

private:
    void apply();
    static inline bool open_ = false;
};

}  // namespace rd
