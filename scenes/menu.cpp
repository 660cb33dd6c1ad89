// The garage menu "m" (build index 1, so its music plays at once):
//   Showroom        ShowroomStage (places the camera and the turntables under the stages)
//   Showroom/Player/Car01..Car61, Showroom/Opponent/Car01..Car61   CarModel each;
//                   Player and Opponent are Turntables
//   ShowroomCamera  Camera, Surroundings (the dark studio)
//   Sun             Light
//   Garage          MenuMAnager
//   ClickSound      AudioSource (clip "click")
//   Music           SoundtrackManager, AudioSource (music group)
//   Canvas          Canvas
//     PlayerStage, OpponentStage   where the chosen cars turn (rectangles only)
//     PlayerCard, OpponentCard     CarCard: Title, Name, Body, Row0..Row3 (Label, Bar/Fill, Value)
//     NextCarButton        -> MenuMAnager.BirinciArabarakamArttir; HoldRepeat
//     PrevOpponentButton   -> MenuMAnager.ikinciArabaraRakamAzalt; HoldRepeat
//     RaceButton           LevelManager "race"
//     SoundLabButton       LevelManager "soundlab"
//     MusicControls/PrevTrackButton, MuteButton (with its Image), NextTrackButton
//     RaceOptions          RaceOptionsMenu
//     RaceOptions/LapsButton        -> RaceOptionsMenu.NextLaps (its Label says the laps)
//     RaceOptions/DifficultyButton  -> RaceOptionsMenu.NextDifficulty
//   Keys            KeyShortcut x2 (Esc back to "boot", M the mute button)
//
// On screen (at least 1440 x 1080 reference; a wider screen adds room at the
// sides, a taller one between the cards and the race button):
//   +-----------------------------------------------+
//   | [sound lab]                   [<<] [mu] [>>]  |
//   |        YOUR CAR                OPPONENT       |
//   |      +---------+ [>]      [<] +---------+     |
//   |      |   car   |              |   car   |     |
//   |      +---------+              +---------+     |
//   |       Kestrel                  Ox             |
//   |       coupe                    pickup         |
//   |   0-100  ====   4.8 s      0-100  =     9.4 s |
//   |   ...                      ...                |
//   |   [3 laps]      [   RACE   ]  [Opponent: hard]|
//   +-----------------------------------------------+
// Each side is a half of the screen; its arrow stands beside its turntable,
// towards the middle, where the two halves meet.
#include <functional>
#include <string>

#include "engine/engine.h"
#include "racecontrols/SoundtrackManager.h"
#include "scenes/garage.h"
#include "scenes/scenes.h"
#include "scenes/ui_parts.h"
#include "selection/MenuMAnager.h"
#include "selection/RaceSetupSc.h"

