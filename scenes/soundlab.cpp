// The sound lab (build index 3): every engine-sound pack under one panel, worked
// from on-screen controls and a throttle simulator, with no car in the scene.
//
//   MainCamera                       Camera, AudioListener
//   Panel                            DemoController
//     <pack>/Exterior, <pack>/Interior   EngineSound, one pair per pack, in pack order
//   Canvas                           Canvas
//     PackButtons/Pack0 .. Pack7     Button, Image: ChangeCarSound(2p); Label
//     ViewToggle  SourceDropdown
//     RpmSlider RpmText  PitchSlider PitchText  AggressivenessSlider  SpeedSlider SpeedText
//     LimiterToggle GasToggle ReversingToggle ReverseGearToggle ReverseBeepToggle WindToggle
//     WindPrev WindNext WindText  GearPrev GearNext GearText  BeepPrev BeepNext BeepText
//     AccelerationSpeed/AccelSlider  the simulator's rate factor
//     GasPedalButton                 Button, CarSimulator
//     BackButton                     LevelManager "m"
//   Keys                             KeyShortcut (Esc: the back button)
//   Every control of a row carries its caption as a child "Label".
//
// On screen: a panel of labelled rows, the pedal in the bottom-left corner
// (reference 1920 x 1080; the right column keeps to the right edge):
//   +--------------------------------------------------------------+
//   | [back]                                                       |
//   | [pack0][pack1] ... [pack7]                Rev limiter  [x]   |
//   | Interior view [x]   Source [simulated v]  Gas pedal    [x]   |
//   | Engine RPM [=====o====] 12%               Reversing    [x]   |
//   | Pitch      [==o=======] 1                 Reverse gear [x]   |
//   | Aggressiveness [====o==]                  Reverse beep [x]   |
//   | Speed      [o=========] 0                 Wind         [x]   |
//   | Pedal rate [===o======]                   [<] Wind noise [>] |
//   | +-----------+                             [<] Gear sfx   [>] |
//   | | GAS PEDAL |                             [<] Beep sfx   [>] |
//   +--------------------------------------------------------------+
#include <string>

#include "carsound/CarSimulator.h"
#include "carsound/DemoController.h"
#include "engine/engine.h"
#include "platform/drawing.h"
#include "platform/engineaudio.h"
#include "platform/ui.h"
#include "scenes/scenes.h"
#include "scenes/ui_parts.h"
#include "sounddesign/library.h"

namespace rd {

namespace {

// Rows of the panel: the top of row i, and the height of every row.
constexpr float kRowHeight = 72;
float rowTop(int i) { return 130 + static_cast<float>(i) * 84; }
// The left column's controls start here, their captions to their left.
constexpr float kControlX = 300;
// The right column keeps this far from the right edge.
constexpr float kRightMargin = 40;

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
    auto camera = engine.createRoot("MainCamera");
    // The lab is heard from here and shows only its panel: no world to draw.
    camera->addComponent<Camera>()->drawsWorld = false;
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

    addCanvas(*canvas);

    auto packButtons = canvas->createChild("PackButtons");
    // Wide enough for the longest name ("electric") in the body size.
    constexpr float kPackStep = 120;
    place(*packButtons, box({40, rowTop(0)}, {8 * kPackStep - kUnit, kRowHeight}));
    for (int p = 0; p < static_cast<int>(kEnginePackNames.size()); ++p) {
        auto button = packButtons->createChild("Pack" + std::to_string(p));
        button->addComponent<Button>()->onClick.addListener([dc, p] { dc->ChangeCarSound(2 * p); });
        panel->carSoundButtons.push_back(button->addComponent<Image>());
        place(*button, box({static_cast<float>(p) * kPackStep, 0}, {kPackStep - kUnit, kRowHeight}));
        auto label = addLabel(*button, "Label", std::string(kEnginePackNames[static_cast<std::size_t>(p)]));
        label->align = 0.5f;
        place(label->object(), RectLayout::fill());
    }

    auto view = addToggle(*canvas, "ViewToggle", false);
    view->onValueChanged.addListener([dc](bool interior) { dc->ExteriorInterior(interior); });
    place(view->object(), box({kControlX, rowTop(1)}, {kRowHeight, kRowHeight}));
    addCaption(view->object(), "Interior view");

    auto source = canvas->createChild("SourceDropdown")->addComponent<Dropdown>();
    source->options = {"Simulated", "Manual"};
    source->onValueChanged.addListener([dc, source](int) { dc->IsSimulated(source); });
    place(source->object(), box({560, rowTop(1)}, {260, kRowHeight}));
    addCaption(source->object(), "Source", 140);

