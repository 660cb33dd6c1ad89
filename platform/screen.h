#pragma once
// Screen space: the screen, canvases and widget rectangles.
//
// A canvas is the root of a screen-space layout. It measures the screen in its
// own reference pixels: the screen's pixel size divided by the canvas's scale,
// so one layout serves every screen shape. A widget rectangle is laid out in
// its parent's rectangle (the nearest ancestor carrying one, or the canvas):
// anchors pick a part of the parent, the pivot is the rectangle's own fixed
// point, the position moves the pivot away from where the anchors put it, and
// the size is added to the anchored span. Coordinates are reference pixels
// with the origin at the top left and y growing downwards.
//
// A phone's notch and rounded corners leave a safe area inside the screen: a
// canvas lays its widgets out in that area, so nothing sits under an inset,
// and scales so that the area is never smaller than its minimum size.
//
// Rectangles are cached. Any change to a layout, a canvas or the screen size
// marks every rectangle stale; the next read recomputes the ones read.
#include <cstdint>

#include "platform/components.h"
#include "platform/maths.h"

namespace rd {

/// How far a screen's edges are covered (a notch, rounded corners, a system
/// bar), pixels from each edge.
struct Insets {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Insets&) const = default;
};

/// The device surface the front end draws on, in pixels. Headless, it is
/// 1920 x 1080, the game's reference resolution, so screen pixels and reference
/// pixels coincide.
class Screen {
public:
    float width() const { return width_; }
    float height() const { return height_; }
    float aspect() const { return height_ > 0 ? width_ / height_ : 1; }
    /// A new pixel size (a window resized, a phone rotated). Sizes below one
    /// pixel are taken as one.
    void setSize(float width, float height);
    /// The covered edges. Insets are kept at least 0 and leave at least one
    /// pixel of safe area each way.
    const Insets& safeArea() const { return insets_; }
    void setSafeArea(Insets insets);
    /// The part of the screen nothing covers, pixels.
    float safeWidth() const { return width_ - insets_.left - insets_.right; }
    float safeHeight() const { return height_ - insets_.top - insets_.bottom; }
    /// Changes with every layout-relevant change in the engine: a cache key.
    std::uint64_t layoutGeneration() const { return generation_; }
    /// Marks every cached rectangle stale.
    void layoutChanged() { ++generation_; }

private:
    float width_ = 1920;
    float height_ = 1080;
    Insets insets_;
    std::uint64_t generation_ = 1;
    void clampInsets();
};

/// How a canvas turns the screen's size into its scale.
enum class ScaleRule {
    /// The reference width always fills the screen's width.
    MatchWidth,
    /// The reference height always fills the screen's height: a landscape
    /// layout keeps its thumb zones, and a wider screen shows more at the sides.
    MatchHeight,
    /// Between the two: the geometric blend of both scales, `match` 0 (width)
    /// to 1 (height).
    Blend,
};

/// The root of a screen-space layout. Canvases are drawn in `sortOrder`
/// (higher above), canvases of one order in hierarchy order.
class Canvas : public Component {
    RD_COMPONENT(Canvas)
public:
    Vec2 referenceResolution() const { return reference_; }
    ScaleRule scaleRule() const { return rule_; }
    float match() const { return match_; }
    int sortOrder() const { return sortOrder_; }
    /// The least the safe area may measure in reference pixels: on a screen
    /// narrower (or shorter) than the rule allows for, the whole layout is
    /// scaled down until this fits. {0, 0}: no minimum.
    Vec2 minimumSize() const { return minimum_; }
    void setMinimumSize(Vec2 size);
    void setReferenceResolution(Vec2 size);
    void setScaleRule(ScaleRule rule, float match = 0.5f);
    void setSortOrder(int order);

    /// Screen pixels per reference pixel, from the safe area's size.
    float scale() const;
    /// The whole screen in this canvas's reference pixels: {0, 0, screen / scale}.
    Rect rect() const;
    /// The safe area in this canvas's reference pixels: where the widgets
    /// directly on the canvas are laid out.
    Rect safeRect() const;
    /// A screen pixel position in this canvas's reference pixels, and back.
    Vec2 fromScreen(Vec2 pixels) const { return pixels * (1 / scale()); }
    Vec2 toScreen(Vec2 reference) const { return reference * scale(); }

private:
    Vec2 reference_{1920, 1080};
    ScaleRule rule_ = ScaleRule::MatchHeight;
    float match_ = 0.5f;
    int sortOrder_ = 0;
    Vec2 minimum_;
};

/// Where a widget sits: anchors, pivot, position and size, relative to its
/// parent's rectangle (for a widget right on a canvas, the canvas's safe area). The defaults are a 100 x 100
/// box centred in the parent.
struct RectLayout {
    /// Fractions of the parent's rectangle, 0..1 from its top left. Equal
    /// minimum and maximum anchor to a point; different ones stretch with it.
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    /// The rectangle's own fixed point, 0..1 from its top left.
    Vec2 pivot{0.5f, 0.5f};
    /// The pivot's offset from where the anchors put it, reference pixels.
    Vec2 position;
    /// Added to the span of the anchors, reference pixels: the whole size when
    /// they anchor to a point.
    Vec2 size{100, 100};

    /// A fixed-size box whose pivot sits `position` away from the anchor point.
    static RectLayout at(Vec2 anchor, Vec2 pivot, Vec2 position, Vec2 size) {
        return {anchor, anchor, pivot, position, size};
    }
    /// Stretched over the parent, inset by the given margins.
    static RectLayout fill(float left = 0, float top = 0, float right = 0, float bottom = 0) {
        return {{0, 0},
                {1, 1},
                {0.5f, 0.5f},
                {(left - right) / 2, (top - bottom) / 2},
                {-left - right, -top - bottom}};
    }
};

/// A widget's rectangle on its canvas.
class WidgetRect : public Component {
    RD_COMPONENT(WidgetRect)
public:
    const RectLayout& layout() const { return layout_; }
    void setLayout(const RectLayout& layout);

    /// Reference pixels of its canvas, top left origin. Cached; without a
    /// canvas above it the rectangle lies in a 1920 x 1080 reference screen.
    Rect rect() const;
    /// The canvas this rectangle is laid out on, or null.
    const Canvas* canvas() const;
    void describe(Fields& f) const override;

private:
    void refresh() const;

    RectLayout layout_;
    mutable std::uint64_t generation_ = 0;
    mutable Rect rect_;
    mutable const Canvas* canvas_ = nullptr;
};

/// What a pointer did, as a front end reports it. Positions are screen pixels
/// from the top left.
enum class PointerPhase { Down, Move, Up, Cancel };

struct PointerEvent {
    /// Each finger, or the mouse, has its own id for as long as it is tracked.
    int id = 0;
    PointerPhase phase = PointerPhase::Move;
    Vec2 position;
    /// A mouse: it stays over what it is over after its button lifts and moves
    /// without a button down. A finger (false) leaves the screen when it lifts.
    bool hovers = false;
};

}  // namespace rd
