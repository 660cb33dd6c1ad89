/*
 * Steps an engine by hand in fixed 1/60 s frames and checks when routines resume, what stops them
 * and how their errors are reported. Small behaviours start the routines and write frame numbers
 * into public vectors, which the tests read afterwards. Settings that onStart reads have to be
 * made in the scene's builder, before the first frame.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "tests/engine/recorder.h"

namespace rd::test {
namespace {

constexpr float kDt = 1.0f / 60;

/// Waits on one shared Wait and records the frame it resumed in.
class Waiter : public Behaviour {
    RD_COMPONENT(Waiter)
public:
    float seconds = 1;
    int routines = 1;
    std::vector<long> resumedAt;
    long frames = 0;

protected:
    void onStart() override {
        // Built here, after the scene's builder has set seconds. All the routines await this same
        // object, so a wait that kept its progress in the object could cut the later ones short.
        _wait = Wait(seconds);
        for (int i = 0; i < routines; ++i) startRoutine(WaitOnce());
    }
    void onFrame() override { ++frames; }

private:
    Routine WaitOnce() {
        co_await _wait;
        resumedAt.push_back(time().frameCount());
    }
    Wait _wait;
};

struct ScaleCase {
    float scale;
    long expectedFrame;  // -1: never within the frames run
    // GoogleTest prints a parameter through this operator, so a failing case shows its scale and
    // due frame.
    friend std::ostream& operator<<(std::ostream& o, const ScaleCase& c) {
        return o << "scale " << c.scale << ", due in frame " << c.expectedFrame;
    }
};

class RoutineTiming : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(RoutineTiming, OneSecondOfGameTimeFollowsTheTimeScale) {
    Engine e;
    Ref<Waiter> w;
    e.addScene("s", [&](Engine& en) {
        w = en.createRoot("W")->addComponent<Waiter>();
        w->routines = 3;  // three routines on one Wait, each the full length
    });
    e.time().setTimeScale(GetParam().scale);
    e.loadScene("s");
    // 400 frames go well past the latest due frame: at scale 0.3 one game second takes 60 / 0.3 =
    // 200 frames, which from frame 1 gives 201.
    for (int i = 0; i < 400; ++i) e.frame(kDt);
    if (GetParam().expectedFrame < 0) {
        EXPECT_TRUE(w->resumedAt.empty());
    } else {
        // Started in frame 1's start pass: due one game second later.
        EXPECT_EQ(w->resumedAt, (std::vector<long>(3, GetParam().expectedFrame)));
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, RoutineTiming,
                         ::testing::Values(ScaleCase{1.0f, 61}, ScaleCase{0.3f, 201}, ScaleCase{0.0f, -1}),
                         [](const auto& param) {
                             // Test names may not hold a dot, so 0.3 becomes "scale3".
                             return "scale" + std::to_string(static_cast<int>(param.param.scale * 10));
                         });

TEST(Routines, StartingRunsToTheFirstWaitAndTheRoutineOutlivesDisablingButNotDeactivation) {
    Engine e;
    Ref<Waiter> w;
    e.addScene("s", [&](Engine& en) { w = en.createRoot("W")->addComponent<Waiter>(); });
    e.loadScene("s");
    e.frame(kDt);
    w->setEnabled(false);
    for (int i = 0; i < 70; ++i) e.frame(kDt);
    EXPECT_EQ(w->resumedAt.size(), 1u) << "a disabled behaviour's routines go on";

    Ref<Waiter> w2;
    e.addScene("t", [&](Engine& en) { w2 = en.createRoot("W")->addComponent<Waiter>(); });
    e.loadScene("t");
    e.frame(kDt);
    w2->object().setActive(false);
    w2->object().setActive(true);  // no restart: the routine was dropped
    // A wait begun again on reactivation would need 60 frames, so 70 are enough to show it.
    for (int i = 0; i < 70; ++i) e.frame(kDt);
    EXPECT_TRUE(w2->resumedAt.empty());
}

class Stepper : public Behaviour {
    RD_COMPONENT(Stepper)
public:
    std::vector<long> frames;
    ObjectRef target;  // unset: the routine's second step raises

protected:
    void onStart() override { startRoutine(Steps()); }

private:
    Routine Steps() {
        frames.push_back(time().frameCount());
        co_await nextFrame;
        frames.push_back(time().frameCount());
        target->setActive(true);  // raises NullReferenceError: the routine ends here
        // Reached only if the raise did not end the routine; the -1 would then show up in the
        // compared vector.
        frames.push_back(-1);
    }
};

TEST(Routines, ARoutineThatRaisesEndsAndIsReported) {
    Engine e;
    Ref<Stepper> s;
    e.addScene("s", [&](Engine& en) { s = en.createRoot("S")->addComponent<Stepper>(); });
    e.loadScene("s");
    for (int i = 0; i < 5; ++i) e.frame(kDt);
    // Frame 1 is the start pass, which runs the routine up to its first co_await; frame 2 is the
    // step after it.
    EXPECT_EQ(s->frames, (std::vector<long>{1, 2}));
    EXPECT_EQ(e.errors().count, 1);
    EXPECT_NE(e.errors().lines.back().find("S: Stepper.routine: NullReferenceError"), std::string::npos);
}

struct Poke : Behaviour {
    RD_COMPONENT(Poke)
public:
    Routine Never() { co_await nextFrame; }
    void go() { startRoutine(Never()); }
};

TEST(Routines, StartingOnAnInactiveObjectDoesNothingAndIsReported) {
    Engine e;
    Ref<Waiter> w;
    e.addScene("s", [&](Engine& en) { w = en.createRoot("W")->addComponent<Waiter>(); });
    e.loadScene("s");
    e.frame(kDt);
    // A routine started from outside while the object is inactive.
    auto p = e.createRoot("P")->addComponent<Poke>();
    p->object().setActive(false);
    p->go();
    EXPECT_EQ(e.errors().count, 1);
}

}  // namespace
}  // namespace rd::test
