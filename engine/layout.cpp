// Canvases and widget rectangles.
#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "platform/fmath.h"
#include "platform/screen.h"
#include "platform/text.h"

namespace rd {

namespace {
// The parent rectangle for widgets with no canvas on their own object or above it.
constexpr Rect kNoCanvas{0, 0, 1920, 1080};
}

// An unchanged size returns early, so cached rectangles stay valid. The floor of 1 keeps the room
// that clampInsets works with positive.
void Screen::setSize(float width, float height) {
    width = std::max(width, 1.0f);
    height = std::max(height, 1.0f);
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    // The insets were fitted to the old size and may be too large for the new one.
    clampInsets();
    layoutChanged();
}

void Screen::setSafeArea(Insets insets) {
    insets_ = insets;
    clampInsets();
    layoutChanged();
}

void Screen::clampInsets() {
    // Never negative, and never covering the whole screen: opposite insets
    // that would meet are scaled back to leave a pixel.
    auto fit = [](float& a, float& b, float room) {
        a = std::max(a, 0.0f);
        b = std::max(b, 0.0f);
        if (a + b > room - 1) {
            // With room 101 and insets 80 and 120, k is 100 / 200, giving 40 and 60 and leaving
            // one pixel. The sum can't be zero here while room is at least 1.
            const float k = std::max(room - 1, 0.0f) / (a + b);
            a *= k;
            b *= k;
        }
    };
    fit(insets_.left, insets_.right, width_);
    fit(insets_.top, insets_.bottom, height_);
}

// The floor of 1 matters because scale() divides by both components.
void Canvas::setReferenceResolution(Vec2 size) {
    reference_ = {std::max(size.x, 1.0f), std::max(size.y, 1.0f)};
    engine().screen().layoutChanged();
}

void Canvas::setScaleRule(ScaleRule rule, float match) {
    rule_ = rule;
    match_ = std::clamp(match, 0.0f, 1.0f);
    engine().screen().layoutChanged();
}

// Zero on an axis switches that axis's limit off in scale().
void Canvas::setMinimumSize(Vec2 size) {
    minimum_ = {std::max(size.x, 0.0f), std::max(size.y, 0.0f)};
    engine().screen().layoutChanged();
}

void Canvas::setSortOrder(int order) {
    sortOrder_ = order;
    engine().screen().layoutChanged();
    engine().widgetOrder().changed();
}

// Screen pixels per canvas unit, measured on the safe area rather than the whole screen. For a
// 1920x1080 reference and a 3840x1080 safe area, the width ratio is 2 and the height ratio 1;
// Blend with match 0.5 gives about 1.41.
float Canvas::scale() const {
    const Screen& s = engine().screen();
    const float w = s.safeWidth(), h = s.safeHeight();
    const float byWidth = w / reference_.x;
    const float byHeight = h / reference_.y;
    float k = byHeight;
    switch (rule_) {
        case ScaleRule::MatchWidth:
            k = byWidth;
            break;
        case ScaleRule::MatchHeight:
            break;
        case ScaleRule::Blend:
            // Geometric, so that halfway between a screen twice as wide and one
            // twice as tall is the reference scale.
            k = fmath::pow(byWidth, 1 - match_) * fmath::pow(byHeight, match_);
            break;
    }
    // Lowering the scale fits more units on the screen: a safe width of 800 with a minimum of 1000
    // caps k at 0.8. Both limits can apply, and the smaller result wins.
    if (minimum_.x > 0) k = std::min(k, w / minimum_.x);
    if (minimum_.y > 0) k = std::min(k, h / minimum_.y);
    return k;
}

// The whole screen in canvas units, including the part outside the safe area that safeRect()
// leaves out.
Rect Canvas::rect() const {
    const Screen& s = engine().screen();
    const float k = scale();
    return {0, 0, s.width() / k, s.height() / k};
}

Rect Canvas::safeRect() const {
    const Screen& s = engine().screen();
    const float k = scale();
    const Insets& in = s.safeArea();
    return {in.left / k, in.top / k, s.safeWidth() / k, s.safeHeight() / k};
}

void WidgetRect::setLayout(const RectLayout& layout) {
    layout_ = layout;
    engine().screen().layoutChanged();
}

// Recomputes the cached rectangle and canvas together. Asking an ancestor for its rectangle
// refreshes that one first if it is stale, so parents are settled before their children.
void WidgetRect::refresh() const {
    // The parent rectangle: the nearest ancestor's, or the canvas's.
    Rect parent = kNoCanvas;
    canvas_ = nullptr;
    // The nearest ancestor with either component ends the walk. Where one object has both, its
    // WidgetRect wins over its Canvas.
    for (ObjectRef o = object().parent(); o; o = o->parent()) {
        if (const auto above = o->getComponent<WidgetRect>()) {
            parent = above->rect();
            canvas_ = above->canvas();
            break;
        }
        if (const auto c = o->getComponent<Canvas>()) {
            parent = c->safeRect();
            canvas_ = c.get();
            break;
        }
    }
    // Reached also when the ancestor widget found has no canvas itself; its rectangle is then
    // replaced by the safe area.
    if (!canvas_) {
        // A widget on the canvas's own object is laid out in its safe area too.
        if (const auto c = object().getComponent<Canvas>()) {
            parent = c->safeRect();
            canvas_ = c.get();
        }
    }
    const RectLayout& l = layout_;
    // Anchors are fractions of the parent, and size is added to the span between them. With a
    // parent 1000 wide at 0, anchors 0 and 1, size -20, pivot 0.5 and position 0, w is 980, px is
    // 500 and the left edge lands at 10.
    const float x0 = parent.x + l.anchorMin.x * parent.w, x1 = parent.x + l.anchorMax.x * parent.w;
    const float y0 = parent.y + l.anchorMin.y * parent.h, y1 = parent.y + l.anchorMax.y * parent.h;
    const float w = x1 - x0 + l.size.x, h = y1 - y0 + l.size.y;
    const float px = x0 + (x1 - x0) * l.pivot.x + l.position.x;
    const float py = y0 + (y1 - y0) * l.pivot.y + l.position.y;
    rect_ = {px - l.pivot.x * w, py - l.pivot.y * h, w, h};
    // rect() and canvas() both compare this stamp, so one refresh serves both until the layout
    // generation differs.
    generation_ = engine().screen().layoutGeneration();
}

Rect WidgetRect::rect() const {
    if (generation_ != engine().screen().layoutGeneration()) refresh();
    return rect_;
}

const Canvas* WidgetRect::canvas() const {
    if (generation_ != engine().screen().layoutGeneration()) refresh();
    return canvas_;
}

void WidgetRect::describe(Fields& f) const {
    const Rect r = rect();
    f.add("rect", text::fromFloat(r.x) + "," + text::fromFloat(r.y) + "," + text::fromFloat(r.w) + "," +
                      text::fromFloat(r.h));
}

}  // namespace rd
