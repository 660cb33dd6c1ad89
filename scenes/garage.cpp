/*
 * Runs the garage screen frame by frame: it aims the camera and sets the turning cars under their
 * widgets, refills a car's card when another car comes on show, and turns a held button into
 * repeated steps. The stage and the card each look for the active child of a bank, so switching
 * which child is active is enough to update both. Spin and repeats run on unscaled time.
 */
#include "scenes/garage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "engine/engine.h"
#include "platform/fmath.h"
#include "scenes/carfigures.h"
#include "scenes/carmodel.h"

namespace rd {

namespace {

/// Where a screen point's ray from a camera at `eye` looking at `target` meets the floor.
Vec3 onFloor(Vec3 eye, Vec3 target, float fovY, float aspect, float ndcX, float ndcY) {
    // Builds the camera's axes: f forward, r right, u up. A ray leans from f by the screen
    // position times the tangent of half the view angle, widened by the aspect sideways.
    const Vec3 f = normalized(target - eye);
    const Vec3 r = normalized(cross({0, 1, 0}, f));
    const Vec3 u = cross(f, r);
    const float t = fmath::tan(fovY / 2);
    const Vec3 dir = f + r * (ndcX * t * aspect) + u * (ndcY * t);
    // A ray that is level or rising never meets the floor, and a nearly level one meets it
    // absurdly far away, so the target stands in.
    if (dir.y > -1e-3f) return target;
    // The floor is y = 0. From height 3.3, a ray falling 0.22 per unit lands after about 15 units.
    return eye + dir * (-eye.y / dir.y);
}

}  // namespace

void ShowroomStage::onFrame() {
    const Screen& screen = engine().screen();
    const float width = std::max(screen.width(), 1.0f), height = std::max(screen.height(), 1.0f);
    const float aspect = width / height;
    float fovY = fieldOfView * kPi / 180;
    if (canvas) {
        const float byHeight = height / canvas->referenceResolution().y;
        const float shrink = byHeight / std::max(canvas->scale(), 1e-6f);
        // Scales the tangent, not the angle, because size on screen follows the tangent. A canvas
        // at half its height-fitted scale gives shrink 2, and 40 degrees widens to about 72.
        if (shrink > 1) fovY = 2 * fmath::atan2(fmath::tan(fovY / 2) * shrink, 1.0f);
    }
    if (camera) {
        camera->fieldOfView = fovY * 180 / kPi;
        camera->transform().setLocal(eye, lookAlong(target - eye));
    }
    // Each car turns on the floor under its stage of the menu's layout.
    const float spin = static_cast<float>(time().unscaledTime()) * spinRate;
    const Vec3 fallback[2] = {{-3.7f, 0, 0}, {3.7f, 0, 0}};
    for (std::size_t i = 0; i < 2; ++i) {
        if (!banks[i]) continue;
        Vec3 at = fallback[i];
        if (const WidgetRect* stage = stages[i].get()) {
            const Rect ref = stage->rect();
            const float s = stage->canvas() ? stage->canvas()->scale() : 1.0f;
            // Canvas units become pixels, aiming a little below the stage's middle. Pixels count
            // down from the top, so the vertical coordinate is flipped in the call below.
            const float px = (ref.x + ref.w / 2) * s, py = (ref.y + ref.h * 0.62f) * s;
            at = onFloor(eye, target, fovY, aspect, px / width * 2 - 1, 1 - py / height * 2);
        }
        const float turn = i == 0 ? spin + 0.6f : -spin - 0.6f;
        banks[i]->transform().setLocal(at, {turn, 0, 0});
        // The front wheels swing a little, so the car on show looks alive.
        for (int k = 0; k < banks[i]->childCount(); ++k)
            if (const ObjectRef car = banks[i]->child(k); car->activeSelf())
                if (const Ref<CarBody> body = car->getComponent<CarBody>())
                    body->steer = 0.25f * fmath::sin(spin * 1.3f);
    }
}

void CarCard::onFrame() {
    if (!bank) return;
    const CarModel* model = nullptr;
    for (int i = 0; i < bank->childCount() && !model; ++i)
        if (bank->child(i)->activeSelf()) model = bank->child(i)->getComponent<CarModel>().get();
    // Car numbers start at 1, so the initial 0 lets the first car through. Later frames stop here
    // until the car changes, which keeps the measuring call out of the frame loop.
    if (!model || model->index == shown_) return;
    shown_ = model->index;
    const CarFigures& f = measuredFigures(shown_);
    char text[4][32];
    std::snprintf(text[0], sizeof text[0], "%.1f s", static_cast<double>(f.zeroTo100));
    std::snprintf(text[1], sizeof text[1], "%d km/h", static_cast<int>(std::lround(f.topSpeed)));
    std::snprintf(text[2], sizeof text[2], "%d kW", static_cast<int>(std::lround(f.powerKw)));
    std::snprintf(text[3], sizeof text[3], "%d kg", static_cast<int>(std::lround(f.mass)));
    // A longer bar is better: quicker, faster, stronger, lighter.
    const float fill[4] = {1 - kZeroTo100Range.fraction(f.zeroTo100), kTopSpeedRange.fraction(f.topSpeed),
                           kPowerRange.fraction(f.powerKw), 1 - kMassRange.fraction(f.mass)};
    if (name) name->text = std::string(model->name);
    if (body) body->text = std::string(bodyStyleName(model->style));
    for (int i = 0; i < 4; ++i) {
        if (values[i]) values[i]->text = text[i];
        if (bars[i]) {
            RectLayout l = bars[i]->layout();
            // The right anchor sets the bar's length; the minimum leaves a sliver visible for the
            // worst figure.
            l.anchorMax.x = std::max(0.04f, fill[i]);
            bars[i]->setLayout(l);
        }
    }
}

Ref<HoldRepeat> HoldRepeat::attach(const Ref<Button>& button, std::function<void()> step) {
    Ref<HoldRepeat> hold = button->object().addComponent<HoldRepeat>();
    hold->button = button;
    hold->step = std::move(step);
    button->onPointerDownEvent.addListener([hold] {
        if (hold) hold->swallowClick_ = false;
    });
    button->onClick.addListener([hold] {
        if (hold) hold->clicked();
    });
    return hold;
}

void HoldRepeat::clicked() {
    // Reads and clears the flag together, so one hold swallows one click at most.
    if (std::exchange(swallowClick_, false)) return;
    if (step) step();
}

void HoldRepeat::onFrame() {
    if (!button) return;
    const bool down = button->isPressed();
    if (!down) {
        // A press let go off the button never clicks; a later click is a tap.
        wasDown_ = false;
        swallowClick_ = false;
        return;
    }
    // The first frame down only starts the clock. With the defaults, steps fall due at 0.4, 0.52,
    // 0.616 seconds and so on.
    if (!wasDown_) {
        wasDown_ = true;
        held_ = 0;
        next_ = delay;
        interval_ = firstInterval;
        repeats_ = 0;
        return;
    }
    held_ += time().unscaledDeltaTime();
    // At most one step a frame: each shows its car before the next.
    if (held_ >= next_) {
        if (step) step();
        ++repeats_;
        swallowClick_ = true;
        next_ += interval_;
        interval_ *= speedUp;
        // Drops steps missed during a slow frame instead of letting them pile up.
        if (next_ < held_) next_ = held_;
    }
}

}  // namespace rd
