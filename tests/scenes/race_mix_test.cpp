// A small race, heard: two engines pulling away and lifting off with a crackle
// source each, wind, and the music on top.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>

#include "engine/engine.h"
#include "engine/mixer.h"
#include "platform/engineaudio.h"
#include "runner/runner.h"
#include "runner/wav.h"
#include "scenes/scenes.h"
#include "sounddesign/dsp.h"
#include "sounddesign/library.h"
#include "tests/support/signal.h"

namespace {

constexpr float kFrame = 1.0f / 60;

struct Race {
    rd::Engine e;
    rd::Mixer mixer;
    rdtest::Capture out;
    rd::Ref<rd::EngineSound> engines[2];
    rd::Ref<rd::AudioSource> crackles[2];
    rd::Ref<rd::AudioSource> music;

    Race() {
        rd::addGameClips(e.assets());
        mixer.setSink(&out);
        e.setAudioOutput(&mixer);
        e.addScene("race", [this](rd::Engine& en) {
            auto camera = en.createRoot("Camera");
            camera->addComponent<rd::AudioListener>();
            const char* packs[2] = {"v8", "four"};
            for (int i = 0; i < 2; ++i) {
                auto car = en.createRoot(std::string("Car") + packs[i]);
                car->transform().setLocalPosition({i ? 2.0f : -2.0f, 0, 4});
                auto es = car->addComponent<rd::EngineSound>();
                es->packName = packs[i];
                es->maxRPM = 7000;
                es->outputMixerGroup = rd::MixerGroupRef(&rd::engineSoundGroup(en));
                es->windNoise = rd::WindNoise::On;
                engines[i] = es;
                // Stands in for the crackle behaviour: a source below the component.
                auto pops = car->createChild("Crackle")->addComponent<rd::AudioSource>();
                pops->spatialBlend = 1;
                pops->outputGroup = rd::MixerGroupRef(&rd::effectsGroup(en));
                crackles[i] = pops;
            }
            music = camera->addComponent<rd::AudioSource>();
            music->clip = en.assets().clip("music/0");
            music->outputGroup = rd::MixerGroupRef(&rd::musicGroup(en));
            music->loop = true;
            music->playOnEnable = true;
        });
        e.loadScene("race");
        e.frame(0);
    }
};

TEST(RaceMix, LiftOffCracklesAndTheMasterStaysBelowFullScale) {
    Race r;
    // Everything at full volume: the limiter has work to do.
    for (auto* g :
         {&r.e.assets().master(), &rd::musicGroup(r.e), &rd::engineSoundGroup(r.e), &rd::effectsGroup(r.e)})
        g->volume = 1;
    const double liftAt = 3.0;
    int pop = 0;
    for (int i = 0; i < static_cast<int>(4.0 / kFrame); ++i) {
        const double t = i * static_cast<double>(kFrame);
        for (auto& es : r.engines) {
            const bool lifted = t >= liftAt;
            es->gasPedalPressing = !lifted;
            es->engineRPM =
                static_cast<float>(lifted ? std::max(1500.0, 7000 - 3000 * (t - liftAt)) : 1200 + 1900 * t);
            es->roadSpeed = static_cast<float>(30 * t);
        }
        // A pop on each car at the lift and every 0.3 s after it.
        if (t >= liftAt + 0.3 * pop && pop < 3) {
            for (auto& c : r.crackles) {
                c->clip = r.e.assets().clip("crackle/" + std::to_string(pop));
                c->play();
            }
            ++pop;
        }
        r.e.frame(kFrame);
    }
    const auto& left = r.out.left;
    ASSERT_TRUE(rdtest::allFinite(left));
    EXPECT_LT(rdtest::peakAbs(left), 1.0);
    EXPECT_LT(rdtest::peakAbs(r.out.right), 1.0);

    // Above the engines' and the music's body, the pops stand out sharply.
    std::vector<float> high(left.size());
    rd::synth::Biquad a = rd::synth::Biquad::highPass(2500), b = rd::synth::Biquad::highPass(2500);
    for (std::size_t i = 0; i < left.size(); ++i) high[i] = b(a(left[i]));
    const double before = rdtest::rms(rdtest::slice(high, liftAt - 0.5, liftAt));
    const auto after = rdtest::slice(high, liftAt, liftAt + 0.1);
    const double peak = rdtest::peakAbs(after);
    EXPECT_GT(peak, 6 * before);
    // ...and they start at once: the first pop peaks within a few milliseconds of its play.
    std::size_t first = 0;
    while (first < after.size() && std::fabs(after[first]) < 0.5 * peak) ++first;
    EXPECT_LT(static_cast<double>(first) / 48000, 0.005);
}

TEST(RaceMix, RecordsToAWavFileInStepWithTheFrames) {
    // Named for this process: other builds and checkouts run this test at the same time.
    const auto path = std::filesystem::temp_directory_path() /
                      ("revduel_racemix_test_" + std::to_string(::getpid()) + ".wav");
    {
        rd::Engine e;
        rd::addGameClips(e.assets());
        e.addScene("t", [](rd::Engine& en) {
            auto o = en.createRoot("Menu");
            auto s = o->addComponent<rd::AudioSource>();
            s->clip = en.assets().clip("music/1");
            s->playOnEnable = true;
        });
        std::string error;
        auto rec = rd::startWavRecording(e, path.string(), error);
        ASSERT_TRUE(rec) << error;
        e.loadScene("t");
        for (int i = 0; i < 30; ++i) e.frame(kFrame);
        EXPECT_EQ(rec->finish(), "");
        for (int i = 0; i < 30; ++i) e.frame(kFrame);  // after finishing, nothing more is written
    }
    std::string error;
    auto clip = rd::loadAudioClip(path.string(), "back", error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->rate(), 48000);
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(clip->frames(), 30 * 800);
    std::vector<float> left;
    for (long i = 0; i < clip->frames(); ++i) left.push_back(clip->sample(i, 0));
    EXPECT_GT(rdtest::rms(left), 0.02);

    // The runner's `clip` puts the recording in the place of a library clip.
    {
        rd::Engine e2;
        rd::addGameClips(e2.assets());
        std::istringstream script("clip music/2 " + path.string() + "\nclip x\nclip y no-such-file.wav\n");
        std::ostringstream out, err;
        EXPECT_EQ(rd::runScript(e2, script, "t.rds", out, err, {}), 2);
        EXPECT_EQ(e2.assets().clip("music/2")->frames(), 30 * 800);
        EXPECT_NE(err.str().find("t.rds:2:"), std::string::npos) << err.str();
    }
    std::filesystem::remove(path);

    // A file that cannot be written, or read, says why.
    rd::Engine e;
    EXPECT_FALSE(rd::startWavRecording(e, (path.parent_path() / "no-such-dir" / "x.wav").string(), error));
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_FALSE(rd::loadAudioClip((path.parent_path() / "no-such-file.flac").string(), "x", error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
