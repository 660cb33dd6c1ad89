// The mixer, measured on what it renders: small scenes of sine clips.
#include <gtest/gtest.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <future>
#include <memory>
#include <new>
#include <numbers>
#include <thread>

#include "engine/engine.h"
#include "engine/mixer.h"
#include "tests/support/signal.h"

// Counts allocations, so the real-time path can show that it makes none. Every
// unaligned form is replaced, so that each new meets its own delete.
namespace {
std::atomic<long> gAllocations{0};
void* counted(std::size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
}  // namespace
void* operator new(std::size_t n) {
    if (void* p = counted(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = counted(n)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return counted(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return counted(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

constexpr int kRate = 48000;
constexpr float kFrame = 1.0f / 60;

std::shared_ptr<rd::AudioClip> sine(double hz, double seconds, float level = 0.5f, int rate = kRate) {
    std::vector<float> s(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] =
            level * static_cast<float>(std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    return std::make_shared<rd::AudioClip>("sine" + std::to_string(hz), rate, 1, std::move(s));
}

/// An engine with a listener at the origin facing +z, a mixer and a capture.
struct Rig {
    rd::Engine e;
    rd::Mixer mixer{kRate};
    rdtest::Capture out;
    rd::ObjectRef listener;
    std::vector<rd::Ref<rd::AudioSource>> sources;

    explicit Rig(std::function<void(Rig&)> build) {
        mixer.setSink(&out);
        e.setAudioOutput(&mixer);
        e.addScene("t", [this, build](rd::Engine& en) {
            listener = en.createRoot("Listener");
            listener->addComponent<rd::AudioListener>();
            build(*this);
        });
        e.loadScene("t");
        e.frame(0);  // builds the scene; renders nothing
    }
    rd::Ref<rd::AudioSource> add(std::shared_ptr<rd::AudioClip> clip, rd::Vec3 at = {}, bool loop = true) {
        auto o = e.createRoot("Source" + std::to_string(sources.size()));
        o->transform().setLocalPosition(at);
        auto s = o->addComponent<rd::AudioSource>();
        s->clip = e.assets().addClip(std::move(clip));
        s->loop = loop;
        s->playOnEnable = true;
        sources.push_back(s);
        return s;
    }
    void run(double seconds, float dt = kFrame) {
        for (int i = 0, n = static_cast<int>(std::lround(seconds / dt)); i < n; ++i) e.frame(dt);
    }
};

TEST(Mixer, RendersInStepWithTheFramesAndMovesSourcesOn) {
    Rig r([](Rig& rig) { rig.add(sine(440, 1.0)); });
    r.run(0.5, 1.0f / 30);
    EXPECT_EQ(r.out.left.size(), 24000u);
    EXPECT_NEAR(r.sources[0]->time(), 0.5, 1e-6);
    // Odd frame lengths carry their fractions: 7 ms frames make exact totals.
    Rig odd([](Rig& rig) { rig.add(sine(440, 1.0)); });
    odd.run(0.7, 0.007f);
    EXPECT_NEAR(static_cast<double>(odd.out.left.size()), 0.7 * kRate, 1.0);
}

TEST(Mixer, AClipStillBeingMadeIsHeardFromItsFirstFrameOnceItsSamplesCome) {
    // The samples arrive from another thread a little after the source starts
    // playing: the frame that first plays the clip waits for them, so the
    // recording is sample for sample the one of a clip that was ready.
    const std::shared_ptr<rd::AudioClip> ready = sine(440, 1.0);
    std::promise<std::shared_ptr<const rd::ClipSamples>> samples;
    std::shared_future<std::shared_ptr<const rd::ClipSamples>> coming = samples.get_future().share();
    std::atomic<int> makings{0};
    auto late = std::make_shared<rd::AudioClip>("late", [&] {
        ++makings;
        return coming.get();
    });
    EXPECT_EQ(late->name(), "late");
    EXPECT_EQ(makings, 0) << "its name is there before its samples";
    std::thread maker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        samples.set_value(ready->data());
    });
    Rig r([&](Rig& rig) { rig.add(late); });
    r.run(0.2);
    maker.join();
    Rig reference([&](Rig& rig) { rig.add(ready); });
    reference.run(0.2);
    ASSERT_EQ(r.out.left.size(), reference.out.left.size());
    EXPECT_EQ(r.out.left, reference.out.left);
    EXPECT_EQ(r.out.right, reference.out.right);
    EXPECT_EQ(makings, 1) << "made once, however often it is read";
    EXPECT_EQ(late->frames(), ready->frames());
}

TEST(Mixer, PitchResamplesCleanly) {
    struct Case {
        double clipHz;
        int clipRate;
        float pitch;
    };
    for (Case c : {Case{440, kRate, 1.0f}, Case{440, kRate, 0.5f}, Case{440, kRate, 1.5f},
                   Case{1000, kRate, 2.0f}, Case{440, 22050, 1.0f}, Case{440, 44100, 1.25f}}) {
        Rig r([&](Rig& rig) { rig.add(sine(c.clipHz, 1.0, 0.5f, c.clipRate))->pitch = c.pitch; });
        r.run(1.0);
        const auto x = rdtest::slice(r.out.mono(), 0.2, 0.9);
        const double want = c.clipHz * c.pitch;
        EXPECT_NEAR(rdtest::dominantFrequency(x), want, want * 0.002)
            << c.clipHz << " Hz at pitch " << c.pitch;
        // Cubic interpolation keeps everything but the tone at least 40 dB down.
        const auto mag = rdtest::spectrum(x, 1u << 16);
        const double binHz = kRate / (2.0 * static_cast<double>(mag.size()));
        double tone = 0, rest = 0;
        for (std::size_t i = 1; i < mag.size(); ++i)
            (std::fabs(static_cast<double>(i) * binHz - want) < 30 ? tone : rest) += mag[i] * mag[i];
        EXPECT_LT(rest / tone, 1e-4) << c.clipHz << " Hz at pitch " << c.pitch;
    }
}

TEST(Mixer, PitchAndVolumeChangesEveryFrameDoNotClick) {
    Rig r([](Rig& rig) { rig.add(sine(300, 1.0)); });
    for (int i = 0; i < 120; ++i) {
        r.sources[0]->pitch = 0.5f + 1.5f * static_cast<float>(i) / 120;
        r.sources[0]->volume = (i / 10) % 2 ? 1.0f : 0.2f;  // jumps every 10 frames
        r.e.frame(kFrame);
    }
    const auto x = r.out.mono();
    EXPECT_TRUE(rdtest::allFinite(x));
    EXPECT_LT(rdtest::clickRatio(rdtest::slice(x, 0.05, 2.0)), 4.0);
    // The sweep is heard: the tone rises from about 150 Hz to about 600 Hz.
    EXPECT_LT(rdtest::dominantFrequency(rdtest::slice(x, 0.1, 0.3)), 250);
    EXPECT_GT(rdtest::dominantFrequency(rdtest::slice(x, 1.7, 1.95)), 520);
}

TEST(Mixer, LoopsSeamlesslyAndOneShotsStopAtTheirEnd) {
    // 0.1 s of 300 Hz is exactly 30 cycles: a looped copy must be one long tone.
    Rig r([](Rig& rig) {
        rig.add(sine(300, 0.1), {}, true);
        rig.add(sine(500, 0.1), {}, false);
    });
    r.run(0.5);
    EXPECT_TRUE(r.sources[0]->isPlaying());
    EXPECT_FALSE(r.sources[1]->isPlaying());
    const auto x = r.out.mono();
    EXPECT_LT(rdtest::clickRatio(rdtest::slice(x, 0.25, 0.5)), 3.0);
    EXPECT_NEAR(rdtest::dominantFrequency(rdtest::slice(x, 0.25, 0.5)), 300, 2);
    // Only the loop is left once the one-shot has played.
    EXPECT_NEAR(rdtest::rms(rdtest::slice(x, 0.25, 0.5)), 0.5 / std::sqrt(2.0), 0.01);
}

TEST(Mixer, VolumeMutePauseAndGroupsSetTheLevel) {
    struct Case {
        const char* what;
        std::function<void(rd::Engine&, rd::AudioSource&)> set;
        double gain;
    };
    const std::vector<Case> cases = {
        {"plain", [](rd::Engine&, rd::AudioSource&) {}, 1.0},
        {"volume", [](rd::Engine&, rd::AudioSource& s) { s.volume = 0.5f; }, 0.5},
        {"mute", [](rd::Engine&, rd::AudioSource& s) { s.mute = true; }, 0.0},
        {"pause", [](rd::Engine&, rd::AudioSource& s) { s.pause(); }, 0.0},
        {"stop", [](rd::Engine&, rd::AudioSource& s) { s.stop(); }, 0.0},
        {"disabled", [](rd::Engine&, rd::AudioSource& s) { s.setEnabled(false); }, 0.0},
        {"master", [](rd::Engine& e, rd::AudioSource&) { e.assets().master().volume = 0.5f; }, 0.5},
        {"group",
         [](rd::Engine& e, rd::AudioSource& s) {
             s.outputGroup = rd::MixerGroupRef(&e.assets().mixerGroup("Music"));
             e.assets().mixerGroup("Music").volume = 0.25f;
             e.assets().master().volume = 0.5f;
         },
         0.125},
        {"other group",
         [](rd::Engine& e, rd::AudioSource& s) {
             s.outputGroup = rd::MixerGroupRef(&e.assets().mixerGroup("Effects"));
             e.assets().mixerGroup("Music").volume = 0.25f;
         },
         1.0},
    };
    for (const Case& c : cases) {
        Rig r([](Rig& rig) { rig.add(sine(440, 1.0)); });
        r.run(0.1);
        c.set(r.e, *r.sources[0]);
        r.run(0.4);
        const double level = rdtest::rms(rdtest::slice(r.out.mono(), 0.3, 0.5));
        EXPECT_NEAR(level, c.gain * 0.5 / std::sqrt(2.0), 0.003) << c.what;
    }
    // A paused source picks up where it was.
    Rig r([](Rig& rig) { rig.add(sine(440, 2.0), {}, false); });
    r.run(0.2);
    r.sources[0]->pause();
    r.run(0.3);
    const double before = r.sources[0]->time();
    r.sources[0]->unPause();
    r.run(0.2);
    EXPECT_NEAR(r.sources[0]->time() - before, 0.2, 0.02);
    EXPECT_GT(rdtest::rms(rdtest::slice(r.out.mono(), 0.65, 0.7)), 0.3);
}

TEST(Mixer, PlacesSourcesAgainstTheListener) {
    struct Case {
        const char* what;
        rd::Vec3 at;
        float blend;
        rd::Rolloff law;
        float listenerYaw;
        double left, right;  // expected gains in each ear
    };
    const float panned = std::numbers::sqrt2_v<float> * std::cos((0.75f + 1) * std::numbers::pi_v<float> / 4);
    const float loud = std::numbers::sqrt2_v<float> * std::sin((0.75f + 1) * std::numbers::pi_v<float> / 4);
    const double logAt21 = (1.0 / 21 - 1.0 / 101) / (1 - 1.0 / 101);
    const std::vector<Case> cases = {
        {"ahead, inside min", {0, 0, 0.5f}, 1, rd::Rolloff::Logarithmic, 0, 1, 1},
        {"right", {1, 0, 0}, 1, rd::Rolloff::Linear, 0, panned, loud},
        {"left", {-1, 0, 0}, 1, rd::Rolloff::Linear, 0, loud, panned},
        {"right, listener turned round",
         {1, 0, 0},
         1,
         rd::Rolloff::Linear,
         std::numbers::pi_v<float>,
         loud,
         panned},
        {"linear midway", {0, 0, 51}, 1, rd::Rolloff::Linear, 0, 0.5, 0.5},
        {"log at 21 m", {0, 0, 21}, 1, rd::Rolloff::Logarithmic, 0, logAt21, logAt21},
        {"beyond max", {0, 0, 150}, 1, rd::Rolloff::Logarithmic, 0, 0, 0},
        {"beyond max, flat", {0, 0, 150}, 0, rd::Rolloff::Logarithmic, 0, 1, 1},
        {"half blend, linear midway", {0, 0, 51}, 0.5f, rd::Rolloff::Linear, 0, 0.75, 0.75},
    };
    for (const Case& c : cases) {
        Rig r([&](Rig& rig) {
            rig.listener->transform().setLocalYaw(c.listenerYaw);
            auto s = rig.add(sine(440, 1.0), c.at);
            s->spatialBlend = c.blend;
            s->rolloff = c.law;
            s->minDistance = 1;
            s->maxDistance = 101;
        });
        r.run(0.4);
        const double unit = 0.5 / std::sqrt(2.0);
        EXPECT_NEAR(rdtest::rms(rdtest::slice(r.out.left, 0.2, 0.4)) / unit, c.left, 0.01) << c.what;
        EXPECT_NEAR(rdtest::rms(rdtest::slice(r.out.right, 0.2, 0.4)) / unit, c.right, 0.01) << c.what;
    }
}

TEST(Mixer, DopplerFollowsRelativeVelocity) {
    struct Case {
        const char* what;
        float velocityZ;  // of the source, listener at the origin, source ahead at +z
        float level;
        float factor;
        double ratio;
    };
    const double c = 343;
    const std::vector<Case> cases = {
        {"still", 0, 1, 1, 1.0},
        {"approaching", -34.3f, 1, 1, c / (c - 34.3)},
        {"receding", 34.3f, 1, 1, c / (c + 34.3)},
        {"half level", -34.3f, 0.5f, 1, c / (c - 17.15)},
        {"approaching as fast as a car can", -120, 1, 1, c / (c - 120)},
        {"factor off", -34.3f, 1, 0, 1.0},
    };
    for (const Case& k : cases) {
        Rig r([&](Rig& rig) {
            auto s = rig.add(sine(500, 1.0), {0, 0, 200});
            s->dopplerLevel = k.level;
            s->spatialBlend = 1;
            s->minDistance = 100;  // no rolloff while it moves
            s->maxDistance = 1000;
        });
        r.mixer.setDopplerFactor(k.factor);
        // (The mixer's velocities take a few tenths of a second to follow a start.)
        for (int i = 0; i < 60; ++i) {
            {
                rd::Transform& t = r.sources[0]->object().transform();
                t.setLocalPosition(t.localPosition() + rd::Vec3{0, 0, k.velocityZ * kFrame});
            }
            r.e.frame(kFrame);
        }
        EXPECT_NEAR(rdtest::dominantFrequency(rdtest::slice(r.out.mono(), 0.6, 1.0)) / 500, k.ratio, 0.003)
            << k.what;
    }
}

TEST(Mixer, DopplerDoesNotWarbleWithTheBeatOfPhysicsStepsAndFrames) {
    // A source moved at 30 m/s in 10 ms steps, heard at 60 frames a second:
    // one step in one frame, two in the next, yet one steady pitch.
    Rig r([](Rig& rig) {
        auto s = rig.add(sine(1000, 1.0), {0, 0, 60});
        s->spatialBlend = 1;
        s->minDistance = 100;
        s->maxDistance = 1000;
    });
    double physics = 0, stepped = 0;
    for (int i = 0; i < 75; ++i) {
        physics += kFrame;
        rd::Transform& t = r.sources[0]->object().transform();
        while (stepped + 0.01 <= physics + 1e-9) {
            stepped += 0.01;
            t.setLocalPosition(t.localPosition() + rd::Vec3{0, 0, -30 * 0.01f});
        }
        r.e.frame(kFrame);
    }
    const auto x = r.out.mono();
    const double want = 1000 * 343 / (343 - 30.0);
    for (double t = 0.6; t + kFrame < 1.25; t += kFrame / 2)
        ASSERT_NEAR(rdtest::crossingHz(rdtest::slice(x, t, t + kFrame)), want, 0.003 * want)
            << "at " << t << " s";
}

TEST(Mixer, AJumpOfTheListenerOrASourceMakesNoDopplerBlip) {
    struct Case {
        const char* what;
        bool listener;  // the listener jumps, else the source
        rd::Vec3 by;
        bool said;  // the listener says it jumps
    };
    const std::vector<Case> cases = {
        {"listener cut 45 m up, said", true, {0, 45, 0}, true},
        {"listener cut 45 m up, unsaid", true, {0, 45, 0}, false},
        {"listener cut 2 m ahead (120 m/s), said", true, {0, 0, 2}, true},
        {"source put 20 m away", false, {0, 0, 20}, false},
    };
    for (const Case& k : cases) {
        Rig r([&](Rig& rig) {
            auto s = rig.add(sine(1000, 1.0), {0, 0, 30});
            s->spatialBlend = 1;
            s->minDistance = 100;  // no rolloff to tell the jump by
            s->maxDistance = 1000;
        });
        r.run(0.3);
        rd::SceneObject& moved = k.listener ? *r.listener : r.sources[0]->object();
        moved.transform().setLocalPosition(moved.transform().localPosition() + k.by);
        if (k.said) r.listener->getComponent<rd::AudioListener>()->jump();
        r.run(0.3);
        // Frame by frame, the tone holds its pitch through the jump.
        const auto x = r.out.mono();
        for (double t = 0.1; t + kFrame < 0.6; t += kFrame / 2)
            ASSERT_NEAR(rdtest::crossingHz(rdtest::slice(x, t, t + kFrame)), 1000, 2)
                << k.what << " at " << t << " s";
    }
}

TEST(Mixer, LimiterKeepsTheMasterBelowFullScaleAndLeavesQuietMixesAlone) {
    Rig loud([](Rig& rig) {
        for (int i = 0; i < 24; ++i) rig.add(sine(110 * (1 + i % 3), 1.0, 0.9f));
    });
    loud.run(0.5);
    EXPECT_LT(rdtest::peakAbs(loud.out.left), 1.0);
    EXPECT_LT(rdtest::peakAbs(loud.out.right), 1.0);
    EXPECT_LT(loud.mixer.peak(), 1.0f);
    EXPECT_TRUE(rdtest::allFinite(loud.out.left));
    // Sustained overload is pulled down to the threshold, not clipped flat.
    EXPECT_LT(rdtest::peakAbs(rdtest::slice(loud.out.left, 0.3, 0.5)), 0.9);

    Rig quiet([](Rig& rig) { rig.add(sine(440, 1.0, 0.3f)); });
    quiet.run(0.3);
    const auto& q = quiet.out.left;
    // (The master's DC blocker turns a 440 Hz tone by a milliradian or so.)
    for (std::size_t i = 0; i < q.size(); i += 97)
        ASSERT_NEAR(q[i], 0.3 * std::sin(2 * std::numbers::pi * 440 * static_cast<double>(i) / kRate), 2e-3);

    // A clip carrying non-numbers is silenced rather than spreading them.
    Rig bad([](Rig& rig) {
        auto clip = sine(440, 1.0);
        std::vector<float> s = clip->samples();
        s[1000] = std::nanf("");
        rig.add(std::make_shared<rd::AudioClip>("bad", kRate, 1, std::move(s)));
    });
    bad.run(0.3);
    EXPECT_TRUE(rdtest::allFinite(bad.out.left));
}

TEST(Mixer, TheMasterHoldsNoDc) {
    // A source stuck on one value (a clip of a constant): the master lets go of it.
    Rig held([](Rig& rig) {
        rig.add(std::make_shared<rd::AudioClip>("flat", kRate, 1, std::vector<float>(4800, 0.4f)));
    });
    held.run(2.0);
    EXPECT_LT(std::fabs(rdtest::dcOffset(rdtest::slice(held.out.left, 1.5, 2.0))), 1e-3);
}

TEST(Mixer, TheLowPassFollowsEveryChangeOfItsCutOff) {
    Rig r([](Rig& rig) { rig.add(sine(3000, 2.0)); });
    const float cutoffs[] = {400, 12000, 400, 22000, 400};
    for (const float c : cutoffs) {
        r.sources[0]->lowPassCutoff = c;
        r.run(0.2);
    }
    const auto x = r.out.mono();
    // The settled second half of each setting's fifth of a second.
    std::vector<float> level;
    for (int k = 0; k < 5; ++k) level.push_back(rdtest::rms(rdtest::slice(x, 0.2 * k + 0.1, 0.2 * k + 0.2)));
    const float open = level[3];
    EXPECT_GT(level[1], 0.8f * open) << "a cut-off far above the tone passes it";
    for (const int k : {0, 2, 4})
        EXPECT_LT(level[static_cast<std::size_t>(k)], 0.1f * open) << "setting " << k;
}

TEST(Mixer, TwoMixersInTurnEachFindTheirOwnVoices) {
    // The other mixer puts the first source in another slot than this one did.
    Rig r([](Rig& rig) {
        rig.add(sine(440, 1.0));
        rig.add(sine(660, 1.0));
    });
    r.sources[1]->stop();
    r.run(0.3);
    ASSERT_EQ(r.mixer.voiceCount(), 1);
    rd::Mixer other{kRate};
    r.e.setAudioOutput(&other);
    r.sources[0]->pause();
    r.sources[1]->play();
    r.run(0.05);
    r.sources[0]->unPause();
    r.run(0.05);
    EXPECT_EQ(other.voiceCount(), 2);
    r.e.setAudioOutput(&r.mixer);
    r.run(2 * kFrame);
    EXPECT_EQ(r.mixer.voiceCount(), 2);
    EXPECT_GE(r.mixer.heardTime(*r.sources[0]), 0) << "still known as the first source's voice";
}

TEST(Mixer, SourcesThatGoAwayFadeInsteadOfClicking) {
    Rig r([](Rig& rig) {
        rig.add(sine(200, 1.0));
        rig.add(sine(300, 1.0));
    });
    r.run(0.3);
    EXPECT_EQ(r.mixer.voiceCount(), 2);
    rd::destroy(r.sources[0]->object());
    r.sources[1]->setEnabled(false);
    r.run(0.2);
    const auto x = r.out.mono();
    // Silence on one side halves the local level, so a fade reads about 3; a
    // cut would read far above 10.
    EXPECT_LT(rdtest::clickRatio(rdtest::slice(x, 0.1, 0.5)), 8.0);
    EXPECT_EQ(r.mixer.voiceCount(), 0);
    EXPECT_LT(rdtest::rms(rdtest::slice(x, 0.35, 0.5)), 1e-6);
    // A new source in the place of a destroyed one plays from its own start.
    auto o = r.e.createRoot("Again");
    auto s = o->addComponent<rd::AudioSource>();
    s->clip = r.e.assets().addClip(sine(400, 1.0));
    s->play();
    r.run(0.2);
    EXPECT_NEAR(rdtest::dominantFrequency(rdtest::slice(r.out.mono(), 0.55, 0.7)), 400, 2);
}

TEST(Mixer, ARestartOrANewClipWhileSoundingDoesNotClick) {
    struct Case {
        const char* what;
        std::function<void(Rig&)> cut;
        bool heardAfter;
    };
    const Case cases[] = {
        {"restart", [](Rig& r) { r.sources[0]->play(); }, true},
        {"new clip", [](Rig& r) { r.sources[0]->clip = r.e.assets().addClip(sine(210, 1.0)); }, true},
        {"new clip while fading out on pause",
         [](Rig& r) {
             r.sources[0]->pause();
             r.e.frame(0.001f);
             r.sources[0]->clip = r.e.assets().addClip(sine(210, 1.0));
         },
         false},
    };
    for (const Case& c : cases) {
        Rig r([](Rig& rig) { rig.add(sine(200, 1.0)); });
        r.run(0.3);
        r.e.frame(0.0123f);  // the cut lands mid-cycle
        c.cut(r);
        r.run(0.2);
        const auto x = r.out.mono();
        EXPECT_LT(rdtest::clickRatio(rdtest::slice(x, 0.1, 0.5)), 4.0) << c.what;
        const double after = rdtest::rms(rdtest::slice(x, 0.4, 0.5));
        if (c.heardAfter) EXPECT_GT(after, 0.3) << c.what;
        else EXPECT_LT(after, 1e-6) << c.what;
        EXPECT_EQ(r.mixer.voiceCount(), 1) << c.what;  // the faded tail is gone
    }
}

TEST(Mixer, AFadeInRisesFromSilenceOverItsLength) {
    struct Case {
        float fadeIn;
        double quietUntil;  // seconds after the start, still under a tenth of the level
        double fullFrom;    // at the level from here on
    };
    const Case cases[] = {{0.0f, 0.0, 0.001}, {0.02f, 0.0015, 0.021}, {0.03f, 0.002, 0.031}};
    for (const Case& c : cases) {
        Rig r([&](Rig& rig) { rig.add(sine(200, 1.0, 0.5f))->fadeInSeconds = c.fadeIn; });
        r.run(0.1);
        const auto x = r.out.mono();
        const double level = 0.5 / std::sqrt(2.0);
        if (c.quietUntil > 0) {
            EXPECT_LT(rdtest::peakAbs(rdtest::slice(x, 0, c.quietUntil)), 0.05) << c.fadeIn;
        }
        EXPECT_NEAR(rdtest::rms(rdtest::slice(x, c.fullFrom, 0.1)), level, 0.01) << c.fadeIn;
        EXPECT_LT(rdtest::clickRatio(x), 4.0) << c.fadeIn;
    }
}

TEST(Mixer, ABusRingsWhereItsFormantsAreAndIsPlacedAsOneSource) {
    // A buzz rich in harmonics, pitched far down and far up, through a bus
    // with one sharp resonance: the ring stays at the resonance while the
    // harmonics move; the bus, to the right, is heard there, wherever its
    // sources are; without the bus the buzz is heard flat.
    std::vector<float> buzz(48000);
    for (std::size_t i = 0; i < buzz.size(); ++i) buzz[i] = i % 400 == 0 ? 0.8f : 0.0f;  // 120 Hz clicks
    auto clip = std::make_shared<rd::AudioClip>("buzz", kRate, 1, buzz);
    for (float pitch : {0.8f, 1.25f}) {
        Rig r([&](Rig& rig) {
            auto bus = rig.e.createRoot("Body")->addComponent<rd::AudioBus>();
            bus->object().transform().setLocalPosition({5, 0, 0});
            bus->spatialBlend = 1;
            bus->formants = {{1500, 12, 1}};
            auto s = rig.add(clip, {-5, 0, 0});
            s->pitch = pitch;
            s->spatialBlend = 1;
            s->dopplerLevel = 0;
            s->bus = bus;
        });
        r.run(0.5);
        const auto heard = rdtest::slice(r.out.mono(), 0.2, 0.5);
        EXPECT_NEAR(rdtest::spectralCentroid(heard), 1500, 150) << pitch;
        EXPECT_GT(rdtest::rms(rdtest::slice(r.out.right, 0.2, 0.5)),
                  2 * rdtest::rms(rdtest::slice(r.out.left, 0.2, 0.5)))
            << pitch;
        // Off the bus the clicks are heard as they are, from where the source is.
        r.sources[0]->bus = {};
        r.run(0.5);
        EXPECT_GT(rdtest::spectralCentroid(rdtest::slice(r.out.mono(), 0.8, 1.0)), 4000) << pitch;
        EXPECT_GT(rdtest::rms(rdtest::slice(r.out.left, 0.8, 1.0)),
                  2 * rdtest::rms(rdtest::slice(r.out.right, 0.8, 1.0)))
            << pitch;
    }
}

TEST(Mixer, MixAllocatesNothing) {
    Rig r([](Rig& rig) {
        for (int i = 0; i < 8; ++i) {
            auto s = rig.add(sine(100 + 50 * i, 1.0), {static_cast<float>(i), 0, 5});
            s->spatialBlend = 1;
            s->lowPassCutoff = i % 2 ? 800.0f : 22000.0f;
        }
    });
    r.run(0.2);
    // A device pulls from here on: a frame only hands its parameters over.
    r.mixer.setDeviceDriven(true);
    r.e.frame(0.1f);
    std::vector<float> buffer(2 * rd::MixerDevice::kMaxBlock);
    const long before = gAllocations.load();
    for (int left = 4800; left > 0; left -= rd::MixerDevice::kMaxBlock)
        r.mixer.device().render(buffer.data(), std::min(left, rd::MixerDevice::kMaxBlock));
    EXPECT_EQ(gAllocations.load(), before);
    r.e.frame(0);  // reads the device's report
    EXPECT_EQ(r.mixer.soundingVoices(), 8);
}

}  // namespace
