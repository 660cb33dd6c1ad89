#pragma once
// The garage's own behaviours: the showroom's camera and turntables placed
// under the menu's layout, the card that tells the player about the car on
// show, and the hold-to-repeat of the arrows that step through the line-up.
#include <array>
#include <functional>

#include "platform/components.h"
#include "platform/screen.h"
#include "platform/ui.h"

namespace rd {

/// The showroom seen through the garage's camera: each frame it places the
/// camera, widening its view on a screen whose canvas is scaled down to keep
/// its width (a square one, an upright phone) so the cars keep their size
/// against the widgets; puts each bank's turntable on the floor under its stage
/// widget; and turns the cars on show, the two banks opposite ways.
class ShowroomStage : public Behaviour {
    RD_COMPONENT(ShowroomStage)
public:
    Ref<Camera> camera;
    /// The canvas the stages are laid out on.
    Ref<Canvas> canvas;
    /// The player's and the opponent's stage widget, and the bank of cars
    /// (its object a turntable) under each.
    std::array<Ref<WidgetRect>, 2> stages;
    std::array<ObjectRef, 2> banks;
    Vec3 eye{0, 3.3f, -13.5f};
    Vec3 target{0, 0.2f, 0};
    /// Vertical field of view on a screen the canvas fills, degrees.
    float fieldOfView = 40;
    /// Radians a second the turntables turn.
    float spinRate = 0.45f;

protected:
    void onFrame() override;
};

/// Shows the name, body style and measured figures of the one active car
/// under `bank`, and follows it whenever another car comes on show.
class CarCard : public Behaviour {
    RD_COMPONENT(CarCard)
public:
    /// The showroom bank whose active child is the car on show.
    ObjectRef bank;
    Ref<TextLabel> name, body;
    /// 0-100 km/h, top speed, power, weight: the number and the bar's fill.
    std::array<Ref<TextLabel>, 4> values;
    std::array<Ref<WidgetRect>, 4> bars;
    /// The car shown, 0 before the first.
    int shown() const { return shown_; }

protected:
    void onFrame() override;

private:
    int shown_ = 0;
};

/// Holding a button down repeats its step: the first after `delay` seconds,
/// then ever faster, down to one a frame. Real time, so slow motion does not
/// slow it. A tap steps once, through the button's click; the release that
/// ends a press which has already repeated adds nothing, so the player lets go
/// on the car they held the arrow to.
class HoldRepeat : public Behaviour {
    RD_COMPONENT(HoldRepeat)
public:
    /// Adds one to `button`'s object, stepping by `step` on a tap and while held.
    static Ref<HoldRepeat> attach(const Ref<Button>& button, std::function<void()> step);

    Ref<Button> button;
    std::function<void()> step;
    float delay = 0.4f;
    /// The first repeat's interval, each next one `speedUp` times the last.
    float firstInterval = 0.12f;
    float speedUp = 0.8f;
    /// Steps raised by holding since the button went down.
    int repeats() const { return repeats_; }

protected:
    void onFrame() override;

private:
    void clicked();
    float held_ = 0, next_ = 0, interval_ = 0;
    int repeats_ = 0;
    bool wasDown_ = false;
    // The press has repeated and its click is still to come (or never will,
    // when the pointer left the button): that click is not a step.
    bool swallowClick_ = false;
};

}  // namespace rd
