// The mixer's two sides: a device pulling on its own thread, per-sample
// smoothing between device buffers, clips outliving their replacement, the
// voice capacity, and sounds ending with the game's clock.
#include "engine/mixer_device.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <thread>

#include "engine/engine.h"
#include "engine/mixer.h"
#include "tests/support/signal.h"

namespace {

constexpr int kRate = 48000;
constexpr float kFrame = 1.0f / 60;

std::shared_ptr<rd::AudioClip> sine(const std::string& name, double hz, double seconds, float level = 0.5f) {
    std::vector<float> s(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] =
            level * static_cast<float>(std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / kRate));
    return std::make_shared<rd::AudioClip>(name, kRate, 1, s);
}

/// A scene of looping tones, a one-shot restarted every few frames and a clip
/// replaced while it sounds; `crowd` quiet voices join at frame 120, beyond
/// the capacity. `frame(i)` runs frame i.
struct Scenario {
    rd::Engine e;
    rd::Mixer mixer{kRate};
    std::vector<rd::Ref<rd::AudioSource>> tones;
    rd::Ref<rd::AudioSource> shot, swapped;
    int crowd;

    explicit Scenario(int crowdSize = 0) : crowd(crowdSize) {
        e.setAudioOutput(&mixer);
        e.addScene("t", [this](rd::Engine& en) {
            en.createRoot("Listener")->addComponent<rd::AudioListener>();
            for (int i = 0; i < 6; ++i) {
                auto s = en.createRoot("Tone" + std::to_string(i))->addComponent<rd::AudioSource>();
                s->clip = en.assets().addClip(sine("tone" + std::to_string(i), 100.0 * (i + 1), 1.0, 0.08f));
                s->loop = true;
                s->playOnEnable = true;
                tones.push_back(s);
            }
            shot = en.createRoot("Shot")->addComponent<rd::AudioSource>();
            shot->clip = en.assets().addClip(sine("shot", 900, 0.05, 0.2f));
            swapped = en.createRoot("Swapped")->addComponent<rd::AudioSource>();
            swapped->clip = en.assets().addClip(sine("swap", 150, 0.5, 0.2f));
            en.assets().addClip(sine("crowd", 1700, 1.0, 0.5f));
            swapped->loop = true;
            swapped->playOnEnable = true;
        });
        e.loadScene("t");
        e.frame(0);
    }
    void frame(int i) {
        if (i % 10 == 0) shot->play();
        if (i % 30 == 15) {
            // The clip in the assets is replaced and the source takes the new one: the
            // old samples must live on until the device has let them go.
            swapped->clip = e.assets().addClip(sine("swap", 150 + 10 * (i / 30 % 4), 0.5, 0.2f));
        }
        if (i % 45 == 40) tones[static_cast<std::size_t>(i / 45 % 6)]->volume = (i / 45) % 2 ? 0.3f : 1.0f;
        if (i == 120)
            for (int k = 0; k < crowd; ++k) {
                auto s = e.createRoot("Crowd" + std::to_string(k))->addComponent<rd::AudioSource>();
                s->clip = e.assets().clip("crowd");
                s->loop = true;
                s->volume = 0.002f;
                s->play();
            }
        e.frame(kFrame);
    }
};

std::vector<double> envelope(const std::vector<float>& x, double window) {
    std::vector<double> out;
    for (double t = 0; (t + window) * kRate <= static_cast<double>(x.size()); t += window)
        out.push_back(rdtest::rms(rdtest::slice(x, t, t + window)));
    return out;
}

