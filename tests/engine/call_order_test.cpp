/*
 * Checks the order in which the engine calls behaviours as objects are created, switched on and
 * off and destroyed, along with look-ups, the scene's listener and service ticks. Typically a test
 * builds a scene of recorders that write lines such as "a:start" to one log, loads it, runs frames
 * and compares the log with the expected sequence. Hooks on the recorders change the tree from
 * inside a call, so the passes are tested while they run. The log is declared before the engine
 * and so outlives the recorders writing to it.
 */
#include <gtest/gtest.h>

#include <utility>

#include "tests/engine/recorder.h"

namespace rd::test {
namespace {

constexpr float kDt = 1.0f / 60;

/// Two more behaviour types: the passes keep a list per type.
class Second : public Recorder {
    RD_COMPONENT(Second)
public:
    using Recorder::Recorder;
};
// Serves where a test needs a type the lists have not met yet, or a second type that states no
// order of its own.
class Third : public Recorder {
    RD_COMPONENT(Third)
public:
    using Recorder::Recorder;
};

/// Types that state their place: a feeder before the default, a reader after it.
class Feeder : public Recorder {
    RD_COMPONENT(Feeder)
public:
    // The lower number goes first: -100 puts this type ahead of those that state nothing, and
    // Reader's 100 puts that one behind them.
    static constexpr int kCallOrder = -100;
    using Recorder::Recorder;
};
class Reader : public Recorder {
    RD_COMPONENT(Reader)
public:
    static constexpr int kCallOrder = 100;
    using Recorder::Recorder;
};

/// The per-frame calls of `log`, in order.
Log frameCalls(const Log& log) {
    Log out;
    // Matches the end of the line, so creations, starts and the ":after" calls drop out and one
    // frame leaves one line per behaviour called.
    for (auto& l : log)
        if (l.ends_with(":frame")) out.push_back(l);
    return out;
}

TEST(CallOrder, EveryCreationOfALoadComesBeforeAnyStart) {
    Log log;
    Engine e;
    e.addScene("s", [&](Engine& en) {
        auto a = en.createRoot("A");
        a->addComponent<Recorder>(log, "a");
        auto b = a->createChild("B");
        b->addComponent<Recorder>(log, "b");
        auto off = b->addComponent<Recorder>(log, "off");
        off->setEnabled(false);  // created all the same, but never enabled
    });
    e.loadScene("s");
    e.frame(kDt);
    // Creation and enabling go in pairs, so a is enabled before b is even created. Only the starts
    // wait until the whole load is created, and "off" gets neither an enable nor a start.
    EXPECT_EQ(log, (Log{"a:create", "a:enable", "b:create", "b:enable", "off:create", "a:start", "b:start",
                        "a:frame", "b:frame", "a:after", "b:after"}));
}

TEST(CallOrder, TheCreationWalkIsLive) {
    Log log;
    Engine e;
    e.addScene("s", [&](Engine& en) {
        auto first = en.createRoot("First");
        auto later = en.createRoot("Later");
        auto sleeper = en.createRoot("Sleeper");
        sleeper->setActive(false);
        auto r = first->addComponent<Recorder>(log, "first");
        later->addComponent<Recorder>(log, "later");
        sleeper->addComponent<Recorder>(log, "sleeper");
        // The hook copies these handles because the builder's locals may be gone by the time it
        // runs.
        ObjectRef laterRef = later, sleeperRef = sleeper;
        r->onCreateDo = [laterRef, sleeperRef] {
            laterRef->setActive(false);   // skipped by the walk
            sleeperRef->setActive(true);  // gets its calls at once, and only once
        };
    });
    e.loadScene("s");
    e.frame(kDt);
    EXPECT_EQ(only(log, "first:create").size(), 1u);
    // Switched off before the walk reached it, so it has no creation line and no disable line
    // either: it was never enabled.
    EXPECT_EQ(only(log, "later").size(), 0u);
    // An exact list, so a second creation when the walk itself arrives at the sleeper would fail
    // here.
    EXPECT_EQ(only(log, "sleeper"),
              (Log{"sleeper:create", "sleeper:enable", "sleeper:start", "sleeper:frame", "sleeper:after"}));
    // The sleeper was brought to life inside first's creation call.
    EXPECT_EQ(log[1], "sleeper:create");
}

TEST(CallOrder, ActivatedMidFrameStartsInTheNextFrameBeforeItsFirstFrameCall) {
    Log log;
    Engine e;
    Ref<Recorder> waker;
    e.addScene("s", [&](Engine& en) {
        auto late = en.createRoot("Late");
        late->setActive(false);
        late->addComponent<Recorder>(log, "late");
        waker = en.createRoot("Waker")->addComponent<Recorder>(log, "waker");
        ObjectRef lateRef = late;
        waker->onFrameDo = [lateRef] { lateRef->setActive(true); };
    });
    e.loadScene("s");
    e.frame(kDt);
    // Creation and enabling happen within setActive, but the start waits for the next frame, and
    // without a start there is no frame or after call.
    EXPECT_EQ(only(log, "late"), (Log{"late:create", "late:enable"}));
    log.clear();
    e.frame(kDt);
    EXPECT_EQ(only(log, "late"), (Log{"late:start", "late:frame", "late:after"}));
}

TEST(CallOrder, AStartThatQueuesAnotherStartRunsItInTheSamePass) {
    Log log;
    Engine e;
    e.addScene("s", [&](Engine& en) {
        auto a = en.createRoot("A");
        auto r = a->addComponent<Recorder>(log, "a");
        ObjectRef aRef = a;
        // The new recorder joins while the starts are being run. It must still be started in that
        // pass, or it would miss this frame's frame and after calls.
        r->onStartDo = [aRef, &log] { aRef->addComponent<Recorder>(log, "added"); };
    });
    e.loadScene("s");
    e.frame(kDt);
    EXPECT_EQ(only(log, "added"),
              (Log{"added:create", "added:enable", "added:start", "added:frame", "added:after"}));
}

TEST(CallOrder, EnabledAndDisabledFollowAncestorsAndRepeatsChangeNothing) {
    Log log;
    Engine e;
    ObjectRef top, mid;
    Ref<Recorder> leaf;
    e.addScene("s", [&](Engine& en) {
        top = en.createRoot("Top");
        mid = top->createChild("Mid");
        leaf = mid->createChild("Leaf")->addComponent<Recorder>(log, "leaf");
    });
    e.loadScene("s");
    e.frame(kDt);
    log.clear();

    // One change to the tree and the calls it alone must cause; an empty list means that the
    // leaf's effective state did not change.
    struct Step {
        std::function<void()> act;
        Log expected;
    };
    const std::vector<Step> steps = {
        {[&] { top->setActive(false); }, {"leaf:disable"}},
        {[&] { top->setActive(false); }, {}},
        {[&] { mid->setActive(false); }, {}},  // already inactive in the hierarchy
        {[&] { top->setActive(true); }, {}},   // mid still holds it down
        {[&] { mid->setActive(true); }, {"leaf:enable"}},
        {[&] { leaf->setEnabled(false); }, {"leaf:disable"}},
        {[&] { leaf->setEnabled(false); }, {}},
        {[&] { top->setActive(false); }, {}},
        {[&] { leaf->setEnabled(true); }, {}},  // enabled, but its object is inactive
        {[&] { top->setActive(true); }, {"leaf:enable"}},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // Cleared before the act, not after it, because the calls under test are made inside
        // setActive and setEnabled.
        log.clear();
        steps[i].act();
        EXPECT_EQ(log, steps[i].expected) << "step " << i;
    }
}

TEST(CallOrder, DestroyedTestsUnsetAtOnceAndIsNotCalledAgain) {
    Log log;
    Engine e;
    ObjectRef doomed;
    Ref<Recorder> r;
    e.addScene("s", [&](Engine& en) {
        doomed = en.createRoot("Doomed");
        r = doomed->createChild("Child")->addComponent<Recorder>(log, "child");
    });
    e.loadScene("s");
    e.frame(kDt);
    log.clear();
    // Destroying the parent reaches the recorder on its child: the disable call comes before
    // destroy returns, and the handles to both already test false without a frame in between.
    destroy(*doomed);
    EXPECT_EQ(log, Log{"child:disable"});
    EXPECT_FALSE(doomed);
    EXPECT_FALSE(r);
    EXPECT_FALSE(e.find("Doomed"));
    // A handle to something destroyed throws when used, so stale access shows up as an error that
    // can be caught.
    EXPECT_THROW(r->isEnabled(), NullReferenceError);
    log.clear();
    e.frame(kDt);
    EXPECT_TRUE(log.empty());
}

TEST(CallOrder, DeactivatedDuringThePassIsNotCalledAfterwards) {
    Log log;
    Engine e;
    e.addScene("s", [&](Engine& en) {
        auto first = en.createRoot("First")->addComponent<Recorder>(log, "first");
        auto second = en.createRoot("Second");
        second->addComponent<Recorder>(log, "second");
        ObjectRef s = second;
        // First runs before second in the pass, so second is switched off while its own frame call
        // is still due.
        first->onFrameDo = [s] { s->setActive(false); };
    });
    e.loadScene("s");
    e.frame(kDt);
    EXPECT_EQ(only(log, "second:frame").size(), 0u);
    EXPECT_EQ(only(log, "second:after").size(), 0u);
    EXPECT_EQ(only(log, "second:disable").size(), 1u);
}

TEST(CallOrder, NoneThatComesAliveDuringThePassIsCalledInItWhateverItsType) {
    Log log;
    Engine e;
    e.addScene("s", [&](Engine& en) {
        auto first = en.createRoot("First")->addComponent<Recorder>(log, "first");
        const Ref<Second> moved = en.createRoot("Moved")->addComponent<Second>(log, "moved");
        const ObjectRef holder = en.createRoot("Holder");
        first->onFrameDo = [&log, moved, holder, done = false]() mutable {
            // The exchange gives false on the first call and true later, so the toggling happens
            // in one frame only and the second frame shows the settled order.
            if (std::exchange(done, true)) return;
            // Started already, so it is not waiting: only its place in the lists is new.
            moved->setEnabled(false);
            moved->setEnabled(true);
            holder->addComponent<Third>(log, "added");  // a type the lists have not seen
        };
    });
    e.loadScene("s");
    e.frame(kDt);
    // Re-enabled during the frame pass, it has lost its place there and gets no "moved:frame", but
    // it has started and is listed again in time for the after pass.
    EXPECT_EQ(only(log, "moved"), (Log{"moved:create", "moved:enable", "moved:start", "moved:disable",
                                       "moved:enable", "moved:after"}));
    EXPECT_EQ(only(log, "added"), (Log{"added:create", "added:enable"}));
    log.clear();
    e.frame(kDt);
    // Types that state no order run in the order they came alive: Recorder, then Second, then
    // Third.
    EXPECT_EQ(frameCalls(log), (Log{"first:frame", "moved:frame", "added:frame"}));
}

TEST(CallOrder, ADeclaredOrderComesBeforeTheOrderTypesCameAlive) {
    Log log;
    Engine e;
    Ref<Feeder> feeder;
    e.addScene("s", [&](Engine& en) {
        // Alive in the order reader, plain, feeder, a second plain type.
        en.createRoot("R")->addComponent<Reader>(log, "reader");
        en.createRoot("P")->addComponent<Recorder>(log, "plain");
        feeder = en.createRoot("F")->addComponent<Feeder>(log, "feeder");
        en.createRoot("T")->addComponent<Third>(log, "third");
    });
    e.loadScene("s");
    e.frame(kDt);
    log.clear();
    e.frame(kDt);
    // Reader came alive first yet runs last, and the feeder came third yet runs first. Plain and
    // third state no order, so they keep the one they came alive in.
    EXPECT_EQ(frameCalls(log), (Log{"feeder:frame", "plain:frame", "third:frame", "reader:frame"}));
    // Its type gone from the lists and back, the feeder still goes first.
    feeder->setEnabled(false);
    // A frame must pass with the feeder off, so that a whole pass runs without its type before it
    // returns.
    e.frame(kDt);
    feeder->setEnabled(true);
    log.clear();
    e.frame(kDt);
    EXPECT_EQ(frameCalls(log), (Log{"feeder:frame", "plain:frame", "third:frame", "reader:frame"}));
}

TEST(CallOrder, BehavioursGivingUpTheirPlacesLeaveTheOthersTheirCalls) {
    Log log;
    Engine e;
    Ref<Recorder> a, b, c;
    e.addScene("s", [&](Engine& en) {
        a = en.createRoot("A")->addComponent<Recorder>(log, "a");
        b = en.createRoot("B")->addComponent<Recorder>(log, "b");
        c = en.createRoot("C")->addComponent<Recorder>(log, "c");
        // Capturing b by reference is sound here because it is the test's own variable, not a
        // local of the builder.
        a->onFrameDo = [&b] { b->setEnabled(false); };  // the middle one, during the pass
    });
    e.loadScene("s");
    struct Step {
        std::function<void()> act;
        Log expected;
    };
    // The steps build on each other. Step 0 also runs the creations and starts; b, once
    // re-enabled, goes to the end of the list, giving a, c, b, and later c does the same, giving
    // b, c.
    const std::vector<Step> steps = {
        {[] {}, {"a:frame", "c:frame"}},
        {[&] {
             // Without this, a would switch b off again during the next frame.
             a->onFrameDo = nullptr;
             b->setEnabled(true);
         },
         {"a:frame", "c:frame", "b:frame"}},
        {[&] { c->setEnabled(false); }, {"a:frame", "b:frame"}},
        {[&] { destroy(a->object()); }, {"b:frame"}},
        {[&] { c->setEnabled(true); }, {"b:frame", "c:frame"}},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i].act();
        log.clear();
        e.frame(kDt);
        EXPECT_EQ(frameCalls(log), steps[i].expected) << "step " << i;
    }
}

TEST(CallOrder, LookUpsFollowHierarchyOrderAndSkipInactiveObjects) {
    Log log;
    Engine e;
    ObjectRef root;
    e.addScene("s", [&](Engine& en) {
        root = en.createRoot("Root");
        auto a = root->createChild("A");
        a->addComponent<Recorder>(log, "a");
        auto hidden = root->createChild("Hidden");
        hidden->setActive(false);
        hidden->addComponent<Recorder>(log, "hidden");
        auto b = a->createChild("B");
        auto off = b->addComponent<Recorder>(log, "b");
        off->setEnabled(false);  // disabled components are found too
    });
    e.loadScene("s");
    e.frame(kDt);
    auto all = root->getComponentsInChildren<Recorder>();
    // Hidden is left out because its object is inactive, while B's recorder counts although it is
    // disabled.
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0]->object().name(), "A");
    EXPECT_EQ(all[1]->object().name(), "B");
    EXPECT_EQ(root->find("A/B")->name(), "B");
    EXPECT_FALSE(root->find("A/C"));
    EXPECT_EQ(e.find("//B")->path(), "Root/A/B");
    // The search upwards begins at the object itself, so B finds its own recorder before A's.
    EXPECT_EQ(root->find("A/B")->getComponentInParent<Recorder>()->object().name(), "B");
    // Root has two children, A and Hidden, so index 3 is out of range and must throw.
    EXPECT_THROW(root->child(3), IndexError);
    EXPECT_FALSE(root->parent());
}

