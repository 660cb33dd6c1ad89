#include <gtest/gtest.h>

#include "engine/engine.h"
#include "racecontrols/AIBekletCs.h"

namespace rd {
namespace {

// On activation, adds a sibling after itself: the delay must reach it too.
class AddsSibling : public Behaviour {
    RD_COMPONENT(AddsSibling)
protected:
    void onCreate() override {
        auto late = object().parent()->createChild("Late");
        late->setActive(false);
    }
};

// A delay holder with children A (inactive), B (inactive, its child G inactive)
// and C (active, but switched off after the start by someone else).
struct Delay {
    Engine e;
    ObjectRef holder, a, b, g, c;
    explicit Delay(bool withChildren = true) {
        e.addScene("race", [this, withChildren](Engine& en) {
            holder = en.createRoot("OpponentStart");
            holder->addComponent<AIBekletCs>();
            if (!withChildren) return;
            a = holder->createChild("A");
            a->addComponent<AddsSibling>();
            a->setActive(false);
            b = holder->createChild("B");
            b->setActive(false);
            g = b->createChild("G");
            g->setActive(false);
            c = holder->createChild("C");
        });
        e.loadScene("race");
        e.frame(1.0f / 60);
    }
    double runUntilActive(ObjectRef o) {
        for (int i = 0; i < 1000 && !o->activeSelf(); ++i) e.frame(1.0f / 60);
        return e.time().unscaledTime();
    }
};

TEST(AIBekletCs, AfterOneGameSecondEveryDirectChildComesAliveInOneFrame) {
    Delay d;
    d.c->setActive(false);
    const double at = d.runUntilActive(d.a);
    EXPECT_NEAR(at, 1.0 + 1.0 / 60, 1e-6);  // the start frame, then one second
    EXPECT_TRUE(d.b->activeSelf());
    EXPECT_TRUE(d.c->activeSelf());
    ASSERT_EQ(d.holder->childCount(), 4);
    EXPECT_TRUE(d.holder->child(3)->activeSelf()) << "a child added during the activation";
    EXPECT_FALSE(d.g->activeSelf()) << "only direct children";
    EXPECT_EQ(d.e.errors().count, 0);
}

TEST(AIBekletCs, WaitsInGameTime) {
    Delay d;
    d.e.time().setTimeScale(0.3f);  // from the first frame after the start
    const double at = d.runUntilActive(d.a);
    EXPECT_NEAR(at, 1.0 / 0.3, 2.0 / 60);
}

TEST(AIBekletCs, WithoutChildrenItFinishesQuietly) {
    Delay d(false);
    for (int i = 0; i < 70; ++i) d.e.frame(1.0f / 60);
    Fields f;
    d.holder->getComponent<AIBekletCs>()->describe(f);
    EXPECT_EQ(f.str(), "enabled=1 finished=1");
    EXPECT_EQ(d.e.errors().count, 0);
}

}  // namespace
}  // namespace rd
