#include "desktop/audio_device.h"

#include <SDL.h>

#include <fstream>
#include <iostream>
#include <string>

#include "engine/mixer.h"

namespace rd {

namespace {

/// Whether the ALSA library would find a sound card. Without one, SDL's ALSA
/// and sndio drivers still start, and the library prints lines of its own on
/// standard error before they fail; a machine without a card is told so once,
/// by us, instead.
bool alsaHasCard() {
    std::ifstream cards("/proc/asound/cards");
    std::string first;
    return cards && std::getline(cards, first) && first.find("no soundcards") == std::string::npos &&
           !first.empty();
}

/// Opens the device of the driver SDL is set to; 0 and the audio subsystem shut
/// when that fails.
SDL_AudioDeviceID openWith(const char* driver, const SDL_AudioSpec& want, SDL_AudioSpec& got,
                           std::string& why) {
    if (driver) SDL_SetHint(SDL_HINT_AUDIODRIVER, driver);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
        return 0;
    }
    // No changes allowed: SDL converts to whatever the hardware takes, so the
    // callback always sees the mixer's own format.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
    if (id == 0) {
        why = std::string(SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?") + ": " +
              SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    return id;
}

}  // namespace

bool AudioDevice::open(Mixer& mixer, std::ostream& log) {
    close();
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kBufferFrames;
    want.callback = &AudioDevice::pull;
    want.userdata = this;
    SDL_AudioSpec got{};
    mixer_ = &mixer;  // before the audio thread exists
    std::string why = "no sound driver";
    SDL_AudioDeviceID id = 0;
    if (SDL_getenv("SDL_AUDIODRIVER") || SDL_GetHint(SDL_HINT_AUDIODRIVER)) {
        // The player chose a driver: that one.
        id = openWith(nullptr, want, got, why);
    } else {
        // SDL's drivers in its own order of preference, but none that can only fail
        // loudly, nor the ones that play to no one (a file, nothing).
        const bool alsa = alsaHasCard();
        for (int i = 0; i < SDL_GetNumAudioDrivers() && id == 0; ++i) {
            const std::string name = SDL_GetAudioDriver(i);
            // sndio plays through ALSA on Linux, as noisily without a card.
            if (name == "disk" || name == "dummy" || ((name == "alsa" || name == "sndio") && !alsa)) continue;
            id = openWith(name.c_str(), want, got, why);
        }
        if (id == 0 && !alsa) why = "no sound server answered, and there is no sound card";
        SDL_SetHint(SDL_HINT_AUDIODRIVER, nullptr);
    }
    if (id == 0) {
        log << "revduel: no sound device (" << why << "): the game runs silent\n";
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