TEST(MixerDevice, AThreadedDeviceHearsWhatTheInStepRenderHears) {
    constexpr int kFrames = 600;  // 10 s of sound
    Scenario reference(140);
    rdtest::Capture heard;
    reference.mixer.setSink(&heard);
    for (int i = 0; i < kFrames; ++i) reference.frame(i);

    // The device pulls on its own thread while frames go on. The two threads
    // keep to the sound's clock, not the wall clock: a block is pulled once the
    // frames up to its start have run, and a frame waits while the device is
    // more than a block behind it. So the device always plays parameters at
    // most a block or two old, however busy the machine is, and what differs
    // from the in-step render is only the handover between the threads.
    Scenario live(140);
    live.mixer.setDeviceDriven(true);
    constexpr int kBlock = rd::MixerDevice::kMaxBlock;
    const int blocks = kFrames * (kRate / 60) / kBlock;
    std::vector<float> pulled(2 * static_cast<std::size_t>(blocks) * kBlock);
    std::atomic<int> framesDone{0}, blocksDone{0};
    auto wait = [](const std::atomic<int>& count, int atLeast) {
        while (count.load(std::memory_order_acquire) < atLeast) std::this_thread::yield();
    };
    std::thread device([&] {
        rd::MixerDevice& d = live.mixer.device();
        for (int b = 0; b < blocks; ++b) {
            // The frames whose time is at or before the block's start.
            wait(framesDone, std::min(kFrames, b * kBlock / (kRate / 60) + 1));
            d.render(pulled.data() + 2 * static_cast<std::size_t>(b) * kBlock, kBlock);
            blocksDone.store(b + 1, std::memory_order_release);
        }
    });
    for (int i = 0; i < kFrames; ++i) {
        wait(blocksDone, std::min(blocks, i * (kRate / 60) / kBlock - 1));
        live.frame(i);
        framesDone.store(i + 1, std::memory_order_release);
    }
    device.join();
    live.e.frame(0);  // reads the last report

    std::vector<float> mono(pulled.size() / 2);
    for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = 0.5f * (pulled[2 * i] + pulled[2 * i + 1]);
    ASSERT_TRUE(rdtest::allFinite(mono));
    // Level in 0.1 s windows: the device takes each frame's parameters a block or
    // so later than the in-step render, so a few windows may stray.
    const auto want = envelope(heard.mono(), 0.1), got = envelope(mono, 0.1);
    ASSERT_GE(got.size(), 95u);
    int close = 0;
    for (std::size_t w = 1; w < got.size(); ++w) {
        const double gap = std::fabs(rdtest::db(got[w]) - rdtest::db(want[w]));
        EXPECT_LT(gap, 4.0) << "window at " << 0.1 * static_cast<double>(w) << " s";
        close += gap < 1.5 ? 1 : 0;
    }
    EXPECT_GE(close, static_cast<int>(0.9 * static_cast<double>(got.size() - 1)));
    EXPECT_NEAR(rdtest::db(rdtest::rms(mono)), rdtest::db(rdtest::rms(heard.mono())), 0.5);
    EXPECT_GT(live.mixer.droppedVoices(), 0) << "the crowd goes beyond the capacity";
    EXPECT_EQ(live.mixer.voiceCount(), reference.mixer.voiceCount());
}

