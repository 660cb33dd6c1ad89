// Flat parts of the picture, each drawn from its component (platform/drawing.h):
// the title screen's backdrop, the cockpit dashboard, the engine-sound trace
// and an advert on screen.
#include "render/overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/drawing.h"
#include "platform/screen.h"
#include "render/frame.h"
#include "render/observer.h"

namespace rd::gfx {

namespace {

const Color kWhite{1, 1, 1, 1};
const Color kDim{0.72f, 0.75f, 0.8f, 1};
const Color kAccent{1.0f, 0.74f, 0.16f, 1};
const Color kRed{0.93f, 0.16f, 0.12f, 1};

// Indexes count from reverse: 0 or less is "R", 1 is "N", and the forward gears start at 2, so
// index 4 reads "3".
std::string gearText(int gearIndex) {
    if (gearIndex <= 0) return "R";
    if (gearIndex == 1) return "N";
    return std::to_string(gearIndex - 1);
}

/// What a control says: its first caption child's text.
std::string captionOf(const SceneObject& control) {
    // Only direct children are looked at, in order, and the first one holding a TextLabel decides
    // the result.
    for (int i = 0; i < control.childCount(); ++i)
        if (const auto label = control.child(i)->getComponent<TextLabel>()) return label->text;
    return "";
}

}  // namespace

// Converts a widget's rectangle to pixels of a target `height` pixels high. Both axes use the
// height ratio, so shapes keep their proportions. With a canvas scale of 1.5, a 720-high screen
// and a 1080-high target, s is 2.25 and a width of 100 becomes 225. A widget without a canvas
// counts as scale 1, and the floor of 1 keeps a zero screen height from dividing.
PixelRect onScreen(const WidgetRect& r, const Engine& engine, int height) {
    const Rect ref = r.rect();
    const float s = (r.canvas() ? r.canvas()->scale() : 1.0f) * static_cast<float>(height) /
                    std::max(engine.screen().height(), 1.0f);
    return {ref.x * s, ref.y * s, ref.w * s, ref.h * s};
}

void Renderer::drawBackdrop(Frame& f, const TitleBackdrop& backdrop) {
    const float w = static_cast<float>(f.width), h = static_cast<float>(f.height), ui = f.ui;
    batch_.gradient(0, 0, w, h, {0.07f, 0.09f, 0.16f, 1}, {0.01f, 0.01f, 0.02f, 1});
    // A road running to the horizon under the title.
    const float horizon = h * 0.62f;
    // This triangle and the next make one trapezoid, 16 units wide at the horizon and 1.1 screen
    // widths at the bottom, so its lower corners lie outside the picture.
    batch_.triangle(w * 0.5f - 8 * ui, horizon, w * 0.5f + 8 * ui, horizon, w * 0.5f + w * 0.55f, h,
                    {0.14f, 0.14f, 0.17f, 1});
    batch_.triangle(w * 0.5f - 8 * ui, horizon, w * 0.5f + w * 0.55f, h, w * 0.5f - w * 0.55f, h,
                    {0.14f, 0.14f, 0.17f, 1});
    // Squaring the fraction makes dashes and gaps grow towards the viewer. Each dash fills the
    // first half of its step: the first spans 0 to 0.005 of the way down from the horizon, the
    // last 0.73 to 0.86.
    for (int i = 0; i < 7; ++i) {
        const float t0 = std::pow(static_cast<float>(i) / 7, 2.0f),
                    t1 = std::pow((static_cast<float>(i) + 0.5f) / 7, 2.0f);
        const float y0 = horizon + (h - horizon) * t0, y1 = horizon + (h - horizon) * t1;
        // The leading 1 is a pixel not scaled by `ui`, which keeps the farthest dash about two
        // pixels wide.
        const float hw0 = 1 + 14 * ui * t0, hw1 = 1 + 14 * ui * t1;
        batch_.triangle(w / 2 - hw0, y0, w / 2 + hw0, y0, w / 2 + hw1, y1, kAccent);
        batch_.triangle(w / 2 - hw0, y0, w / 2 + hw1, y1, w / 2 - hw1, y1, kAccent);
    }
    // The title is the scene's own label (the widgets' pass draws it); the line goes under it.
    float below = h * 0.2f + 130 * ui;
    if (backdrop.title) {
        const PixelRect t = onScreen(*backdrop.title, f.engine, f.height);
        below = t.y + t.h + 8 * ui;
    }
    drawText(batch_, text_, backdrop.tagline, w / 2, below, 24 * ui, kDim, false, 0.5f);
}

// Shares its offsets with drawDashboard: the digital panel starts 46 units below the dashboard's
// top and is 130 high, so it ends at 176 and this line sits 6 units beneath. Move both together.
// Any time scale below 1 counts as slow, 0 included.
void Renderer::drawDashboardStatus(Frame& f, const Dashboard& dashboard) {
    const float w = static_cast<float>(f.width), h = static_cast<float>(f.height), ui = f.ui;
    const bool slow = f.engine.time().timeScale() < 1.0f;
    const std::string pack = dashboard.soundPack ? dashboard.soundPack->text : std::string();
    const std::string status =
        (pack.empty() ? std::string() : pack + "     ") + (slow ? "SLOW MOTION ON" : "slow motion off");
    // Under the dashboard's digital panel (drawDashboard).
    drawText(batch_, text_, status, w / 2 + 20 * ui, h * 0.7f + 182 * ui, 14 * ui, slow ? kAccent : kDim,
             slow);
}

// Paints back to front, so later shapes cover earlier ones. The frame and the bare dashboard need
// no car; the dials, panel and steering wheel do.
void Renderer::drawDashboard(Frame& f) {
    const float w = static_cast<float>(f.width), h = static_cast<float>(f.height), ui = f.ui;
    const Color trim{0.05f, 0.05f, 0.06f, 1};
    // Pillars and the roof's edge frame the windscreen.
    batch_.rect(0, 0, w, 26 * ui, trim);
    batch_.triangle(0, 0, 90 * ui, 0, 0, h * 0.75f, trim);
    batch_.triangle(w, 0, w - 90 * ui, 0, w, h * 0.75f, trim);
    // The dashboard, its top edge curving up in the middle.
    const float top = h * 0.7f;
    batch_.rect(0, top + 30 * ui, w, h - top, {0.09f, 0.09f, 0.1f, 1});
    // The cosine is 0 at the screen's sides and 1 in the middle, so the edge rises from 30 units
    // below `top` to `top` itself. The strips reach down to 31 units, overlapping the rectangle by
    // one so that no seam shows.
    for (int i = 0; i < 32; ++i) {
        const float x0 = w * static_cast<float>(i) / 32, x1 = w * static_cast<float>(i + 1) / 32;
        const float c0 = std::cos((x0 / w - 0.5f) * kPi), c1 = std::cos((x1 / w - 0.5f) * kPi);
        batch_.triangle(x0, top + 30 * ui - 30 * ui * c0, x1, top + 30 * ui - 30 * ui * c1, x1, top + 31 * ui,
                        {0.09f, 0.09f, 0.1f, 1});
        batch_.triangle(x0, top + 30 * ui - 30 * ui * c0, x1, top + 31 * ui, x0, top + 31 * ui,
                        {0.09f, 0.09f, 0.1f, 1});
    }
    // Everything below reads the car, so without a player the dashboard stays blank.
    if (!f.player) return;
    const VehicleController& car = *f.player;

    // The rev counter: 270 degrees of dial, red from the shift point up.
    const float cx = w / 2 - 150 * ui, cy = top + 100 * ui, r = 86 * ui;
    batch_.circle(cx, cy, r + 8 * ui, {0.02f, 0.02f, 0.02f, 1});
    batch_.circle(cx, cy, r, {0.12f, 0.12f, 0.14f, 1});
    // The floor keeps the division in `angle` valid when the car reports no maximum.
    const float maxRpm = std::max(car.maxEngineRPM(), 1000.0f);
    // Screen y grows downwards, so angles run clockwise: the dial starts at 135 degrees, lower
    // left, and ends at 405, lower right. With a maximum of 7000, 3500 rpm lands on 270 degrees,
    // straight up. The clamp in `angle` stops the needle at either end.
    const float a0 = 0.75f * kPi, sweep = 1.5f * kPi;
    auto angle = [&](float rpm) { return a0 + sweep * std::clamp(rpm / maxRpm, 0.0f, 1.0f); };
    batch_.arc(cx, cy, r * 0.82f, r * 0.95f, angle(maxRpm * 0.88f), angle(maxRpm), kRed);
    // Marks stand at whole thousands up to the maximum; with 7500 the last is 7, a little short of
    // the dial's end.
    for (int k = 0; k * 1000 <= static_cast<int>(maxRpm); ++k) {
        const float a = angle(static_cast<float>(k) * 1000);
        const float c = std::cos(a), s = std::sin(a);
        batch_.line(cx + c * r * 0.78f, cy + s * r * 0.78f, cx + c * r * 0.95f, cy + s * r * 0.95f, 3 * ui,
                    kWhite);
        drawText(batch_, text_, std::to_string(k), cx + c * r * 0.62f, cy + s * r * 0.62f - 9 * ui, 16 * ui,
                 kWhite, true, 0.5f);
    }
    const float needle = angle(car.engineRPM());
    batch_.line(cx, cy, cx + std::cos(needle) * r * 0.9f, cy + std::sin(needle) * r * 0.9f, 4 * ui,
                {1, 0.35f, 0.1f, 1});
    // Drawn after the needle so that the hub covers its root.
    batch_.circle(cx, cy, 9 * ui, {0.3f, 0.3f, 0.32f, 1});
    drawText(batch_, text_, "x1000 rpm", cx, cy + 34 * ui, 12 * ui, kDim, false, 0.5f);

    // Speed and gear in a digital panel.
    const float sx = w / 2 + 20 * ui, sy = top + 46 * ui;
    batch_.roundedRect(sx, sy, 230 * ui, 130 * ui, 12 * ui, {0.02f, 0.04f, 0.05f, 1});
    char speed[16];
    // The speed is rounded but not converted here; the settings choose only the label beside it,
    // so speedPerHour must already be in that unit.
    std::snprintf(speed, sizeof speed, "%d", static_cast<int>(std::lround(car.speedPerHour())));
    // Right-aligned, so more digits grow to the left and the unit beside them stays in place.
    drawText(batch_, text_, speed, sx + 140 * ui, sy + 10 * ui, 58 * ui, {0.55f, 0.95f, 1, 1}, true, 1);
    const bool miles =
        f.engine.service<VehicleSettings>().speedUnit == VehicleSettings::SpeedUnit::MilesPerHour;
    drawText(batch_, text_, miles ? "mph" : "km/h", sx + 146 * ui, sy + 46 * ui, 18 * ui, kDim);
    drawText(batch_, text_, "gear", sx + 20 * ui, sy + 92 * ui, 16 * ui, kDim);
    drawText(batch_, text_, gearText(car.currentGearIndex()), sx + 100 * ui, sy + 76 * ui, 44 * ui, kAccent,
             true);

    // The steering wheel turns with the front wheels.
    const float wx = w / 2, wy = h + 170 * ui, wr = 220 * ui;
    // The product is added to angles in radians: a steer angle of 0.4 turns the wheel by 1 radian,
    // clockwise on screen when positive.
    const float turn = car.steerAngle() * 2.5f;
    batch_.arc(wx, wy, wr - 26 * ui, wr, 0, 2 * kPi, {0.03f, 0.03f, 0.03f, 1}, 64);
    for (float spoke : {-kPi / 2 - 0.9f, -kPi / 2 + 0.9f}) {
        const float a = spoke + turn;
        batch_.line(wx, wy, wx + std::cos(a) * wr, wy + std::sin(a) * wr, 30 * ui, {0.05f, 0.05f, 0.05f, 1});
    }
    const float mark = -kPi / 2 + turn;
    batch_.arc(wx, wy, wr - 26 * ui, wr, mark - 0.04f, mark + 0.04f, kAccent, 4);
}

// Draws the observer's history as three curves on one 0 to 1 scale, with a legend below and the
// newest readings above. Without an observer nothing is drawn, not even the panel.
void Renderer::drawTrace(Frame& f, const EngineTrace& trace) {
    const float ui = f.ui;
    if (!observer_) return;
    // Fallback placement as fractions of the frame, replaced below when the scene names the
    // neighbouring widgets.
    float tx = static_cast<float>(f.width) * 0.25f, ty = static_cast<float>(f.height) * 0.62f;
    float tw = static_cast<float>(f.width) * 0.5f, th = static_cast<float>(f.height) * 0.34f;
    if (trace.left && trace.above && !trace.right.empty() && trace.right.front()) {
        const PixelRect left = onScreen(*trace.left, f.engine, f.height);
        const PixelRect above = onScreen(*trace.above, f.engine, f.height);
        tx = left.x + left.w + 28 * ui;
        ty = above.y + above.h + 22 * ui;
        // The leftmost of the right-hand widgets bounds the panel; empty entries after the first
        // are skipped.
        float right = static_cast<float>(f.width);
        for (const Ref<WidgetRect>& r : trace.right)
            if (r) right = std::min(right, onScreen(*r, f.engine, f.height).x);
        // The minimum sizes win over the neighbours when space is tight, and keep the graph area,
        // which loses 28 units of width and 70 of height to margins, from going negative.
        tw = std::max(160 * ui, right - 28 * ui - tx);
        th = std::max(120 * ui, left.y + left.h - ty);
    }
    batch_.roundedRect(tx, ty, tw, th, 12 * ui, {0.02f, 0.03f, 0.05f, 0.92f});
    drawText(batch_, text_, "last 6 s", tx + 14 * ui, ty + 8 * ui, 15 * ui, kDim);
    const float gx = tx + 14 * ui, gy = ty + 34 * ui, gw = tw - 28 * ui, gh = th - 70 * ui;
    for (int i = 0; i <= 4; ++i)
        batch_.rect(gx, gy + gh * static_cast<float>(i) / 4, gw, 1, {1, 1, 1, 0.08f});
    const int n = observer_->count();
    // Each `value` maps a sample to the graph's shared scale; the lambdas capture nothing, which
    // lets them be plain function pointers.
    struct Series {
        const char* name;
        Color color;
        float (*value)(const TraceSample&);
    };
    const Series series[] = {
        {"engine rpm",
         {1.0f, 0.55f, 0.15f, 1},
         [](const TraceSample& s) { return s.rpm / std::max(s.maxRpm, 1.0f); }},
        {"volume", {0.35f, 0.85f, 1.0f, 1}, [](const TraceSample& s) { return s.volume; }},
        {"pitch / 3", {0.6f, 1.0f, 0.45f, 1}, [](const TraceSample& s) { return s.pitch / 3; }},
    };
    float lx = gx;
    for (const Series& s : series) {
        batch_.rect(lx, ty + th - 26 * ui, 14 * ui, 4 * ui, s.color);
        // drawText's result is used as the width of the name, so each legend entry starts clear of
        // the one before.
        lx += 22 * ui + drawText(batch_, text_, s.name, lx + 20 * ui, ty + th - 33 * ui, 14 * ui, kDim) +
              22 * ui;
        // A line needs two samples; the legend entry above is drawn regardless.
        if (n < 2) continue;
        // The step comes from the full trace length, not from `n`, so the time scale stays fixed
        // and the newest sample sits at the right edge. With 180 of 360 samples the curve fills
        // about the right half.
        const float step = gw / static_cast<float>(SceneObserver::kTraceLength - 1);
        const float x0 = gx + gw - step * static_cast<float>(n - 1);
        for (int i = 1; i < n; ++i) {
            // Clamping keeps a curve inside the graph: a pitch above 3 runs flat along the top.
            // The readout further down prints the unclamped values.
            const float v0 = std::clamp(s.value(observer_->sample(i - 1)), 0.0f, 1.0f);
            const float v1 = std::clamp(s.value(observer_->sample(i)), 0.0f, 1.0f);
            batch_.line(x0 + step * static_cast<float>(i - 1), gy + gh * (1 - v0),
                        x0 + step * static_cast<float>(i), gy + gh * (1 - v1), 2.5f * ui, s.color);
        }
    }
    if (n > 0) {
        const TraceSample& last = observer_->sample(n - 1);
        char now[64];
        std::snprintf(now, sizeof now, "%d rpm   vol %.2f   pitch %.2f",
                      static_cast<int>(std::lround(last.rpm)), last.volume, last.pitch);
        drawText(batch_, text_, now, tx + tw - 14 * ui, ty + 8 * ui, 15 * ui, kWhite, false, 1);
    }
}

void Renderer::drawAdvert(Frame& f, const AdvertView& advert) {
    const float w = static_cast<float>(f.width), h = static_cast<float>(f.height), ui = f.ui;
    batch_.gradient(0, 0, w, h, {0.42f, 0.1f, 0.55f, 1}, {0.05f, 0.2f, 0.45f, 1});
    // Nine faint discs, spaced an eighth of the width apart from edge to edge, cycle through three
    // heights (0.3, 0.5 and 0.7 of the screen) and four radii (60 to 135 units).
    for (int i = 0; i < 9; ++i) {
        const float x = w * (static_cast<float>(i) / 8);
        batch_.circle(x, h * (0.3f + 0.4f * static_cast<float>(i % 3) / 2),
                      (60 + 25 * static_cast<float>(i % 4)) * ui, {1, 1, 1, 0.06f});
    }
    drawText(batch_, text_, "ADVERT", w / 2, h * 0.28f, 30 * ui, {1, 1, 1, 0.75f}, true, 0.5f);
    drawText(batch_, text_, "Turbo Tyres", w / 2, h * 0.36f, 92 * ui, kWhite, true, 0.5f);
    drawText(batch_, text_, "grip that keeps up with your engine", w / 2, h * 0.36f + 118 * ui, 28 * ui, kDim,
             false, 0.5f);
    drawText(batch_, text_, "test advert: " + advert.placement, w / 2, h - 60 * ui, 16 * ui, {1, 1, 1, 0.6f},
             false, 0.5f);

    // Unscaled time keeps the countdown running at its own pace in slow motion. An advert without
    // a positive duration shows 0.
    const double left =
        advert.seconds > 0 ? advert.seconds - (f.engine.time().unscaledTime() - advert.shownAt) : 0;
    // Rounding up means 4.2 seconds left reads 5, and 0 appears only once the time is over.
    const int seconds = static_cast<int>(std::ceil(std::max(0.0, left)));
    PixelRect skip;
    std::string skipCaption;
    if (advert.skipButton)
        if (const auto r = advert.skipButton->object().getComponent<WidgetRect>()) {
            skip = onScreen(*r, f.engine, f.height);
            skipCaption = captionOf(advert.skipButton->object());
        }
    // The countdown pill ends 14 units left of the skip button and takes its height; the text's
    // offset of 82 is the pill's middle, 150 less half of 136.
    batch_.roundedRect(skip.x - 150 * ui, skip.y, 136 * ui, skip.h, skip.h / 2, {0, 0, 0, 0.45f});
    drawText(batch_, text_, "ends in " + std::to_string(seconds), skip.x - 82 * ui, skip.y + 15 * ui, 20 * ui,
             kWhite, false, 0.5f);
    batch_.roundedRect(skip.x, skip.y, skip.w, skip.h, skip.h / 2, {1, 1, 1, 0.92f});
    drawText(batch_, text_, skipCaption, skip.x + skip.w / 2, skip.y + 13 * ui, 22 * ui,
             {0.1f, 0.1f, 0.15f, 1}, true, 0.5f);
}

}  // namespace rd::gfx
