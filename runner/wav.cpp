/*
 * Converts sound between the program's float samples and encoded audio in both directions. A
 * recording owns a mixer with itself as the sink: the engine is given that mixer, each mixed block
 * comes back through write(), is turned into 16-bit samples and appended, and finish() detaches
 * the mixer before the file is completed. In-memory encoding hands libsndfile a growable byte
 * string in place of a file. Loading runs cheap checks first (leading bytes, then header fields,
 * then size against the limits), decodes in chunks, and builds a clip only after every sample has
 * been checked. Failures are reported as message strings, not as exceptions of its own.
 */
#include "runner/wav.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "engine/engine.h"
#include "engine/mixer.h"
#include "fileio/input.h"
#include "fileio/interrupt.h"
#include "fileio/output.h"
#include "platform/text.h"

namespace rd {

namespace {

// With 2 channels of 2 bytes a frame takes 4 bytes and a second 192000, so kMaxDataBytes
// (4294967256) is reached after about 6 hours 12 minutes.
constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr std::uint32_t kHeaderBytes = 44;
/// The RIFF chunk's size field is 32 bits: the data may take what is left of it, in whole frames.
constexpr std::uint64_t kMaxDataBytes = (0xFFFFFFFFull - 36) / (kChannels * 2) * (kChannels * 2);

// Low byte first, as WAV requires, whatever the host's byte order: 0x1234 becomes 34 12.
void put16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v & 0xff);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void put32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xff);
}

/// The canonical 44-byte header of 16-bit PCM; `dataBytes` is what follows it.
void header(unsigned char* h, std::uint32_t dataBytes) {
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out the first 8 bytes (the tag and this field), so it is the other 36
    // header bytes plus the data; kMaxDataBytes keeps this sum within 32 bits.
    put32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);  // PCM
    put16(h + 22, kChannels);
    put32(h + 24, kRate);
    put32(h + 28, kRate * kChannels * 2);
    put16(h + 32, kChannels * 2);
    put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, dataBytes);
}

/// The mixer's output, 16 bits, to a WAV file: the header first with the
/// sizes a stream that never ends would give, the real sizes at the end.
class FileRecording final : public WavRecording, public AudioSink {
public:
    FileRecording(Engine& engine, std::unique_ptr<fileio::OutputFile> file)
        : engine_(engine), file_(std::move(file)), mixer_(kRate) {
        unsigned char h[kHeaderBytes];
        // The final length is not known yet, so the largest one stands in. The header has to go
        // out before the sink is attached, because write() only appends.
        header(h, static_cast<std::uint32_t>(kMaxDataBytes));
        file_->write(h, sizeof h);
        mixer_.setSink(this);
        // The engine is handed the address of a member, so it must be detached before this object
        // goes away; finish() does that.
        engine_.setAudioOutput(&mixer_);
    }
    // Covers a recording dropped without a call to finish(); the message is lost in that case.
    // After an explicit finish() this does nothing more.
    ~FileRecording() override { finish(); }

