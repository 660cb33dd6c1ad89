/*
 * Turns pointer events into guarded widget calls, keeping one record per pointer id. dispatch
 * finds or creates the record, hit-tests the position, moves the pointer's hover and then presses,
 * drags or releases. Hit tests read a target list cached from the widget order and the screen
 * layout, with an open dropdown's entries tried first. Controller focus takes the same path:
 * moveFocus and pressFocus send events for a pointer id of their own.
 */
#include "engine/pointers.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"

namespace rd {

namespace {

// Asked at each use, because the cached targets also hold widgets that are disabled or not
// interactable.
bool hittable(const Selectable& w) { return w.isActiveAndEnabled() && w.isInteractable(); }

/// Screen pixels per reference pixel of the rectangle's canvas.
float scaleOf(const WidgetRect& r) {
    const Canvas* canvas = r.canvas();
    return canvas ? canvas->scale() : 1.0f;
}

}  // namespace

PointerEvents::Hit PointerEvents::hitTest(Vec2 screen) {
    collapseIfGone();
    if (open_) {
        const Vec2 at = inCanvas(*open_, screen);
        for (int i = 0; i < static_cast<int>(open_->options.size()); ++i)
            if (open_->optionRect(i).contains(at)) return {Ref<Selectable>(open_.get()), i};
    }
    // Rectangles are in canvas units, so the screen point is divided by the scale: at scale 2,
    // (200, 100) is tested as (100, 50).
    for (const Target& t : topmostFirst())
        if (hittable(*t.widget) && t.rect->rect().contains(screen * (1 / t.scale)))
            return {Ref<Selectable>(t.widget), -1};
    return {};
}

const std::vector<PointerEvents::Target>& PointerEvents::topmostFirst() {
    WidgetOrder& order = engine_.widgetOrder();
    // Must come before generation() is read: entries() sorts a stale order, and that raises the
    // generation.
    const std::vector<WidgetOrder::Entry>& entries = order.entries();
    const std::uint64_t layout = engine_.screen().layoutGeneration();
    if (order.generation() != orderGeneration_) {
        targets_.clear();
        // The order runs from bottom to top, so it is walked backwards.
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            if (it->target) targets_.push_back({it->target, it->rect, 0});
        orderGeneration_ = order.generation();
        // The new targets carry scale 0; resetting this makes the check below fill them in, which
        // relies on the layout's generation not being 0.
        layoutGeneration_ = 0;
    }
    if (layout != layoutGeneration_) {
        for (Target& t : targets_) t.scale = scaleOf(*t.rect);
        layoutGeneration_ = layout;
    }
    return targets_;
}

std::vector<Ref<Selectable>> PointerEvents::targets() {
    std::vector<Ref<Selectable>> out;
    for (const Target& t : topmostFirst())
        if (hittable(*t.widget)) out.emplace_back(t.widget);
    return out;
}

PointerEvents::Pointer* PointerEvents::find(int id) {
    for (auto& p : pointers_)
        if (p.id == id) return &p;
    return nullptr;
}

const PointerEvents::Pointer* PointerEvents::find(int id) const {
    for (auto& p : pointers_)
        if (p.id == id) return &p;
    return nullptr;
}

// Call only after find(id) came back null: a second record with the same id would never be found.
PointerEvents::Pointer& PointerEvents::track(int id, bool hovers) {
    Pointer& p = pointers_.emplace_back();
    p.id = id;
    p.hovers = hovers;
    return p;
}

bool PointerEvents::isDown(int id) const {
    const Pointer* p = find(id);
    return p && p->down;
}

Ref<Selectable> PointerEvents::pressedBy(int id) const {
    const Pointer* p = find(id);
    return p && p->down ? p->pressed : Ref<Selectable>();
}

Ref<Selectable> PointerEvents::under(int id) const {
    const Pointer* p = find(id);
    return p ? p->over : Ref<Selectable>();
}

bool PointerEvents::othersOver(const Pointer& p, const Selectable* w) const {
    return std::any_of(pointers_.begin(), pointers_.end(),
                       [&](const Pointer& q) { return &q != &p && q.over.get() == w; });
}

bool PointerEvents::othersPressing(const Pointer& p, const Selectable* w) const {
    return std::any_of(pointers_.begin(), pointers_.end(),
                       [&](const Pointer& q) { return &q != &p && q.down && q.pressed.get() == w; });
}

Vec2 PointerEvents::inCanvas(const Selectable& w, Vec2 screen) const {
    const auto rect = w.object().getComponent<WidgetRect>();
    const Canvas* canvas = rect ? rect->canvas() : nullptr;
    return canvas ? canvas->fromScreen(screen) : screen;
}

void PointerEvents::collapseIfGone() {
    if (open_ && (!open_->isActiveAndEnabled() || !open_->isExpanded())) {
        open_->setExpanded(false);
        open_ = {};
    }
}

// Runs after the widget's own click or pick has set its expanded state. An expanded dropdown
// becomes the open one; if the click folded the open one, collapseIfGone forgets it.
void PointerEvents::clicked(Selectable& w) {
    auto* d = dynamic_cast<Dropdown*>(&w);
    if (!d) return;
    if (d->isExpanded()) open_ = Ref<Dropdown>(d);
    collapseIfGone();
}

void PointerEvents::moveOver(Pointer& p, const Ref<Selectable>& widget) {
    if (p.over.get() == widget.get()) return;
    const Ref<Selectable> left = p.over;
    // Set before the handlers run, so that under() already gives the new widget inside them. With
    // two pointers on a button, the first to leave causes no exit, as othersOver still finds the
    // second.
    p.over = widget;
    if (left && !othersOver(p, left.get()))
        engine_.guard(left.get(), "pointer exit", [&] { left->onPointerExit(); });
    if (widget && !othersOver(p, widget.get()))
        engine_.guard(widget.get(), "pointer enter", [&] { widget->onPointerEnter(); });
}

void PointerEvents::press(Pointer& p, const Hit& hit) {
    p.down = true;
    p.pressed = hit.widget;
    p.pressedOption = hit.option;
    // An entry of an open list gets no down or drag; endPress picks it on release.
    if (!hit.widget || hit.option >= 0) return;
    Selectable* w = hit.widget.get();
    if (!othersPressing(p, w)) engine_.guard(w, "pointer down", [&] { w->onPointerDown(); });
    // The press position is delivered as a first drag, also for a second pointer that caused no
    // down call. drag checks the press again, since the down handler may have ended it.
    drag(p);
}

void PointerEvents::drag(const Pointer& p) {
    if (!p.down || !p.pressed || p.pressedOption >= 0) return;
    const Ref<Selectable> w = p.pressed;
    const Vec2 at = inCanvas(*w, p.position);
    engine_.guard(w.get(), "drag", [&] { w->onPointerDrag(at); });
}

void PointerEvents::endPress(Pointer& p, const Hit* release) {
    if (!p.down) return;
    p.down = false;
    // The press is cleared before any handler runs, so isDown and pressedBy no longer report it
    // there. The local reference keeps the widget for the calls below.
    const Ref<Selectable> w = std::exchange(p.pressed, {});
    const int option = std::exchange(p.pressedOption, -1);
    if (!w) return;
    if (option >= 0) {
        // An entry of the open list: picked when released on the same entry.
        if (release && release->widget.get() == w.get() && release->option == option)
            if (auto* d = dynamic_cast<Dropdown*>(w.get())) {
                engine_.guard(w.get(), "pick", [&] { d->pick(option); });
                if (w) clicked(*w);
            }
        return;
    }
    // The widget's press ends with the last pointer on it, and only then can it click.
    if (othersPressing(p, w.get())) return;
    engine_.guard(w.get(), "pointer up", [&] { w->onPointerUp(); });
    // Tested after the up call, whose handler may have disabled the widget. A null release, from a
    // cancel or a repeated down, gives the up without a click.
    if (release && w && release->widget.get() == w.get() && release->option < 0 && hittable(*w)) {
        engine_.guard(w.get(), "click", [&] { w->onPointerClick(); });
        if (w) clicked(*w);
    }
}

PointerEvents::Hit PointerEvents::dispatch(const PointerEvent& e) {
    Pointer* p = find(e.id);
    switch (e.phase) {
        case PointerPhase::Down: {
            if (!p) {
                p = &track(e.id, e.hovers);
            }
            if (p->down) endPress(*p, nullptr);  // a second down without an up
            p->position = e.position;
            Hit hit = hitTest(e.position);
            if (open_ && hit.widget.get() != open_.get()) {
                // A touch beside an open list closes it and goes no further.
                open_->setExpanded(false);
                open_ = {};
                hit = {};
            }
            // Over a list entry the pointer counts as over no widget, so the dropdown itself gets
            // its exit.
            moveOver(*p, hit.option >= 0 ? Ref<Selectable>() : hit.widget);
            press(*p, hit);
            return hit;
        }
        case PointerPhase::Move: {
            if (!p) {
                // A pointer that does not hover is tracked only from its down, so a stray move is
                // ignored.
                if (!e.hovers) return {};
                p = &track(e.id, true);
            }
            p->position = e.position;
            const Hit hit = hitTest(e.position);
            moveOver(*p, hit.option >= 0 ? Ref<Selectable>() : hit.widget);
            drag(*p);
            return hit;
        }
        case PointerPhase::Up:
        case PointerPhase::Cancel: {
            if (!p) return {};
            const bool lifted = e.phase == PointerPhase::Up;
            Hit hit;
            if (lifted) {
                p->position = e.position;
                hit = hitTest(e.position);
                moveOver(*p, hit.option >= 0 ? Ref<Selectable>() : hit.widget);
            }
            endPress(*p, lifted ? &hit : nullptr);
            // Handlers may have sent events of their own: look the pointer up again.
            p = find(e.id);
            // A hovering pointer outlives its up and stays over its widget; a cancel, or the up of
            // one that does not hover, sends the exit and drops the record.
            if (p && (!lifted || !p->hovers)) {
                moveOver(*p, {});
                std::erase_if(pointers_, [&](const Pointer& q) { return q.id == e.id; });
            }
            return hit;
        }
    }
    return {};
}

Vec2 PointerEvents::centreOf(const Target& t) { return t.rect->rect().centre() * t.scale; }

void PointerEvents::moveFocus(Vec2 direction) {
    const std::vector<Target>& targets = topmostFirst();
    const Selectable* from = focused().get();
    const Target* current = nullptr;
    // The focused widget is found even when it can no longer be hit, so navigation goes on from
    // its place.
    for (const Target& t : targets)
        if (from && t.widget == from) current = &t;
    const Target* best = nullptr;
    float bestScore = 0;
    for (const Target& t : targets) {
        if (!hittable(*t.widget) || &t == current) continue;
        const Vec2 at = centreOf(t);
        float score = 0;
        if (current) {
            const Vec2 d = at - centreOf(*current);
            const float along = d.x * direction.x + d.y * direction.y;
            if (along <= 0) continue;
            // Across the direction counts double: the next button in a row beats a nearer one below it.
            const float across = std::abs(d.x * direction.y - d.y * direction.x);
            // Lowest wins. Moving right, a button 100 straight across scores 100, while one 40
            // across and 40 down scores 40 + 2 * 40 = 120.
            score = along + 2 * across;
        } else {
            score = at.x + at.y;
        }
        // Strictly less, so on a tie the topmost target stays.
        if (!best || score < bestScore) {
            best = &t;
            bestScore = score;
        }
    }
    if (!best) return;
    // This is hit-tested like any move: a widget covering that centre takes the focus instead.
    dispatch({kFocusPointer, PointerPhase::Move, centreOf(*best), true});
}

bool PointerEvents::pressFocus() {
    const Pointer* p = find(kFocusPointer);
    if (!p || !p->over) return false;
    // Copied because the handlers run by the first dispatch may remove the pointer.
    const Vec2 at = p->position;
    dispatch({kFocusPointer, PointerPhase::Down, at, true});
    dispatch({kFocusPointer, PointerPhase::Up, at, true});
    return true;
}

}  // namespace rd
