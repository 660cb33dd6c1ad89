/*
 * Passes the scene name, as it stands at the call, to the scene service.
 */
#include "racecontrols/LevelManager.h"

#include "platform/scenes.h"

namespace rd {

void LevelManager::LevelGit() { scenes().loadScene(gidilecekLevel); }

void LevelManager::describe(Fields& f) const {
    Behaviour::describe(f);
    f.add("gidilecekLevel", gidilecekLevel);
}

}  // namespace rd
