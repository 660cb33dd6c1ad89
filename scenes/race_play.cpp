// The race as a race: the Race on its own root, its standing on the race canvas,
// the start lights, the pause and the results.
//   Race                   Race (the start line 6 m ahead of the grid)
//   Canvas/Panels/PausePanel        Image, Title, ResumeButton -> RacePause.Resume
//   Canvas/Panels/ResultsPanel      Image, Title, Results (the texts RaceStatus writes)
//   Canvas/RaceStatus         RaceStatus, RacePause
//   Canvas/RaceStatus/Standing        PositionText, LapText, GapText, TimeText, CurrentLapText, BestLapText
//   Canvas/Panels/TrackMap         TrackMap (the renderer draws it; under the sound drawer)
//   Canvas/RaceStatus/StartLights     Image, Light1..Light5 (Image each)
//   Canvas/RaceStatus/GoSign          in the lights' place for a moment after go
//   Canvas/RaceStatus/Message         the opponent's finish
//   Canvas/RaceStatus/WrongWay        Image and its label
//   Canvas/RaceStatus/ResetButton     -> RaceStatus.ResetCar (shown while the car is stuck)
//   Canvas/RaceStatus/PauseButton     -> RacePause.Pause
//   Canvas/ControlsHelp    StartHelp; ControlsHelp/Panel (the first race of a process)
//
// On screen (reference 1920 x 1080; the race controls' drawing has the rest):
//   +------------------------------------------------------------------+
//   | [restart][menu]        [pause][slow]                  [ Sound ]  |
//   | +----------+                                                     |
//   | |1st Lap2/3|                   (o o o o o)          +--------+  |
//   | |  +1.234 s|                    WRONG WAY           |  map   |  |
//   | |0:45.123  |                                        +--------+  |
//   | |Lap  0:12 |                                                     |
//   | |Best 0:36 |                                                     |
//   | +----------+                                                     |
//   | [cam]                                                 [boost]    |
//   | [reset]                                        [hand]            |
//   | [left][right]                                  [brake]  [ gas ]  |
//   +------------------------------------------------------------------+
// The standing sits under the navigation and the map under the Sound
// button (the drawer opens over it): upper corners, above the thumbs' reach; the lights and the signs in the
// middle, where the eyes are. The pause button sits with the top row's
// buttons. An open panel (pause, results) is centred, with the navigation
// buttons docked in its lower half.
#include <numbers>

#include "engine/engine.h"
#include "platform/race.h"
#include "racecontrols/RacePause.h"
#include "racecontrols/RaceStatus.h"
#include "racecontrols/StartHelp.h"
#include "scenes/scenes.h"
#include "scenes/ui_parts.h"
#include "selection/RaceSetupSc.h"