TEST(MixerDevice, WiderStepsSumExactlyWhatFourFramesAtATimeDo) {
    // Where the processor resamples eight or sixteen frames at a time, every
    // sample is the one the four-wide steps make: through pitch and gain
    // ramps, held pitches, starts, restarts, cut-offs and clip ends, at pitches on either
    // side of 4/3 (0.8 for stereo), where the wide steps stop taking several
    // frames' taps from one load, low-passed or not. (Where the processor has
    // less, the wider renders are as wide as it goes.)
    auto render = [](int lanes) {
        Scenario s(20);
        s.mixer.device().setLanes(lanes);
        for (std::size_t k = 0; k < s.tones.size(); k += 3) s.tones[k]->lowPassCutoff = 2500;
        // Two tones through a bus of eight resonances, placed and dulled by
        // the air, one of them low-passed on its way in; one through a bus of three.
        auto body = s.e.createRoot("Body")->addComponent<rd::AudioBus>();
        body->object().transform().setLocalPosition({30, 0, 40});
        body->spatialBlend = 1;
        for (int k = 0; k < 8; ++k) body->formants.push_back({150.0f * static_cast<float>(k + 1), 2, 1});
        auto small = s.e.createRoot("Small")->addComponent<rd::AudioBus>();
        small->formants = {{300, 1, 1}, {900, 3, 0.5f}, {2000, 4, 0.3f}};
        small->lowPassCutoff = 3000;
        s.tones[1]->bus = s.tones[3]->bus = body;
        s.tones[4]->bus = small;
        // And a stereo clip at another rate, as the music is.
        std::vector<float> stereo(2 * 32000);
        for (std::size_t i = 0; i < stereo.size(); ++i)
            stereo[i] = 0.1f * std::sin(0.02f * static_cast<float>(i / 2) * (i % 2 ? 1.5f : 1.0f));
        auto music = s.e.createRoot("Music")->addComponent<rd::AudioSource>();
        music->clip = s.e.assets().addClip(std::make_shared<rd::AudioClip>("stereo", 32000, 2, stereo));
        music->loop = true;
        music->play();
        rdtest::Capture out;
        s.mixer.setSink(&out);
        for (int i = 0; i < 180; ++i) {
            // Two tones hold a pitch, which the wide steps take in steps of their own.
            for (std::size_t k = 0; k < s.tones.size(); ++k)
                s.tones[k]->pitch =
                    k % 3 == 1 ? 0.87f + 0.09f * static_cast<float>(k)
                               : 1 + 0.6f * std::sin(0.1f * static_cast<float>(i) + static_cast<float>(k));
            music->pitch = 1 + 0.3f * std::sin(0.05f * static_cast<float>(i));
            s.frame(i);
        }
        return out;
    };
    const rdtest::Capture four = render(4);
    EXPECT_GT(rdtest::rms(four.mono()), 0.01);
    for (int lanes : {8, 16}) {
        const rdtest::Capture wide = render(lanes);
        ASSERT_EQ(four.left.size(), wide.left.size()) << lanes;
        EXPECT_EQ(four.left, wide.left) << lanes;
        EXPECT_EQ(four.right, wide.right) << lanes;
    }
}

TEST(MixerDevice, AVolumeStepBetweenDeviceBuffersIsSmoothedPerSample) {
    // Device buffers of 64, 256 and 1000 frames, the game at 60, 30 and 144 Hz.
    struct Case {
        int buffer;
        float dt;
    };
    for (const Case c :
         {Case{64, 1.0f / 60}, Case{256, 1.0f / 30}, Case{1000, 1.0f / 144}, Case{256, 1.0f / 60}}) {
        Scenario s;
        for (auto& t : s.tones) t->volume = 0;
        s.tones[0]->volume = 1;
        s.shot->stop();
        s.swapped->stop();
        s.mixer.setDeviceDriven(true);
        std::vector<float> out;
        std::vector<float> block(2 * static_cast<std::size_t>(c.buffer));
        double rendered = 0, asked = 0;
        for (int f = 0; f < 40; ++f) {
            if (f == 20) s.tones[0]->volume = 6;  // a big step arriving between two buffers
            s.e.frame(c.dt);
            asked += c.dt * kRate;
            while (rendered + c.buffer <= asked) {
                s.mixer.device().render(block.data(), c.buffer);
                for (int i = 0; i < c.buffer; ++i) out.push_back(block[2 * static_cast<std::size_t>(i)]);
                rendered += c.buffer;
            }
        }
        // A 100 Hz tone at 0.08 x 6 moves at most 2 pi 100 / 48000 x 0.48 = 0.0063 a sample.
        double worst = 0;
        for (std::size_t i = 1; i < out.size(); ++i)
            worst = std::max(worst, std::fabs(static_cast<double>(out[i]) - out[i - 1]));
        EXPECT_LT(worst, 0.0065) << c.buffer << " frames at " << 1 / c.dt << " Hz";
        // The device reports where it has got to: the 1 s loop, as far as it has played.
        s.e.frame(0);
        EXPECT_NEAR(s.mixer.heardTime(*s.tones[0]), std::fmod(rendered / kRate, 1.0), 0.01) << c.buffer;
        EXPECT_GT(rdtest::rms(rdtest::slice(out, static_cast<double>(out.size()) / kRate - 0.1, 1e9)), 0.3)
            << c.buffer;
    }
}