    void write(const float* interleaved, int frames) override {
        // Once the recording is finished or has failed, later blocks are ignored, so nothing is
        // appended after a gap.
        if (finished_ || file_->failed() || !error_.empty()) return;
        const std::size_t bytes = static_cast<std::size_t>(frames) * kChannels * 2;
        // The sum is 64-bit and cannot wrap at 4 GiB. A block that does not fit is dropped whole,
        // which keeps dataBytes_ within what the header's 32-bit fields can state.
        if (dataBytes_ + bytes > kMaxDataBytes) {
            error_ = "a WAV file holds at most 4 GiB: the run was stopped there";
            fileio::requestStop();
            return;
        }
        pcm_.resize(bytes);
        for (std::size_t i = 0; i < static_cast<std::size_t>(frames) * kChannels; ++i) {
            // The mixer keeps clear of full scale, so 16 bits never wrap; clipping stays on as a guard.
            const float scaled = interleaved[i] * 32768.0f;
            // 0.5 gives 16384, -1.0 gives -32768, and 1.0 would give 32768, one more than 16 bits
            // hold, so it becomes 32767.
            const long v = scaled >= 32767.0f ? 32767 : scaled <= -32768.0f ? -32768 : std::lrintf(scaled);
            put16(&pcm_[2 * i], static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
        }
        file_->write(pcm_.data(), bytes);
        dataBytes_ += bytes;
    }

    std::string finish() override {
        // A repeated call returns the first call's result without touching the engine or the file
        // again.
        if (finished_) return error_;
        finished_ = true;
        engine_.setAudioOutput(nullptr);
        // At this point only the size limit in write() can have set error_; such a recording is
        // discarded, not committed.
        if (!error_.empty()) {
            file_->discard();
            return error_;
        }
        unsigned char h[kHeaderBytes];
        header(h, static_cast<std::uint32_t>(dataBytes_));
        // A FIFO keeps the open-ended sizes it was given; a file gets its real ones.
        if (!file_->direct()) file_->writeAt(0, h, sizeof h);
        error_ = file_->commit();
        return error_;
    }

private:
    Engine& engine_;
    std::unique_ptr<fileio::OutputFile> file_;
    Mixer mixer_;
    std::vector<unsigned char> pcm_;
    std::uint64_t dataBytes_ = 0;
    bool finished_ = false;
    std::string error_;
};

/// A growing file in memory, for libsndfile's virtual I/O.
struct MemoryFile {
    std::string bytes;
    // Offset of the next read or write, shared by both as in an ordinary file; it may lie past the
    // end of the bytes.
    sf_count_t at = 0;

    // The callbacks capture nothing, so they convert to the plain C function pointers libsndfile
    // wants; the MemoryFile arrives as their void* argument.
    static SF_VIRTUAL_IO io() {
        SF_VIRTUAL_IO v{};
        v.get_filelen = [](void* m) { return static_cast<sf_count_t>(self(m).bytes.size()); };
        v.seek = [](sf_count_t offset, int whence, void* m) {
            MemoryFile& f = self(m);
            const sf_count_t base = whence == SEEK_CUR   ? f.at
                                    : whence == SEEK_END ? static_cast<sf_count_t>(f.bytes.size())
                                                         : 0;
            // A seek to before the start stops at 0; one past the end is kept as it is, and a
            // later write fills the gap with zeros.
            f.at = std::max<sf_count_t>(0, base + offset);
            return f.at;
        };
        v.read = [](void* to, sf_count_t count, void* m) {
            MemoryFile& f = self(m);
            const sf_count_t size = static_cast<sf_count_t>(f.bytes.size());
            // Past the end the difference is negative and the clamp makes it 0, the end of the
            // file. With 10 bytes, offset 8 and a count of 4, 2 bytes are read.
            const sf_count_t n = std::clamp<sf_count_t>(size - f.at, 0, count);
            std::memcpy(to, f.bytes.data() + f.at, static_cast<std::size_t>(n));
            f.at += n;
            return n;
        };
        v.write = [](const void* from, sf_count_t count, void* m) {
            MemoryFile& f = self(m);
            const auto end = static_cast<std::size_t>(f.at + count);
            // Grows only when the write passes the end, so going back to rewrite a header leaves
            // the rest intact: 4 bytes at offset 40 of 100 leave the size at 100.
            if (end > f.bytes.size()) f.bytes.resize(end);
            std::memcpy(f.bytes.data() + f.at, from, static_cast<std::size_t>(count));
            f.at += count;
            return count;
        };
        v.tell = [](void* m) { return self(m).at; };
        return v;
    }
    static MemoryFile& self(void* m) { return *static_cast<MemoryFile*>(m); }
};

}  // namespace

std::unique_ptr<WavRecording> startWavRecording(Engine& engine, std::unique_ptr<fileio::OutputFile> file) {
    return std::make_unique<FileRecording>(engine, std::move(file));
}

std::unique_ptr<WavRecording> startWavRecording(Engine& engine, const std::string& path, std::string& error) {
    auto file = fileio::OutputFile::open(path, error);
    return file ? startWavRecording(engine, std::move(file)) : nullptr;
}

