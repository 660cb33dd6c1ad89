#pragma once
// The pointer event system: the one place that turns fingers and the mouse
// into the widgets' enter, exit, down, up, click and drag calls.
//
// Hit testing: a pointer hits the topmost widget under it, in the one order
// widgets are drawn in (engine/widget_order.h: canvases by sort order, then
// hierarchy order: later siblings above earlier ones, children above parents),
// with an open dropdown's list above everything.
// A widget is hit only when it carries a WidgetRect, is active and enabled, and
// is interactable with its interaction groups. Every pointer is tracked on its
// own; a widget under or pressed by several pointers gets one enter and one
// down for the first and one exit and one up for the last.
//
// A click is a down and an up on the same widget (the up of the last pointer
// pressing it). Enter and exit follow the
// pointer's position, also while it is held. A press always ends with its
// pointer: lifted or cancelled while its widget is inactive, the widget still
// gets its up (and reports no press when it comes back), but no click.
// Every widget call runs inside the engine's guard.
#include <deque>
#include <vector>

#include "platform/screen.h"
#include "platform/ui.h"

namespace rd {

class Engine;

class PointerEvents {
public:
    explicit PointerEvents(Engine& engine) : engine_(engine) {}
    PointerEvents(const PointerEvents&) = delete;
    PointerEvents& operator=(const PointerEvents&) = delete;

    /// What a position hits: a widget, and the option index when it is an
    /// entry of an open dropdown's list (-1 otherwise).
    struct Hit {
        Ref<Selectable> widget;
        int option = -1;
        explicit operator bool() const { return static_cast<bool>(widget); }
    };

    /// Delivers one event now. The frame's event step delivers the queued ones
    /// (Engine::queuePointer); tests and tools may call this directly. Returns
    /// what the event's position hit.
    Hit dispatch(const PointerEvent& event);
    /// What a pointer at this screen position would hit.
    Hit hitTest(Vec2 screenPosition);

    /// Pointers currently tracked (down, or hovering).
    int pointerCount() const { return static_cast<int>(pointers_.size()); }
    bool isDown(int id) const;
    /// The widget pointer `id` pressed, while it is down; unset otherwise.
    Ref<Selectable> pressedBy(int id) const;
    /// The widget under pointer `id`; unset when none or not tracked.
    Ref<Selectable> under(int id) const;
    /// The dropdown whose list a click opened, if any.
    Ref<Dropdown> openDropdown() const { return open_; }

    /// Game-controller navigation. The focus is a hovering pointer of its own
    /// (kFocusPointer) resting at the centre of the focused widget, so the
    /// widget looks and behaves as under a mouse. A move goes to the nearest
    /// target whose centre lies in `direction` (screen space, y down) from the
    /// focused one, or, without a focus, to the topmost target nearest the top
    /// left; it stays put when nothing lies that way.
    void moveFocus(Vec2 direction);
    /// Presses and releases the focused widget where the focus rests: a click
    /// when it is still on top there. False when nothing has the focus.
    bool pressFocus();
    Ref<Selectable> focused() const { return under(kFocusPointer); }
    static constexpr int kFocusPointer = -2000000;

    /// Widgets that can be hit, topmost first (for tests and for a front end
    /// that draws focus).
    std::vector<Ref<Selectable>> targets();

private:
    /// A widget of the widget order that takes pointer events.
    struct Target {
        Selectable* widget;
        const WidgetRect* rect;
        float scale;  // screen pixels per reference pixel of its canvas
    };
    struct Pointer {
        int id = 0;
        bool hovers = false;
        bool down = false;
        Vec2 position;
        Ref<Selectable> over;
        Ref<Selectable> pressed;
        int pressedOption = -1;
    };

    /// The targets, topmost first, as of the widget order and layout now.
    const std::vector<Target>& topmostFirst();
    Pointer* find(int id);
    Pointer& track(int id, bool hovers);
    const Pointer* find(int id) const;
    /// Moves a pointer's "over" to `widget`, with exit and enter where due.
    void moveOver(Pointer& p, const Ref<Selectable>& widget);
    void press(Pointer& p, const Hit& hit);
    /// Ends a pointer's press; clicks when `release` is on what it pressed.
    void endPress(Pointer& p, const Hit* release);
    void drag(const Pointer& p);
    void collapseIfGone();
    /// After a click: a dropdown it opened offers its list from now on.
    void clicked(Selectable& w);
    bool othersOver(const Pointer& p, const Selectable* w) const;
    bool othersPressing(const Pointer& p, const Selectable* w) const;
    Vec2 inCanvas(const Selectable& w, Vec2 screen) const;
    /// A target's centre on the screen.
    static Vec2 centreOf(const Target& t);

    Engine& engine_;
    std::vector<Target> targets_;
    std::uint64_t orderGeneration_ = 0, layoutGeneration_ = 0;
    std::deque<Pointer> pointers_;  // stable addresses while handlers run
    Ref<Dropdown> open_;
};

}  // namespace rd
