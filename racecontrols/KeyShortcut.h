#pragma once
// A key that stands for something on screen, per scene: Esc (and a phone's back
// button, which the front end reports as Esc) is Back, M the music's mute.
// What the key does is the scene's to say, so a front end only reports keys:
// it clicks the first of its buttons that is live, so that Back goes through
// the scene's own navigation (and its ad break) exactly as a tap would; with
// none live it loads its scene; failing that it quits the program.
#include <string>
#include <vector>

#include "platform/components.h"
#include "platform/keyboard.h"
#include "platform/ui.h"

namespace rd {

class KeyShortcut : public Behaviour {
    RD_COMPONENT(KeyShortcut)
public:
    Key key = Key::Escape;
    /// Clicked in this order of preference: the first active and interactable one.
    std::vector<Ref<Button>> buttons;
    /// Loaded when no button took the key ("" for none).
    std::string scene;
    /// Ends the program when neither a button nor a scene took the key.
    bool quits = false;

    void describe(Fields& f) const override;

protected:
    void onFrame() override;
};

}  // namespace rd