TEST(CallOrder, TheSceneListenerFollowsEveryChangeOfTheTree) {
    Engine e;
    ObjectRef first, second;
    Ref<AudioListener> a, b;
    e.addScene("s", [&](Engine& en) {
        first = en.createRoot("First");
        second = en.createRoot("Second");
        b = second->addComponent<AudioListener>();
    });
    e.loadScene("s");
    e.frame(kDt);
    // Asks the engine afresh at each call. Most checks below have no frame between change and
    // question, so the answer must be right at once.
    auto heard = [&]() -> std::string {
        const AudioListener* l = e.sceneListener();
        return l ? l->object().name() : "none";
    };
    EXPECT_EQ(heard(), "Second");
    a = first->createChild("Ears")->addComponent<AudioListener>();  // earlier in hierarchy order
    EXPECT_EQ(heard(), "Ears");
    a->setEnabled(false);
    EXPECT_EQ(heard(), "Second");
    a->setEnabled(true);
    first->setActive(false);
    EXPECT_EQ(heard(), "Second");
    first->setActive(true);
    EXPECT_EQ(heard(), "Ears");
    // Destroys just the listener component; the object Ears remains, and the choice falls back to
    // Second.
    destroy(*a);
    EXPECT_EQ(heard(), "Second");
    destroy(*second);
    EXPECT_EQ(heard(), "none");
    e.frame(kDt);
    EXPECT_EQ(heard(), "none");
}