TEST(MixerDevice, AClipReplacedTwiceWhileSoundingPlaysOnUntilTheNextEnable) {
    rdtest::Capture out;
    rd::Engine e;
    rd::Mixer mixer{kRate};
    mixer.setSink(&out);
    e.setAudioOutput(&mixer);
    rd::Ref<rd::AudioSource> s;
    e.addScene("t", [&](rd::Engine& en) {
        en.createRoot("Listener")->addComponent<rd::AudioListener>();
        s = en.createRoot("S")->addComponent<rd::AudioSource>();
        s->clip = en.assets().addClip(sine("c", 300, 1.0));
        s->loop = true;
        s->playOnEnable = true;
    });
    e.loadScene("t");
    for (int i = 0; i < 20; ++i) e.frame(kFrame);
    e.assets().addClip(sine("c", 500, 1.0));  // replaced...
    for (int i = 0; i < 20; ++i) e.frame(kFrame);
    e.assets().addClip(sine("c", 700, 1.0));  // ...and replaced again, while it plays
    for (int i = 0; i < 20; ++i) e.frame(kFrame);
    ASSERT_TRUE(s->clip);
    EXPECT_NEAR(rdtest::dominantFrequency(rdtest::slice(out.mono(), 0.75, 1.0)), 300, 3);
    EXPECT_GT(rdtest::rms(rdtest::slice(out.mono(), 0.75, 1.0)), 0.3);
    // The next enable picks the newest one up by its name.
    s->setEnabled(false);
    s->clip = e.assets().clip("c");
    s->setEnabled(true);
    s->play();
    for (int i = 0; i < 20; ++i) e.frame(kFrame);
    EXPECT_NEAR(rdtest::dominantFrequency(rdtest::slice(out.mono(), 1.1, 1.3)), 700, 3);
}

TEST(MixerDevice, AClipsSamplesGoOnlyOnceTheDeviceHasLetGo) {
    // Device pulls it again, or a driver says its callback has stopped.
    for (const bool pulled : {true, false}) {
        Scenario s;
        s.mixer.setDeviceDriven(true);
        std::vector<float> block(2 * rd::MixerDevice::kMaxBlock);
        auto clip = sine("gone", 333, 0.5);
        s.swapped->clip = rd::ClipRef(clip.get());
        s.e.frame(kFrame);
        s.mixer.device().render(block.data(), rd::MixerDevice::kMaxBlock);  // now reading it
        const std::weak_ptr<const rd::ClipSamples> samples = clip->data();
        s.swapped->clip = s.e.assets().clip("tone1");
        clip.reset();  // the clip itself is gone
        for (int i = 0; i < 3; ++i) s.e.frame(kFrame);
        EXPECT_FALSE(samples.expired()) << "the device may still read them";
        if (pulled) {
            // Once for the parameters without the clip, once more after the
            // cut-off tail's fade (a few blocks), which still plays it.
            for (int i = 0; i < 2; ++i) {
                for (int b = 0; b < 8; ++b) s.mixer.device().render(block.data(), rd::MixerDevice::kMaxBlock);
                s.e.frame(kFrame);
            }
        } else {
            s.mixer.setDeviceIdle(true);
            s.e.frame(kFrame);
        }
        EXPECT_TRUE(samples.expired()) << (pulled ? "pulled" : "idle");
    }
}

