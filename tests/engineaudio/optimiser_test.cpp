/*
 * Exercises the static functions behind a crackle's audio source: packing its values, then the
 * step that creates, pauses or destroys the source by mode and signals a crackle by setting the
 * source's loop flag. StepRig supplies two owner objects and plausible inputs, and each test
 * changes only what it is about. The step reads and writes one ready flag shared by all crackles,
 * so the order of steps matters even when they work on different objects.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/engine.h"
#include "platform/soundoptimiser.h"

namespace rd::test {
namespace {

using O = AudioSourceOptimiser;

/// Owners for crackle sources, and the values a crackle would hand the step.
struct StepRig {
    rd::Engine engine;
    ObjectRef owner, other;
    Array<ClipRef> clips;
    // Constant, so the clips' volume is the same wherever the step evaluates the curve.
    Curve curve = Curve::constant(1);
    DynamicValues dynamic{};
    AudioValues audio{};
    MixerGroupRef group;

    // The ready flag is static and outlives a rig, so it is cleared first; otherwise a test would
    // depend on those run before it. The scene is loaded and run for one frame because its builder
    // fills owner and other.
    StepRig() {
        O::resetReady();
        engine.assets().addClip(std::make_shared<AudioClip>("pop", 1000, 1, std::vector<float>(100)));
        clips.push_back(engine.assets().clip("pop"));
        engine.addScene("s", [this](Engine& e) {
            owner = e.createRoot("Owner");
            other = e.createRoot("Other");
        });
        engine.loadScene("s");
        engine.frame(0.01f);
        // Slot 3 is the pitch a signalled crackle gets (1.25) and slot 4 the volume threshold
        // (0.1) that decides whether a source is worth keeping.
        O::packDynamicValues(dynamic, 0.5f, 1, 0, 1.25f, 0.1f, 1, 1, 1);
        // Minimum distance, maximum distance, Doppler level and spatial blend, in that order.
        O::packAudioValues(audio, 3, 120, 0.4f, 0.8f);
        group = MixerGroupRef(&engine.assets().mixerGroup("Effects"));
    }

    // An empty s asks the step to create a source if the mode allows it. Keep the returned Ref in
    // place of the one passed in, since destroy mode can hand back an empty one. The defaults,
    // throttle held and no shift, signal no crackle.
    Ref<AudioSource> step(ObjectRef on, Ref<AudioSource> s, OptimisationMode mode, bool audible, int oneShot,
                          bool gas = true, bool shifting = false, bool playDuringShifting = true) {
        return O::crackleStep(*on, std::move(s), clips, Rolloff::Linear, group, curve, mode, dynamic, audio,
                              playDuringShifting, gas, shifting, audible, oneShot);
    }
    // Adds the source directly and not through the step, so the ready flag stays as it was.
    Ref<AudioSource> playing(ObjectRef on) {
        Ref<AudioSource> s = on->addComponent<AudioSource>();
        s->clip = clips[0];
        s->play();
        return s;
    }
};

TEST(AudioSourceOptimiser, ClipsValueIsRpmOverMaximum) {
    EXPECT_FLOAT_EQ(O::clipsValue(3500, 7000), 0.5f);
    EXPECT_FLOAT_EQ(O::clipsValue(8400, 7000), 1.2f) << "unclamped";
    // A maximum of zero gives 0 instead of a division, which would yield infinity here and NaN for
    // 0 / 0.
    EXPECT_EQ(O::clipsValue(2000, 0), 0);
    EXPECT_EQ(O::clipsValue(0, 0), 0);
    EXPECT_FALSE(std::isnan(O::clipsValue(0, 0)));
}

TEST(AudioSourceOptimiser, PacksValuesInTheirOrder) {
    AudioValues a{};
    // All values differ, so two swapped slots would show.
    O::packAudioValues(a, 1, 2, 3, 4);
    EXPECT_EQ(a, (AudioValues{1, 2, 3, 4}));
    DynamicValues d{};
    O::packDynamicValues(d, 1, 2, 3, 4, 5, 6, 7, 8);
    EXPECT_EQ(d, (DynamicValues{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(AudioSourceOptimiser, CreatesASilentPausedSourceFromTheAudioValues) {
    StepRig rig;
    const Ref<AudioSource> s = rig.step(rig.owner, {}, OptimisationMode::Off, true, 0);
    ASSERT_TRUE(s);
    EXPECT_EQ(rig.owner->getComponent<AudioSource>().get(), s.get());
    EXPECT_FLOAT_EQ(s->spatialBlend, 0.8f);
    EXPECT_EQ(s->rolloff, Rolloff::Linear);
    EXPECT_FLOAT_EQ(s->dopplerLevel, 0.4f);
    EXPECT_FLOAT_EQ(s->minDistance, 3);
    EXPECT_FLOAT_EQ(s->maxDistance, 120);
    EXPECT_EQ(s->volume, 0);
    EXPECT_EQ(s->pitch, 1);
    EXPECT_EQ(s->clip.get(), rig.clips[0].get());
    EXPECT_FALSE(s->loop);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->outputGroup.get(), rig.group.get());

    // The second source goes on the other object because owner already carries one. Missing clips
    // or group must leave those fields unset and not stop the creation.
    rig.clips.clear();
    rig.group = {};
    const Ref<AudioSource> bare = rig.step(rig.other, {}, OptimisationMode::Off, true, 0);
    EXPECT_FALSE(bare->clip) << "no clips, no clip";
    EXPECT_FALSE(bare->outputGroup) << "the default output";
}

TEST(AudioSourceOptimiser, PhaseOneByMode) {
    enum Before { None, Idle, Playing };
    struct Case {
        OptimisationMode mode;
        Before before;
        bool audible;
        // 0.05 is too quiet: it pauses a playing source in pause mode and prevents creation in
        // destroy mode.
        float clipsVolume;  // v against the threshold 0.1
        // In destroy mode a source is created at 2 but not at 1. One that already exists is kept
        // at 0 as well.
        int oneShot;
        const char* after;  // none / idle / playing / paused
        // The flag after the step. It is set when a source is created, except in pause mode while
        // inaudible; finding an existing source does not set it.
        bool ready;
    } cases[] = {
        {OptimisationMode::Off, None, false, 0, 0, "idle", true},
        {OptimisationMode::Off, Playing, false, 0, 0, "playing", false},
        {OptimisationMode::Pause, None, true, 1, 0, "idle", true},
        {OptimisationMode::Pause, None, false, 1, 0, "idle", false},
        {OptimisationMode::Pause, Playing, false, 1, 0, "paused", false},
        {OptimisationMode::Pause, Playing, true, 0.05f, 0, "paused", false},
        {OptimisationMode::Pause, Playing, true, 1, 0, "playing", false},
        {OptimisationMode::Destroy, None, true, 1, 2, "idle", true},
        {OptimisationMode::Destroy, None, true, 1, 1, "none", false},
        {OptimisationMode::Destroy, None, true, 0.05f, 2, "none", false},
        {OptimisationMode::Destroy, None, false, 1, 2, "none", false},
        {OptimisationMode::Destroy, Playing, false, 1, 2, "none", false},
        {OptimisationMode::Destroy, Idle, true, 1, 0, "idle", false},
        {static_cast<OptimisationMode>(7), None, true, 1, 2, "none", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << static_cast<int>(c.mode) << " before " << c.before
                                          << " audible " << c.audible << " v " << c.clipsVolume);
        // A new rig for each row also clears the ready flag, so no row sees the result of another.
        StepRig rig;
        rig.curve = Curve::constant(c.clipsVolume);
        Ref<AudioSource> s;
        if (c.before == Playing) s = rig.playing(rig.owner);
        if (c.before == Idle) s = rig.owner->addComponent<AudioSource>();
        s = rig.step(rig.owner, s, c.mode, c.audible, c.oneShot);
        // An empty Ref is tested first, since the other checks go through the source.
        EXPECT_STREQ(!s ? "none" : s->isPlaying() ? "playing" : s->isPaused() ? "paused" : "idle", c.after);
        EXPECT_EQ(O::isReady(), c.ready);
        if (!s) {
            EXPECT_FALSE(rig.owner->getComponent<AudioSource>()) << "a dropped source is destroyed";
        }
    }
}

TEST(AudioSourceOptimiser, SignalsACrackleWhenDue) {
    struct Case {
        bool gas;
        float clipsVolume;  // the loudness, with master volume 1
        int oneShot;
        // When true, a shift signals even with the throttle held and state 0. When false, the row
        // that signals has a shift, a released throttle and state 2 together.
        bool playDuringShifting, shifting;
        bool signalled;
    } cases[] = {
        {false, 1, 2, true, false, true},
        {false, 0.09f, 2, true, false, false},  // loudness must be above 0.09
        {false, 1, 1, true, false, false},
        {true, 1, 2, true, false, false},
        {false, 1, 2, false, false, false},  // without shifting-crackle only a release during a shift
        {false, 1, 2, false, true, true},
        {true, 1, 0, true, true, true},  // every gear change, throttle held or not
        {true, 1, 0, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "gas " << c.gas << " v " << c.clipsVolume << " state " << c.oneShot
                     << " duringShifting " << c.playDuringShifting << " shifting " << c.shifting);
        StepRig rig;
        rig.curve = Curve::constant(c.clipsVolume);
        // Lowered from 0.1 so that the 0.09 row is decided by the loudness limit and not by this
        // threshold.
        rig.dynamic[4] = 0.01f;
        // Off mode creates the source and sets the ready flag within this same call, so a missing
        // flag holds back none of the rows.
        const Ref<AudioSource> s = rig.step(rig.owner, {}, OptimisationMode::Off, true, c.oneShot, c.gas,
                                            c.shifting, c.playDuringShifting);
        EXPECT_EQ(s->loop, c.signalled);
        if (c.signalled) {
            EXPECT_FLOAT_EQ(s->pitch, 1.25f);
            EXPECT_FLOAT_EQ(s->volume, c.clipsVolume);
        }
    }
}

TEST(AudioSourceOptimiser, OneReadyFlagForEveryCrackle) {
    StepRig rig;
    rig.dynamic[4] = 0.01f;
    // A source that already exists in destroy mode never sets the flag itself.
    Ref<AudioSource> mine = rig.other->addComponent<AudioSource>();
    // Throttle released and state 2 would be enough for a signal; only the cleared flag holds it
    // back.
    mine = rig.step(rig.other, mine, OptimisationMode::Destroy, true, 2, false);
    EXPECT_FALSE(mine->loop);

    // Another crackle's off-mode step sets it for everyone...
    rig.step(rig.owner, {}, OptimisationMode::Off, true, 0);
    ASSERT_TRUE(O::isReady());
    // The same call as before, now with the flag set, so the flag alone makes the difference.
    mine = rig.step(rig.other, mine, OptimisationMode::Destroy, true, 2, false);
    EXPECT_TRUE(mine->loop);

    // ...and a pause-mode step that pauses its source clears it for everyone.
    mine->loop = false;
    // An inaudible playing source is paused by this step, which clears the flag. The loop mark was
    // reset by hand just before, so the last check can't pass or fail on the earlier signal.
    rig.step(rig.owner, rig.playing(rig.owner), OptimisationMode::Pause, false, 0);
    ASSERT_FALSE(O::isReady());
    mine = rig.step(rig.other, mine, OptimisationMode::Destroy, true, 2, false);
    EXPECT_FALSE(mine->loop);
    EXPECT_FLOAT_EQ(mine->volume, 1) << "a signal without the flag still sets the volume";
}

}  // namespace
}  // namespace rd::test
