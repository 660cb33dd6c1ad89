/*
 * Checks when a driving button counts as pressed and when the pointer counts as inside it. Each
 * test builds a small scene with one button in an interaction group and sends it pointer events
 * directly. Pressed needs both a held pointer and a button that takes input, whereas inside
 * follows enter and exit alone.
 */
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "racecontrols/CustomButton.h"

namespace rd {
namespace {

struct Held {
    Engine e;
    Ref<CustomButton> button;
    Ref<InteractionGroup> group;
    // The builder captures this and fills the references while the scene loads, so they are empty
    // before loadScene and the object must stay where it was built.
    Held() {
        e.addScene("race", [this](Engine& en) {
            auto controls = en.createRoot("DrivingControls");
            group = controls->addComponent<InteractionGroup>();
            button = controls->createChild("GasButton")->addComponent<CustomButton>();
        });
        e.loadScene("race");
        e.frame(1.0f / 60);
    }
};

TEST(CustomButton, PressedFollowsThePointerAndTurnsFalseAtOnceWhenTheButtonStopsTakingInput) {
    struct Case {
        const char* what;
        void (*lock)(Held&);
        void (*unlock)(Held&);
    };
    // Every lock has an unlock that undoes it, so the same held pointer can be tested before,
    // during and after.
    const Case cases[] = {
        {"not interactable", [](Held& h) { h.button->setInteractable(false); },
         [](Held& h) { h.button->setInteractable(true); }},
        {"its group not interactable", [](Held& h) { h.group->interactable = false; },
         [](Held& h) { h.group->interactable = true; }},
        {"disabled", [](Held& h) { h.button->setEnabled(false); },
         [](Held& h) { h.button->setEnabled(true); }},
        {"deactivated", [](Held& h) { h.button->object().setActive(false); },
         [](Held& h) { h.button->object().setActive(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Held h;
        EXPECT_FALSE(h.button->Pressed());
        EXPECT_FALSE(h.button->IsPointerInside());
        h.button->onPointerEnter();
        h.button->onPointerDown();
        EXPECT_TRUE(h.button->Pressed());
        // No frame runs between the lock and the check, so Pressed must answer from the current
        // state and not from a value refreshed per frame.
        c.lock(h);
        EXPECT_FALSE(h.button->Pressed()) << "while the pointer is still down";
        EXPECT_TRUE(h.button->IsPointerInside()) << "only a pointer exit clears it";
        c.unlock(h);
        // No second press is sent: the held pointer was remembered through the lock.
        EXPECT_TRUE(h.button->Pressed());
        h.button->onPointerUp();
        EXPECT_FALSE(h.button->Pressed());
    }
}

TEST(CustomButton, InsideIsTrueBetweenEnterAndExitOnly) {
    Held h;
    h.button->onPointerEnter();
    EXPECT_TRUE(h.button->IsPointerInside());
    EXPECT_FALSE(h.button->Pressed());
    Fields f;
    h.button->describe(f);
    EXPECT_EQ(f.str(), "enabled=1 interactable=1 pressed=0 inside=1");
    h.button->onPointerExit();
    EXPECT_FALSE(h.button->IsPointerInside());
}

}  // namespace
}  // namespace rd
