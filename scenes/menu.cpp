// The garage menu "m" (build index 1, so its music plays at once):
//   Showroom/Player/Car01..Car61, Showroom/Opponent/Car01..Car61   CarModel each
//   Garage          MenuMAnager
//   ClickSound      AudioSource (clip "click")
//   Music           SoundtrackManager, AudioSource (music group)
//   Canvas          Canvas
//     PlayerStage, OpponentStage  where the chosen cars are shown (rectangles only)
//     NextCarButton        -> MenuMAnager.BirinciArabarakamArttir
//     PrevOpponentButton   -> MenuMAnager.ikinciArabaraRakamAzalt
//     RaceButton           LevelManager "race"
//     SoundLabButton       LevelManager "soundlab"
//     MusicControls/PrevTrackButton, MuteButton (with its Image), NextTrackButton
//     RaceOptions          RaceOptionsMenu
//     RaceOptions/LapsButton        -> RaceOptionsMenu.NextLaps (its Label says the laps)
//     RaceOptions/DifficultyButton  -> RaceOptionsMenu.NextDifficulty
//
// On screen (reference 1920 x 1080; a wider screen adds room at the sides):
//   +-----------------------------------------------+
//   |                               [<] [mute] [>]  |
//   |    +--------+  [>]    [<]  +--------+         |
//   |    | player |              |opponent|         |
//   |    +--------+              +--------+         |
//   |                [3 laps] [Opponent: normal]    |
//   | [sound lab]       [    RACE    ]              |
//   +-----------------------------------------------+
#include "engine/engine.h"
#include "racecontrols/SoundtrackManager.h"
#include "scenes/scenes.h"
#include "scenes/ui_parts.h"
#include "selection/MenuMAnager.h"
#include "selection/RaceSetupSc.h"

namespace rd {

void buildMenuScene(Engine& engine) {
    auto showroom = engine.createRoot("Showroom");
    auto player = showroom->createChild("Player");
    auto opponent = showroom->createChild("Opponent");

    auto garage = engine.createRoot("Garage");
    auto menu = garage->addComponent<MenuMAnager>();
    for (int k = 1; k <= 61; ++k) {
        menu->araba[k] = addCarObject(*player, k);
        menu->aaraba[k] = addCarObject(*opponent, k);
    }

    auto click = engine.createRoot("ClickSound")->addComponent<AudioSource>();
    click->clip = engine.assets().clip("click");
    click->outputGroup = MixerGroupRef(&effectsGroup(engine));
    menu->clickSounds = click;

    auto canvas = engine.createRoot("Canvas");
    addCanvas(*canvas);
    // Each car stands in a quarter of the screen's width; its arrow beside it,
    // towards the middle, so both stay clear of each other on a 4:3 screen too.
    const Vec2 playerSpot{0.25f, 0.45f}, opponentSpot{0.75f, 0.45f};
    place(*canvas->createChild("PlayerStage"), RectLayout::at(playerSpot, edge::centre, {}, {440, 360}));
    place(*canvas->createChild("OpponentStage"), RectLayout::at(opponentSpot, edge::centre, {}, {440, 360}));
    auto next = addButton(*canvas, "NextCarButton");
    next->onClick.addListener([menu] { menu->BirinciArabarakamArttir(); });
    place(next->object(), RectLayout::at(playerSpot, edge::left, {232, 0}, {100, 160}));
    auto prev = addButton(*canvas, "PrevOpponentButton");
    prev->onClick.addListener([menu] { menu->ikinciArabaraRakamAzalt(); });
    place(prev->object(), RectLayout::at(opponentSpot, edge::right, {-232, 0}, {100, 160}));
    place(*addLevelButton(*canvas, "RaceButton", "race"), pinned(edge::bottom, {0, -48}, {560, 160}));
    place(*addLevelButton(*canvas, "SoundLabButton", "soundlab"),
          pinned(edge::bottomLeft, {40, -48}, {280, 110}));

    // The race's laps and the opponent's difficulty, a row above the race button.
    auto options = canvas->createChild("RaceOptions");
    place(*options, pinned(edge::bottom, {0, -232}, {760, 100}));
    auto raceOptions = options->addComponent<RaceOptionsMenu>();
    auto laps = addButton(*options, "LapsButton");
    place(laps->object(), box({0, 0}, {300, 100}));
    laps->onClick.addListener([raceOptions] { raceOptions->NextLaps(); });
    raceOptions->lapsText = laps->object().createChild("Label")->addComponent<TextLabel>();
    auto difficulty = addButton(*options, "DifficultyButton");
    place(difficulty->object(), box({320, 0}, {440, 100}));
    difficulty->onClick.addListener([raceOptions] { raceOptions->NextDifficulty(); });
    raceOptions->difficultyText = difficulty->object().createChild("Label")->addComponent<TextLabel>();

    auto musicUi = canvas->createChild("MusicControls");
    place(*musicUi, pinned(edge::topRight, {-24, 24}, {340, 100}));
    auto music = addSoundtrack(engine, *engine.createRoot("Music"));
    music->muteButton = addMuteButton(*musicUi);
    music->nextButton = addButton(*musicUi, "NextTrackButton");
    music->previousButton = addButton(*musicUi, "PrevTrackButton");
    place(music->previousButton->object(), box({0, 0}, {100, 100}));
    place(music->muteButton->object(), box({120, 0}, {100, 100}));
    place(music->nextButton->object(), box({240, 0}, {100, 100}));
}

}  // namespace rd
