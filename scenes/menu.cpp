// The garage menu "m" (build index 1, so its music plays at once):
//   Showroom/Player/Car01..Car61, Showroom/Opponent/Car01..Car61   CarModel each
//   Garage          MenuMAnager
//   ClickSound      AudioSource (clip "click")
//   Music           SoundtrackManager, AudioSource (music group)
//   Canvas/NextCarButton        -> MenuMAnager.BirinciArabarakamArttir
//   Canvas/PrevOpponentButton   -> MenuMAnager.ikinciArabaraRakamAzalt
//   Canvas/RaceButton           LevelManager "race"
//   Canvas/SoundLabButton       LevelManager "soundlab"
//   Canvas/MusicControls/MuteButton (with its Image), NextTrackButton, PrevTrackButton
#include "engine/engine.h"
#include "racecontrols/SoundtrackManager.h"
#include "scenes/ui_parts.h"
#include "scenes/scenes.h"
#include "selection/MenuMAnager.h"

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
    auto next = addButton(*canvas, "NextCarButton");
    next->onClick.addListener([menu] { menu->BirinciArabarakamArttir(); });
    auto prev = addButton(*canvas, "PrevOpponentButton");
    prev->onClick.addListener([menu] { menu->ikinciArabaraRakamAzalt(); });
    addLevelButton(*canvas, "RaceButton", "race");
    addLevelButton(*canvas, "SoundLabButton", "soundlab");

    auto musicUi = canvas->createChild("MusicControls");
    auto music = addSoundtrack(engine, *engine.createRoot("Music"));
    music->muteButton = addMuteButton(*musicUi);
    music->nextButton = addButton(*musicUi, "NextTrackButton");
    music->previousButton = addButton(*musicUi, "PrevTrackButton");
}

}  // namespace rd