namespace rd {

namespace {

// The card's parts, top to bottom, reference pixels from the card's top.
constexpr float kTitleH = 56, kStageTop = 64, kStageH = 320, kStageW = 420;
constexpr float kNameTop = kStageTop + kStageH + kUnit, kNameH = 56;
constexpr float kBodyTop = kNameTop + kNameH, kBodyH = 36;
constexpr float kRowsTop = kBodyTop + kBodyH + 2 * kUnit, kRowH = 44, kRowGap = kUnit;
constexpr float kCardH = kRowsTop + 4 * (kRowH + kRowGap) - kRowGap;
constexpr float kCardW = 500;
constexpr float kArrowW = 112, kArrowH = 176;
// The top bar and the race button bound the room the cards are centred in.
constexpr float kRaceH = 128;

// The cards' middle sits halfway between the top bar and the race button.
constexpr float kTop = kEdge + kBarH + 2 * kUnit, kBottom = kEdge + kRaceH + 2 * kUnit;

/// A box placed from the top left of the card centred on `centreX` (a fraction of the width).
RectLayout onCard(float centreX, Vec2 topLeft, Vec2 size) {
    return RectLayout::at({centreX, 0.5f}, edge::topLeft,
                          {topLeft.x - kCardW / 2, (kTop - kBottom) / 2 - kCardH / 2 + topLeft.y}, size);
}

/// One side of the garage: its stage and card, centred in its half (`centreX`
/// 0.25 or 0.75 of the width).
Ref<CarCard> addSide(SceneObject& canvas, const char* prefix, const char* heading, float centreX,
                     const ObjectRef& bank) {
    place(*canvas.createChild(std::string(prefix) + "Stage"),
          onCard(centreX, {(kCardW - kStageW) / 2, kStageTop}, {kStageW, kStageH}));
    auto cardObject = canvas.createChild(std::string(prefix) + "Card");
    place(*cardObject, onCard(centreX, {0, 0}, {kCardW, kCardH}));
    SceneObject& card = *cardObject;
    addText(card, "Title", heading, TextStyle::Heading, box({0, 0}, {kCardW, kTitleH}));
    auto c = card.addComponent<CarCard>();
    c->bank = bank;
    c->name = addText(card, "Name", "", TextStyle::Heading, box({0, kNameTop}, {kCardW, kNameH}));
    c->body = addText(card, "Body", "", TextStyle::Small, box({0, kBodyTop}, {kCardW, kBodyH}));
    const char* captions[4] = {"0-100 km/h", "Top speed", "Power", "Weight"};
    constexpr float kLabelW = 176, kBarW = 140, kValueX = kLabelW + kBarW + 2 * kUnit;
    for (int i = 0; i < 4; ++i) {
        auto row = card.createChild("Row" + std::to_string(i));
        place(*row, box({0, kRowsTop + static_cast<float>(i) * (kRowH + kRowGap)}, {kCardW, kRowH}));
        addText(*row, "Label", captions[i], TextStyle::Body, box({0, 0}, {kLabelW, kRowH}), 0);
        auto bar = row->createChild("Bar");
        place(*bar, box({kLabelW + kUnit, kRowH / 2 - kUnit}, {kBarW, 2 * kUnit}));
        bar->addComponent<Image>()->color = {1, 1, 1, 0.16f};
        auto fill = bar->createChild("Fill");
        c->bars[static_cast<std::size_t>(i)] =
            place(*fill, RectLayout{{0, 0}, {0.5f, 1}, {0, 0.5f}, {}, {0, 0}});
        fill->addComponent<Image>()->color = {1.0f, 0.74f, 0.16f, 1};
        c->values[static_cast<std::size_t>(i)] =
            addText(*row, "Value", "", TextStyle::Body, box({kValueX, 0}, {kCardW - kValueX, kRowH}), 1);
    }
    return c;
}

/// A side's arrow, beside its stage towards the middle: held down, it steps on and on.
void addArrow(SceneObject& canvas, const char* name, float centreX, bool right, std::function<void()> step) {
    auto button = addButton(canvas, name, right ? "\u25B6" : "\u25C0", TextStyle::Heading);
    const float x = right ? (kCardW + kStageW) / 2 + 2 * kUnit : (kCardW - kStageW) / 2 - 2 * kUnit - kArrowW;
    place(button->object(), onCard(centreX, {x, kStageTop + (kStageH - kArrowH) / 2}, {kArrowW, kArrowH}));
    HoldRepeat::attach(button, std::move(step));
}

}  // namespace

void buildMenuScene(Engine& engine) {
    auto showroom = engine.createRoot("Showroom");
    auto player = showroom->createChild("Player");
    auto opponent = showroom->createChild("Opponent");
    player->addComponent<Turntable>();
    opponent->addComponent<Turntable>();
    auto camera = engine.createRoot("ShowroomCamera");
    auto lens = camera->addComponent<Camera>();
    lens->minimumAspect = 0;  // the stage widens the view itself, by the canvas's scale
    lens->nearPlane = 0.3f;
    lens->farPlane = 200;
    // A dark studio: the floor fades into the backdrop's colour at the far end, so no seam shows.
    auto studio = camera->addComponent<Surroundings>();
    studio->top = {0.085f, 0.09f, 0.12f, 1};
    studio->horizon = studio->fog = {0.06f, 0.065f, 0.085f, 1};
    studio->gradient = 0.25f;
    studio->fogDensity = 0.018f;
    studio->drawDistance = 0;
    engine.createRoot("Sun")->addComponent<Light>();

    auto garage = engine.createRoot("Garage");
    auto menu = garage->addComponent<MenuMAnager>();
    for (int k = 1; k <= 61; ++k) {
        menu->araba[k] = addCarObject(*player, k);
        menu->aaraba[k] = addCarObject(*opponent, k);
    }

    auto click = engine.createRoot("ClickSound")->addComponent<AudioSource>();
    click->clip = engine.assets().clip("click");
    click->outputGroup = MixerGroupRef(&effectsGroup(engine));
    // A click answers a tap under the music, 10 dB down from the clip's own level.
    click->volume = 0.316f;
    menu->clickSounds = click;

    auto canvas = engine.createRoot("Canvas");
    addCanvas(*canvas);
    addSide(*canvas, "Player", "YOUR CAR", 0.25f, player);
    addSide(*canvas, "Opponent", "OPPONENT", 0.75f, opponent);
    const Ref<ShowroomStage> stage = showroom->addComponent<ShowroomStage>();
    stage->camera = lens;
    stage->canvas = canvas->getComponent<Canvas>();
    stage->banks = {player, opponent};
    stage->stages = {canvas->find("PlayerStage")->getComponent<WidgetRect>(),
                     canvas->find("OpponentStage")->getComponent<WidgetRect>()};
    addArrow(*canvas, "NextCarButton", 0.25f, true, [menu] { menu->BirinciArabarakamArttir(); });
    addArrow(*canvas, "PrevOpponentButton", 0.75f, false, [menu] { menu->ikinciArabaraRakamAzalt(); });

    place(*addLevelButton(*canvas, "RaceButton", "RACE", "race"),
          pinned(edge::bottom, {0, -kEdge}, {440, kRaceH}));
    place(*addLevelButton(*canvas, "SoundLabButton", "Sound lab", "soundlab"),
          pinned(edge::topLeft, {kEdge, kEdge}, {240, kBarH}));

    // The race's laps and the opponent's difficulty either side of the race button.
    auto options = canvas->createChild("RaceOptions");
    place(*options, RectLayout::fill());
    auto raceOptions = options->addComponent<RaceOptionsMenu>();
    auto option = [&](const char* name, float centre, float width, std::function<void()> step) {
        auto button = addButton(*options, name, "");
        place(button->object(),
              RectLayout::at(edge::bottom, edge::bottom, {centre, -kEdge}, {width, kRaceH}));
        button->onClick.addListener(std::move(step));
        // Its text is the option's current value, written by the menu.
        return addButtonCaption(button->object(), "");
    };
    raceOptions->lapsText =
        option("LapsButton", -(220 + 3 * kUnit + 150), 300, [raceOptions] { raceOptions->NextLaps(); });
    raceOptions->difficultyText = option("DifficultyButton", 220 + 3 * kUnit + 200, 400,
                                         [raceOptions] { raceOptions->NextDifficulty(); });

    auto musicUi = canvas->createChild("MusicControls");
    place(*musicUi, pinned(edge::topRight, {-kEdge, kEdge}, {3 * kBarH + 4 * kUnit, kBarH}));
    auto music = addSoundtrack(engine, *engine.createRoot("Music"));
    music->muteButton = addMuteButton(*musicUi);
    music->nextButton = addButton(*musicUi, "NextTrackButton", "\u25B6\u25B6");
    music->previousButton = addButton(*musicUi, "PrevTrackButton", "\u25C0\u25C0");
    place(music->previousButton->object(), box({0, 0}, {kBarH, kBarH}));
    place(music->muteButton->object(), box({kBarH + 2 * kUnit, 0}, {kBarH, kBarH}));
    place(music->nextButton->object(), box({2 * kBarH + 4 * kUnit, 0}, {kBarH, kBarH}));
    addKeyShortcut(engine, Key::Escape, {}, "boot");
    addKeyShortcut(engine, Key::M, {music->muteButton});
}

}  // namespace rd
