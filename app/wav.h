#pragma once
// Rendering what the listener hears to a WAV file, in step with the frames.
#include <memory>
#include <string>

namespace rd {

class Engine;

class WavRecording {
public:
    virtual ~WavRecording() = default;
    /// Flushes and closes the file; returns "" or what went wrong.
    virtual std::string finish() = 0;
};

/// Attaches a mixer to the engine that also writes a 48 kHz stereo WAV file.
/// Returns null and sets `error` when the file cannot be written.
std::unique_ptr<WavRecording> startWavRecording(Engine& engine, const std::string& path, std::string& error);

}  // namespace rd
