// The sound lab (build index 3): every engine-sound pack under one panel, worked
// from on-screen controls and a throttle simulator, with no car in the scene.
//
//   Main Camera                      Camera, AudioListener
//   Panel                            DemoController
//     <pack>/Exterior, <pack>/Interior   EngineSound, one pair per pack, in pack order
//   Canvas
//     PackButtons/Pack0 .. Pack7     Button, Image: ChangeCarSound(2p)
//     ViewToggle  SourceDropdown
//     RpmSlider RpmText  PitchSlider PitchText  AggressivenessSlider  SpeedSlider SpeedText
//     LimiterToggle GasToggle ReversingToggle ReverseGearToggle ReverseBeepToggle WindToggle
//     WindPrev WindNext WindText  GearPrev GearNext GearText  BeepPrev BeepNext BeepText
//     AccelerationSpeed/AccelSlider  the simulator's rate factor
//     GasPedalButton                 Button, CarSimulator
//     BackButton                     LevelManager "m"
#include <string>

#include "engine/engine.h"
#include "carsound/CarSimulator.h"
#include "carsound/DemoController.h"
#include "platform/engineaudio.h"
#include "platform/ui.h"
#include "scenes/scenes.h"
#include "scenes/ui_parts.h"
#include "sounddesign/library.h"

