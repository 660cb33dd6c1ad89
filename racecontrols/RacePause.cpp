#include "racecontrols/RacePause.h"

#include <algorithm>

#include "platform/time.h"
#include "racecontrols/TurnNotice.h"

namespace rd {

bool RacePause::isPaused() const { return time().paused(); }

void RacePause::Pause() {
    time().setPaused(true);
    showPanels();
}

void RacePause::Resume() {
    // Under the turn-your-phone notice the race waits for the screen to be wide again.
    if (upright_) return;
    time().setPaused(false);
    showPanels();
}

void RacePause::TogglePause() {
    if (isPaused()) Resume();
    else Pause();
}

void RacePause::onStart() {
    if (navigation)
        if (const Ref<WidgetRect> r = navigation->getComponent<WidgetRect>()) navigationHome_ = r->layout();
    // A trip to the background before this race began is not this race's.
    backgroundSeen_ = time().backgroundEntries();
    followShape();
    showPanels();
}

void RacePause::onFrame() {
    Time& clock = time();
    if (clock.backgroundEntries() != backgroundSeen_) {
        backgroundSeen_ = clock.backgroundEntries();
        if (!clock.paused()) Pause();
        // Back from the background, the race waits for the player, whatever the shape.
        pausedUpright_ = false;
    }
    followShape();
    const Keyboard& keys = keyboard();
    if (keys.wasPressedThisFrame(backKey) || keys.wasPressedThisFrame(pauseKey)) TogglePause();
    showPanels();

    // The engines fade on the unscaled clock: the game's stands still.
    const float target = clock.paused() ? 0.0f : 1.0f;
    const float step = fadeTime > 0 ? clock.unscaledDeltaTime() / fadeTime : 1.0f;
    fade_ = fade_ < target ? std::min(target, fade_ + step) : std::max(target, fade_ - step);
    for (int i = 0; i < fadedGroups.size(); ++i)
        if (const MixerGroupRef& g = fadedGroups[i]) g->fade = fade_;
}

void RacePause::followShape() {
    const bool upright = TurnNotice::upright(screen());
    if (upright == upright_) return;
    upright_ = upright;
    if (upright && !isPaused()) {
        Pause();
        pausedUpright_ = true;
    } else if (!upright && pausedUpright_) {
        // Only a pause the shape made ends with it: one the player chose stays.
        pausedUpright_ = false;
        Resume();
    }
}

void RacePause::onDisabled() {
    // The groups outlive the scene: they are heard at full level after it.
    for (int i = 0; i < fadedGroups.size(); ++i)
        if (const MixerGroupRef& g = fadedGroups[i]) g->fade = 1;
}

void RacePause::showPanels() {
    const bool finished = race && race->player().finished();
    const int open = time().paused() ? 1 : finished ? 2 : 0;
    if (open == open_) return;
    open_ = open;
    if (pausePanel) pausePanel->setActive(open == 1);
    if (resultsPanel) resultsPanel->setActive(open == 2);
    // Each goes back as it was: a sign the HUD showed shows again, one it hid stays hidden.
    if (open != 0 && !hidden_) {
        hidden_ = true;
        wasActive_.assign(static_cast<std::size_t>(hiddenWhileOpen.size()), false);
        for (int i = 0; i < hiddenWhileOpen.size(); ++i)
            if (const ObjectRef& o = hiddenWhileOpen[i]) {
                wasActive_[static_cast<std::size_t>(i)] = o->activeSelf();
                o->setActive(false);
            }
    } else if (open == 0 && hidden_) {
        hidden_ = false;
        for (int i = 0; i < hiddenWhileOpen.size() && i < static_cast<int>(wasActive_.size()); ++i)
            if (const ObjectRef& o = hiddenWhileOpen[i])
                o->setActive(wasActive_[static_cast<std::size_t>(i)]);
    }
    if (navigation)
        if (const Ref<WidgetRect> r = navigation->getComponent<WidgetRect>())
            r->setLayout(open == 0 ? navigationHome_ : navigationInPanel);
}

void RacePause::describe(Fields& f) const {
    Behaviour::describe(f);
    f.add("paused", isPaused()).add("fade", fade_);
}

}  // namespace rd
