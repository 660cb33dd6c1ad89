// The widgets, as players know them: buttons with normal, highlighted, pressed
// and disabled looks, sliders with a knob, toggles, dropdowns with their open
// list, labels and tinted images. Drawn in the engine's one widget order
// (engine/widget_order.h), which the pointer hit test reads topmost first, so
// what is drawn on top is what a touch hits. A control says what its scene
// gave it (a caption child without a rectangle); nothing is made up from names.
#include <algorithm>
#include <cmath>

#include "platform/race.h"
#include "platform/screen.h"
#include "render/frame.h"

namespace rd::gfx {

namespace {

// Faces are opaque: a caption reads the same over the road, the sky or a car.
const Color kFace{0.16f, 0.18f, 0.23f, 1};
const Color kFaceHover{0.24f, 0.27f, 0.34f, 1};
const Color kFacePressed{0.95f, 0.62f, 0.12f, 1};
const Color kFaceDisabled{0.13f, 0.13f, 0.14f, 0.9f};
const Color kEdge{1, 1, 1, 0.22f};
const Color kText{1, 1, 1, 1};
const Color kTextDisabled{1, 1, 1, 0.35f};
const Color kAccent{1.0f, 0.74f, 0.16f, 1};

float luminance(Color c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

struct Box {
    float x, y, w, h;
};

}  // namespace

struct WidgetPainter {
    Renderer::Frame& f;
    Batch2D& batch;
    TextCache& text;
    float toPixels;  // window pixels per screen unit of the engine

    Box box(const WidgetRect& r) const {
        const Rect ref = r.rect();
        const Canvas* canvas = r.canvas();
        const float s = (canvas ? canvas->scale() : 1.0f) * toPixels;
        return {ref.x * s, ref.y * s, ref.w * s, ref.h * s};
    }

    /// Screen pixels of a text style on the canvas of `r`.
    float styleSize(const WidgetRect& r, TextStyle style) const {
        const Canvas* canvas = r.canvas();
        return textHeight(style) * (canvas ? canvas->scale() : 1.0f) * toPixels;
    }

    /// Lines split on \n, centred vertically as a block. The size is the
    /// style's: a text that does not fit is the layout's to fix.
    void label(const Box& b, const std::string& s, Color c, bool bold, float size, float align = 0.5f) {
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (std::size_t nl; (nl = s.find('\n', start)) != std::string::npos; start = nl + 1)
            lines.push_back(s.substr(start, nl - start));
        lines.push_back(s.substr(start));
        const float lineH = size * 1.2f;
        const float inset = std::min(8 * f.ui, b.w * 0.05f);
        float y = b.y + b.h / 2 - lineH * static_cast<float>(lines.size()) / 2 - size * 0.08f;
        for (const std::string& line : lines) {
            const float x = align == 0 ? b.x + inset : (align == 1 ? b.x + b.w - inset : b.x + b.w / 2);
            drawText(batch, text, line, x, y, size, c, bold, align);
            y += lineH;
        }
    }

    /// A button's face: its image's colour when it has one (the sound-pack
    /// buttons' green and white), lighter under the pointer, amber pressed.
    Color face(const Selectable& s, bool pressed, const Image* image) const {
        const Color base =
            image ? Color{image->color.r * 0.85f, image->color.g * 0.85f, image->color.b * 0.85f, 1} : kFace;
        if (!s.isInteractable())
            return image ? Color{base.r * 0.5f, base.g * 0.5f, base.b * 0.5f, 0.9f} : kFaceDisabled;
        if (pressed) return kFacePressed;
        if (s.isHighlighted())
            return mixColor(base, image ? Color{1, 1, 1, 1} : kFaceHover, image ? 0.25f : 0.6f);
        return base;
    }

    void button(const Selectable& s, const Image* image, const Box& b, bool pressed) {
        const float r = std::min(b.w, b.h) * 0.18f;
        batch.roundedRect(b.x, b.y, b.w, b.h, r, kEdge);
        batch.roundedRect(b.x + 2, b.y + 2, b.w - 4, b.h - 4, r, face(s, pressed, live(image)));
    }

    static const Image* live(const Image* image) {
        return image && image->isActiveAndEnabled() ? image : nullptr;
    }

