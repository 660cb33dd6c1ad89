/*
 * Runs the sound lab's control panel inside a real engine scene and checks what reaches the sound
 * components, the widgets and the simulator. Each case builds its own Lab, which trims the scene,
 * loads it and looks up the objects; the case then moves widgets or calls the panel's handlers,
 * advances frames where the effect comes from the per-frame update, and compares. Sounds are
 * numbered across packs: pack p owns index 2p (exterior) and 2p + 1 (interior), so index 12 is
 * pack 6 heard from outside. Cases that provoke an error read the engine's error log instead of
 * catching anything.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "carsound/CarSimulator.h"
#include "carsound/DemoController.h"
#include "engine/engine.h"
#include "platform/engineaudio.h"
#include "platform/ui.h"
#include "scenes/scenes.h"
#include "tests/support/scene_fixture.h"

namespace {

using rd::ClipRef;
using rd::DemoController;
using rd::EngineSound;
using rd::ObjectRef;
using rd::Ref;

constexpr rd::Color kGreen{0, 1, 0, 1};
constexpr rd::Color kWhite{1, 1, 1, 1};

struct LabSetup {
    int packs = 8;       ///< packs left active under the panel (the scene has 8)
    int windClips = 12;  ///< clips kept in the panel's tables (the scene's: 12, 12, 8)
    int reverseClips = 12;
    int beepClips = 8;
    // False clears only the panel's reference; the toggle itself stays in the scene, and Lab::gas
    // still finds it.
    bool gasToggle = true;
};

// The game's own sound lab (buildSoundLabScene), cut down as a case asks. Its
// clip tables hold silent stand-ins under the library's names, "<family>/<position>";
// the engine packs have no clips, so no sound is built from them.
struct Lab : rdtest::SceneFixture {
    Ref<DemoController> panel;
    Ref<rd::CarSimulator> sim;
    Ref<rd::Slider> rpm, pitch, aggressiveness, speed, accel;
    Ref<rd::TextLabel> rpmText, pitchText, speedText;
    Ref<rd::Toggle> gas, gear, beep, wind, view, reversing, limiter;
    Ref<rd::Dropdown> source;
    ObjectRef pedal, accelGroup;
    // Exterior then interior, pack after pack, so sounds[i] belongs to pack i / 2 and an odd i is
    // an interior. Packs that a case switched off are included.
    std::vector<Ref<EngineSound>> sounds;
    std::vector<Ref<rd::Image>> images;
    // Previous and next in pairs: wind at 0 and 1, reverse gear at 2 and 3, reverse beep at 4 and
    // 5.
    std::vector<Ref<rd::Button>> buttons;
    // One label for each clip family, in the same order as the button pairs: wind 0, reverse gear
    // 1, reverse beep 2.
    std::vector<Ref<rd::TextLabel>> labels;

    explicit Lab(LabSetup setup = {}) {
        // The clips are registered before the scene is loaded, so they exist by the time the
        // builder fills the panel's tables.
        for (const auto& [family, count] : {std::pair{"wind", 12}, {"reverse", 12}, {"beep", 8}})
            for (int i = 0; i < count; ++i) addClip(family + ("/" + std::to_string(i)));
        // The trimming is part of the scene's builder, so the panel's own start-up already sees
        // the shortened tables and the inactive packs. The setup is captured by value because the
        // engine keeps the function and calls it later.
        engine.addScene("soundlab", [setup](rd::Engine& en) {
            rd::buildSoundLabScene(en);
            const ObjectRef packs = en.find("Panel");
            // Packs from this number on are switched off, not removed. With 6, packs 6 and 7 go
            // and twelve components remain active under the panel, indices 0 to 11.
            for (int p = setup.packs; p < packs->childCount(); ++p) packs->child(p)->setActive(false);
            DemoController& dc = *packs->getComponent<DemoController>();
            // Shrinking drops entries from the end: a size of 8 keeps wind/0 to wind/7, and a size
            // of 0 leaves an empty table.
            dc.windClips.resize(setup.windClips);
            dc.reverseClips.resize(setup.reverseClips);
            dc.reverseBeepClips.resize(setup.beepClips);
            if (!setup.gasToggle) dc.gasPedalPressing = {};
        });
        load("soundlab");

        panel = at<DemoController>("Panel");
        const ObjectRef packs = engine.find("Panel");
        // Collected from the scene tree and not from the panel's own list, so that the two can be
        // compared and the list is complete even when the panel's start-up fails.
        for (int p = 0; p < packs->childCount(); ++p)
            for (const char* side : {"Exterior", "Interior"})
                sounds.push_back(packs->child(p)->find(side)->getComponent<EngineSound>());
        rpm = at<rd::Slider>("Canvas/RpmSlider");
        pitch = at<rd::Slider>("Canvas/PitchSlider");
        aggressiveness = at<rd::Slider>("Canvas/AggressivenessSlider");
        speed = at<rd::Slider>("Canvas/SpeedSlider");
        rpmText = at<rd::TextLabel>("Canvas/RpmText");
        pitchText = at<rd::TextLabel>("Canvas/PitchText");
        speedText = at<rd::TextLabel>("Canvas/SpeedText");
        gas = at<rd::Toggle>("Canvas/GasToggle");
        gear = at<rd::Toggle>("Canvas/ReverseGearToggle");
        beep = at<rd::Toggle>("Canvas/ReverseBeepToggle");
        wind = at<rd::Toggle>("Canvas/WindToggle");
        view = at<rd::Toggle>("Canvas/ViewToggle");
        reversing = at<rd::Toggle>("Canvas/ReversingToggle");
        limiter = at<rd::Toggle>("Canvas/LimiterToggle");
        source = at<rd::Dropdown>("Canvas/SourceDropdown");
        for (int p = 0; p < 8; ++p)
            images.push_back(at<rd::Image>("Canvas/PackButtons/Pack" + std::to_string(p)));
        for (const char* name : {"WindPrev", "WindNext", "GearPrev", "GearNext", "BeepPrev", "BeepNext"})
            buttons.push_back(at<rd::Button>(std::string("Canvas/") + name));
        for (const char* name : {"WindText", "GearText", "BeepText"})
            labels.push_back(at<rd::TextLabel>(std::string("Canvas/") + name));
        accelGroup = engine.find("Canvas/AccelerationSpeed");
        accel = at<rd::Slider>("Canvas/AccelerationSpeed/AccelSlider");
        pedal = engine.find("Canvas/GasPedalButton");
        sim = at<rd::CarSimulator>("Canvas/GasPedalButton");
    }

    // A single zero sample is enough, because the cases tell clips apart by name and do not listen
    // to them.
    ClipRef addClip(const std::string& name) {
        return engine.assets().addClip(
            std::make_shared<rd::AudioClip>(name, 48000, 1, std::vector<float>{0}));
    }
    /// Calls into the panel the way an event does: inside the engine's guard.
    template <class F>
    void call(F&& f) {
        // An error thrown by f ends f there, but the engine records it and the test goes on, so a
        // case can check both the report and the state left behind.
        engine.guard(panel.get(), "event", f);
    }
    int errors() { return static_cast<int>(engine.errors().count); }
    // The empty check comes first because back() on an empty vector is undefined.
    std::string lastError() { return engine.errors().lines.empty() ? "" : engine.errors().lines.back(); }
};

// Gives an empty reference a printable name, so unassigned clips can be compared as text like the
// others.
std::string nameOf(const ClipRef& c) { return c ? c->name() : "unset"; }

// Covers the state left by start-up alone: index 12 is chosen, which marks button 12 / 2 = 6.
TEST(DemoController, FreshPanelHearsPackSixFromOutside) {
    Lab lab;
    EXPECT_EQ(lab.errors(), 0);
    ASSERT_EQ(lab.panel->allChildren.size(), 16);
    EXPECT_EQ(lab.panel->carSimulator.get(), lab.sim.get());
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lab.panel->allChildren[i].get(), lab.sounds[i].get());
        // Both halves of the chosen pair stay enabled. The view is applied separately, through the
        // active state of the objects, so only component 12 is both enabled and active.
        EXPECT_EQ(lab.sounds[i]->isEnabled(), i == 12 || i == 13);
        EXPECT_EQ(lab.sounds[i]->object().activeSelf(), i % 2 == 0);
        // Written by the panel's start-up; a component that start-up did not reach still has 300,
        // as the case with too few packs shows.
        EXPECT_EQ(lab.sounds[i]->maxRoadSpeed, 250);
        EXPECT_EQ(lab.sounds[i]->windClipNumber, 1);
        // The numbers start at 1 although no clip has been handed out: a clip is first assigned by
        // a step that succeeds.
        EXPECT_EQ(nameOf(lab.sounds[i]->windClip), "unset");
    }
    for (int p = 0; p < 8; ++p) EXPECT_EQ(lab.images[p]->color, p == 6 ? kGreen : kWhite) << p;
    EXPECT_EQ(lab.panel->currentSoundpackID, 12);
    // The heard index is the pack's exterior index, plus 1 in the interior view. From outside the
    // two fields are equal.
    EXPECT_EQ(lab.panel->currentSoundpakcIDandCam, 12);
    EXPECT_FALSE(lab.panel->isInterior);
    EXPECT_TRUE(lab.panel->simulated);
    EXPECT_EQ(lab.panel->windID, 1);
    EXPECT_EQ(lab.panel->reverseID, 1);
    EXPECT_EQ(lab.panel->reverseBeepID, 1);
}

TEST(DemoController, LabelsShowRpmPercentPitchAndSpeed) {
    struct Case {
        float rpm, pitch, speed;
        const char *rpmText, *pitchText, *speedText;
    };
    // The percentage is rpm / 7000 * 100 with the fraction cut off, not rounded: the float just
    // below 7000 still reads 99%, and 69.5 gives 0.99 and reads 0%. Pitch and speed are printed
    // without trailing zeros.
    const Case cases[] = {
        {7000, 1, 0, "Engine RPM is at: 100%", "1", "0"},
        {6930, 0.5f, 120, "Engine RPM is at: 99%", "0.5", "120"},
        {std::nextafter(7000.0f, 0.0f), 2, 88.25f, "Engine RPM is at: 99%", "2", "88.25"},
        {69.5f, 2.0f / 3, 250, "Engine RPM is at: 0%", "0.6666667", "250"},
        {70, 1.25f, 0.5f, "Engine RPM is at: 1%", "1.25", "0.5"},
    };
    Lab lab;
    lab.panel->simulated = false;  // the slider is the source, so it is not moved
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rpm);
        lab.rpm->setValue(c.rpm);
        lab.pitch->setValue(c.pitch);
        lab.speed->setValue(c.speed);
        // The labels are written by the panel's frame update, so the new slider values show only
        // after a frame has run.
        lab.frames(1);
        EXPECT_EQ(lab.rpmText->text, c.rpmText);
        EXPECT_EQ(lab.pitchText->text, c.pitchText);
        EXPECT_EQ(lab.speedText->text, c.speedText);
    }
}

// Number n picks table entry n - 1 for exteriors and n - 1 + 6 for interiors, six being half of
// the twelve clips. Number 2 therefore gives wind/1 and wind/7.
TEST(DemoController, WindNextAndPreviousPickTheSamePairOfClips) {
    Lab lab;
    lab.panel->ChangeWindClip(true);
    EXPECT_EQ(lab.panel->windID, 2);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(lab.sounds[i]->windClipNumber, 2) << i;
        EXPECT_EQ(nameOf(lab.sounds[i]->windClip), i % 2 == 0 ? "wind/1" : "wind/7") << i;
    }
    EXPECT_EQ(lab.labels[0]->text, "Wind Noise: 2/6");
    // Number 2 lies strictly between 1 and 6, so neither direction is locked.
    EXPECT_TRUE(lab.buttons[0]->interactable());
    EXPECT_TRUE(lab.buttons[1]->interactable());

    lab.panel->ChangeWindClip(false);
    EXPECT_EQ(lab.panel->windID, 1);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(lab.sounds[i]->windClipNumber, 1) << i;
        EXPECT_EQ(nameOf(lab.sounds[i]->windClip), i % 2 == 0 ? "wind/0" : "wind/6") << i;
    }
    EXPECT_EQ(lab.labels[0]->text, "Wind Noise: 1/6");
    // Back at the lower bound, the previous button locks while the next one stays usable.
    EXPECT_FALSE(lab.buttons[0]->interactable());
    EXPECT_TRUE(lab.buttons[1]->interactable());
    // Other families are untouched.
    EXPECT_EQ(nameOf(lab.sounds[0]->reverseGearClip), "unset");
}

TEST(DemoController, PressAtEachBoundKeepsTheClipsAndLocksThatButton) {
    // One row describes a clip family through member pointers, so the same body tests three
    // handlers. `half` is the distance from an exterior clip to its interior twin; the last ints
    // are positions in Lab::buttons and Lab::labels.
    struct Family {
        const char* name;
        void (DemoController::*step)(bool);
        int maximum, half, previousButton, nextButton, label;
        const char *countedFirst, *countedLast;
        ClipRef EngineSound::*clip;
        int EngineSound::*number;
    };
    const Family families[] = {
        {"wind", &DemoController::ChangeWindClip, 6, 6, 0, 1, 0, "Wind Noise: ", "/6", &EngineSound::windClip,
         &EngineSound::windClipNumber},
        {"reverse", &DemoController::ChangeReversingClip, 6, 6, 2, 3, 1, "Reverse Gear sfx: ", "/6",
         &EngineSound::reverseGearClip, &EngineSound::reverseGearClipNumber},
        {"beep", &DemoController::ChangeReversingBeepClip, 4, 4, 4, 5, 2, "Reverse Beep sfx: ", "/4",
         &EngineSound::reverseBeepClip, &EngineSound::reverseBeepClipNumber},
    };
    for (const Family& f : families) {
        SCOPED_TRACE(f.name);
        Lab lab;
        DemoController& dc = *lab.panel;
        auto label = [&](int n) { return f.countedFirst + std::to_string(n) + f.countedLast; };

        (dc.*f.step)(false);  // previous at 1
        // A press refused at the bound still refreshes the label and the button lock, but it
        // assigns no clip.
        EXPECT_FALSE((*lab.sounds[0]).*f.clip) << "no clip before the first step";
        EXPECT_EQ((*lab.sounds[0]).*f.number, 1);
        EXPECT_FALSE(lab.buttons[f.previousButton]->interactable());
        EXPECT_EQ(lab.labels[f.label]->text, label(1));

        // Starting from 1, this makes maximum - 1 steps: five for wind and reverse, three for
        // beep.
        for (int n = 1; n < f.maximum; ++n) (dc.*f.step)(true);
        // Names are zero-based while numbers start at 1. At number 6 the wind pair is wind/5 and
        // wind/11; at number 4 the beep pair is beep/3 and beep/7.
        const std::string exterior = f.name + ("/" + std::to_string(f.maximum - 1));
        const std::string interior = f.name + ("/" + std::to_string(f.maximum - 1 + f.half));
        EXPECT_FALSE(lab.buttons[f.nextButton]->interactable());
        EXPECT_TRUE(lab.buttons[f.previousButton]->interactable());

        // Overwritten so that the check below proves the refused press writes the label again, and
        // does not merely find the old text.
        lab.labels[f.label]->text = "stale";
        (dc.*f.step)(true);  // next at the maximum
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ((*lab.sounds[i]).*f.number, f.maximum) << i;
            EXPECT_EQ(nameOf((*lab.sounds[i]).*f.clip), i % 2 == 0 ? exterior : interior) << i;
        }
        EXPECT_FALSE(lab.buttons[f.nextButton]->interactable());
        EXPECT_EQ(lab.labels[f.label]->text, label(f.maximum));
    }
}

TEST(DemoController, WindToggleShowsItsButtonsAndCountedLabel) {
    Lab lab;
    // Two steps take the number from 1 to 3, so the label can show that switching the sound on
    // uses the stored number and does not start over.
    lab.panel->ChangeWindClip(true);
    lab.panel->ChangeWindClip(true);
    // Hidden by hand first; otherwise the checks after switching on would pass even if the handler
    // did nothing.
    lab.buttons[0]->object().setActive(false);
    lab.buttons[1]->object().setActive(false);

    // The state changes without an event, so the direct call below is what runs the handler.
    lab.wind->setIsOnWithoutNotify(true);
    lab.panel->WindSound();
    EXPECT_TRUE(lab.buttons[0]->object().activeSelf());
    EXPECT_TRUE(lab.buttons[1]->object().activeSelf());
    EXPECT_EQ(lab.labels[0]->text, "Wind Noise: 3/6");
    for (auto& s : lab.sounds) EXPECT_EQ(s->windNoise, rd::WindNoise::On);

    lab.wind->setIsOnWithoutNotify(false);
    lab.panel->WindSound();
    EXPECT_FALSE(lab.buttons[0]->object().activeSelf());
    EXPECT_FALSE(lab.buttons[1]->object().activeSelf());
    EXPECT_EQ(lab.labels[0]->text, "Wind Noise");
    for (auto& s : lab.sounds) EXPECT_EQ(s->windNoise, rd::WindNoise::Off);
}

TEST(DemoController, ReversingOffLocksBothSubSoundsButKeepsThemOn) {
    Lab lab;
    DemoController& dc = *lab.panel;
    lab.reversing->setIsOnWithoutNotify(true);
    dc.IsReversing(lab.reversing);
    lab.gear->setIsOnWithoutNotify(true);
    dc.IsReverseGear(lab.gear);
    lab.beep->setIsOnWithoutNotify(true);
    dc.IsReverseBeep(lab.beep);
    // Moves only the gear number to 2. The beep number stays at 1, which lets the restored labels
    // be told apart.
    dc.ChangeReversingClip(true);
    for (auto& s : lab.sounds) {
        EXPECT_TRUE(s->isReversing);
        EXPECT_TRUE(s->reverseGearSound);
        EXPECT_TRUE(s->reverseBeep);
    }

    // Buttons, counts, interactability and isReversing follow `shown`, while isOn must stay true
    // both times: leaving reverse locks the two toggles without clearing the user's choice.
    auto expectShown = [&](bool shown, const char* gearLabel, const char* beepLabel) {
        for (int b = 2; b <= 5; ++b) EXPECT_EQ(lab.buttons[b]->object().activeSelf(), shown) << b;
        EXPECT_EQ(lab.labels[1]->text, gearLabel);
        EXPECT_EQ(lab.labels[2]->text, beepLabel);
        EXPECT_EQ(lab.gear->interactable(), shown);
        EXPECT_EQ(lab.beep->interactable(), shown);
        EXPECT_TRUE(lab.gear->isOn());
        EXPECT_TRUE(lab.beep->isOn());
        for (auto& s : lab.sounds) EXPECT_EQ(s->isReversing, shown);
    };
    lab.reversing->setIsOnWithoutNotify(false);
    dc.IsReversing(lab.reversing);
    expectShown(false, "Reverse Gear sfx", "Reverse Beep sfx");

    lab.reversing->setIsOnWithoutNotify(true);
    dc.IsReversing(lab.reversing);
    // The counts come back from the numbers kept while hidden, 2 of 6 and 1 of 4.
    expectShown(true, "Reverse Gear sfx: 2/6", "Reverse Beep sfx: 1/4");
}

TEST(DemoController, SimulatedModeFollowsTheHeldAndReleasedPedal) {
    Lab lab;
    EngineSound& heard = *lab.sounds[12];
    lab.sim->OnPointerDownRaceButton();
    lab.seconds(1);
    // The panel reads the simulator once a frame, so it may trail it by one step.
    EXPECT_NEAR(heard.engineRPM, 1900, 20);
    // In simulated mode the panel moves the slider to the simulator's value, so slider and sound
    // agree exactly even where both trail the simulator.
    EXPECT_EQ(lab.rpm->value(), heard.engineRPM);
    EXPECT_TRUE(lab.gas->isOn());
    EXPECT_TRUE(heard.gasPedalPressing);
    lab.seconds(6.5f);
    // After 7.5 seconds of throttle the climb of 1000 a second from 900 would pass 8000, so the
    // exact 7000 shows the upper limit.
    EXPECT_EQ(heard.engineRPM, 7000);
    EXPECT_EQ(lab.rpm->value(), 7000);

    lab.sim->OnPointerUpRaceButton();
    lab.seconds(1);
    // Released, the speed drops by about 1200 in one second, from 7000 to 5800.
    EXPECT_NEAR(heard.engineRPM, 5800, 25);
    EXPECT_EQ(lab.rpm->value(), heard.engineRPM);
    EXPECT_FALSE(lab.gas->isOn());
    EXPECT_FALSE(heard.gasPedalPressing);
    lab.seconds(6);
    // The fall may end slightly under 900, because the last step can pass it; at 60 frames a
    // second one step of that fall is 20.
    EXPECT_LE(heard.engineRPM, 900);
    EXPECT_GE(heard.engineRPM, 880);
    // Only the heard component is fed.
    EXPECT_EQ(lab.sounds[13]->engineRPM, EngineSound().engineRPM);
}

TEST(DemoController, WithoutAGasToggleTheSimulatorStillDrivesTheSound) {
    Lab lab({.gasToggle = false});
    lab.sim->OnPointerDownRaceButton();
    lab.seconds(1);
    EXPECT_EQ(lab.errors(), 0);
    EXPECT_NEAR(lab.sounds[12]->engineRPM, 1900, 20);
    // This toggle was looked up from the scene and no longer belongs to the panel, so it stays off
    // while the pedal is held.
    EXPECT_FALSE(lab.gas->isOn());
}

TEST(DemoController, ManualModeDrivesTheSimulatorFromTheSlider) {
    Lab lab;
    lab.source->setValue(1);
    lab.panel->IsSimulated(lab.source);
    EXPECT_FALSE(lab.panel->simulated);
    EXPECT_FALSE(lab.pedal->activeSelf());
    EXPECT_FALSE(lab.accelGroup->activeSelf());
    // The values go up and then down, showing that the simulator takes the slider's value at once
    // and does not ramp towards it.
    for (float v : {4200.0f, 6100.0f, 1500.0f}) {
        lab.rpm->setValue(v);
        lab.frames(1);
        EXPECT_EQ(lab.sim->rpm, v);
        EXPECT_EQ(lab.sounds[12]->engineRPM, v);
    }

    // Back to simulated, the released pedal falls from the slider's last value.
    lab.source->setValue(0);
    lab.panel->IsSimulated(lab.source);
    EXPECT_TRUE(lab.pedal->activeSelf());
    EXPECT_TRUE(lab.accelGroup->activeSelf());
    lab.seconds(0.5f);
    // Half a second at the falling rate of 1200 a second takes off 600.
    EXPECT_NEAR(lab.sounds[12]->engineRPM, 1500 - 600, 25);

    lab.source->setValue(2);  // not an option: nothing changes
    lab.panel->IsSimulated(lab.source);
    EXPECT_TRUE(lab.panel->simulated);
    EXPECT_TRUE(lab.pedal->activeSelf());
}

// Index 8 is the exterior of pack 4, and the interior view adds 1, so component 9 receives the
// slider values.
TEST(DemoController, InteriorViewOnPackFourFeedsComponentNine) {
    Lab lab;
    DemoController& dc = *lab.panel;
    dc.ChangeCarSound(8);
    dc.ExteriorInterior(true);
    EXPECT_EQ(dc.currentSoundpackID, 8);
    EXPECT_EQ(dc.currentSoundpakcIDandCam, 9);
    lab.pitch->setValue(1.5f);
    lab.aggressiveness->setValue(0.75f);
    lab.speed->setValue(100);
    lab.frames(1);

    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lab.sounds[i]->isEnabled(), i == 8 || i == 9);
        // The view applies to each pack, not just the chosen one, so a later change of pack needs
        // no second switch of view.
        EXPECT_EQ(lab.sounds[i]->object().activeSelf(), i % 2 == 1);
    }
    for (int p = 0; p < 8; ++p) EXPECT_EQ(lab.images[p]->color, p == 4 ? kGreen : kWhite) << p;
    const EngineSound& heard = *lab.sounds[9];
    EXPECT_EQ(heard.pitchMultiplier, 1.5f);
    EXPECT_EQ(heard.aggressivenessVolume, 0.75f);
    EXPECT_EQ(heard.roadSpeed, 100);
    EXPECT_EQ(heard.engineRPM, 900);
    // Component 8 is enabled as half of the pair but not heard, so it keeps its default values.
    EXPECT_EQ(lab.sounds[8]->pitchMultiplier, 1);
    EXPECT_EQ(lab.sounds[8]->roadSpeed, 0);

    // The gas pedal goes to the heard component only; the limiter to all.
    lab.gas->setIsOn(true);
    lab.panel->simulated = false;  // keep the simulator from switching it back
    // setIsOn notifies its listeners, so the pedal state arrives without a frame being run.
    EXPECT_TRUE(lab.sounds[9]->gasPedalPressing);
    EXPECT_FALSE(lab.sounds[8]->gasPedalPressing);
    lab.limiter->setIsOnWithoutNotify(false);
    dc.UpdateRPM(lab.limiter);
    for (auto& s : lab.sounds) EXPECT_FALSE(s->rpmLimiter);

    dc.ExteriorInterior(false);
    EXPECT_EQ(dc.currentSoundpakcIDandCam, 8);
    EXPECT_TRUE(lab.sounds[8]->object().activeSelf());
    EXPECT_FALSE(lab.sounds[9]->object().activeSelf());
}

// --- setup limits: an index past an array's end is reported and changes nothing

TEST(DemoController, TooFewComponentsStopsStartAtThePackChange) {
    Lab lab({.packs = 6});
    // At least one and not exactly one, since any frame already run adds its own report.
    ASSERT_GE(lab.errors(), 1);
    EXPECT_NE(lab.engine.errors().lines.front().find("IndexError"), std::string::npos);
    // Start-up fails on index 12 before it changes any component, so each keeps its defaults,
    // including 300 instead of 250.
    for (auto& s : lab.sounds) {
        EXPECT_TRUE(s->isEnabled());
        EXPECT_TRUE(s->object().activeSelf());
        EXPECT_EQ(s->maxRoadSpeed, 300);
    }
    for (auto& image : lab.images) EXPECT_EQ(image->color, kWhite);
    // The chosen index is 12 although no such component was collected, which is why the frame
    // update fails as well.
    EXPECT_EQ(lab.panel->currentSoundpackID, 12);

    // Every frame the heard index is still past the end: reported, nothing written.
    const int before = lab.errors();
    lab.rpmText->text = "untouched";
    lab.frames(1);
    EXPECT_EQ(lab.errors(), before + 1);
    EXPECT_NE(lab.lastError().find("IndexError"), std::string::npos);
    EXPECT_EQ(lab.rpmText->text, "untouched");
}

TEST(DemoController, DestroyedHeardComponentStopsTheFrameAfterTheLabels) {
    Lab lab;
    // The panel's list keeps its slot, so index 12 is still in range and the failure is a null
    // reference, not an index error.
    rd::destroy(*lab.sounds[12]);
    lab.panel->simulated = false;
    lab.rpm->setValue(3500);
    lab.pitch->setValue(1.5f);
    lab.speed->setValue(80);
    lab.frames(1);
    EXPECT_EQ(lab.errors(), 1);
    EXPECT_NE(lab.lastError().find("DemoController.frame: NullReferenceError"), std::string::npos);
    // The labels come before the first value for the heard component and stay done.
    EXPECT_EQ(lab.rpmText->text, "Engine RPM is at: 50%");
    EXPECT_EQ(lab.pitchText->text, "1.5");
    EXPECT_EQ(lab.speedText->text, "80");
    // The rest of the frame is not carried out.
    EXPECT_EQ(lab.sim->rpm, 900);
}

TEST(DemoController, PackIndexPastTheEndChangesNothing) {
    // A pack needs both a and a + 1 in range 0 to 15. So 15 fails because of its partner 16, and
    // -1 fails although its partner 0 exists.
    for (int a : {16, 15, 18, -2, -1}) {
        SCOPED_TRACE(a);
        Lab lab;
        lab.call([&] { lab.panel->ChangeCarSound(a); });
        EXPECT_EQ(lab.errors(), 1);
        EXPECT_NE(lab.lastError().find("IndexError"), std::string::npos);
        EXPECT_EQ(lab.panel->currentSoundpackID, 12);
        EXPECT_EQ(lab.panel->currentSoundpakcIDandCam, 12);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(lab.sounds[i]->isEnabled(), i == 12 || i == 13) << i;
        for (int p = 0; p < 8; ++p) EXPECT_EQ(lab.images[p]->color, p == 6 ? kGreen : kWhite) << p;
    }
}

TEST(DemoController, ShortClipTableStopsBeforeTheMissingClip) {
    // 8 wind clips hold four of each variant: numbers 1 to 4 work, 5 is missing.
    Lab lab({.windClips = 8, .beepClips = 0});
    DemoController& dc = *lab.panel;
    // Three steps reach number 4, the last with both clips: half of 8 is 4, giving entries 3 and 3
    // + 4 = 7.
    for (int n = 0; n < 3; ++n) dc.ChangeWindClip(true);
    EXPECT_EQ(lab.errors(), 0);
    EXPECT_EQ(nameOf(lab.sounds[0]->windClip), "wind/3");
    EXPECT_EQ(nameOf(lab.sounds[1]->windClip), "wind/7");

    lab.call([&] { dc.ChangeWindClip(true); });
    EXPECT_EQ(lab.errors(), 1);
    EXPECT_NE(lab.lastError().find("IndexError"), std::string::npos);
    // The failed step must not leave a half-made change: number, clips and label all still
    // describe step 4.
    EXPECT_EQ(dc.windID, 4);
    EXPECT_EQ(lab.sounds[1]->windClipNumber, 4);
    EXPECT_EQ(nameOf(lab.sounds[1]->windClip), "wind/7");
    // The label's total stays 6 with only 8 clips, so it does not come from the table's size.
    EXPECT_EQ(lab.labels[0]->text, "Wind Noise: 4/6");

    lab.call([&] { dc.ChangeReversingBeepClip(true); });
    EXPECT_EQ(lab.errors(), 2);
    // With an empty table even the first step fails, and the number stays at 1.
    EXPECT_EQ(dc.reverseBeepID, 1);
    EXPECT_EQ(nameOf(lab.sounds[0]->reverseBeepClip), "unset");
}

}  // namespace
