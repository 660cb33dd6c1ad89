#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "carsound/MufflerCrackleRandom.h"
#include "engine/engine.h"
#include "tests/support/scene_fixture.h"

namespace rd::test {
namespace {

constexpr float kDt = 0.01f;

/// An engine-sound component fed by the test, with a crackle on a child and a
/// listener beside it. Clips last 0.1 s.
struct CrackleRig : rdtest::SceneFixture {
    Ref<EngineSound> sound;
    Ref<MufflerCrackleRandom> crackle;
    ObjectRef listener;

    explicit CrackleRig(int clips = 2, OptimisationMode mode = OptimisationMode::Pause) {
        frameTime = kDt;
        AudioSourceOptimiser::resetReady();
        for (int i = 0; i < clips; ++i)
            engine.assets().addClip(
                std::make_shared<AudioClip>("pop/" + std::to_string(i), 1000, 1, std::vector<float>(100)));
        engine.addScene("crackle", [this, clips, mode](Engine& e) {
            listener = e.createRoot("Listener");
            const Ref<AudioListener> ears = listener->addComponent<AudioListener>();
            const ObjectRef car = e.createRoot("Engine");
            sound = car->addComponent<EngineSound>();
            sound->listener = ears;
            sound->optimisationMode = mode;
            sound->maxRPM = 7000;
            sound->engineRPM = 3000;
            crackle = car->createChild("Crackle")->addComponent<MufflerCrackleRandom>();
            for (int i = 0; i < clips; ++i)
                crackle->crackleClip.push_back(e.assets().clip("pop/" + std::to_string(i)));
            crackle->crackleVolCurve = Curve::constant(1);
        });
        engine.loadScene("crackle");
        frames(1);
    }