// `error` must be empty on entry, since the final return treats any text in it as a failure.
// Samples left over after the last whole frame are not encoded.
std::string encodeRecording(bool flac, int rate, int channels, const std::vector<float>& interleaved,
                            std::string& error) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = (flac ? SF_FORMAT_FLAC : SF_FORMAT_WAV) | SF_FORMAT_PCM_16;
    MemoryFile memory;
    SF_VIRTUAL_IO io = MemoryFile::io();
    SNDFILE* f = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
    if (!f) {
        error = sf_strerror(nullptr);
        return "";
    }
    const sf_count_t frames = static_cast<sf_count_t>(interleaved.size()) / channels;
    const bool wrote = sf_writef_float(f, interleaved.data(), frames) == frames;
    if (!wrote) error = sf_strerror(f);
    // Closing flushes the encoder and settles the header, so the bytes are complete only after it.
    // A write error already reported is not replaced by the closing one.
    if (sf_close(f) != 0 && wrote) error = "could not finish the encoding";
    return error.empty() ? memory.bytes : std::string();
}

namespace {

// The clip's size is passed as text because it is not always a number: a decode cut short can only
// say "more than that".
std::string budgetRefusal(long long left, const std::string& thisOne) {
    return "the script's clips would hold more than " + std::to_string(kClipBudgetSamples) +
           " samples (256 MiB) together: this one has " + thisOne + ", " + std::to_string(left) + " are left";
}

std::string tooLarge(const std::string& frames, int channels, long long most) {
    return "too large for a clip: " + frames + " frames of " + std::to_string(channels) +
           " channel(s), at most " + std::to_string(most) + " samples";
}

}  // namespace

