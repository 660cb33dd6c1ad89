/*
 * Maps one key press to at most one action, checked each frame.
 */
#include "racecontrols/KeyShortcut.h"

#include "platform/scenes.h"

namespace rd {

void KeyShortcut::onFrame() {
    if (!keyboard().wasPressedThisFrame(key)) return;
    // An unset entry, or one whose click returns false, passes the key on to the next.
    for (const Ref<Button>& button : buttons)
        if (button && button->click()) return;
    if (!scene.empty()) scenes().loadScene(scene);
    else if (quits) scenes().quit();
}

void KeyShortcut::describe(Fields& f) const {
    Behaviour::describe(f);
    f.add("key", std::string(keyName(key)));
    f.add("buttons", static_cast<int>(buttons.size()));
    f.add("scene", scene);
    f.add("quits", quits);
}

}  // namespace rd
