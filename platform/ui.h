#pragma once
// User-interface widgets. Each is a behaviour; state lives in the widget and
// value-changed events are raised only when the value actually changes.
// Listeners run inside the engine's guard: an error in one is reported and the
// next listener still runs.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/components.h"
#include "platform/maths.h"

namespace rd {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

/// Runs `call` inside the engine's guard, reporting an engine error against `source`.
void guardedListener(Component& source, const char* event, const std::function<void()>& call);

template <class... A>
class Event {
public:
    using Listener = std::function<void(A...)>;
    void addListener(Listener l) { listeners_.push_back(std::move(l)); }
    void raise(Component& source, const char* event, A... args) {
        // Listeners added while raising run from the next raise on.
        const std::size_t n = listeners_.size();
        for (std::size_t i = 0; i < n; ++i) {
            Listener l = listeners_[i];
            guardedListener(source, event, [&] { l(args...); });
        }
    }

private:
    std::vector<Listener> listeners_;
};

/// Blocks interaction with the widgets below it while not interactable.
class InteractionGroup : public Behaviour {
    RD_COMPONENT(InteractionGroup)
public:
    bool interactable = true;
    /// A group that ignores the groups above it.
    bool ignoreParentGroups = false;
    void describe(Fields& f) const override;
};

/// The pointer-driven part shared by buttons, toggles, sliders and dropdowns.
class Selectable : public Behaviour {
public:
    Selectable* asSelectable() final { return this; }
    bool interactable() const { return interactable_; }
    void setInteractable(bool v) { interactable_ = v; }
    /// Its own flag and those of enclosing interaction groups.
    bool isInteractable() const;

    /// Pointer handlers, called by the event system (engine/pointers.h) inside
    /// the engine's guard. Derived widgets override them and call the base first.
    /// Up and exit also reach a widget that has become inactive since its down
    /// or enter, so that a press or a hover always ends.
    virtual void onPointerEnter() { pointerInside_ = true; }
    virtual void onPointerExit() { pointerInside_ = false; }
    virtual void onPointerDown() { pointerDown_ = true; }
    virtual void onPointerUp() { pointerDown_ = false; }
    /// A down and an up on this widget, after the up; only while it is active
    /// and interactable.
    virtual void onPointerClick() {}
    /// The pressing pointer's position, in reference pixels of the widget's
    /// canvas: at the press and at every move while it is held.
    virtual void onPointerDrag(Vec2 at) { (void)at; }

    /// Active, interactable and with a pointer down on it.
    bool isPressed() const { return isActiveAndEnabled() && isInteractable() && pointerDown_; }
    /// A pointer is over it (for drawing its highlighted look).
    bool isHighlighted() const { return pointerInside_; }

protected:
private:
    bool interactable_ = true;
    bool pointerInside_ = false;
    bool pointerDown_ = false;
    // The interaction groups above it, nearest first, as of a components version:
    // held controls ask every physics step.
    mutable std::vector<Ref<InteractionGroup>> groups_;
    mutable std::uint64_t groupsVersion_ = 0;
};

class Button : public Selectable {
    RD_COMPONENT(Button)
public:
    Event<> onClick;
    /// A click as the event system delivers it: only on an active, interactable button.
    /// Returns whether the click was raised.
    bool click();
    /// Raised on a down while active and interactable; the up event follows
    /// every raised down exactly once, even when the button has become inactive
    /// in between, so a held control is always let go.
    Event<> onPointerDownEvent;
    Event<> onPointerUpEvent;
    void onPointerDown() override;
    void onPointerUp() override;
    void onPointerClick() override { click(); }
    void describe(Fields& f) const override;

private:
    bool downRaised_ = false;
};

class Slider : public Selectable {
    RD_COMPONENT(Slider)
public:
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    Event<float> onValueChanged;

    float value() const { return value_; }
    /// Clamps to the range; raises onValueChanged only when the value changes.
    void setValue(float v);
    void setValueWithoutNotify(float v) { value_ = clamp(v); }
    /// Follows the pointer along its rectangle, minimum at the left edge.
    void onPointerDrag(Vec2 at) override;
    void describe(Fields& f) const override;

private:
    float clamp(float v) const;
    float value_ = 0;
};

class Toggle : public Selectable {
    RD_COMPONENT(Toggle)
public:
    Event<bool> onValueChanged;
    bool isOn() const { return isOn_; }
    /// Raises onValueChanged only when the on-state changes.
    void setIsOn(bool on);
    void setIsOnWithoutNotify(bool on) { isOn_ = on; }
    /// Flips it.
    void onPointerClick() override { setIsOn(!isOn_); }
    void describe(Fields& f) const override;

private:
    bool isOn_ = false;
};

class Dropdown : public Selectable {
    RD_COMPONENT(Dropdown)
public:
    std::vector<std::string> options;
    Event<int> onValueChanged;
    int value() const { return value_; }
    /// Raises onValueChanged only when the selected index changes.
    void setValue(int index);

    /// Whether its list of options is open. A click opens or closes it; while a
    /// list a click opened is open, the event system offers its options above
    /// every other widget, and a touch anywhere else only closes it.
    bool isExpanded() const { return expanded_; }
    void setExpanded(bool open) { expanded_ = open && !options.empty(); }
    void onPointerClick() override { setExpanded(!expanded_); }
    /// Where option `index` of the open list lies, reference pixels: one row
    /// of the dropdown's own size each, below it, or above it when the list
    /// would leave the canvas at the bottom.
    Rect optionRect(int index) const;
    /// The option a pointer picked from the list: selects it and closes the list.
    void pick(int index);
    void describe(Fields& f) const override;

private:
    int value_ = 0;
    bool expanded_ = false;
};

/// The game's few text sizes. A label takes one of them; a text too long
/// for its widget is a layout to change, not a label to shrink.
enum class TextStyle { Title, Heading, Button, Body, Small };

/// The height of a style's letters, in the reference pixels of its canvas.
constexpr float textHeight(TextStyle style) {
    switch (style) {
        case TextStyle::Title:
            return 96;
        case TextStyle::Heading:
            return 44;
        case TextStyle::Button:
            return 34;
        case TextStyle::Body:
            return 28;
        case TextStyle::Small:
            return 22;
    }
    return 28;
}

class TextLabel : public Behaviour {
    RD_COMPONENT(TextLabel)
public:
    std::string text;
    TextStyle style = TextStyle::Body;
    /// Where the text sits across its widget: 0 left, 0.5 centred, 1 right.
    float align = 0;
    void describe(Fields& f) const override;
};

class Image : public Behaviour {
    RD_COMPONENT(Image)
public:
    Color color;
    void describe(Fields& f) const override;
};

}  // namespace rd
