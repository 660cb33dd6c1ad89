#include "desktop/audio_device.h"

#include <SDL.h>

#include <iostream>

#include "engine/mixer.h"

namespace rd {

bool AudioDevice::open(Mixer& mixer, std::ostream& log) {
    close();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log << "revduel: no sound (" << SDL_GetError() << "): the game runs silent\n";
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kBufferFrames;
    want.callback = &AudioDevice::pull;
    want.userdata = this;
    SDL_AudioSpec got{};
    mixer_ = &mixer;  // before the audio thread exists
    // No changes allowed: SDL converts to whatever the hardware takes, so the
    // callback always sees the mixer's own format.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
    if (id == 0) {
        log << "revduel: no sound device (" << SDL_GetError() << "): the game runs silent\n";
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        mixer_ = nullptr;
        return false;
    }
    mixer.setDeviceDriven(true);
    mixer.setDeviceIdle(false);
    device_ = id;
    bufferFrames_ = got.samples;
    paused_ = false;
    SDL_PauseAudioDevice(id, 0);
    return true;
}

bool AudioDevice::open(Mixer& mixer) { return open(mixer, std::cerr); }

void AudioDevice::close() {
    if (!device_) return;
    SDL_CloseAudioDevice(device_);  // returns once no callback runs
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    mixer_->setDeviceIdle(true);
    device_ = 0;
    bufferFrames_ = 0;
    mixer_ = nullptr;
}

void AudioDevice::pause(bool paused) {
    paused_ = paused;
    if (!device_) return;
    // Pausing returns once no callback runs; the mixer may then let go of
    // samples early. Resuming tells it first.
    if (!paused) mixer_->setDeviceIdle(false);
    SDL_PauseAudioDevice(device_, paused ? 1 : 0);
    if (paused) mixer_->setDeviceIdle(true);
}

long long AudioDevice::underruns() const { return mixer_ ? mixer_->underruns() : 0; }

void AudioDevice::pull(void* self, unsigned char* stream, int bytes) {
    auto* d = static_cast<AudioDevice*>(self);
    d->mixer_->device().render(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

}  // namespace rd