    // A slider row: caption, slider, and the label that shows its value, if any.
    auto sliderRow = [&](const Ref<Slider>& slider, int row, const char* caption,
                         const Ref<TextLabel>& value) {
        place(slider->object(), box({kControlX, rowTop(row)}, {400, kRowHeight}));
        addCaption(slider->object(), caption);
        if (value) place(value->object(), box({kControlX + 416, rowTop(row)}, {284, kRowHeight}));
    };
    // 0..7000 RPM, so the label's percentage of 7000 reads 100 at the top.
    panel->rpmSlider = addSlider(*canvas, "RpmSlider", 0, 7000, 900);
    panel->rpmText = addLabel(*canvas, "RpmText", "Engine RPM is at: 12%");
    sliderRow(panel->rpmSlider, 2, "Engine RPM", panel->rpmText);
    panel->pitchSlider = addSlider(*canvas, "PitchSlider", 0.5f, 2, 1);
    panel->pitchText = addLabel(*canvas, "PitchText", "1");
    sliderRow(panel->pitchSlider, 3, "Pitch", panel->pitchText);
    panel->aggressivenessSlider = addSlider(*canvas, "AggressivenessSlider", 0, 1, 0.5f);
    sliderRow(panel->aggressivenessSlider, 4, "Aggressiveness", {});
    panel->currentSpeedSlider = addSlider(*canvas, "SpeedSlider", 0, 250, 0);
    panel->currentSpeed = addLabel(*canvas, "SpeedText", "0");
    sliderRow(panel->currentSpeedSlider, 5, "Speed", panel->currentSpeed);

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
    // The right column: one switch a row, against the right edge.
    const std::pair<Ref<Toggle>, const char*> switches[] = {{limiter, "Rev limiter"}, {gas, "Gas pedal"},
                                                            {reversing, "Reversing"}, {gear, "Reverse gear"},
                                                            {beep, "Reverse beep"},   {wind, "Wind"}};
    for (int i = 0; i < 6; ++i) {
        place(switches[i].first->object(),
              pinned(edge::topRight, {-kRightMargin, rowTop(i)}, {kRowHeight, kRowHeight}));
        addCaption(switches[i].first->object(), switches[i].second);
    }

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
    int clipRow = 6;
    for (const ClipButton& c : clipButtons) {
        auto object = canvas->createChild(c.name);
        // Previous at the column's left, next at its right, the text between.
        const float x = c.next ? -kRightMargin : -kRightMargin - 256;
        place(*object, pinned(edge::topRight, {x, rowTop(clipRow)}, {kRowHeight, kRowHeight}));
        if (c.next) ++clipRow;
        auto button = object->addComponent<Button>();
        addButtonCaption(*object, c.next ? "\u25B6" : "\u25C0");
        button->onClick.addListener([dc, step = c.step, next = c.next] { ((*dc).*step)(next); });
        button->setInteractable(c.next);
        object->setActive(false);
        panel->nextPreviousButtons.push_back(button);
    }
    panel->soundEffectsTexts.push_back(addLabel(*canvas, "WindText", "Wind Noise"));
    panel->soundEffectsTexts.push_back(addLabel(*canvas, "GearText", "Reverse Gear sfx"));
    panel->soundEffectsTexts.push_back(addLabel(*canvas, "BeepText", "Reverse Beep sfx"));
    for (int i = 0; i < 3; ++i)
        place(panel->soundEffectsTexts[i]->object(),
              pinned(edge::topRight, {-kRightMargin - kRowHeight - 12, rowTop(6 + i)}, {160, kRowHeight}));
    panel->windClips = clipTable(engine, "wind", 12);
    panel->reverseClips = clipTable(engine, "reverse", 12);
    panel->reverseBeepClips = clipTable(engine, "beep", 8);

    auto accelerationSpeed = canvas->createChild("AccelerationSpeed");
    place(*accelerationSpeed, box({kControlX, rowTop(6)}, {400, kRowHeight}));
    auto accelSlider = addSlider(*accelerationSpeed, "AccelSlider", 0, 3, 1);
    place(accelSlider->object(), RectLayout::fill());
    addCaption(accelSlider->object(), "Pedal rate");
    panel->accelerationSpeed = accelerationSpeed;

    auto pedal = canvas->createChild("GasPedalButton");
    place(*pedal, pinned(edge::bottomLeft, {40, -40}, {400, 240}));
    auto pedalButton = pedal->addComponent<Button>();
    addButtonCaption(*pedal, "GAS PEDAL", TextStyle::Heading);
    auto simulator = pedal->addComponent<CarSimulator>();
    simulator->accelSlider = accelSlider;
    pedalButton->onPointerDownEvent.addListener([simulator] { simulator->OnPointerDownRaceButton(); });
    pedalButton->onPointerUpEvent.addListener([simulator] { simulator->OnPointerUpRaceButton(); });
    panel->gasPedalButton = pedal;

    // The trace of what is heard, in the room the panel leaves: right of the
    // pedal, below the last slider row, left of the right-hand column.
    auto trace = canvas->addComponent<EngineTrace>();
    for (const Ref<EngineSound>& sound : panelObject->getComponentsInChildren<EngineSound>())
        trace->sounds.push_back(sound);
    trace->left = pedal->getComponent<WidgetRect>();
    trace->above = accelerationSpeed->getComponent<WidgetRect>();
    trace->right = {wind->object().getComponent<WidgetRect>()};
    for (const Ref<TextLabel>& text : panel->soundEffectsTexts)
        trace->right.push_back(text->object().getComponent<WidgetRect>());
    trace->right.push_back(panel->nextPreviousButtons[0]->object().getComponent<WidgetRect>());

    const ObjectRef back = addLevelButton(*canvas, "BackButton", "\u25C0  Back", "m");
    place(*back, pinned(edge::topLeft, {24, 24}, {180, 84}));
    addKeyShortcut(engine, Key::Escape, {back->getComponent<Button>()}, "m");
}

}  // namespace rd
