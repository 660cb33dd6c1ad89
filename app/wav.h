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

/// Reads a WAV or FLAC file (any rate, mono or stereo) into a clip called
/// `name`. Returns null and sets `error` when it cannot.
std::shared_ptr<AudioClip> loadAudioClip(const std::string& path, const std::string& name, std::string& error);

}  // namespace rd
