/*
 * Renders the engine's sound to a WAV file through libsndfile and reads sound files into clips. A
 * recording puts its own mixer on the engine; mixed blocks come back through `write`, and `finish`
 * takes the mixer off again before the file closes. Loading checks the header, then the memory,
 * then the samples, and stops at the first failure with `error` set and null returned.
 */
#include "app/wav.h"

#include <sndfile.h>

#include <cmath>
#include <new>
#include <vector>

#include "engine/engine.h"
#include "engine/mixer.h"
#include "platform/text.h"

namespace rd {

namespace {

// Shared by the mixer and the file header; if the two differed, the recording would play at the
// wrong speed and pitch.
constexpr int kRate = 48000;

// Owns the open file. The engine and the mixer hold pointers into this object, so it must stay at
// one address, and the engine must outlive it.
class FileRecording final : public WavRecording, public AudioSink {
public:
    FileRecording(Engine& engine, SNDFILE* file) : engine_(engine), file_(file), mixer_(kRate) {
        mixer_.setSink(this);
        engine_.setAudioOutput(&mixer_);
    }
    ~FileRecording() override { finish(); }

    // `frames` counts left-right pairs, so the buffer holds twice as many floats. After a failed
    // write later blocks are dropped, which keeps the first message.
    void write(const float* interleaved, int frames) override {
        if (!file_ || !error_.empty()) return;
        if (sf_writef_float(file_, interleaved, frames) != frames) error_ = sf_strerror(file_);
    }

    // Safe to repeat: the null `file_` marks a finished recording, so the destructor's call after
    // an explicit one changes nothing. A write error takes precedence over a failed close.
    std::string finish() override {
        if (!file_) return error_;
        engine_.setAudioOutput(nullptr);
        if (sf_close(file_) != 0 && error_.empty()) error_ = "could not close the file";
        file_ = nullptr;
        return error_;
    }

private:
    Engine& engine_;
    SNDFILE* file_;
    Mixer mixer_;
    std::string error_;
};

}  // namespace

std::unique_ptr<WavRecording> startWavRecording(Engine& engine, const std::string& path, std::string& error) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        // With no handle to ask, libsndfile reports the last failed open through null.
        error = sf_strerror(nullptr);
        return nullptr;
    }
    // The mixer keeps clear of full scale, so 16 bits never wrap; clipping stays on as a guard.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return std::make_unique<FileRecording>(engine, file);
}

std::shared_ptr<AudioClip> loadAudioClip(const std::string& path, const std::string& name, std::string& error,
                                         const ClipLimits& limits) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        error = sf_strerror(nullptr);
        return nullptr;
    }
    struct Closer {
        SNDFILE* f;
        ~Closer() { sf_close(f); }
    } closer{file};
    // Also guards the divisions by `info.channels` further down.
    if (info.channels < 1 || info.channels > 2 || info.frames <= 0) {
        error = "only mono or stereo sound with at least one frame can be a clip";
        return nullptr;
    }
    if (info.samplerate < limits.minRate || info.samplerate > limits.maxRate) {
        error = "a sample rate of " + std::to_string(info.samplerate) + " Hz is outside " +
                std::to_string(limits.minRate) + ".." + std::to_string(limits.maxRate) + " Hz";
        return nullptr;
    }
    // From the header, before a byte is allocated: a file of a few gigabytes
    // must be refused, not end the program.
    if (info.frames > limits.maxSamples / info.channels) {
        // Dividing the limit avoids overflow from a huge frame count. By default, stereo may have
        // 67108864 / 2 = 33554432 frames.
        error = "too large for a clip: " + std::to_string(info.frames) + " frames of " +
                std::to_string(info.channels) + " channel(s), at most " + std::to_string(limits.maxSamples) +
                " samples";
        return nullptr;
    }
    std::vector<float> samples;
    try {
        samples.resize(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
    } catch (const std::bad_alloc&) {
        error = "not enough memory for " + std::to_string(info.frames) + " frames";
        return nullptr;
    }
    const sf_count_t got = sf_readf_float(file, samples.data(), info.frames);
    // The header may promise more than the file holds; the rest of the buffer would be silence.
    if (got != info.frames) {
        error = "the file ends early";
        return nullptr;
    }
    // One bad sample would poison every sum it enters in the mix.
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const float v = samples[i];
        if (std::isfinite(v) && std::fabs(v) <= limits.maxMagnitude) continue;
        const std::string what = std::isnan(v) ? "NaN"
                                 : std::isinf(v)
                                     ? "infinite"
                                     : "beyond the limit of +-" + text::fromFloat(limits.maxMagnitude);
        // Samples are interleaved: in stereo, sample 7 lies in frame 7 / 2 = 3.
        error = "sample " + std::to_string(i) + " (frame " +
                std::to_string(i / static_cast<std::size_t>(info.channels)) + ") is " + what +
                ": a clip holds finite samples within +-" + text::fromFloat(limits.maxMagnitude);
        return nullptr;
    }
    return std::make_shared<AudioClip>(name, info.samplerate, info.channels, std::move(samples));
}

}  // namespace rd
