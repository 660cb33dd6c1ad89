#pragma once
// Sound files: rendering what the listener hears to a WAV file, in step with
// the frames, and loading a recording to stand in for a synthesized clip.
#include <memory>
#include <string>

namespace rd {

class Engine;
class AudioClip;

class WavRecording {
public:
    virtual ~WavRecording() = default;
    /// Detaches the mixer, flushes and closes the file; returns "" or what went wrong.
    virtual std::string finish() = 0;
};

/// Attaches a mixer to the engine that also writes a 48 kHz stereo WAV file.
/// Returns null and sets `error` when the file cannot be written.
std::unique_ptr<WavRecording> startWavRecording(Engine& engine, const std::string& path, std::string& error);

/// What a recording may be before it is taken as a clip. The size is checked
/// from the file's header, before anything is allocated.
struct ClipLimits {
    /// Samples (frames x channels): 2^26, 256 MiB as floats, 11 min 39 s of
    /// 48 kHz stereo.
    long long maxSamples = 1LL << 26;
    int minRate = 1000;
    int maxRate = 768000;
    /// Recordings lie within +-1; a sample beyond this is a broken file, not
    /// a loud sound (+36 dB over full scale).
    float maxMagnitude = 64.0f;
};

/// Reads a WAV or FLAC file (mono or stereo) into a clip called `name`.
/// Returns null and sets `error` when it cannot: the file is unreadable, too
/// large, of a rate outside the limits, holds a sample that is not a finite
/// number or lies beyond the magnitude limit, or memory runs out.
std::shared_ptr<AudioClip> loadAudioClip(const std::string& path, const std::string& name, std::string& error,
                                         const ClipLimits& limits = {});

}  // namespace rd
