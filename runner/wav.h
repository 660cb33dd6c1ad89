#pragma once
// Sound files: rendering what the listener hears to a WAV file, in step with
// the frames, and loading a recording to stand in for a synthesized clip.
#include <memory>
#include <string>
#include <vector>

namespace rd {

namespace fileio {
class OutputFile;
}

class Engine;
class AudioClip;

class WavRecording {
public:
    virtual ~WavRecording() = default;
    /// Detaches the mixer, writes the header's sizes and puts the file in
    /// place; returns "" or what went wrong (nothing is then left under its name).
    virtual std::string finish() = 0;
};

/// Attaches a mixer to the engine that also writes a 48 kHz stereo 16-bit WAV
/// file to `file`, frame by frame. A write that fails stops the run (see
/// fileio/interrupt.h); so does reaching the 4 GiB a WAV file can hold.
std::unique_ptr<WavRecording> startWavRecording(Engine& engine, std::unique_ptr<fileio::OutputFile> file);
/// The same to `path`: null and `error` when it cannot be created.
std::unique_ptr<WavRecording> startWavRecording(Engine& engine, const std::string& path, std::string& error);

/// A recording encoded in memory, WAV or FLAC (16 bits), for the files the
/// monkey swaps in and for tests: the bytes, or empty and `error`.
std::string encodeRecording(bool flac, int rate, int channels, const std::vector<float>& interleaved,
                            std::string& error);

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
    /// What is left of the budget of all the clips a script has loaded.
    long long budgetLeft = 1LL << 62;
};

/// What all the clips a script has loaded and still holds may add up to:
/// 2^26 samples, 256 MiB as floats.
constexpr long long kClipBudgetSamples = 1LL << 26;

/// Reads a WAV or FLAC file (mono or stereo) into a clip called `name`.
/// Returns null and sets `error` when it cannot: the file is not a regular
/// file (a FIFO is refused without waiting for a writer), is neither WAV nor
/// FLAC by its first bytes, is unreadable, too large for a clip or for what is
/// left of the budget, of a rate outside the limits, holds a sample that is not
/// a finite number or lies beyond the magnitude limit, or memory runs out. A
/// FLAC file that does not say its length is measured by decoding it, within
/// the same limits.
std::shared_ptr<AudioClip> loadAudioClip(const std::string& path, const std::string& name, std::string& error,
                                         const ClipLimits& limits = {});

}  // namespace rd
