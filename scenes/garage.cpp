#include "scenes/garage.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "engine/engine.h"
#include "scenes/carfigures.h"
#include "scenes/carmodel.h"

namespace rd {

void CarCard::onFrame() {
    if (!bank) return;
    const CarModel* model = nullptr;
    for (int i = 0; i < bank->childCount() && !model; ++i)
        if (bank->child(i)->activeSelf()) model = bank->child(i)->getComponent<CarModel>().get();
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
    if (body) body->text = std::string(bodyStyleName(model->bodyStyle));
    for (int i = 0; i < 4; ++i) {
        if (values[i]) values[i]->text = text[i];
        if (bars[i]) {
            RectLayout l = bars[i]->layout();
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
        if (next_ < held_) next_ = held_;
    }
}

}  // namespace rd