    /// A caption on a control's face takes the ink that reads on it: dark on
    /// a light face, dimmed on a control that cannot be used.
    Color captionInk(const Selectable* s, const Image* image) const {
        if (!s) return kText;
        if (!s->isInteractable()) return kTextDisabled;
        return luminance(face(*s, s->isPressed(), live(image))) > 0.55f ? Color{0.08f, 0.08f, 0.1f, 1}
                                                                        : kText;
    }

    /// A label of its own inside a tinted control reads on the control's face.
    Color inkOn(const Selectable* parentControl, const Image* parentImage) const {
        const Image* image = live(parentImage);
        if (!parentControl || !image) return kText;
        return luminance(face(*parentControl, parentControl->isPressed(), image)) > 0.55f
                   ? Color{0.08f, 0.08f, 0.1f, 1}
                   : kText;
    }

    void slider(const Slider& s, const Box& b) {
        const float range = s.maxValue - s.minValue;
        const float t = range > 0 ? std::clamp((s.value() - s.minValue) / range, 0.0f, 1.0f) : 0.0f;
        const float trackH = std::max(4.0f, b.h * 0.18f), cy = b.y + b.h / 2;
        const float knobR = std::max(6.0f, b.h * 0.36f);
        const float x0 = b.x + knobR, x1 = b.x + b.w - knobR;
        batch.roundedRect(x0, cy - trackH / 2, x1 - x0, trackH, trackH / 2, {1, 1, 1, 0.18f});
        batch.roundedRect(x0, cy - trackH / 2, (x1 - x0) * t, trackH, trackH / 2,
                          s.isInteractable() ? kAccent : kTextDisabled);
        const float kx = x0 + (x1 - x0) * t;
        const bool held = s.isPressed();
        batch.circle(kx, cy, knobR + (held ? 3 : 0), {0, 0, 0, 0.35f});
        batch.circle(kx, cy, knobR - 1 + (held ? 3 : 0),
                     !s.isInteractable()
                         ? Color{0.5f, 0.5f, 0.5f, 1}
                         : (s.isHighlighted() || held ? Color{1, 1, 1, 1} : Color{0.9f, 0.9f, 0.92f, 1}));
    }

    void toggle(const Toggle& t, const Box& b) {
        // A switch: a pill with its knob at the right when on.
        const float h = std::min(b.h * 0.7f, b.w * 0.5f), w = h * 1.9f;
        const float x = b.x + b.w - w - 4 * f.ui, y = b.y + (b.h - h) / 2;
        const bool on = t.isOn();
        Color track = on ? Color{0.25f, 0.75f, 0.4f, 1} : Color{0.32f, 0.33f, 0.37f, 1};
        if (!t.isInteractable()) track = withAlpha(track, 0.4f);
        else if (t.isHighlighted()) track = mixColor(track, {1, 1, 1, 1}, 0.15f);
        batch.roundedRect(x, y, w, h, h / 2, track);
        const float kx = on ? x + w - h / 2 : x + h / 2;
        batch.circle(kx, y + h / 2, h / 2 - 3,
                     t.isInteractable() ? Color{1, 1, 1, 1} : Color{0.6f, 0.6f, 0.6f, 1});
    }

    void dropdown(const Dropdown& d, const WidgetRect& wr, const Box& b) {
        const float r = b.h * 0.18f;
        batch.roundedRect(b.x, b.y, b.w, b.h, r, kEdge);
        batch.roundedRect(b.x + 2, b.y + 2, b.w - 4, b.h - 4, r, face(d, false, nullptr));
        const int v = d.value();
        const std::string current =
            v >= 0 && v < static_cast<int>(d.options.size()) ? d.options[static_cast<std::size_t>(v)] : "";
        // The text keeps clear of the arrow at the right.
        label({b.x, b.y, b.w - b.h * 0.6f, b.h}, current, d.isInteractable() ? kText : kTextDisabled, false,
              styleSize(wr, TextStyle::Body), 0);
        const float ax = b.x + b.w - b.h * 0.5f, ay = b.y + b.h / 2, s = b.h * 0.14f;
        if (d.isExpanded())
            batch.triangle(ax - s, ay + s * 0.6f, ax + s, ay + s * 0.6f, ax, ay - s * 0.7f, kText);
        else batch.triangle(ax - s, ay - s * 0.6f, ax + s, ay - s * 0.6f, ax, ay + s * 0.7f, kText);
    }

