/*
 * Keeps the widgets' state and reports its changes: pointer calls and setters store the new state
 * first and then raise the event, so listeners read the new value. Setters stay silent when
 * nothing changed, which also stops a listener that sets the same value again. Button and Slider
 * recheck active and interactable on pointer calls, since a press can outlast either.
 */
#include "platform/ui.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/engine.h"
#include "platform/screen.h"
#include "platform/text.h"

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
    const std::uint64_t version = engine().componentsVersion();
    // The groups are cached nearest first until the component version moves, but their flags are
    // read on each call. A near group with ignoreParentGroups shields the widget from a blocked
    // group further up, yet must be interactable itself.
    if (groupsVersion_ != version) {
        groups_.clear();
        for (ObjectRef o = ObjectRef(&object()); o; o = o->parent())
            if (auto g = o->getComponent<InteractionGroup>()) groups_.push_back(g);
        groupsVersion_ = version;
    }
    for (const Ref<InteractionGroup>& g : groups_) {
        if (!g->isActiveAndEnabled()) continue;
        if (!g->interactable) return false;
        if (g->ignoreParentGroups) break;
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
    if (isActiveAndEnabled() && isInteractable()) {
        downRaised_ = true;
        onPointerDownEvent.raise(*this, "pointer down");
    }
}

// Also raised without a reported down if the button can be used now, as when it became
// interactable while held.
void Button::onPointerUp() {
    Selectable::onPointerUp();
    // The press it reported ends whatever has become of the button since.
    if (std::exchange(downRaised_, false) || (isActiveAndEnabled() && isInteractable()))
        onPointerUpEvent.raise(*this, "pointer up");
}

void Button::describe(Fields& f) const {
    Behaviour::describe(f);
    f.add("interactable", interactable());
}

float Slider::clamp(float v) const {
    // std::clamp needs its limits in order; min and max allow a slider whose minValue is the
    // larger.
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

void Slider::onPointerDrag(Vec2 at) {
    if (!isActiveAndEnabled() || !isInteractable()) return;
    const auto rect = object().getComponent<WidgetRect>();
    if (!rect) return;
    const Rect r = rect->rect();
    // For a rect at x 100 and 200 wide, a drag at 150 gives t 0.25, which is 2.5 on a 0 to 10
    // slider. A rect without width gives minValue.
    const float t = r.w > 0 ? std::clamp((at.x - r.x) / r.w, 0.0f, 1.0f) : 0.0f;
    setValue(minValue + (maxValue - minValue) * t);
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

Rect Dropdown::optionRect(int index) const {
    const auto rect = object().getComponent<WidgetRect>();
    if (!rect) return {};
    const Rect r = rect->rect();
    const float rows = static_cast<float>(options.size());
    const Canvas* canvas = rect->canvas();
    const float bottom = canvas ? canvas->rect().h : 1080;
    // The list opens below if it fits, else above. At y 900 and height 50, four options would end
    // at 1150, past a bottom of 1080, so the list starts at 700 and ends where the dropdown
    // begins.
    const bool below = r.y + r.h * (rows + 1) <= bottom;
    const float top = below ? r.y + r.h : r.y - r.h * rows;
    return {r.x, top + r.h * static_cast<float>(index), r.w, r.h};
}

void Dropdown::pick(int index) {
    // Folded before the value event, so listeners see a closed list; an index out of range only
    // closes it.
    expanded_ = false;
    if (index >= 0 && index < static_cast<int>(options.size())) setValue(index);
}

void Dropdown::describe(Fields& f) const {
    Behaviour::describe(f);
    f.add("interactable", interactable());
    f.add("index", value_);
}

void TextLabel::describe(Fields& f) const {
    Behaviour::describe(f);
    // Quoted because Fields::str separates its pairs with spaces, which the text may contain.
    f.add("text", '"' + text + '"');
}

void Image::describe(Fields& f) const {
    Behaviour::describe(f);
    f.add("color", text::fromFloat(color.r) + "," + text::fromFloat(color.g) + "," +
                       text::fromFloat(color.b) + "," + text::fromFloat(color.a));
}

}  // namespace rd