TEST(MixerDevice, OneVoicesBadNumbersNeverSilenceTheOthers) {
    struct Case {
        const char* what;
        std::function<void(rd::AudioSource&)> spoil;
    };
    const Case cases[] = {
        {"samples",
         [](rd::AudioSource& s) {
             std::vector<float> bad(4800, std::numeric_limits<float>::quiet_NaN());
             bad[7] = std::numeric_limits<float>::infinity();
             s.clip = s.engine().assets().addClip(std::make_shared<rd::AudioClip>("bad", kRate, 1, bad));
         }},
        {"volume", [](rd::AudioSource& s) { s.volume = std::numeric_limits<float>::quiet_NaN(); }},
        {"pitch", [](rd::AudioSource& s) { s.pitch = std::numeric_limits<float>::infinity(); }},
        {"position",
         [](rd::AudioSource& s) {
             s.spatialBlend = 1;
             s.object().transform().setLocalPosition({std::numeric_limits<float>::quiet_NaN(), 0, 0});
         }},
    };
    for (const Case& c : cases) {
        Scenario s;
        for (auto& t : s.tones) t->volume = 0;
        s.tones[1]->volume = 4;  // 200 Hz at 0.32
        s.shot->stop();
        c.spoil(*s.swapped);
        rdtest::Capture out;
        s.mixer.setSink(&out);
        for (int i = 0; i < 30; ++i) s.e.frame(kFrame);
        const auto x = rdtest::slice(out.mono(), 0.1, 0.5);
        ASSERT_TRUE(rdtest::allFinite(x)) << c.what;
        EXPECT_GT(rdtest::rms(x), 0.15) << c.what;
        EXPECT_NEAR(rdtest::dominantFrequency(x), 200, 3) << c.what;
    }
}

TEST(MixerDevice, BeyondTheCapacityTheQuietestVoicesGo) {
    Scenario s;
    for (auto& t : s.tones) t->volume = 0;
    s.shot->stop();
    s.swapped->stop();
    std::vector<rd::Ref<rd::AudioSource>> quiet;
    for (int k = 0; k < rd::kVoiceCapacity; ++k) {
        auto q = s.e.createRoot("Q" + std::to_string(k))->addComponent<rd::AudioSource>();
        q->clip = s.e.assets().clip("tone0");
        q->loop = true;
        q->volume = 0.001f;
        q->play();
        quiet.push_back(q);
    }
    rdtest::Capture out;
    s.mixer.setSink(&out);
    s.e.frame(kFrame);
    EXPECT_EQ(s.mixer.voiceCount(), rd::kVoiceCapacity);
    EXPECT_EQ(s.mixer.droppedVoices(), 0);
    // A loud newcomer takes the place of a quiet one, not the other way round.
    s.tones[2]->volume = 4;  // 300 Hz
    for (int i = 0; i < 20; ++i) s.e.frame(kFrame);
    EXPECT_EQ(s.mixer.voiceCount(), rd::kVoiceCapacity);
    EXPECT_GE(s.mixer.droppedVoices(), 1);
    EXPECT_NEAR(rdtest::dominantFrequency(rdtest::slice(out.mono(), 0.1, 0.3)), 300, 3);
    EXPECT_TRUE(s.e.errors().lines.empty());
}

TEST(MixerDevice, ASoundEndsAtTheSameFrameWhetherRenderedOrNot) {
    // One-shots at pitches whose lengths fall between frames.
    for (const float pitch : {1.0f, 0.77f, 1.31f}) {
        int ended[2] = {-1, -1};
        for (int withMixer = 0; withMixer < 2; ++withMixer) {
            Scenario s;
            if (!withMixer) s.e.setAudioOutput(nullptr);
            s.shot->pitch = pitch;
            s.shot->play();
            for (int i = 0; i < 20 && ended[withMixer] < 0; ++i) {
                s.e.frame(kFrame);
                if (!s.shot->isPlaying()) ended[withMixer] = i;
            }
        }
        EXPECT_GE(ended[0], 0);
        EXPECT_EQ(ended[0], ended[1]) << "pitch " << pitch;
    }
}

}  // namespace
