// A game controller: its buttons stand for keys, its d-pad moves a highlight
// between the widgets and its south button presses the highlighted one.
#include "platform/gamepad.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"
#include "platform/ui.h"
#include "tests/support/scene_fixture.h"

namespace rd {
namespace {

/// A row of three buttons and one below the middle, each counting its clicks:
///   [Left]  [Middle]  [Right]
///           [Below]
struct PadMenu : rdtest::SceneFixture {
    Ref<Button> left, middle, right, below;
    std::string clicked;

    PadMenu() {
        engine.addScene("menu", [this](Engine& e) {
            auto root = e.createRoot("UI");
            root->addComponent<Canvas>();
            auto add = [&](const char* name, Rect r) {
                auto o = root->createChild(name);
                o->addComponent<WidgetRect>()->setLayout(
                    RectLayout::at({0, 0}, {0, 0}, {r.x, r.y}, {r.w, r.h}));
                auto b = o->addComponent<Button>();
                b->onClick.addListener([this, name] { clicked += name; });
                return b;
            };
            left = add("Left", {100, 100, 200, 100});
            middle = add("Middle", {400, 100, 200, 100});
            right = add("Right", {700, 100, 200, 100});
            below = add("Below", {420, 400, 200, 100});
        });
        load("menu");
        engine.setPadConnected(true);
    }
    void button(PadButton b) {
        engine.queuePadButton(b, true);
        engine.queuePadButton(b, false);
        frames(1);
    }
    std::string focus() {
        const auto f = engine.pointers().focused();
        return f ? f->object().name() : "none";
    }
};

TEST(Gamepad, TheDpadMovesTheHighlightAndSouthPressesIt) {
    PadMenu m;
    EXPECT_EQ(m.focus(), "none");
    m.button(PadButton::South);  // nothing highlighted: nothing pressed
    EXPECT_EQ(m.clicked, "");

    struct Step {
        PadButton button;
        const char* focus;
    };
    // The first move takes the top-left widget; then the nearest the way pressed,
    // staying put where nothing lies that way.
    const Step steps[] = {
        {PadButton::Right, "Left"},  {PadButton::Right, "Middle"}, {PadButton::Right, "Right"},
        {PadButton::Right, "Right"}, {PadButton::Down, "Below"},   {PadButton::Down, "Below"},
        {PadButton::Up, "Middle"},   {PadButton::Left, "Left"},    {PadButton::Up, "Left"}};
    for (const Step& s : steps) {
        m.button(s.button);
        EXPECT_EQ(m.focus(), s.focus) << padButtonName(s.button);
    }
    EXPECT_TRUE(m.left->isHighlighted());  // drawn highlighted, as under a mouse
    m.button(PadButton::South);
    EXPECT_EQ(m.clicked, "Left");

    // A pad that is not there presses nothing.
    m.engine.setPadConnected(false);
    m.button(PadButton::South);
    EXPECT_EQ(m.clicked, "Left");
}

TEST(Gamepad, ButtonsHoldOrPressTheirKeysAndPullingThePadOutLetsGo) {
    PadMenu m;
    Keyboard& keys = m.engine.keyboard();
    m.engine.queuePadButton(PadButton::South, true);  // hand brake, held
    m.engine.queuePadButton(PadButton::North, true);  // camera, pressed once
    m.frames(1);
    EXPECT_TRUE(keys.isHeld(Key::Space));
    EXPECT_FALSE(keys.isHeld(Key::C));
    m.frames(1);
    EXPECT_TRUE(keys.wasPressedThisFrame(Key::C));
    m.frames(1);
    EXPECT_FALSE(keys.wasPressedThisFrame(Key::C));

    // The keyboard's own hold of the same key outlives the pad's.
    keys.hold(Key::Space);
    m.engine.queuePadButton(PadButton::South, false);
    m.frames(1);
    EXPECT_TRUE(keys.isHeld(Key::Space));
    keys.release(Key::Space);
    EXPECT_FALSE(keys.isHeld(Key::Space));

    Gamepad& pad = m.engine.gamepad();
    struct Axis {
        PadAxis axis;
        float in, out;
    };
    const Axis axes[] = {{PadAxis::Steer, -0.4f, -0.4f},
                         {PadAxis::Steer, -3, -1},
                         {PadAxis::Throttle, 2, 1},
                         {PadAxis::Brake, -0.5f, 0},
                         {PadAxis::Brake, NAN, 0}};
    for (const Axis& a : axes) {
        pad.setAxis(a.axis, a.in);
        EXPECT_EQ(pad.axis(a.axis), a.out) << padAxisName(a.axis) << ' ' << a.in;
    }
    m.engine.queuePadButton(PadButton::West, true);  // boost, held
    m.frames(1);
    EXPECT_TRUE(keys.isHeld(Key::Shift));
    m.engine.setPadConnected(false);
    EXPECT_EQ(pad.axis(PadAxis::Steer), 0);
    EXPECT_FALSE(pad.isHeld(PadButton::West));
    EXPECT_FALSE(keys.isHeld(Key::Shift));
}

}  // namespace
}  // namespace rd
