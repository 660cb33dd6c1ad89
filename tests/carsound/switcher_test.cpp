#include <gtest/gtest.h>

#include "carsound/DemoGameControllerVehicle.h"
#include "tests/carsound/rig_fixture.h"

namespace rd::test {
namespace {

constexpr int kPacks = 8;
const Color kGreen{0, 1, 0, 1};
const Color kWhite{1, 1, 1, 1};

/// A driven car whose switcher sits above eight packs, with a button image per
/// pack, an aggressiveness slider and an off-load dropdown.
struct SwitcherRig : Rig {
    Ref<DemoGameControllerVehicle> switcher;
    std::vector<Ref<VehicleSoundBridge>> bridges;
    std::vector<Ref<EngineSound>> sounds;  // exterior, interior, pack after pack
    Ref<Slider> slider;
    Ref<Dropdown> dropdown;

    SwitcherRig() {
        engine.addScene("switcher", [this](Engine& e) {
            addCamera(e);
            const ObjectRef car = e.createRoot("Car");
            const Ref<VehicleController> vc = car->addComponent<VehicleController>();
            vc->setControlSource(car->addComponent<ScriptedSource>());
            const ObjectRef all = car->createChild("Sounds");
            switcher = all->addComponent<DemoGameControllerVehicle>();
            const ObjectRef panel = e.createRoot("Panel");
            for (int p = 0; p < kPacks; ++p) {
                const ObjectRef pack = all->createChild("Pack" + std::to_string(p));
                bridges.push_back(pack->addComponent<VehicleSoundBridge>());
                sounds.push_back(pack->createChild("Exterior")->addComponent<EngineSound>());
                sounds.push_back(pack->createChild("Interior")->addComponent<EngineSound>());
                switcher->carSoundButtons.push_back(
                    panel->createChild("Pack" + std::to_string(p))->addComponent<Image>());
            }
            slider = panel->createChild("Aggressiveness")->addComponent<Slider>();
            switcher->aggressivenessSlider = slider;
            dropdown = panel->createChild("Offload")->addComponent<Dropdown>();
            dropdown->options = {"Prerecorded", "Simulated", "Third"};
            dropdown->onValueChanged.addListener([this](int) { switcher->ChangeOffload(dropdown); });
        });
        engine.loadScene("switcher");
        frames(1);
    }

    /// Exactly the pair a, a + 1 enabled (but for `waiting`, a recording kept
    /// silent until its bridge's start-up), and only bridge a / 2.
    void expectChosen(int a, int waiting = -1) const {
        for (int i = 0; i < 2 * kPacks; ++i)
            EXPECT_EQ(sounds[i]->isEnabled(), i != waiting && (i == a || i == a + 1)) << "component " << i;
        for (int k = 0; k < kPacks; ++k) EXPECT_EQ(bridges[k]->isEnabled(), k == a / 2) << "bridge " << k;
        EXPECT_EQ(switcher->currentSoundpakcIDandCam, a);
    }
};

TEST(DemoGameControllerVehicle, StartsOnPackSixAndChoosesOnePackAtATime) {
    SwitcherRig rig;
    // The chosen bridge starts and disables its pair for its own start-up.
    rig.seconds(0.05);
    rig.expectChosen(12);
    EXPECT_TRUE(rig.bridges[6]->isStarted);
    EXPECT_EQ(rig.switcher->allChildren.size(), 16);
    EXPECT_EQ(rig.switcher->allSoundBridges.size(), 8);

    for (int a : {0, 4, 14, 3}) {
        SCOPED_TRACE(a);
        // A bridge enabled for the first time keeps the recording that the camera
        // does not hear (the chase view: its interior) silent until its start-up.
        const bool first = !rig.bridges[a / 2]->hasStarted();
        rig.switcher->ChangeCarSound(a);
        rig.expectChosen(a, first ? 2 * (a / 2) + 1 : -1);
        // Green marks button a / 2 for an even index; an odd index leaves every button white.
        for (int k = 0; k < kPacks; ++k)
            EXPECT_EQ(rig.switcher->carSoundButtons[k]->color, (a % 2 == 0 && k == a / 2) ? kGreen : kWhite)
                << k;
    }
    EXPECT_EQ(rig.engine.errors().count, 0);
}

TEST(DemoGameControllerVehicle, ABridgeEnabledForTheFirstTimeStartsThen) {
    SwitcherRig rig;
    rig.seconds(0.5);
    EXPECT_FALSE(rig.bridges[2]->hasStarted());

    rig.switcher->ChangeCarSound(4);
    rig.frames(1);
    EXPECT_TRUE(rig.bridges[2]->hasStarted());
    EXPECT_FALSE(rig.sounds[4]->isEnabled()) << "its own start-up disables the pair again";
    rig.seconds(0.03);
    EXPECT_TRUE(rig.bridges[2]->isStarted);
    EXPECT_TRUE(rig.sounds[4]->isEnabled());
    EXPECT_TRUE(rig.sounds[5]->isEnabled());

    // Back to a pack that had started: it goes on as it was.
    rig.switcher->ChangeCarSound(12);
    rig.frames(1);
    EXPECT_TRUE(rig.bridges[6]->isStarted);
    rig.expectChosen(12);
}

TEST(DemoGameControllerVehicle, SliderFeedsOnlyTheChosenPack) {
    SwitcherRig rig;
    rig.slider->setValue(0.7f);
    rig.frames(1);
    EXPECT_FLOAT_EQ(rig.sounds[12]->aggressivenessVolume, 0.7f);
    EXPECT_FLOAT_EQ(rig.sounds[13]->aggressivenessVolume, 0.7f);

    rig.switcher->ChangeCarSound(2);
    rig.slider->setValue(0.2f);
    rig.frames(1);
    EXPECT_FLOAT_EQ(rig.sounds[2]->aggressivenessVolume, 0.2f);
    EXPECT_FLOAT_EQ(rig.sounds[3]->aggressivenessVolume, 0.2f);
    EXPECT_FLOAT_EQ(rig.sounds[12]->aggressivenessVolume, 0.7f) << "keeps the value it had when last chosen";
    EXPECT_FLOAT_EQ(rig.sounds[0]->aggressivenessVolume, 0);
}

TEST(DemoGameControllerVehicle, OffloadTypeAppliesToEveryPack) {
    SwitcherRig rig;
    rig.dropdown->setValue(1);
    for (const auto& s : rig.sounds) EXPECT_EQ(s->offLoadType, OffLoadType::Simulated);
    rig.dropdown->setValue(2);  // options past the second do nothing
    for (const auto& s : rig.sounds) EXPECT_EQ(s->offLoadType, OffLoadType::Simulated);
    rig.dropdown->setValue(0);
    for (const auto& s : rig.sounds) EXPECT_EQ(s->offLoadType, OffLoadType::Prerecorded);
}

TEST(DemoGameControllerVehicle, APackThatIsNotThereChangesNothingAndIsReported) {
    SwitcherRig rig;
    rig.seconds(0.05);
    for (int a : {16, 15, -1, -2}) {
        SCOPED_TRACE(a);
        const long before = rig.engine.errors().count;
        rig.engine.guard(rig.switcher.get(), "click", [&] { rig.switcher->ChangeCarSound(a); });
        EXPECT_EQ(rig.engine.errors().count, before + 1);
        rig.expectChosen(12);
        EXPECT_EQ(rig.switcher->carSoundButtons[6]->color, kGreen);
    }
}

}  // namespace
}  // namespace rd::test
