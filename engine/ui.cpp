#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace rd {

void guardedListener(Component& source, const char* event, const std::function<void()>& call) {
    source.engine().guard(&source, event, call);
}

void InteractionGroup::describe(Fields& f) const {
    Behaviour::describe(f);
    f.add("interactable", interactable);
}

bool Selectable::isInteractable() const {
    if (!interactable_) return false;
    for (ObjectRef o = ObjectRef(&object()); o; o = o->parent()) {
        if (auto g = o->getComponent<InteractionGroup>(); g && g->isActiveAndEnabled()) {
            if (!g->interactable) return false;
            if (g->ignoreParentGroups) break;
        }
    }
    return true;
}

bool Button::click() {
    if (!isActiveAndEnabled() || !isInteractable()) return false;
    onClick.raise(*this, "click");
    return true;
}

void Button::onPointerDown() {
    Selectable::onPointerDown();
    if (isActiveAndEnabled() && isInteractable()) onPointerDownEvent.raise(*this, "pointer down");
}

void Button::onPointerUp() {
    Selectable::onPointerUp();
    if (isActiveAndEnabled() && isInteractable()) onPointerUpEvent.raise(*this, "pointer up");
}

void Button::describe(Fields& f) const {
    Behaviour::describe(f);
    f.add("interactable", interactable());
}

float Slider::clamp(float v) const {
    float c = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
    if (wholeNumbers) c = std::round(c);
    return c;
}

void Slider::setValue(float v) {
    const float next = clamp(v);
    if (next == value_) return;
    value_ = next;
    onValueChanged.raise(*this, "value changed", value_);
}

void Slider::describe(Fields& f) const {
    Behaviour::describe(f);
    f.add("interactable", interactable());
    f.add("value", value_);
}

void Toggle::setIsOn(bool on) {
    if (on == isOn_) return;
    isOn_ = on;
    onValueChanged.raise(*this, "value changed", isOn_);
}

void Toggle::describe(Fields& f) const {
    Behaviour::describe(f);
    f.add("on", isOn_);
    f.add("interactable", interactable());
}

void Dropdown::setValue(int index) {
    if (index == value_) return;
    value_ = index;
    onValueChanged.raise(*this, "value changed", value_);
}

void Dropdown::describe(Fields& f) const {
    Behaviour::describe(f);
    f.add("interactable", interactable());
    f.add("index", value_);
}

void TextLabel::describe(Fields& f) const {
    Behaviour::describe(f);
    f.add("text", '"' + text + '"');
}

void Image::describe(Fields& f) const {
    Behaviour::describe(f);
    f.add("color", text::fromFloat(color.r) + "," + text::fromFloat(color.g) + "," + text::fromFloat(color.b) + "," +
                       text::fromFloat(color.a));
}

}  // namespace rd