namespace rd {

namespace {

Ref<Slider> addSlider(SceneObject& parent, const char* name, float minValue, float maxValue, float value) {
    auto slider = parent.createChild(name)->addComponent<Slider>();
    slider->minValue = minValue;
    slider->maxValue = maxValue;
    slider->setValueWithoutNotify(value);
    return slider;
}

Ref<TextLabel> addLabel(SceneObject& parent, const char* name, std::string text) {
    auto label = parent.createChild(name)->addComponent<TextLabel>();
    label->text = std::move(text);
    return label;
}

Ref<Toggle> addToggle(SceneObject& parent, const char* name, bool on, bool interactable = true) {
    auto toggle = parent.createChild(name)->addComponent<Toggle>();
    toggle->setIsOnWithoutNotify(on);
    toggle->setInteractable(interactable);
    return toggle;
}

Array<ClipRef> clipTable(Engine& engine, const std::string& family, int count) {
    Array<ClipRef> table;
    for (int i = 0; i < count; ++i) table.push_back(engine.assets().clip(family + "/" + std::to_string(i)));
    return table;
}

}  // namespace

void buildSoundLabScene(Engine& engine) {
    auto camera = engine.createRoot("Main Camera");
    camera->addComponent<Camera>();
    auto listener = camera->addComponent<AudioListener>();

    auto panelObject = engine.createRoot("Panel");
    auto panel = panelObject->addComponent<DemoController>();
    for (std::string_view packName : kEnginePackNames) {
        auto pack = panelObject->createChild(std::string(packName));
        for (bool interior : {false, true}) {
            auto sound = pack->createChild(interior ? "Interior" : "Exterior")->addComponent<EngineSound>();
            sound->packName = std::string(packName);
            sound->interior = interior;
            sound->listener = listener;
            sound->outputMixerGroup = MixerGroupRef(&engineSoundGroup(engine));
        }
    }

    auto canvas = engine.createRoot("Canvas");
    Ref<DemoController> dc = panel;

    auto packButtons = canvas->createChild("PackButtons");
    for (int p = 0; p < static_cast<int>(kEnginePackNames.size()); ++p) {
        auto button = packButtons->createChild("Pack" + std::to_string(p));
        button->addComponent<Button>()->onClick.addListener([dc, p] { dc->ChangeCarSound(2 * p); });
        panel->carSoundButtons.push_back(button->addComponent<Image>());
        addLabel(*button, "Label", std::string(kEnginePackNames[static_cast<std::size_t>(p)]));
    }

    auto view = addToggle(*canvas, "ViewToggle", false);
    view->onValueChanged.addListener([dc](bool interior) { dc->ExteriorInterior(interior); });

    auto source = canvas->createChild("SourceDropdown")->addComponent<Dropdown>();
    source->options = {"Simulated", "Manual"};
    source->onValueChanged.addListener([dc, source](int) { dc->IsSimulated(source); });

    // 0..7000 RPM, so the label's percentage of 7000 reads 100 at the top.
    panel->rpmSlider = addSlider(*canvas, "RpmSlider", 0, 7000, 900);
    panel->rpmText = addLabel(*canvas, "RpmText", "Engine RPM is at: 12%");
    panel->pitchSlider = addSlider(*canvas, "PitchSlider", 0.5f, 2, 1);
    panel->pitchText = addLabel(*canvas, "PitchText", "1");
    panel->aggressivenessSlider = addSlider(*canvas, "AggressivenessSlider", 0, 1, 0.5f);
    panel->currentSpeedSlider = addSlider(*canvas, "SpeedSlider", 0, 250, 0);
    panel->currentSpeed = addLabel(*canvas, "SpeedText", "0");

    // The components start with the limiter in use and everything else off; the
    // reversing sub-sounds stay locked until reversing is switched on.
    auto limiter = addToggle(*canvas, "LimiterToggle", true);
    limiter->onValueChanged.addListener([dc, limiter](bool) { dc->UpdateRPM(limiter); });
    auto gas = addToggle(*canvas, "GasToggle", false);
    gas->onValueChanged.addListener([dc, gas](bool) { dc->UpdateGasPedal(gas); });
    panel->gasPedalPressing = gas;
    auto reversing = addToggle(*canvas, "ReversingToggle", false);
    reversing->onValueChanged.addListener([dc, reversing](bool) { dc->IsReversing(reversing); });
    auto gear = addToggle(*canvas, "ReverseGearToggle", false, false);
    gear->onValueChanged.addListener([dc, gear](bool) { dc->IsReverseGear(gear); });
    panel->hasReverseGearSound = gear;
    auto beep = addToggle(*canvas, "ReverseBeepToggle", false, false);
    beep->onValueChanged.addListener([dc, beep](bool) { dc->IsReverseBeep(beep); });
    panel->hasReverseBeepSound = beep;
    auto wind = addToggle(*canvas, "WindToggle", false);
    wind->onValueChanged.addListener([dc](bool) { dc->WindSound(); });
    panel->hasWindSound = wind;

    // Clip buttons in the panel's order: previous then next, wind, gear, beep.
    // Hidden until their feature is switched on; each family starts at clip 1.
    struct ClipButton {
        const char* name;
        void (DemoController::*step)(bool);
        bool next;
    };
    const ClipButton clipButtons[] = {
        {"WindPrev", &DemoController::ChangeWindClip, false},
        {"WindNext", &DemoController::ChangeWindClip, true},
        {"GearPrev", &DemoController::ChangeReversingClip, false},
        {"GearNext", &DemoController::ChangeReversingClip, true},
        {"BeepPrev", &DemoController::ChangeReversingBeepClip, false},
        {"BeepNext", &DemoController::ChangeReversingBeepClip, true},
    };
    for (const ClipButton& c : clipButtons) {
        auto object = canvas->createChild(c.name);
        auto button = object->addComponent<Button>();
        button->onClick.addListener([dc, step = c.step, next = c.next] { ((*dc).*step)(next); });
        button->setInteractable(c.next);
        object->setActive(false);
        panel->nextPreviousButtons.push_back(button);
    }
    panel->soundEffectsTexts.push_back(addLabel(*canvas, "WindText", "Wind Noise"));
    panel->soundEffectsTexts.push_back(addLabel(*canvas, "GearText", "Reverse Gear sfx"));
    panel->soundEffectsTexts.push_back(addLabel(*canvas, "BeepText", "Reverse Beep sfx"));
    panel->windClips = clipTable(engine, "wind", 12);
    panel->reverseClips = clipTable(engine, "reverse", 12);
    panel->reverseBeepClips = clipTable(engine, "beep", 8);

    auto accelerationSpeed = canvas->createChild("AccelerationSpeed");
    auto accelSlider = addSlider(*accelerationSpeed, "AccelSlider", 0, 3, 1);
    panel->accelerationSpeed = accelerationSpeed;

    auto pedal = canvas->createChild("GasPedalButton");
    auto pedalButton = pedal->addComponent<Button>();
    auto simulator = pedal->addComponent<CarSimulator>();
    simulator->accelSlider = accelSlider;
    pedalButton->onPointerDownEvent.addListener([simulator] { simulator->OnPointerDownRaceButton(); });
    pedalButton->onPointerUpEvent.addListener([simulator] { simulator->OnPointerUpRaceButton(); });
    panel->gasPedalButton = pedal;

    addLevelButton(*canvas, "BackButton", "m");
}

}  // namespace rd
