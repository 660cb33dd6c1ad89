#pragma once
// Background music from a playlist through one audio source: the next clip
// starts whenever one ends, with wrap-around at both ends. Optional volume
// slider, mute button (its image shows the state) and next / previous buttons.
// Music plays at once only in the scene at build index 1; elsewhere the player
// starts muted until the mute button is pressed.
#include "platform/audio.h"
#include "platform/components.h"
#include "platform/ui.h"

namespace rd {

class SoundtrackManager : public Behaviour {
    RD_COMPONENT(SoundtrackManager)
public:
    /// The playlist, positions from 0. May be empty.
    Array<ClipRef> audioClips;
    /// The source that plays the music: the one on this object, or one added at start.
    Ref<AudioSource> audioSource;
    /// Position of the clip last given to the source. Advanced before the first
    /// clip is picked, so with two or more clips position 1 plays first.
    int currentClipIndex = 0;
    /// Optional widgets; every use is skipped while unset.
    Ref<Slider> volumeSlider;
    Ref<Button> muteButton;
    Ref<Button> nextButton;
    Ref<Button> previousButton;
    bool isMuted = true;
    Color mutedColor{1, 0, 0, 1};
    Color unmutedColor{0, 1, 0, 1};

    /// One position forward (wrapping), and play that clip from its beginning.
    void PlayNextClip();
    /// One position back (wrapping), and play that clip from its beginning.
    void PlayPreviousClip();
    /// The source's volume, unless muted: a change while muted is dropped.
    void SetVolume(float volume);
    /// Mute pauses; unmute starts the next clip (a paused one is not resumed).
    void ToggleMute();
    /// The mute button's image in mutedColor or unmutedColor.
    void UpdateButtonColor();
    /// Slider, next and previous shown only while not muted.
    void UpdateUIVisibility();

    void describe(Fields& f) const override;

protected:
    void onStart() override;
    /// A source that stopped playing while not muted has finished its clip.
    void onFrame() override;

private:
    /// Assigns the clip at currentClipIndex and plays it from its beginning.
    void playCurrent();
};

}  // namespace rd