    void gas(bool on) { sound->gasPedalPressing = on; }
    double now() { return engine.time().time(); }
    unsigned plays() const { return crackle->crackleSound ? crackle->crackleSound->playCount() : 0; }
    /// Runs until the crackle source starts a play; returns the game time of that frame.
    double untilPlayed(double limit = 5) {
        const unsigned before = plays();
        for (double end = now() + limit; now() < end;) {
            frames(1);
            if (plays() > before) return now();
        }
        return std::numeric_limits<double>::infinity();
    }
};

TEST(MufflerCrackleRandom, LiftOffRunsOneEpisode) {
    CrackleRig rig;
    ASSERT_TRUE(rig.crackle->crackleSound) << "the optimiser makes the source in the first frame";
    EXPECT_FALSE(rig.crackle->crackleSound->isPlaying());
    EXPECT_EQ(rig.crackle->crackleSound->volume, 0);

    rig.gas(true);
    rig.frames(1);
    EXPECT_EQ(rig.crackle->oneShotController, 1);
    rig.gas(false);
    rig.frames(1);
    const double released = rig.now();
    EXPECT_EQ(rig.crackle->oneShotController, 2);

    // The step of the release frame still saw state 1: the signal comes one frame later,
    // and the clip half a second after that.
    EXPECT_NEAR(rig.untilPlayed() - released, kDt + 0.5, 1e-4);
    EXPECT_EQ(rig.crackle->crackleSound->pitch, 1);
    EXPECT_EQ(rig.crackle->crackleSound->volume, 1);
    EXPECT_FALSE(rig.crackle->crackleSound->loop) << "the trigger flag never stays set";

    // playTime after the delayed start the state goes back to idle and the source is paused.
    rig.seconds(1.9);
    EXPECT_EQ(rig.crackle->oneShotController, 2);
    rig.seconds(0.2);
    EXPECT_EQ(rig.crackle->oneShotController, 0);
    ASSERT_TRUE(rig.crackle->crackleSound);
    EXPECT_FALSE(rig.crackle->crackleSound->isPlaying());
    // The next one needs the throttle again.
    const unsigned after = rig.plays();
    rig.seconds(4);
    EXPECT_EQ(rig.plays(), after);
    EXPECT_EQ(rig.engine.errors().count, 0);
}

TEST(MufflerCrackleRandom, OneFrameReleaseArmsTheNextRelease) {
    CrackleRig rig;
    rig.gas(true);
    rig.frames(2);
    rig.gas(false);
    rig.frames(1);
    rig.gas(true);
    rig.frames(1);
    EXPECT_EQ(rig.crackle->oneShotController, 2) << "stays 2 with the throttle pressed again";
    EXPECT_EQ(rig.untilPlayed(1.5), std::numeric_limits<double>::infinity())
        << "the single frame signalled nothing";

    rig.gas(false);
    rig.frames(1);
    const double released = rig.now();
    EXPECT_NEAR(rig.untilPlayed() - released, 0.5, 1e-4) << "signals from the first frame";
}

TEST(MufflerCrackleRandom, RevLimiterPlaysBackToBackWithoutDelay) {
    CrackleRig rig;
    rig.sound->maxRPMSource = rig.sound->object().addComponent<AudioSource>();
    rig.crackle->pitchMultiplier = 1.3f;
    rig.crackle->masterVolume = 0.5f;
    rig.gas(true);
    rig.frames(2);
    rig.sound->engineRPM = 7000;
    rig.frames(1);
    EXPECT_EQ(rig.crackle->oneShotController, 2);
    ASSERT_TRUE(rig.crackle->crackleSound->isPlaying()) << "at once, in the frame the limit is reached";
    EXPECT_FLOAT_EQ(rig.crackle->crackleSound->pitch, 1.3f);
    EXPECT_FLOAT_EQ(rig.crackle->crackleSound->volume, 0.5f);

    const unsigned first = rig.plays();
    rig.seconds(1);
    EXPECT_GE(rig.plays(), first + 8) << "0.1 s clips, one after the other";
    rig.seconds(4);
    EXPECT_EQ(rig.crackle->oneShotController, 2) << "this path starts no episode end";

    rig.sound->maxRPMSource = {};  // no rev-limiter layer: no limiter crackle
    const unsigned before = rig.plays();
    rig.seconds(1);
    EXPECT_EQ(rig.plays(), before);
}

TEST(MufflerCrackleRandom, EarliestOfTheRandomDelaysPlays) {
    CrackleRig rig;
    rig.crackle->isDelayRandom = true;
    rig.gas(true);
    rig.frames(1);
    rig.gas(false);
    rig.frames(1);
    // Every frame until the clip plays signals again and starts a routine with
    // the delay drawn in that frame.
    double due = std::numeric_limits<double>::infinity();
    double firstSignal = -1;
    for (int i = 0; i < 200 && rig.plays() == 0; ++i) {
        rig.frames(1);
        if (rig.plays() > 0) break;
        if (firstSignal < 0) firstSignal = rig.now();
        due = std::min(due, rig.now() + rig.crackle->_startDelay.seconds());
    }
    ASSERT_GT(rig.plays(), 0u);
    EXPECT_GE(rig.now() + 1e-5, due);
    EXPECT_LT(rig.now() - kDt, due - 1e-5) << "not a frame later than the earliest";
    EXPECT_GE(due - firstSignal, 0.25 - 1e-5);
    EXPECT_LE(due - firstSignal, 1.0 + 1e-5);
}

TEST(MufflerCrackleRandom, EveryWaitForCrackleResetsTheState) {
    CrackleRig rig;
    rig.gas(true);
    rig.frames(1);
    rig.gas(false);
    rig.frames(1);
    rig.untilPlayed();
    rig.seconds(2.05);  // just past the first routine's end
    EXPECT_EQ(rig.crackle->oneShotController, 0);

    // A new episode begins while later routines of the old one still wait: each
    // of their ends puts the state back to idle, in the frame's routine pass.
    rig.gas(true);
    rig.frames(1);
    EXPECT_EQ(rig.crackle->oneShotController, 0);
    rig.seconds(3);
    EXPECT_EQ(rig.crackle->oneShotController, 1) << "once the old routines are over";
    rig.gas(false);
    rig.frames(1);
    EXPECT_EQ(rig.crackle->oneShotController, 2);
}

TEST(MufflerCrackleRandom, OptimisationModes) {
    struct Case {
        OptimisationMode mode;
        const char* inaudible;  // the source once the listener walks away mid-clip
        bool keptAfterEpisode;
    } cases[] = {
        {OptimisationMode::Off, "playing", true},
        {OptimisationMode::Pause, "paused", true},
        {OptimisationMode::Destroy, "none", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        CrackleRig rig(2, c.mode);
        // Without a delay the clip starts in the signal's own frame, so no other
        // delayed start is left to play it again behind the optimiser's back.
        rig.crackle->startDelay = 0;
        rig.gas(true);
        rig.frames(2);
        EXPECT_EQ(static_cast<bool>(rig.crackle->crackleSound), c.mode != OptimisationMode::Destroy)
            << "destroy mode makes a source only for a due crackle";
        rig.gas(false);
        rig.frames(1);
        ASSERT_LT(rig.untilPlayed(), 5);

        rig.listener->transform().setLocalPosition({0, 0, 1000});
        rig.frames(2);  // the component judges audibility in its own frame call
        const Ref<AudioSource>& s = rig.crackle->crackleSound;
        EXPECT_STREQ(!s               ? "none"
                     : s->isPlaying() ? "playing"
                     : s->isPaused()  ? "paused"
                                      : "idle",
                     c.inaudible);

        rig.listener->transform().setLocalPosition({});
        rig.seconds(2.6);
        EXPECT_EQ(rig.crackle->oneShotController, 0);
        EXPECT_EQ(static_cast<bool>(rig.crackle->crackleSound), c.keptAfterEpisode);
        EXPECT_EQ(rig.engine.errors().count, 0);
    }
}

TEST(MufflerCrackleRandom, SourceGoesWithTheComponentAndComesBack) {
    CrackleRig rig;
    AudioSource* first = rig.crackle->crackleSound.get();
    ASSERT_TRUE(first);
    rig.sound->setEnabled(false);
    rig.frames(1);
    EXPECT_FALSE(rig.crackle->crackleSound);
    rig.sound->setEnabled(true);
    rig.frames(1);
    ASSERT_TRUE(rig.crackle->crackleSound);
    EXPECT_EQ(rig.crackle->object().getComponent<AudioSource>().get(), rig.crackle->crackleSound.get());

    // Deactivating the followed object drops the pending episode with the source.
    rig.gas(true);
    rig.frames(1);
    rig.gas(false);
    rig.frames(2);
    rig.sound->object().setActive(false);
    EXPECT_FALSE(rig.crackle->crackleSound);
    rig.frames(10);
    rig.sound->object().setActive(true);
    rig.frames(1);
    ASSERT_TRUE(rig.crackle->crackleSound);
    EXPECT_EQ(rig.crackle->oneShotController, 2) << "the dropped episode left its state";

    // A component switched off while an episode waits: the episode's end finds no source.
    rig.seconds(0.6);
    rig.sound->setEnabled(false);
    rig.seconds(3);
    EXPECT_EQ(rig.crackle->oneShotController, 0);
    EXPECT_EQ(rig.engine.errors().count, 0);
}

TEST(MufflerCrackleRandom, ChangedTimesApplyFromTheNextFrame) {
    CrackleRig rig;
    rig.crackle->startDelay = 0.1f;
    rig.crackle->playTime = 0.5f;
    rig.frames(1);
    EXPECT_EQ(rig.crackle->startDelay_, 0.1f);
    EXPECT_EQ(rig.crackle->playTime_, 0.5f);
    rig.gas(true);
    rig.frames(1);
    rig.gas(false);
    rig.frames(1);
    const double released = rig.now();
    EXPECT_NEAR(rig.untilPlayed() - released, kDt + 0.1, 1e-4);
    rig.seconds(0.45);
    EXPECT_EQ(rig.crackle->oneShotController, 2);
    rig.seconds(0.1);
    EXPECT_EQ(rig.crackle->oneShotController, 0);
}

TEST(MufflerCrackleRandom, NoClipsPlaysNothing) {
    CrackleRig rig(0);
    rig.sound->maxRPMSource = rig.sound->object().addComponent<AudioSource>();
    rig.gas(true);
    rig.frames(1);
    rig.gas(false);
    rig.seconds(1);
    rig.sound->engineRPM = 7000;
    rig.seconds(1);
    EXPECT_EQ(rig.plays(), 0u);
    EXPECT_EQ(rig.engine.errors().count, 0);
}

TEST(MufflerCrackleRandom, ZeroMaximumRpmGivesZeroClipsValue) {
    CrackleRig rig;
    rig.sound->maxRPM = 0;
    rig.frames(2);
    EXPECT_EQ(rig.crackle->clipsValue, 0);
    EXPECT_EQ(rig.crackle->dynamicFloats[0], 0);
}

}  // namespace
}  // namespace rd::test