std::shared_ptr<AudioClip> loadAudioClip(const std::string& path, const std::string& name, std::string& error,
                                         const ClipLimits& limits) {
    const int fd = fileio::openRegularFile(path, error);
    if (fd < 0) return nullptr;
    struct Descriptor {
        int fd;
        ~Descriptor() { ::close(fd); }
    } descriptor{fd};
    // By what the file holds, not by its name: libsndfile would take a dozen
    // other formats, each with its own decoder's faults.
    unsigned char magic[12] = {};
    // pread leaves the descriptor's offset alone, so libsndfile still starts at the first byte.
    const ssize_t got = pread(fd, magic, sizeof magic, 0);
    const bool wav =
        got == 12 && std::memcmp(magic, "RIFF", 4) == 0 && std::memcmp(magic + 8, "WAVE", 4) == 0;
    const bool flac = got >= 4 && std::memcmp(magic, "fLaC", 4) == 0;
    if (!wav && !flac) {
        error = "neither a WAV nor a FLAC file";
        return nullptr;
    }
    SF_INFO info{};
    // SF_FALSE leaves the descriptor to the guard above. The guards are destroyed in reverse
    // order, so sf_close runs before close.
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
    if (!file) {
        error = sf_strerror(nullptr);
        return nullptr;
    }
    struct Closer {
        SNDFILE* f;
        ~Closer() { sf_close(f); }
    } closer{file};
    // Checks libsndfile's own verdict as well as the first bytes; WAVEX is the extensible header,
    // which also begins with RIFF and WAVE.
    const int major = info.format & SF_FORMAT_TYPEMASK;
    if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX && major != SF_FORMAT_FLAC) {
        error = "neither a WAV nor a FLAC file";
        return nullptr;
    }
    // A FLAC stream may leave its length out of its header: then decoding tells it.
    const bool lengthKnown = info.frames != SF_COUNT_MAX;
    // Also ensures the divisions by the channel count below never divide by zero.
    if (info.channels < 1 || info.channels > 2 || (lengthKnown && info.frames <= 0)) {
        error = "only mono or stereo sound with at least one frame can be a clip";
        return nullptr;
    }
    if (info.samplerate < limits.minRate || info.samplerate > limits.maxRate) {
        error = "a sample rate of " + std::to_string(info.samplerate) + " Hz is outside " +
                std::to_string(limits.minRate) + ".." + std::to_string(limits.maxRate) + " Hz";
        return nullptr;
    }
    const auto channels = static_cast<std::size_t>(info.channels);
    // From the header, before a byte is allocated: a file of a few gigabytes
    // must be refused, not end the program.
    if (lengthKnown && info.frames > limits.maxSamples / info.channels) {
        error = tooLarge(std::to_string(info.frames), info.channels, limits.maxSamples);
        return nullptr;
    }
    // The product cannot overflow, since the check above has already bounded it by maxSamples.
    if (lengthKnown && info.frames * info.channels > limits.budgetLeft) {
        error = budgetRefusal(limits.budgetLeft, std::to_string(info.frames * info.channels));
        return nullptr;
    }
    const long long most = std::min(limits.maxSamples, limits.budgetLeft);
    std::vector<float> samples;
    try {
        // A header's length is taken at its word only where the file is big
        // enough to hold it (a byte a sample, the least PCM takes); a small
        // file claiming millions of samples is read as far as it goes.
        struct stat st {};
        const long long claimed = lengthKnown ? info.frames * info.channels : 0;
        // Only WAV reserves up front, as compressed FLAC can hold more samples than bytes. 1000
        // stereo frames of 16 bits claim 2000 samples against some 4000 bytes of file, so they are
        // reserved.
        if (wav && fstat(fd, &st) == 0 && claimed <= st.st_size)
            samples.reserve(static_cast<std::size_t>(claimed));
        constexpr sf_count_t kChunk = 16384;
        // Each round grows the vector by a chunk, decodes into the new part and trims it to the
        // frames delivered. The limit is tested before growing, so it is overshot by one chunk at
        // most, 32768 samples in stereo, which is enough for the check below to notice.
        for (;;) {
            const std::size_t have = samples.size();
            if (static_cast<long long>(have) > most) break;
            samples.resize(have + static_cast<std::size_t>(kChunk) * channels);
            const sf_count_t n = sf_readf_float(file, samples.data() + have, kChunk);
            samples.resize(have + static_cast<std::size_t>(std::max<sf_count_t>(n, 0)) * channels);
            if (n <= 0) break;
        }
    } catch (const std::bad_alloc&) {
        error = "not enough memory for the samples of " + path;
        return nullptr;
    }
    const auto frames = static_cast<long long>(samples.size() / channels);
    if (frames * info.channels > most) {
        // When both limits are equal the clip's own limit is the one named.
        error = most == limits.maxSamples ? tooLarge("more than " + std::to_string(most / info.channels),
                                                     info.channels, limits.maxSamples)
                                          : budgetRefusal(limits.budgetLeft, "more than that");
        return nullptr;
    }
    // Asked before the lengths are compared: a decoding error also leaves frames missing, and its
    // message says more than "the file ends early".
    if (sf_error(file) != SF_ERR_NO_ERROR) {
        error = std::string("cannot be decoded: ") + sf_strerror(file);
        return nullptr;
    }
    if ((lengthKnown && frames != info.frames) || frames == 0) {
        error = frames == 0 ? "only mono or stereo sound with at least one frame can be a clip"
                            : "the file ends early";
        return nullptr;
    }
    // With no length to reserve by, the vector grew in steps and may hold spare capacity.
    if (!lengthKnown) samples.shrink_to_fit();
    // One bad sample would poison every sum it enters in the mix.
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const float v = samples[i];
        if (std::isfinite(v) && std::fabs(v) <= limits.maxMagnitude) continue;
        const std::string what = std::isnan(v) ? "NaN"
                                 : std::isinf(v)
                                     ? "infinite"
                                     : "beyond the limit of +-" + text::fromFloat(limits.maxMagnitude);
        // Samples are interleaved, so in stereo sample 7 belongs to frame 3.
        error = "sample " + std::to_string(i) + " (frame " + std::to_string(i / channels) + ") is " + what +
                ": a clip holds finite samples within +-" + text::fromFloat(limits.maxMagnitude);
        return nullptr;
    }
    return std::make_shared<AudioClip>(name, info.samplerate, info.channels, std::move(samples));
}

}  // namespace rd
