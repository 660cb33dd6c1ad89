/*
 * Runs small scenes on a real engine to check how errors, scene loads and widgets behave, then
 * checks number formatting and curves without one. The engine tests share one order: addScene
 * stores a builder, loadScene asks for it and the next frame runs it, so the Refs it fills are
 * usable only after that frame. Outcomes are read from counters, a Recorder's log and the engine's
 * error list.
 */
#include <gtest/gtest.h>

#include "platform/curves.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "tests/engine/recorder.h"

namespace rd::test {
namespace {

constexpr float kDt = 1.0f / 60;

/// Does two things a frame; the second reaches an unset reference.
class HalfDone : public Behaviour {
    RD_COMPONENT(HalfDone)
public:
    // The gap between the counters shows where a call stopped: before counts calls begun, after
    // only those that got past the failing statement.
    int before = 0, after = 0;
    ObjectRef missing;
    Array<int> small{1, 2, 3};
    bool indexFault = false;

protected:
    void onFrame() override {
        ++before;
        // The valid indexes of small are 0 to 2, so small[3] raises before anything is added and
        // after stays 0.
        if (indexFault) after += small[3];
        else missing->setActive(false);
        ++after;
    }
};

TEST(FailureModel, ANullReferenceStopsTheCallKeepsWhatWasDoneAndTheNextFrameTriesAgain) {
    Engine e;
    Ref<HalfDone> h, next;
    Log log;
    e.addScene("s", [&](Engine& en) {
        h = en.createRoot("Broken")->addComponent<HalfDone>();
        // Created between the two broken objects, so its log shows whether a raise in one
        // behaviour cuts off another.
        en.createRoot("Fine")->addComponent<Recorder>(log, "fine");
        next = en.createRoot("AlsoBroken")->addComponent<HalfDone>();
    });
    e.loadScene("s");
    e.frame(kDt);
    e.frame(kDt);
    EXPECT_EQ(h->before, 2);
    EXPECT_EQ(h->after, 0);
    EXPECT_EQ(next->before, 2) << "the passes go on after a call of the same type raised";
    // Two broken objects over two frames make four errors; entries 0 and 1 belong to frame 1, so 2
    // and 3 are those of frame 2.
    EXPECT_EQ(e.errors().count, 4);
    EXPECT_EQ(e.errors().lines[2], "frame 2: Broken: HalfDone.frame: NullReferenceError: unset reference");
    EXPECT_EQ(e.errors().lines[3],
              "frame 2: AlsoBroken: HalfDone.frame: NullReferenceError: unset reference");
    EXPECT_EQ(only(log, "fine:frame").size(), 2u) << "other behaviours still run";
}

TEST(FailureModel, AnIndexOutsideAnEngineArrayIsReportedTheSameWay) {
    Engine e;
    Ref<HalfDone> h;
    e.addScene("s", [&](Engine& en) {
        h = en.createRoot("Broken")->addComponent<HalfDone>();
        h->indexFault = true;
    });
    e.loadScene("s");
    e.frame(kDt);
    EXPECT_EQ(e.errors().lines.back(), "frame 1: Broken: HalfDone.frame: IndexError: index 3 outside 0..2");
    EXPECT_EQ(h->after, 0);
}

TEST(FailureModel, AListenerThatRaisesDoesNotStopTheOthers) {
    Engine e;
    Ref<Button> b;
    int ran = 0;
    e.addScene("s", [&](Engine& en) { b = en.createRoot("B")->addComponent<Button>(); });
    e.loadScene("s");
    e.frame(kDt);
    ObjectRef unset;
    // The raising listener is added first, so ran reaching 1 shows that the call went on past the
    // error.
    b->onClick.addListener([&] { unset->setActive(true); });
    b->onClick.addListener([&] { ++ran; });
    EXPECT_TRUE(b->click());
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(e.errors().count, 1);
}

struct ClassWide {
    static inline int loads = 0;
};

class CountsLoads : public Behaviour {
    RD_COMPONENT(CountsLoads)
protected:
    void onCreate() override { ++ClassWide::loads; }
};

TEST(Scenes, ALoadReplacesEverythingAtTheNextFrameWhileClassWideStateAndTimeScaleSurvive) {
    Engine e;
    Log log;
    // A static outlives the engine and the test, so a repeat in the same process would otherwise
    // add to the old count.
    ClassWide::loads = 0;
    e.addScene("one", [&](Engine& en) {
        en.createRoot("Old")->addComponent<Recorder>(log, "old");
        en.createRoot("Counter")->addComponent<CountsLoads>();
    });
    e.addScene("two", [&](Engine& en) { en.createRoot("New")->addComponent<CountsLoads>(); });
    e.loadScene("one");
    e.frame(kDt);
    EXPECT_EQ(e.activeSceneName(), "one");
    e.time().setTimeScale(0.3f);
    e.loadScene(1);
    EXPECT_TRUE(e.find("Old")) << "the load waits for the next frame";
    log.clear();
    e.frame(kDt);
    // The log was cleared just before this frame, so the old Recorder is shown to get its disable
    // and no last frame call.
    EXPECT_EQ(log, Log{"old:disable"});
    EXPECT_FALSE(e.find("Old"));
    EXPECT_TRUE(e.find("New"));
    EXPECT_EQ(e.activeSceneName(), "two");
    EXPECT_EQ(e.activeSceneBuildIndex(), 1);
    EXPECT_EQ(ClassWide::loads, 2);
    EXPECT_FLOAT_EQ(e.time().timeScale(), 0.3f);
    e.loadScene("nowhere");
    EXPECT_EQ(e.errors().count, 1);
}

TEST(Widgets, ValueChangedIsRaisedOnlyOnAChange) {
    Engine e;
    Ref<Slider> s;
    Ref<Toggle> t;
    Ref<Dropdown> d;
    e.addScene("s", [&](Engine& en) {
        auto o = en.createRoot("UI");
        s = o->addComponent<Slider>();
        t = o->addComponent<Toggle>();
        d = o->addComponent<Dropdown>();
    });
    e.loadScene("s");
    e.frame(kDt);
    std::vector<float> values;
    std::vector<bool> ons;
    std::vector<int> picks;
    s->onValueChanged.addListener([&](float v) { values.push_back(v); });
    t->onValueChanged.addListener([&](bool v) { ons.push_back(v); });
    d->onValueChanged.addListener([&](int v) { picks.push_back(v); });
    // Traced: 0.5 is raised, its repeat is not, 2 is raised as 1, so the 1 after it is silent, and
    // 0.25 is raised.
    for (float v : {0.5f, 0.5f, 2.0f, 1.0f, 0.25f}) s->setValue(v);  // 2 clamps to 1
    // The leading false here and the leading 0 below equal the starting values, so neither reaches
    // its listener.
    for (bool v : {false, true, true, false}) t->setIsOn(v);
    for (int v : {0, 1, 1, 2}) d->setValue(v);
    EXPECT_EQ(values, (std::vector<float>{0.5f, 1.0f, 0.25f}));
    EXPECT_EQ(ons, (std::vector<bool>{true, false}));
    EXPECT_EQ(picks, (std::vector<int>{1, 2}));
}

struct Probe : Button {
    RD_COMPONENT(Probe)
public:
    bool pressed() const { return isPressed(); }
};

TEST(Widgets, PressedNeedsAnActiveInteractableButtonInsideInteractableGroups) {
    Engine e;
    Ref<InteractionGroup> g;
    Ref<Probe> b;
    e.addScene("s", [&](Engine& en) {
        auto panel = en.createRoot("Panel");
        g = panel->addComponent<InteractionGroup>();
        b = panel->createChild("B")->addComponent<Probe>();
    });
    e.loadScene("s");
    e.frame(kDt);
    // No pointer release follows, so the later changes of pressed() come from the group or the
    // object's active state alone.
    b->onPointerDown();
    EXPECT_TRUE(b->pressed());
    g->interactable = false;
    EXPECT_FALSE(b->pressed());
    EXPECT_FALSE(b->click());
    g->interactable = true;
    b->object().setActive(false);
    EXPECT_FALSE(b->pressed());
}

TEST(Text, NumbersAreFormattedTheWayLabelsShowThem) {
    // 1/3 stops at seven digits, whole values carry no decimal point, and 1234567 stays out of
    // exponent form.
    const std::vector<std::pair<float, std::string>> cases = {
        {0.5f, "0.5"},           {2.0f, "2"}, {1.0f / 3.0f, "0.3333333"}, {250.0f, "250"}, {-1.25f, "-1.25"},
        {1234567.0f, "1234567"}, {0.0f, "0"}, {100.1f, "100.1"}};
    for (auto& [v, s] : cases) EXPECT_EQ(text::fromFloat(v), s) << v;
    EXPECT_EQ(text::fromInt(-42), "-42");
    EXPECT_TRUE(text::contains("Car (null)", "null"));
}

TEST(Curves, HermiteBetweenKeysAndClampedOutside) {
    const Curve line = Curve::linear(0, 0, 1, 2);
    EXPECT_FLOAT_EQ(line.evaluate(0.25f), 0.5f);
    EXPECT_FLOAT_EQ(line.evaluate(-3), 0);
    EXPECT_FLOAT_EQ(line.evaluate(9), 2);
    const Curve ease({{0, 0, 0, 0}, {1, 1, 0, 0}});  // flat tangents: smoothstep
    EXPECT_FLOAT_EQ(ease.evaluate(0.5f), 0.5f);
    // Smoothstep is 3t^2 - 2t^3; at 0.25 that is 0.1875 - 0.03125 = 0.15625.
    EXPECT_NEAR(ease.evaluate(0.25f), 0.15625f, 1e-6);
    // A curve without keys evaluates to 0 instead of failing.
    EXPECT_FLOAT_EQ(Curve().evaluate(0.5f), 0);
}

}  // namespace
}  // namespace rd::test
