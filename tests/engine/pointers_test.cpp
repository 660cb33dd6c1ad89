/*
 * Sends pointer events through the engine to small canvases and checks which widget is hit and
 * which handlers run. The first six tests build the PointerFixture scene, whose Probe widgets
 * count their callbacks; the last three build scenes of their own for sliders, toggles, dropdowns
 * and the widget order. Events mostly go straight to dispatch, so their effects can be checked on
 * the next line; the error test queues them and runs a frame instead. What a pointer id is over or
 * holds lasts from one event to the next, so the order of the steps within a test matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/widget_order.h"
#include "platform/screen.h"
#include "platform/ui.h"
#include "tests/support/scene_fixture.h"

namespace rd {
namespace {

/// Counts what the event system calls on it.
struct Probe : Button {
    RD_COMPONENT(Probe)
public:
    int enters = 0, exits = 0, downs = 0, ups = 0, clicks = 0;
    // Makes onPointerDown throw, but only after the base handler and the counter have run.
    bool throwOnDown = false;
    bool pressed() const { return isPressed(); }
    void onPointerEnter() override {
        Button::onPointerEnter();
        ++enters;
    }
    void onPointerExit() override {
        Button::onPointerExit();
        ++exits;
    }
    void onPointerDown() override {
        // Must come before the throw below, so that Button has handled the press even when this
        // handler then fails.
        Button::onPointerDown();
        ++downs;
        if (throwOnDown) throw NullReferenceError("Probe.target");
    }
    void onPointerUp() override {
        Button::onPointerUp();
        ++ups;
    }
};

// Gives the object a rectangle measured from its parent's corner: Locked at 0,0 inside Group at
// 600,0 ends up at 600..700 x 0..100 on the canvas. The returned Ref lets callers chain on to
// object() and add a widget in the same expression.
Ref<WidgetRect> placeAt(SceneObject& o, Rect r) {
    auto rect = o.addComponent<WidgetRect>();
    rect->setLayout(RectLayout::at({0, 0}, {0, 0}, {r.x, r.y}, {r.w, r.h}));
    return rect;
}

/// A canvas of overlapping widgets, drawn bottom to top in this order:
///   Back     0..400 x 0..400
///   Back/Child       100..200 x 100..200   (a child: above its parent)
///   Front          300..500 x 300..500      (a later sibling: above Back)
///   Group (InteractionGroup) / Locked   600..700 x 0..100
///   Hidden         600..700 x 200..300      (inactive object)
///   Disabled       600..700 x 400..500      (disabled component)
///   Shy            800..900 x 0..100        (not interactable itself) above Under, same place
struct PointerFixture : rdtest::SceneFixture {
    // Set by the scene builder when the scene loads, which the constructor does last, so a test
    // can use them at once.
    Ref<Probe> back, child, front, locked, hidden, disabled, shy, under;
    Ref<InteractionGroup> group;
    ObjectRef root;

    PointerFixture() {
        // The builder captures `this` and writes into the fixture's members, so the fixture has to
        // stay where it was constructed.
        engine.addScene("ui", [this](Engine& e) {
            root = e.createRoot("UI");
            root->addComponent<Canvas>();
            // Siblings are drawn in the order they are created, the later one above, so the order
            // of these calls is part of what the tests check.
            auto add = [&](SceneObject& parent, const char* name, Rect r) {
                auto o = parent.createChild(name);
                placeAt(*o, r);
                return o->addComponent<Probe>();
            };
            back = add(*root, "Back", {0, 0, 400, 400});
            // The child's rectangle is relative to its parent's.
            child = add(back->object(), "Child", {100, 100, 100, 100});
            front = add(*root, "Front", {300, 300, 200, 200});
            auto g = root->createChild("Group");
            // The group has a rectangle but no Probe, so only Locked can be hit in this place.
            placeAt(*g, {600, 0, 100, 100});
            group = g->addComponent<InteractionGroup>();
            locked = add(*g, "Locked", {0, 0, 100, 100});
            hidden = add(*root, "Hidden", {600, 200, 100, 100});
            hidden->object().setActive(false);
            disabled = add(*root, "Disabled", {600, 400, 100, 100});
            disabled->setEnabled(false);
            // Has to be made before Shy so that it lies beneath it; the other way round, a hit on
            // Under would not show that Shy is passed over.
            under = add(*root, "Under", {800, 0, 100, 100});
            shy = add(*root, "Shy", {800, 0, 100, 100});
            shy->setInteractable(false);
        });
        load("ui");
    }

    // Gives the object's name rather than the widget, so that a failed check prints something
    // readable; an empty hit becomes "none".
    std::string hitAt(float x, float y) {
        const auto hit = engine.pointers().hitTest({x, y});
        return hit ? hit.widget->object().name() : "none";
    }
    // Dispatches at once, without waiting for a frame. With `hovers` false the pointer acts as a
    // finger, which exists only while it is down; with true it acts as a mouse, which can be over
    // a widget without pressing.
    PointerEvents::Hit send(int id, PointerPhase phase, float x, float y, bool hovers = false) {
        return engine.pointers().dispatch({id, phase, {x, y}, hovers});
    }
    void tap(int id, float x, float y) {
        send(id, PointerPhase::Down, x, y);
        send(id, PointerPhase::Up, x, y);
    }
};

TEST(Pointers, TheTopmostLiveInteractableWidgetIsHit) {
    PointerFixture f;
    struct Case {
        Vec2 at;
        const char* expected;
    };
    // 350,350 and 399,399 lie in both Back and Front, and Front wins as the later sibling, while
    // 299,299 is just short of Front. 400,50 hits nothing because a rectangle's far edge is not
    // part of it: Back ends before 400. At 850,50 the hit falls through Shy to Under.
    const Case cases[] = {
        {{50, 50}, "Back"},    {{150, 150}, "Child"}, {{350, 350}, "Front"}, {{450, 450}, "Front"},
        {{399, 399}, "Front"}, {{299, 299}, "Back"},  {{650, 50}, "Locked"}, {{650, 250}, "none"},
        {{650, 450}, "none"},  {{850, 50}, "Under"},  {{1000, 50}, "none"},  {{400, 50}, "none"},
        {{-1, -1}, "none"},
    };
    for (const Case& c : cases) EXPECT_EQ(f.hitAt(c.at.x, c.at.y), c.expected) << c.at.x << "," << c.at.y;

    // Only the group is switched; Locked itself stays interactable, so the block has to come from
    // its ancestor.
    f.group->interactable = false;
    EXPECT_EQ(f.hitAt(650, 50), "none") << "blocked by its group";
    f.group->interactable = true;
    f.child->object().setActive(false);
    EXPECT_EQ(f.hitAt(150, 150), "Back") << "an inactive child lets its parent be hit";
    f.back->object().setActive(false);
    EXPECT_EQ(f.hitAt(50, 50), "none") << "a hidden parent hides its children";
    // Both widgets were off from the moment the scene was built, so this shows that they join the
    // hit test later without a reload.
    f.hidden->object().setActive(true);
    f.disabled->setEnabled(true);
    EXPECT_EQ(f.hitAt(650, 250), "Hidden");
    EXPECT_EQ(f.hitAt(650, 450), "Disabled");
}

TEST(Pointers, AClickIsADownAndAnUpOnTheSameWidget) {
    PointerFixture f;
    int clicked = 0;
    f.front->onClick.addListener([&] { ++clicked; });
    f.tap(1, 350, 350);
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(f.front->downs, 1);
    EXPECT_EQ(f.front->ups, 1);
    EXPECT_EQ(f.front->enters, 1);
    EXPECT_EQ(f.front->exits, 1) << "a finger leaves when it lifts";

    // Pressed on Front, slid off to Back and lifted there: no click anywhere;
    // enter and exit follow the finger while it is held.
    f.send(2, PointerPhase::Down, 350, 350);
    // The press stays with Front while the finger is over Back: enter and exit follow the
    // position, the held state does not.
    f.send(2, PointerPhase::Move, 50, 50);
    EXPECT_EQ(f.front->exits, 2);
    EXPECT_EQ(f.back->enters, 1);
    EXPECT_TRUE(f.front->pressed()) << "still held";
    f.send(2, PointerPhase::Up, 50, 50);
    EXPECT_EQ(clicked, 1);
    // Front gets the up although the finger lifted over Back, because the up goes to the widget
    // that was pressed. Without it Front would stay pressed.
    EXPECT_EQ(f.front->ups, 2);
    EXPECT_FALSE(f.front->pressed());
    EXPECT_EQ(f.back->clicks + f.back->downs, 0);

    // Cancelled: the press ends without a click.
    f.send(3, PointerPhase::Down, 350, 350);
    // The position is the same as for a tap, so only the phase keeps this from being a click.
    f.send(3, PointerPhase::Cancel, 350, 350);
    EXPECT_EQ(clicked, 1);
    EXPECT_FALSE(f.front->pressed());
    // Pointers 1, 2 and 3 have all ended by now, two by Up and one by Cancel, and a finger is
    // forgotten either way.
    EXPECT_EQ(f.engine.pointers().pointerCount(), 0);
}

TEST(Pointers, AMouseHoversAndStaysOverWhatItClicked) {
    PointerFixture f;
    // No button is down yet; hovering alone is enough to enter the widget.
    f.send(0, PointerPhase::Move, 350, 350, true);
    EXPECT_EQ(f.front->enters, 1);
    f.send(0, PointerPhase::Down, 350, 350, true);
    f.send(0, PointerPhase::Up, 350, 350, true);
    // Unlike a finger, a mouse is still there after its Up, so lifting brings no exit.
    EXPECT_EQ(f.front->exits, 0);
    EXPECT_EQ(f.engine.pointers().under(0).get(), f.front.get());
    // This point is outside every widget, so leaving Front is the only effect.
    f.send(0, PointerPhase::Move, 1000, 1000, true);
    EXPECT_EQ(f.front->exits, 1);
    // A finger that is not down is nobody: a move of it does nothing.
    EXPECT_FALSE(f.send(7, PointerPhase::Move, 350, 350));
    // The one enter is still the mouse's; pointer 7 added none.
    EXPECT_EQ(f.front->enters, 1);
}

TEST(Pointers, SeveralFingersAreTrackedEachOnItsOwn) {
    PointerFixture f;
    int frontClicks = 0, backClicks = 0;
    f.front->onClick.addListener([&] { ++frontClicks; });
    f.back->onClick.addListener([&] { ++backClicks; });
    f.send(1, PointerPhase::Down, 450, 450);  // held on Front
    f.tap(2, 50, 50);                         // Back tapped meanwhile
    EXPECT_EQ(backClicks, 1);
    EXPECT_TRUE(f.front->pressed());
    // A second finger on the held widget: one down, and the press lasts
    // until the last of them lifts.
    f.send(3, PointerPhase::Down, 350, 350);
    EXPECT_EQ(f.front->downs, 1);
    // Finger 3 still holds Front, so this lift must not release it. For both fingers together,
    // Front ends with one down, one up, one exit and one click.
    f.send(1, PointerPhase::Up, 450, 450);
    EXPECT_TRUE(f.front->pressed());
    EXPECT_EQ(f.front->exits, 0) << "the other finger is still on it";
    f.send(3, PointerPhase::Up, 350, 350);
    EXPECT_FALSE(f.front->pressed());
    EXPECT_EQ(f.front->ups, 1);
    EXPECT_EQ(f.front->exits, 1);
    EXPECT_EQ(frontClicks, 1) << "the last finger up on it clicks";
}

TEST(Pointers, APressEndedWhileItsWidgetWasInactiveIsOverWhenItComesBack) {
    PointerFixture f;
    int downEvents = 0, upEvents = 0, clicked = 0;
    f.front->onPointerDownEvent.addListener([&] { ++downEvents; });
    f.front->onPointerUpEvent.addListener([&] { ++upEvents; });
    f.front->onClick.addListener([&] { ++clicked; });
    // One round for each way a press can end. The counters are not reset between rounds, so the
    // totals of 2 below mean one down and one up event per round.
    for (PointerPhase end : {PointerPhase::Up, PointerPhase::Cancel}) {
        f.send(1, PointerPhase::Down, 350, 350);
        f.front->object().setActive(false);
        // Arrives while Front is inactive and cannot be hit; the press still has to end, or Front
        // would come back looking held.
        f.send(1, end, 350, 350);
        f.front->object().setActive(true);
        EXPECT_FALSE(f.front->pressed());
    }
    EXPECT_EQ(downEvents, 2);
    EXPECT_EQ(upEvents, 2) << "every reported press is let go";
    // With Front inactive, 350,350 belongs to Back, so even the round that ends in Up is no click
    // on Front.
    EXPECT_EQ(clicked, 0);
}

TEST(Pointers, AnErrorInAWidgetHandlerIsReportedAndTheEventGoesOn) {
    PointerFixture f;
    f.front->throwOnDown = true;
    // Queued rather than dispatched, so that both events go through the engine's own frame and its
    // error reporting.
    f.engine.queuePointer({1, PointerPhase::Down, {350, 350}, false});
    f.engine.queuePointer({1, PointerPhase::Up, {350, 350}, false});
    // A single frame delivers both events, the Up after the Down that throws.
    f.frames(1);
    EXPECT_EQ(f.engine.errors().count, 1);
    // The entry names the object's path, the component, the handler and the error; only this part
    // of the line is compared, so other text around it may change.
    EXPECT_NE(f.engine.errors().lines.back().find("UI/Front: Probe.pointer down: NullReferenceError"),
              std::string::npos)
        << f.engine.errors().lines.back();
    EXPECT_EQ(f.front->ups, 1) << "the rest of the event and the next one still arrive";
}

TEST(Pointers, ASliderFollowsItsPointerAlongItsRectangle) {
    rdtest::SceneFixture f;
    Ref<Slider> slider;
    std::vector<float> seen;
    f.engine.addScene("s", [&](Engine& e) {
        auto ui = e.createRoot("UI");
        ui->addComponent<Canvas>();
        auto o = ui->createChild("Volume");
        placeAt(*o, {100, 100, 400, 50});
        slider = o->addComponent<Slider>();
        slider->minValue = 10;
        slider->maxValue = 20;
        slider->onValueChanged.addListener([&](float v) { seen.push_back(v); });
    });
    f.load("s");
    PointerEvents& p = f.engine.pointers();
    p.dispatch({1, PointerPhase::Down, {200, 120}, false});
    // The slider spans x 100..500 for values 10..20, so x 200 is a quarter of the way: 10 + 0.25 *
    // 10 = 12.5. In the same way x 400 gives 17.5.
    EXPECT_FLOAT_EQ(slider->value(), 12.5f);
    p.dispatch({1, PointerPhase::Move, {400, 300}, false});  // off the slider: still dragging
    EXPECT_FLOAT_EQ(slider->value(), 17.5f);
    p.dispatch({1, PointerPhase::Move, {900, 120}, false});
    // x 900 is past the right end, and the value stops at the maximum.
    EXPECT_FLOAT_EQ(slider->value(), 20);
    p.dispatch({1, PointerPhase::Up, {900, 120}, false});
    // x 100 is the slider's left end, so a drag here would have set the value to 10.
    p.dispatch({2, PointerPhase::Move, {100, 120}, true});  // hovering, not dragging
    EXPECT_FLOAT_EQ(slider->value(), 20);
    // One call per change: neither the Up at the old position nor the hovering pointer adds an
    // entry.
    EXPECT_EQ(seen, (std::vector<float>{12.5f, 17.5f, 20}));
}

TEST(Pointers, ATapFlipsAToggleAndADropdownPicksTheOptionTapped) {
    rdtest::SceneFixture f;
    Ref<Toggle> toggle;
    Ref<Dropdown> dropdown;
    Ref<Button> below;
    int belowClicks = 0;
    std::vector<int> picked;
    f.engine.addScene("s", [&](Engine& e) {
        auto ui = e.createRoot("UI");
        ui->addComponent<Canvas>();
        auto t = ui->createChild("Toggle");
        placeAt(*t, {0, 0, 100, 100});
        toggle = t->addComponent<Toggle>();
        auto d = ui->createChild("Mode");
        placeAt(*d, {200, 0, 300, 60});
        dropdown = d->addComponent<Dropdown>();
        dropdown->options = {"A", "B", "C"};
        dropdown->onValueChanged.addListener([&](int i) { picked.push_back(i); });
        // Drawn above the dropdown, where its list opens: the open list covers it.
        auto b = ui->createChild("Below");
        // Covers y 60..260 and so all three option rows, which take y 60..240 when the list is
        // open.
        placeAt(*b, {200, 60, 300, 200});
        below = b->addComponent<Button>();
        below->onClick.addListener([&] { ++belowClicks; });
    });
    f.load("s");
    PointerEvents& p = f.engine.pointers();
    auto tap = [&](float x, float y) {
        p.dispatch({1, PointerPhase::Down, {x, y}, false});
        p.dispatch({1, PointerPhase::Up, {x, y}, false});
    };
    tap(50, 50);
    EXPECT_TRUE(toggle->isOn());
    tap(50, 50);
    EXPECT_FALSE(toggle->isOn());

    tap(300, 30);
    ASSERT_TRUE(dropdown->isExpanded());
    EXPECT_EQ(p.openDropdown().get(), dropdown.get());
    // Rows are as high as the dropdown and start right below it, so option i begins at y 60 + 60 *
    // i; option 2 is at 180.
    EXPECT_EQ(dropdown->optionRect(2), (Rect{200, 180, 300, 60}));
    tap(300, 150);  // option 1: 120..180
    EXPECT_FALSE(dropdown->isExpanded());
    EXPECT_EQ(dropdown->value(), 1);
    EXPECT_EQ(belowClicks, 0) << "the list was above it";

    // A tap beside the open list only closes it.
    tap(300, 30);
    tap(50, 50);
    EXPECT_FALSE(dropdown->isExpanded());
    // The closing tap landed on the toggle, which would have flipped on had the tap reached it.
    EXPECT_FALSE(toggle->isOn());
    // Pressed on one option, released on another: nothing picked.
    tap(300, 30);
    // y 100 is in option 0 (60..120) and y 220 in option 2 (180..240).
    p.dispatch({1, PointerPhase::Down, {300, 100}, false});
    p.dispatch({1, PointerPhase::Up, {300, 220}, false});
    EXPECT_EQ(dropdown->value(), 1);
    // The list was not tapped open again, so this pick also shows that the mismatched release left
    // it open.
    tap(300, 220);
    EXPECT_EQ(dropdown->value(), 2);
    // Closed, the same place is the button's again.
    tap(300, 150);
    EXPECT_EQ(belowClicks, 1);
    // Only real picks are reported; opening the list, closing it and the mismatched release add
    // nothing.
    EXPECT_EQ(picked, (std::vector<int>{1, 2}));
}

TEST(Pointers, TheHitOrderIsTheWidgetOrderAndFollowsItsChanges) {
    // Two canvases, the one made first sorted above; in each, hierarchy order.
    rdtest::SceneFixture f;
    Ref<Canvas> high;
    f.engine.addScene("s", [&](Engine& e) {
        auto top = e.createRoot("High");
        high = top->addComponent<Canvas>();
        // Puts this canvas above Low, which keeps its default order; the change to -1 further down
        // puts it beneath.
        high->setSortOrder(5);
        placeAt(*top->createChild("Over"), {0, 0, 200, 200})->object().addComponent<Probe>();
        auto low = e.createRoot("Low");
        low->addComponent<Canvas>();
        auto back = low->createChild("Back");
        placeAt(*back, {0, 0, 400, 400});
        back->addComponent<Probe>();
        placeAt(*back->createChild("Inner"), {50, 50, 100, 100});  // a panel: drawn, never hit
        placeAt(*low->createChild("Front"), {100, 100, 200, 200})->object().addComponent<Probe>();
        auto later = low->createChild("Later");
        placeAt(*later, {0, 0, 400, 400})->object().addComponent<Probe>();
        later->setActive(false);
    });
    f.load("s");
    // Lists the entries from bottom to top, with a star on those that carry a target for the
    // pointer.
    auto order = [&] {
        std::string names;
        for (const WidgetOrder::Entry& e : f.engine.widgetOrder().entries())
            names += e.object->name() + (e.target ? "* " : " ");
        return names;
    };
    auto hit = [&](float x, float y) {
        const auto h = f.engine.pointers().hitTest({x, y});
        return h ? h.widget->object().name() : "none";
    };
    // Runs the other way from order(): topmost first, and only entries with a target, so Inner is
    // missing from it.
    auto targets = [&] {
        std::string names;
        for (const Ref<Selectable>& t : f.engine.pointers().targets()) names += t->object().name() + " ";
        return names;
    };
    // Later is inactive and therefore in neither list.
    EXPECT_EQ(order(), "Back* Inner Front* Over* ");
    EXPECT_EQ(targets(), "Over Front Back ");
    EXPECT_EQ(hit(150, 150), "Over");
    // Over ends at 200, so here Front (100..300) lies on top, with Back beneath it.
    EXPECT_EQ(hit(250, 250), "Front");
    EXPECT_EQ(hit(75, 300), "Back") << "a panel without a widget lets the pointer through";

    // No frame runs between this change and the checks, here and in the steps below, so the order
    // has to be up to date as soon as it is asked for.
    high->setSortOrder(-1);
    EXPECT_EQ(order(), "Over* Back* Inner Front* ");
    EXPECT_EQ(hit(150, 150), "Front");
    EXPECT_EQ(hit(20, 20), "Back");

    f.engine.find("Low/Later")->setActive(true);
    EXPECT_EQ(order(), "Over* Back* Inner Front* Later* ");
    // Later covers all of Low's other widgets and is its last child, so it takes the hit from
    // Front.
    EXPECT_EQ(hit(150, 150), "Later");
    destroy(*f.engine.find("Low/Later"));
    EXPECT_EQ(order(), "Over* Back* Inner Front* ");
    placeAt(*f.engine.find("Low/Back")->createChild("New"), {0, 0, 50, 50})->object().addComponent<Probe>();
    // A parent comes before its children and a whole subtree before the next sibling, so New,
    // though made last, goes after Inner and before Front.
    EXPECT_EQ(order(), "Over* Back* Inner New* Front* ");
    EXPECT_EQ(hit(20, 20), "New");
    // A panel that becomes a widget is hit, and no longer once its widget is gone.
    const Ref<Probe> inner = f.engine.find("Low/Back/Inner")->addComponent<Probe>();
    // 75,75 is inside Inner (50..150) but outside New (0..50), so New cannot take this hit.
    EXPECT_EQ(hit(75, 75), "Inner");
    // Destroys the component, not the object: Inner stays in the order as a plain panel without
    // its star, and the hit goes to Back again.
    destroy(*inner);
    EXPECT_EQ(order(), "Over* Back* Inner New* Front* ");
    EXPECT_EQ(hit(75, 75), "Back");
}

}  // namespace
}  // namespace rd
