#include "engine/pointers.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"

namespace rd {

namespace {

/// The object's place in hierarchy order: sibling indices from the root down.
std::vector<int> hierarchyPath(const SceneObject& o) {
    std::vector<int> path;
    const SceneObject* at = &o;
    for (ObjectRef parent = at->parent(); parent; at = parent.get(), parent = parent->parent()) {
        for (int i = 0; i < parent->childCount(); ++i)
            if (parent->child(i).get() == at) {
                path.push_back(i);
                break;
            }
    }
    // The root object's index among the scene's roots.
    const SceneObject& roots = o.engine().sceneRoot();
    for (int i = 0; i < roots.childCount(); ++i)
        if (roots.child(i).get() == at) {
            path.push_back(i);
            break;
        }
    std::reverse(path.begin(), path.end());
    return path;
}

bool hittable(const Selectable& w) { return w.isActiveAndEnabled() && w.isInteractable(); }

}  // namespace

void PointerEvents::targetLive(Selectable& widget, bool live) {
    if (live) live_.push_back(&widget);
    else std::erase(live_, &widget);
    liveChanged_ = true;
}

void PointerEvents::refresh() {
    const std::uint64_t generation = engine_.screen().layoutGeneration();
    if (!liveChanged_ && generation == generation_) return;
    struct Keyed {
        Target target;
        int sortOrder;
        std::vector<int> path;
    };
    std::vector<Keyed> keyed;
    for (Selectable* w : live_) {
        const auto rect = w->object().getComponent<WidgetRect>();
        if (!rect) continue;
        const Canvas* canvas = rect->canvas();
        keyed.push_back({{w, rect.get(), canvas ? canvas->scale() : 1.0f},
                         canvas ? canvas->sortOrder() : 0,
                         hierarchyPath(w->object())});
    }
    // Drawing order: lower canvases first, then depth first in hierarchy order,
    // so that what is drawn later (above) comes later here.
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.sortOrder != b.sortOrder) return a.sortOrder < b.sortOrder;
        return a.path < b.path;
    });
    order_.clear();
    for (auto& k : keyed) order_.push_back(k.target);
    liveChanged_ = false;
    generation_ = generation;
}

PointerEvents::Hit PointerEvents::hitTest(Vec2 screen) {
    refresh();
    collapseIfGone();
    if (open_) {
        const Vec2 at = inCanvas(*open_, screen);
        for (int i = 0; i < static_cast<int>(open_->options.size()); ++i)
            if (open_->optionRect(i).contains(at)) return {Ref<Selectable>(open_.get()), i};
    }
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
        const Vec2 at = screen * (1 / it->scale);
        if (it->rect->rect().contains(at) && hittable(*it->widget)) return {Ref<Selectable>(it->widget), -1};
    }
    return {};
}

std::vector<Ref<Selectable>> PointerEvents::targets() {
    refresh();
    std::vector<Ref<Selectable>> out;
    for (auto it = order_.rbegin(); it != order_.rend(); ++it)
        if (hittable(*it->widget)) out.emplace_back(it->widget);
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

void PointerEvents::clicked(Selectable& w) {
    auto* d = dynamic_cast<Dropdown*>(&w);
    if (!d) return;
    if (d->isExpanded()) open_ = Ref<Dropdown>(d);
    collapseIfGone();
}

void PointerEvents::moveOver(Pointer& p, const Ref<Selectable>& widget) {
    if (p.over.get() == widget.get()) return;
    const Ref<Selectable> left = p.over;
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
    if (!hit.widget || hit.option >= 0) return;
    Selectable* w = hit.widget.get();
    if (!othersPressing(p, w)) engine_.guard(w, "pointer down", [&] { w->onPointerDown(); });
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
            moveOver(*p, hit.option >= 0 ? Ref<Selectable>() : hit.widget);
            press(*p, hit);
            return hit;
        }
        case PointerPhase::Move: {
            if (!p) {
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
    refresh();
    const Selectable* from = focused().get();
    const Target* current = nullptr;
    for (const Target& t : order_)
        if (t.widget == from) current = &t;
    const Target* best = nullptr;
    float bestScore = 0;
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
        if (!hittable(*it->widget) || &*it == current) continue;
        const Vec2 at = centreOf(*it);
        float score = 0;
        if (current) {
            const Vec2 d = at - centreOf(*current);
            const float along = d.x * direction.x + d.y * direction.y;
            if (along <= 0) continue;
            // Across the direction counts double: the next button in a row beats a nearer one below it.
            const float across = std::abs(d.x * direction.y - d.y * direction.x);
            score = along + 2 * across;
        } else {
            score = at.x + at.y;
        }
        if (!best || score < bestScore) {
            best = &*it;
            bestScore = score;
        }
    }
    if (!best) return;
    dispatch({kFocusPointer, PointerPhase::Move, centreOf(*best), true});
}

bool PointerEvents::pressFocus() {
    const Pointer* p = find(kFocusPointer);
    if (!p || !p->over) return false;
    const Vec2 at = p->position;
    dispatch({kFocusPointer, PointerPhase::Down, at, true});
    dispatch({kFocusPointer, PointerPhase::Up, at, true});
    return true;
}

}  // namespace rd
