#pragma once
// A plain navigation button's behaviour: loads one fixed scene.
#include <string>

#include "platform/components.h"

namespace rd {

class LevelManager : public Behaviour {
    RD_COMPONENT(LevelManager)
public:
    /// Name of the scene to load.
    std::string gidilecekLevel;

    /// Single-scene load of gidilecekLevel, complete by the next frame.
    void LevelGit();
    void describe(Fields& f) const override;
};

}  // namespace rd