    void openList(const Dropdown& d, const WidgetRect& r) {
        const Canvas* canvas = r.canvas();
        const float s = (canvas ? canvas->scale() : 1.0f) * toPixels;
        for (int i = 0; i < static_cast<int>(d.options.size()); ++i) {
            const Rect o = d.optionRect(i);
            const Box b{o.x * s, o.y * s, o.w * s, o.h * s};
            batch.rect(b.x, b.y, b.w, b.h,
                       i == d.value() ? Color{0.3f, 0.34f, 0.44f, 0.98f} : Color{0.12f, 0.13f, 0.17f, 0.98f});
            batch.rect(b.x, b.y + b.h - 1, b.w, 1, kEdge);
            label(b, d.options[static_cast<std::size_t>(i)], kText, i == d.value(),
                  styleSize(r, TextStyle::Body), 0);
        }
    }
};

void Renderer::drawWidgets(Frame& f) {
    const Screen& screen = f.engine.screen();
    WidgetPainter p{f, batch_, text_, static_cast<float>(f.height) / std::max(screen.height(), 1.0f)};
    WidgetOrder& order = f.engine.widgetOrder();
    const std::vector<WidgetOrder::Entry>& entries = order.entries();
    // A map's outline has a point every few metres of the track, a pixel or
    // two apart on the map: a point whose neighbours' chord passes within a
    // quarter of a pixel of it, and of those left out before it, is left out
    // too, so that a straight is one segment. Worked out again only when the
    // outline or its box changes.
    auto mapLine = [](WidgetParts& parts, const std::vector<Vec2>& line,
                      const Box& b) -> const std::vector<Vec2>& {
        // The box, and the outline's points summed: an outline refitted in
        // place keeps its address and size.
        float sum = 0;
        for (const Vec2& v : line) sum += v.x + 3 * v.y;
        const float key[5] = {b.x, b.y, b.w, b.h, sum};
        if (parts.mapLinePoints == line.size() && std::equal(key, key + 5, parts.mapLineKey))
            return parts.mapLine;
        parts.mapLinePoints = line.size();
        std::copy(key, key + 5, parts.mapLineKey);
        std::vector<Vec2>& out = parts.mapLine;
        out.clear();
        auto at = [&](std::size_t k) { return Vec2{b.x + line[k].x * b.w, b.y + line[k].y * b.h}; };
        auto within = [&](std::size_t from, std::size_t to) {
            const Vec2 a = at(from), c = at(to % line.size());
            const float dx = c.x - a.x, dy = c.y - a.y, length = std::sqrt(dx * dx + dy * dy);
            for (std::size_t k = from + 1; k < to; ++k) {
                const Vec2 q = at(k);
                const float off = length > 0 ? std::fabs((q.x - a.x) * dy - (q.y - a.y) * dx) / length
                                             : std::hypot(q.x - a.x, q.y - a.y);
                if (off > 0.25f) return false;
            }
            return true;
        };
        for (std::size_t k = 0; k < line.size();) {
            out.push_back(at(k));
            std::size_t next = k + 1;
            while (next + 1 <= line.size() && within(k, next + 1)) ++next;
            k = next;
        }
        return out;
    };
    // What each entry is made of, looked up again only when the order changes.
    auto partsOf = [](const SceneObject& o) {
        WidgetParts parts;
        parts.image = o.getComponent<Image>().get();
        parts.map = o.getComponent<TrackMap>().get();
        parts.control = o.getComponent<Selectable>().get();
        parts.button = o.getComponent<Button>().get();
        parts.slider = o.getComponent<Slider>().get();
        parts.toggle = o.getComponent<Toggle>().get();
        parts.dropdown = o.getComponent<Dropdown>().get();
        parts.label = o.getComponent<TextLabel>().get();
        if (const ObjectRef parent = o.parent(); parent && parent->getComponent<WidgetRect>()) {
            parts.parentControl = parent->getComponent<Selectable>().get();
            parts.parentImage = parent->getComponent<Image>().get();
        }
        for (int i = 0; i < o.childCount(); ++i) {
            const SceneObject& child = *o.child(i);
            if (child.getComponent<WidgetRect>()) continue;
            if (const auto label = child.getComponent<TextLabel>()) parts.captions.push_back(label.get());
        }
        return parts;
    };
    if (order.generation() != widgetPartsGeneration_) {
        widgetParts_.clear();
        for (const WidgetOrder::Entry& e : entries) widgetParts_.push_back(partsOf(*e.object));
        widgetPartsGeneration_ = order.generation();
    }
    std::vector<std::pair<const Dropdown*, const WidgetRect*>> open;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const WidgetRect& r = *entries[i].rect;
        const WidgetParts& w = widgetParts_[i];
        const Box b = p.box(r);
        if (w.image && w.image->isActiveAndEnabled() && !w.control)
            batch_.roundedRect(b.x, b.y, b.w, b.h, std::min(b.w, b.h) * 0.12f, w.image->color);
        if (TrackMap* map = w.map; map && map->isActiveAndEnabled()) {
            // The outline as a closed line, the cars as dots with a dark rim.
            const std::vector<Vec2>& line = map->outline();
            const float width = std::max(2.0f, b.h * 0.025f);
            const std::vector<Vec2>& drawn = mapLine(widgetParts_[i], line, b);
            for (std::size_t k = 0; k < drawn.size(); ++k) {
                const Vec2 a = drawn[k], c = drawn[(k + 1) % drawn.size()];
                batch_.line(a.x, a.y, c.x, c.y, width, map->trackColor);
            }
            const float dot = std::max(4.0f, b.h * 0.05f);
            for (const TrackMap::Dot& d : map->dots()) {
                batch_.circle(b.x + d.at.x * b.w, b.y + d.at.y * b.h, dot + 2, {0, 0, 0, 0.8f});
                batch_.circle(b.x + d.at.x * b.w, b.y + d.at.y * b.h, dot, d.color);
            }
        }
        if (w.button && w.button->isActiveAndEnabled()) {
            p.button(*w.button, w.image, b, w.button->isPressed());
        } else if (w.slider && w.slider->isActiveAndEnabled()) {
            p.slider(*w.slider, b);
        } else if (w.toggle && w.toggle->isActiveAndEnabled()) {
            p.toggle(*w.toggle, b);
        } else if (w.dropdown && w.dropdown->isActiveAndEnabled()) {
            p.dropdown(*w.dropdown, r, b);
            if (w.dropdown->isExpanded()) open.push_back({w.dropdown, &r});
        }
        if (const TextLabel* label = w.label; label && label->isActiveAndEnabled() && !label->text.empty()) {
            const bool bold = label->style == TextStyle::Title || label->style == TextStyle::Heading;
            p.label(b, label->text, p.inkOn(w.parentControl, w.parentImage), bold,
                    p.styleSize(r, label->style), w.control ? 0.5f : label->align);
        }
        // A caption child without a rectangle of its own sits on its control.
        for (const TextLabel* caption : w.captions)
            if (caption->isActiveAndEnabled())
                p.label(b, caption->text, p.captionInk(w.control, w.image), true,
                        p.styleSize(r, caption->style));
    }
    for (const auto& [d, r] : open) p.openList(*d, *r);
    // A game controller's highlight: a ring round the focused widget, plain to
    // see from across a room, as the pointer's lighter face is not.
    if (const Ref<Selectable> focus = f.engine.pointers().focused(); focus && focus->isActiveAndEnabled())
        if (const auto r = focus->object().getComponent<WidgetRect>()) {
            const Box b = p.box(*r);
            const float t = std::max(3.0f, 4 * f.ui);
            batch_.rect(b.x - t, b.y - t, b.w + 2 * t, t, kAccent);
            batch_.rect(b.x - t, b.y + b.h, b.w + 2 * t, t, kAccent);
            batch_.rect(b.x - t, b.y, t, b.h, kAccent);
            batch_.rect(b.x + b.w, b.y, t, b.h, kAccent);
        }
}

}  // namespace rd::gfx