TEST(CallOrder, ServiceTicksRunEveryFrameBetweenTheEventsAndTheFramePassInAnyScene) {
    Log log;
    Engine e;
    e.addScene("s", [&](Engine& en) { en.createRoot("A")->addComponent<Recorder>(log, "a"); });
    e.addScene("empty", [](Engine& en) { en.createRoot("Nothing"); });
    e.addServiceTick([&] {
        log.push_back("tick");
        throw NullReferenceError("from a tick");  // reported; the frame goes on
    });
    e.loadScene("s");
    e.frame(kDt);
    e.queueEvent([&] { log.push_back("event"); });
    e.frame(kDt);
    // In the first frame the start comes before the tick; in the second the queued event does.
    // Both times the tick comes before the frame pass.
    EXPECT_EQ(log, (Log{"a:create", "a:enable", "a:start", "tick", "a:frame", "a:after", "event", "tick",
                        "a:frame", "a:after"}));
    // One error for each of the two frames: the throw neither stops the frame nor removes the
    // tick.
    EXPECT_EQ(e.errors().count, 2);
    EXPECT_NE(e.errors().lines[0].find("service: NullReferenceError"), std::string::npos);

    e.loadScene("empty");
    e.frame(kDt);
    // No recorder lives in this scene, so the tick is the last line, which shows that ticks
    // outlast a change of scene.
    EXPECT_EQ(log.back(), "tick");
}

}  // namespace
}  // namespace rd::test
