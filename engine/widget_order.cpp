#include "engine/widget_order.h"

#include <algorithm>

#include "engine/engine.h"
#include "platform/screen.h"
#include "platform/ui.h"

namespace rd {

namespace {

/// The object's place in hierarchy order: sibling indices from the scene's roots down.
std::vector<int> hierarchyPath(const SceneObject& o) {
    std::vector<int> path;
    const SceneObject* at = &o;
    auto indexIn = [&](const SceneObject& parent) {
        for (int i = 0; i < parent.childCount(); ++i)
            if (parent.child(i).get() == at) return i;
        return 0;
    };
    for (ObjectRef parent = at->parent(); parent; at = parent.get(), parent = parent->parent())
        path.push_back(indexIn(*parent));
    path.push_back(indexIn(o.engine().sceneRoot()));
    std::reverse(path.begin(), path.end());
    return path;
}

Selectable* targetOf(const SceneObject& o) {
    for (int i = 0; i < o.componentCount(); ++i)
        if (Behaviour* b = o.component(i).asBehaviour())
            if (Selectable* s = b->asSelectable()) return s;
    return nullptr;
}

/// Whether the component changes the order or what an entry is made of: a
/// canvas, a widget a pointer can hit, or anything on a widget's object or on
/// a child of one (a caption, an image).
bool shapesOrder(Component& c) {
    if (dynamic_cast<Canvas*>(&c)) return true;
    if (Behaviour* b = c.asBehaviour(); b && b->asSelectable()) return true;
    const SceneObject& o = c.object();
    if (o.getComponent<WidgetRect>()) return true;
    const ObjectRef parent = o.parent();
    return parent && parent->getComponent<WidgetRect>();
}

}  // namespace

void WidgetOrder::componentAdded(Component& c) {
    if (auto* rect = dynamic_cast<WidgetRect*>(&c)) {
        rects_.push_back(rect);
        stale_ = true;
    } else if (shapesOrder(c)) {
        stale_ = true;
    }
}

void WidgetOrder::componentGone(Component& c) {
    if (auto* rect = dynamic_cast<WidgetRect*>(&c)) {
        std::erase(rects_, rect);
        stale_ = true;
    } else if (shapesOrder(c)) {
        stale_ = true;
    }
}

const std::vector<WidgetOrder::Entry>& WidgetOrder::entries() {
    if (stale_) sort();
    return entries_;
}

void WidgetOrder::sort() {
    struct Keyed {
        Entry entry;
        int sortOrder;
        std::vector<int> path;
    };
    std::vector<Keyed> keyed;
    for (WidgetRect* r : rects_) {
        const SceneObject& o = r->object();
        if (!o.activeInHierarchy()) continue;
        const Canvas* canvas = r->canvas();
        keyed.push_back({{&o, r, targetOf(o)}, canvas ? canvas->sortOrder() : 0, hierarchyPath(o)});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.sortOrder != b.sortOrder) return a.sortOrder < b.sortOrder;
        return a.path < b.path;
    });
    entries_.clear();
    for (const Keyed& k : keyed) entries_.push_back(k.entry);
    stale_ = false;
    ++generation_;
}

}  // namespace rd
