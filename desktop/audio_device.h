#pragma once
// The sound device: SDL2 pulls the mixer's device side from its own audio
// thread, 48 kHz stereo float in buffers of 256 frames (SDL converts when the
// hardware wants something else). The callback runs MixerDevice::render() and
// nothing else: no lock, no allocation, no waiting on the game.
//
// Use: open(mixer) once, attach the mixer to the engine (engine.setAudioOutput)
// only when it opened, pause(true) while the window is minimised or, on a
// phone-like platform, without focus, and close() (or the destructor) before
// the mixer goes.
#include <iosfwd>

namespace rd {

class Mixer;

class AudioDevice {
public:
    static constexpr int kRate = 48000;
    static constexpr int kBufferFrames = 256;

    AudioDevice() = default;
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;
    ~AudioDevice() { close(); }

    /// Opens the default output and starts pulling from `mixer`, which becomes
    /// device driven. When no device can be opened it writes one line on `log`
    /// and returns false; the mixer is left as it was and the game runs silent.
    bool open(Mixer& mixer, std::ostream& log);
    /// The same, the line on standard error.
    bool open(Mixer& mixer);
    /// Stops the callback (waiting for one that runs) and closes the device.
    void close();
    bool isOpen() const { return device_ != 0; }

    /// Silences the device and stops its pulls, or resumes them.
    void pause(bool paused);
    bool paused() const { return paused_; }

    /// Times the device ran out of fresh sound (the game fell behind), as the
    /// mixer's device side counts them; also shown by the runner's `print audio`.
    long long underruns() const;
    /// The buffer size the device gave, in frames (0 when closed).
    int bufferFrames() const { return bufferFrames_; }

private:
    static void pull(void* self, unsigned char* stream, int bytes);

    Mixer* mixer_ = nullptr;
    unsigned device_ = 0;
    int bufferFrames_ = 0;
    bool paused_ = false;
};

}  // namespace rd