namespace rd {

namespace {

/// Metres along the centre line from its first sample to the start/finish
/// line: 6 m ahead of the grid slots (car_rig.cpp puts them 12 m in).
constexpr float kStartLine = 18;

/// A label the race writes, in `style`, left-aligned unless `align` says otherwise.
Ref<TextLabel> addLabel(SceneObject& parent, std::string name, const RectLayout& layout,
                        TextStyle style = TextStyle::Body, std::string text = "", float align = 0) {
    return addText(parent, std::move(name), std::move(text), style, layout, align);
}

ObjectRef addPanel(SceneObject& parent, std::string name, Vec2 size, const char* title) {
    const ObjectRef panel = parent.createChild(std::move(name));
    place(*panel, pinned(edge::centre, {0, 0}, size));
    panel->addComponent<Image>()->color = {0.04f, 0.05f, 0.08f, 0.9f};
    addLabel(*panel, "Title", pinned(edge::top, {0, 44}, {size.x - 60, 90}), TextStyle::Title, title, 0.5f);
    panel->setActive(false);
    return panel;
}

void addStanding(RaceStatus& hud, SceneObject& parent) {
    // Under the navigation, left of the sound panel, above the camera button.
    const ObjectRef standing = parent.createChild("Standing");
    place(*standing, pinned(edge::topLeft, {24, 136}, {320, 266}));
    standing->addComponent<Image>()->color = {0.02f, 0.03f, 0.05f, 0.6f};
    hud.positionText = addLabel(*standing, "PositionText", box({10, 6}, {110, 84}), TextStyle::Heading);
    hud.lapText = addLabel(*standing, "LapText", box({126, 8}, {190, 44}));
    hud.gapText = addLabel(*standing, "GapText", box({126, 50}, {190, 40}));
    hud.timeText = addLabel(*standing, "TimeText", box({10, 96}, {300, 60}), TextStyle::Heading);
    hud.currentLapText = addLabel(*standing, "CurrentLapText", box({10, 160}, {300, 48}));
    hud.bestLapText = addLabel(*standing, "BestLapText", box({10, 212}, {300, 48}));
}

void addStartLights(RaceStatus& hud, SceneObject& parent) {
    constexpr float kLight = 90, kGap = 22;
    const ObjectRef lights = parent.createChild("StartLights");
    place(*lights, pinned(edge::top, {0, 250}, {5 * kLight + 6 * kGap, kLight + 2 * kGap}));
    lights->addComponent<Image>()->color = {0.02f, 0.02f, 0.03f, 0.92f};
    for (int i = 0; i < 5; ++i) {
        const ObjectRef light = lights->createChild("Light" + std::to_string(i + 1));
        place(*light, box({kGap + static_cast<float>(i) * (kLight + kGap), kGap}, {kLight, kLight}));
        hud.lights.push_back(light->addComponent<Image>());
    }
    hud.lightsPanel = lights;
    lights->setActive(false);
    // In the lights' place once they are out; tall enough to read as a heading.
    const Ref<TextLabel> go =
        addLabel(parent, "GoSign", pinned(edge::top, {0, 240}, {600, 160}), TextStyle::Title, "GO!", 0.5f);
    hud.goSign = ObjectRef(&go->object());
    go->object().setActive(false);
}

}  // namespace

void addRace(Engine& engine, SceneObject& canvas, const RaceControls& controls, const ObjectRef& playerCars,
             const ObjectRef& opponentCars, const ObjectRef& camera) {
    const Ref<Race> race = engine.createRoot("Race")->addComponent<Race>();
    if (const ObjectRef track = engine.find("Track")) {
        race->track = track->getComponent<RaceTrack>();
        // The start line is drawn where this race counts its laps.
        if (const ObjectRef scenery = engine.find("Scenery"))
            if (const Ref<TrackScenery> drawn = scenery->getComponent<TrackScenery>()) drawn->race = race;
    }
    race->playerCars = playerCars;
    race->opponentCars = opponentCars;
    race->laps = RaceSetupSc::laps;
    race->startLine = kStartLine;

    // The panels first, under the navigation that docks in them.
    const ObjectRef pausePanel = addPanel(*controls.panels, "PausePanel", {760, 560}, "Paused");
    const ObjectRef resultsPanel = addPanel(*controls.panels, "ResultsPanel", {1000, 620}, "");

    const ObjectRef hudObject = canvas.createChild("RaceStatus");
    place(*hudObject, RectLayout::fill());
    const Ref<RaceStatus> hud = hudObject->addComponent<RaceStatus>();
    hud->race = race;
    addStanding(*hud, *hudObject);
    // Under the panels' holder, drawn before the sound drawer that opens over it.
    const ObjectRef map = controls.panels->createChild("TrackMap");
    place(*map, pinned(edge::topRight, {-24, 244}, {360, 200}));
    map->addComponent<Image>()->color = {0.02f, 0.03f, 0.05f, 0.6f};
    map->addComponent<TrackMap>()->race = race;
    addStartLights(*hud, *hudObject);
    hud->messageText = addLabel(*hudObject, "Message", pinned(edge::top, {0, 400}, {1000, 60}),
                                TextStyle::Heading, "", 0.5f);
    const ObjectRef wrongWay = hudObject->createChild("WrongWay");
    place(*wrongWay, pinned(edge::centre, {0, -60}, {600, 130}));
    wrongWay->addComponent<Image>()->color = {0.85f, 0.08f, 0.06f, 0.9f};
    addLabel(*wrongWay, "Sign", RectLayout::fill(), TextStyle::Title, "WRONG WAY", 0.5f);
    wrongWay->setActive(false);
    hud->wrongWaySign = wrongWay;
    const Ref<Button> reset = addButton(*hudObject, "ResetButton", "Reset\ncar");
    place(reset->object(), pinned(edge::left, {40, 100}, {160, 110}));
    reset->onClick.addListener([hud] { hud->ResetCar(); });
    reset->object().setActive(false);
    hud->resetButton = ObjectRef(&reset->object());

    hud->resultTitle = resultsPanel->find("Title")->getComponent<TextLabel>();
    // A table of its own labels: a name column, the times right-aligned under each other.
    const ObjectRef results = resultsPanel->createChild("Results");
    place(*results, pinned(edge::top, {0, 150}, {900, 200}));
    const struct {
        const char* name;
        float x, w, align;
    } columns[] = {{"Name", 0, 330, 0}, {"Time", 330, 240, 1}, {"Best", 570, 330, 1}};
    const char* rows[] = {"You", "Opponent", "TopSpeed"};
    for (int row = 0; row < 3; ++row) {
        const ObjectRef line = results->createChild(rows[row]);
        place(*line, box({0, 66.0f * static_cast<float>(row)}, {900, 66}));
        // The top speed's figure stands in the time column; it has no best lap.
        for (int c = 0; c < (row == 2 ? 2 : 3); ++c)
            hud->resultCells.push_back(addLabel(*line, columns[c].name,
                                                box({columns[c].x, 0}, {columns[c].w, 66}), TextStyle::Body,
                                                "", columns[c].align));
    }

    const Ref<RacePause> pause = hudObject->addComponent<RacePause>();
    pause->race = race;
    pause->pausePanel = pausePanel;
    pause->resultsPanel = resultsPanel;
    pause->navigation = controls.navigation;
    // In the panel's lower half, the two buttons as they are at the top of the screen.
    const Vec2 navigationSize = controls.navigation->getComponent<WidgetRect>()->layout().size;
    pause->navigationInPanel = pinned(edge::centre, {0, 180}, navigationSize);
    const Ref<Button> pauseButton = addButton(*hudObject, "PauseButton", "II");
    // Left of the slow-motion switch, in the top row.
    place(pauseButton->object(), pinned(edge::top, {-(144 + 2 * kUnit + 65), kEdge}, {130, kBarH}));
    pauseButton->onClick.addListener([pause] { pause->Pause(); });
    const Ref<Button> resume = addButton(*pausePanel, "ResumeButton", "Resume");
    place(resume->object(), pinned(edge::centre, {0, 10}, {360, 120}));
    resume->onClick.addListener([pause] { pause->Resume(); });
    // While a panel is open the race is not driven: what drives it and what
    // tells of it give way.
    for (const ObjectRef& o : {controls.driving, controls.speed, controls.hud, camera,
                               ObjectRef(&pauseButton->object()), ObjectRef(&reset->object())})
        if (o) pause->hiddenWhileOpen.push_back(o);
    for (const char* part : {"Standing", "StartLights", "GoSign", "Message", "WrongWay"})
        pause->hiddenWhileOpen.push_back(hudObject->find(part));
    pause->hiddenWhileOpen.push_back(map);
    pause->fadedGroups = {MixerGroupRef(&engineSoundGroup(engine)), MixerGroupRef(&effectsGroup(engine))};

    // The controls, before the lights and never over them.
    const ObjectRef helpHolder = canvas.createChild("ControlsHelp");
    place(*helpHolder, RectLayout::fill());
    const Ref<StartHelp> help = helpHolder->addComponent<StartHelp>();
    help->race = race;
    const ObjectRef panel = helpHolder->createChild("Panel");
    // Clear of the pedals' column on the narrowest (4:3) screen.
    place(*panel, pinned(edge::centre, {0, -80}, {880, 380}));
    panel->addComponent<Image>()->color = {0.02f, 0.03f, 0.05f, 0.85f};
    help->panel = panel;
    addLabel(*panel, "Title", pinned(edge::top, {0, 16}, {840, 60}), TextStyle::Heading, "Controls", 0.5f);
    const char* lines[] = {"Arrows or WASD  drive      Space  hand brake",
                           "Shift  boost      C  camera      N  engine sound",
                           "M  music      Esc or P  pause      R  reset when stuck",
                           "or touch the on-screen pedals and buttons"};
    for (int i = 0; i < 4; ++i)
        help->touchLine = addLabel(*panel, "Line" + std::to_string(i + 1),
                                   pinned(edge::top, {0, 100 + 66 * static_cast<float>(i)}, {840, 52}),
                                   TextStyle::Body, lines[i], 0.5f);
    help->touchWithTilt = "or touch the buttons, or tilt with TILT STEER on";
    const Ref<Button> close = panel->addComponent<Button>();
    close->onClick.addListener([help] { help->Close(); });
}

}  // namespace rd
