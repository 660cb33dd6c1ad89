/*
 * Drives one audio source through a playlist. Start finds or adds the source, settles the mute
 * state and wires the widgets; after that, the frame check and the buttons move the shared clip
 * position, and playCurrent hands that clip to the source. The mute flag gates automatic playback,
 * volume changes and which widgets show.
 */
#include "racecontrols/SoundtrackManager.h"

#include "platform/scenes.h"

namespace rd {

void SoundtrackManager::onStart() {
    audioSource = object().getComponent<AudioSource>();
    if (!audioSource) audioSource = object().addComponent<AudioSource>();

    // Decided before the source and the widgets are set up, since they take their state from it.
    if (scenes().activeSceneBuildIndex() == 1) isMuted = false;
    audioSource->mute = isMuted;
    if (!isMuted) PlayNextClip();

    // Listeners hold a checked reference: a manager gone before its widgets
    // reports a null reference instead of being called.
    const Ref<SoundtrackManager> self(this);
    if (volumeSlider) {
        volumeSlider->onValueChanged.addListener([self](float v) { self->SetVolume(v); });
        volumeSlider->setValue(0.5f);
    }
    // Set directly, as SetVolume drops changes while muted and the slider may be unset.
    audioSource->volume = 0.5f;

    if (muteButton) muteButton->onClick.addListener([self] { self->ToggleMute(); });
    if (nextButton) nextButton->onClick.addListener([self] { self->PlayNextClip(); });
    if (previousButton) previousButton->onClick.addListener([self] { self->PlayPreviousClip(); });

    UpdateButtonColor();
    UpdateUIVisibility();
}

void SoundtrackManager::onFrame() {
    // The mute test keeps a paused source from counting as a finished clip.
    if (!audioSource->isPlaying() && !isMuted) PlayNextClip();
}

void SoundtrackManager::PlayNextClip() {
    if (audioClips.empty()) return;
    currentClipIndex = (currentClipIndex + 1) % audioClips.size();
    playCurrent();
}

void SoundtrackManager::PlayPreviousClip() {
    if (audioClips.empty()) return;
    // Adding the size first keeps the sum from going below zero: from 0 of 3 clips, (0 + 3 - 1) %
    // 3 = 2.
    currentClipIndex = (currentClipIndex + audioClips.size() - 1) % audioClips.size();
    playCurrent();
}

void SoundtrackManager::playCurrent() {
    audioSource->clip = audioClips[currentClipIndex];
    audioSource->play();
}

void SoundtrackManager::SetVolume(float volume) {
    if (!isMuted) audioSource->volume = volume;
}

void SoundtrackManager::ToggleMute() {
    isMuted = !isMuted;
    audioSource->mute = isMuted;
    if (isMuted) {
        if (audioSource->isPlaying()) audioSource->pause();
    } else {
        if (!audioSource->isPlaying()) PlayNextClip();
    }
    UpdateButtonColor();
    UpdateUIVisibility();
}

void SoundtrackManager::UpdateButtonColor() {
    if (!muteButton) return;
    muteButton->object().getComponent<Image>()->color = isMuted ? mutedColor : unmutedColor;
}

void SoundtrackManager::UpdateUIVisibility() {
    // The mute button is left out: it is the way back to sound.
    if (volumeSlider) volumeSlider->object().setActive(!isMuted);
    if (nextButton) nextButton->object().setActive(!isMuted);
    if (previousButton) previousButton->object().setActive(!isMuted);
}

void SoundtrackManager::describe(Fields& f) const {
    Behaviour::describe(f);
    f.add("currentClipIndex", currentClipIndex);
    f.add("isMuted", isMuted);
}

}  // namespace rd
