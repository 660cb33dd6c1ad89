#pragma once
// The one order of the scene's widgets, bottom first: canvases by sort order
// (higher above), widgets of one sort order in hierarchy order (later siblings
// above earlier ones, children above their parents). The renderer draws in it
// and the pointer event system hits in it, topmost first, so what is drawn on
// top is what a touch hits.
//
// A widget is an object carrying a WidgetRect that is active in the hierarchy;
// one laid out on no canvas sorts as a canvas of order 0. The engine keeps the
// scene's rectangles as they are added and destroyed; the order is sorted
// afresh only after a rectangle, a canvas or a component on a widget's object
// or on a child of one came or went, an object was activated or deactivated,
// or a canvas changed its sort order: a drawing may keep what it derives from
// the entries until the generation changes.
#include <cstdint>
#include <vector>

namespace rd {

class Component;
class SceneObject;
class WidgetRect;
class Canvas;
class Selectable;

class WidgetOrder {
public:
    struct Entry {
        const SceneObject* object;
        const WidgetRect* rect;
        /// The object's pointer target (its first widget that takes pointer
        /// events), or null: a label, an image, a panel.
        Selectable* target;
    };

    /// The widgets, bottom first.
    const std::vector<Entry>& entries();
    /// Changes whenever the order is sorted afresh: a cache key.
    std::uint64_t generation() const { return generation_; }

    // --- used by the engine --------------------------------------------------
    void componentAdded(Component& c);
    void componentGone(Component& c);
    /// Something the order depends on changed: it is sorted again when next read.
    void changed() { stale_ = true; }

private:
    void sort();

    std::vector<WidgetRect*> rects_;  // every rectangle of the scene, in the order added
    std::vector<Entry> entries_;
    bool stale_ = true;
    std::uint64_t generation_ = 0;
};

}  // namespace rd
