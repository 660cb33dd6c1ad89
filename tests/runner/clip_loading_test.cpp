/*
 * Checks how WAV and FLAC files become audio clips, both through loadAudioClip and through the
 * clip command of a script. The files are made on the spot: floatWav writes a header and samples
 * by hand, so that it can hold values and sizes a proper encoder would not, while encoded uses the
 * runner's own encoder and claimingFrames then alters the length in a FLAC header. A refused file
 * gives no clip and a reason in text. The script tests run against one engine per test, so a clip
 * replaced by one script is still there for the next.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/audio.h"
#include "runner/runner.h"
#include "runner/wav.h"

namespace rd {
namespace {

namespace fs = std::filesystem;

// Writes the lowest byte first, as WAV requires, whatever the byte order of the machine: 44100, or
// 0xAC44, becomes 44 AC 00 00.
void put32(std::ofstream& f, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f.put(static_cast<char>((v >> (8 * i)) & 0xff));
}
void put16(std::ofstream& f, std::uint16_t v) {
    f.put(static_cast<char>(v & 0xff));
    f.put(static_cast<char>(v >> 8));
}

/// A 32-bit float WAV file, written byte by byte so that it may hold anything.
/// `claimedBytes` above the samples' size makes a header that promises more.
fs::path floatWav(const std::string& name, int rate, int channels, const std::vector<float>& samples,
                  std::uint32_t claimedBytes = 0) {
    // The name is fixed apart from the given part, so files in use together need different names,
    // and each test removes its own.
    const fs::path path = fs::temp_directory_path() / ("revduel_clip_" + name + ".wav");
    std::ofstream f(path, std::ios::binary);
    // Zero stands for no claim, and the size is then that of the samples at four bytes each.
    const auto dataBytes = claimedBytes ? claimedBytes : static_cast<std::uint32_t>(samples.size() * 4);
    f.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 bytes of header less 8 is 36. A claim of
    // 0xFFFFFF00 gives 0xFFFFFF24, which still fits in 32 bits.
    put32(f, 36 + dataBytes);
    f.write("WAVEfmt ", 8);
    put32(f, 16);
    put16(f, 3);  // IEEE float
    put16(f, static_cast<std::uint16_t>(channels));
    put32(f, static_cast<std::uint32_t>(rate));
    // Bytes per second and then bytes per frame: stereo at 44100 Hz gives 44100 * 2 * 4 = 352800
    // and 2 * 4 = 8.
    put32(f, static_cast<std::uint32_t>(rate * channels * 4));
    put16(f, static_cast<std::uint16_t>(channels * 4));
    put16(f, 32);
    f.write("data", 4);
    put32(f, dataBytes);
    for (float v : samples) {
        std::uint32_t bits;
        // The bit pattern is copied as it is, so NaN and infinity reach the file unchanged.
        std::memcpy(&bits, &v, 4);
        put32(f, bits);
    }
    // The stream is closed as the function returns, so the caller finds the whole file on disk.
    return path;
}

TEST(ClipLoading, AGoodRecordingBecomesAClipSampleForSample) {
    const auto path = floatWav("good", 44100, 2, {0.5f, -0.25f, 1.0f, -1.0f, 0.0f, 0.125f});
    std::string error;
    auto clip = loadAudioClip(path.string(), "engine/x", error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->name(), "engine/x");
    EXPECT_EQ(clip->rate(), 44100);
    // Six interleaved samples in two channels make three frames.
    EXPECT_EQ(clip->frames(), 3);
    // These values are exact in binary, so the comparison needs no tolerance.
    EXPECT_EQ(clip->samples(), (std::vector<float>{0.5f, -0.25f, 1.0f, -1.0f, 0.0f, 0.125f}));
    fs::remove(path);
}

TEST(ClipLoading, ABadRecordingIsRefusedWithTheReason) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        int rate, channels;
        std::vector<float> samples;
        const char* error;
    };
    // The reason counts samples across channels and then gives the frame: in the stereo case
    // infinity is sample 3, and 3 / 2 rounds down to frame 1. A recording with no samples gets the
    // same reason as one with three channels.
    const Case cases[] = {
        {"nan",
         48000,
         1,
         {0.1f, nan, 0.2f},
         "sample 1 (frame 1) is NaN: a clip holds finite samples within +-64"},
        {"inf", 48000, 2, {0.1f, 0.2f, 0.3f, -inf}, "sample 3 (frame 1) is infinite"},
        {"huge", 48000, 1, {0.0f, 0.0f, 0.0f, 0.0f, 1e30f}, "sample 4 (frame 4) is beyond the limit of +-64"},
        {"slow", 100, 1, {0.0f}, "a sample rate of 100 Hz is outside 1000..768000 Hz"},
        {"three", 48000, 3, {0.0f, 0.0f, 0.0f}, "only mono or stereo sound"},
        {"empty", 48000, 1, {}, "only mono or stereo sound"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = floatWav(c.name, c.rate, c.channels, c.samples);
        std::string error;
        EXPECT_FALSE(loadAudioClip(path.string(), "x", error));
        // rfind from position 0 matches only at the start, so the table may give just the
        // beginning of a reason.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        fs::remove(path);
    }
}

TEST(ClipLoading, ASizeBeyondTheLimitIsRefusedBeforeAnythingIsAllocated) {
    // A 4 GiB recording, sparse on disk: reading it whole would end the program.
    const auto path = floatWav("big", 48000, 1, {}, 0xFFFFFF00u);
    // The file really has the promised length, so the refusal cannot come from missing data. Its
    // 0xFFFFFF00 bytes make 4294967040 / 4 = 1073741760 mono frames.
    fs::resize_file(path, 44 + 0xFFFFFF00ull);
    std::string error;
    EXPECT_FALSE(loadAudioClip(path.string(), "x", error));
    EXPECT_EQ(error, "too large for a clip: 1073741760 frames of 1 channel(s), at most 67108864 samples");
    fs::remove(path);

    // The limit counts samples, so a stereo file reaches it at half the frames.
    const auto small = floatWav("limit", 48000, 2, std::vector<float>(20, 0.0f));
    // Ten stereo frames are 20 samples. A limit of 20 still admits them and 19 does not, so the
    // limit itself is allowed.
    EXPECT_TRUE(loadAudioClip(small.string(), "x", error, ClipLimits{.maxSamples = 20}));
    EXPECT_FALSE(loadAudioClip(small.string(), "x", error, ClipLimits{.maxSamples = 19}));
    fs::remove(small);
}

TEST(ClipLoading, TheClipCommandReplacesOnlyAClipThatExistsAndOnlyByAGoodFile) {
    Engine engine;
    engine.assets().addClip(std::make_shared<AudioClip>("engine/on", 48000, 1, std::vector<float>(480)));
    const auto good = floatWav("cmd_good", 22050, 1, {0.5f, 0.25f});
    const auto bad = floatWav("cmd_bad", 22050, 1, {0.5f, std::numeric_limits<float>::infinity()});
    struct Case {
        std::string script;
        int status;
        std::string err;
    };
    // A failing command ends its script with status 2 and a message that starts with script name
    // and line number. The order matters: the good file comes last, after both refusals.
    const Case cases[] = {
        {"clip engine/on2x " + good.string() + "\n", 2,
         "t.rds:1: clip: no clip named engine/on2x (`print clips` lists them)\n"},
        {"clip engine/on " + bad.string() + "\n", 2,
         "t.rds:1: " + bad.string() +
             ": sample 1 (frame 1) is infinite: a clip holds finite samples within +-64\n"},
        {"clip engine/on " + good.string() + "\n", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // Each case is a script of its own on the same engine.
        std::istringstream in(c.script);
        std::ostringstream out, err;
        EXPECT_EQ(runScript(engine, in, "t.rds", out, err, RunnerOptions{}), c.status);
        EXPECT_EQ(err.str(), c.err);
    }
    EXPECT_EQ(engine.assets().clip("engine/on")->rate(), 22050) << "replaced by the good file only";
    fs::remove(good);
    fs::remove(bad);
}

/// A folder of fixtures of its own, removed at the end.
struct Fixtures {
    // The process id keeps test processes that run side by side apart.
    fs::path dir = fs::temp_directory_path() / ("revduel_clip_fixtures_" + std::to_string(getpid()));
    Fixtures() { fs::create_directories(dir); }
    ~Fixtures() { fs::remove_all(dir); }
    fs::path file(const std::string& name, const std::string& bytes) const {
        // The temporary stream is closed at the end of this statement, before the path is handed
        // out.
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return dir / name;
    }
};

// Encodes in memory, as FLAC or else as WAV, and reports an encoder error as a failure of the
// calling test.
std::string encoded(bool flac, int rate, int channels, const std::vector<float>& samples) {
    std::string error;
    const std::string bytes = encodeRecording(flac, rate, channels, samples, error);
    EXPECT_EQ(error, "");
    return bytes;
}

/// A FLAC file whose header claims `total` frames: its STREAMINFO block comes
/// first, the 36-bit count in the low nibble of byte 21 and bytes 22..25.
std::string claimingFrames(std::string flac, std::uint64_t total) {
    // The upper four bits of byte 21 belong to the sample size and must survive. The count is
    // stored highest byte first: 2^26 is 0x04000000, so the nibble becomes 0 and the four bytes 04
    // 00 00 00.
    flac[21] = static_cast<char>((static_cast<unsigned char>(flac[21]) & 0xf0) | ((total >> 32) & 0x0f));
    for (int i = 0; i < 4; ++i) flac[22 + i] = static_cast<char>((total >> (8 * (3 - i))) & 0xff);
    return flac;
}

TEST(ClipLoading, OnlyRegularWavAndFlacFilesAreTakenByWhatTheyHold) {
    Fixtures f;
    const std::vector<float> tone = {0.5f, -0.5f, 0.25f, -0.25f};
    const std::string wav = encoded(false, 48000, 1, tone), flac = encoded(true, 48000, 1, tone);
    // claimingFrames writes at fixed offsets from the start, which holds only if the stream begins
    // with its marker.
    ASSERT_EQ(flac.substr(0, 4), "fLaC");
    ASSERT_EQ(mkfifo((f.dir / "fifo.wav").c_str(), 0600), 0);
    fs::create_directory(f.dir / "folder.flac");
    struct Case {
        std::string name;
        fs::path path;
        const char* error;  // "" for a clip
    };
    // The contents decide, not the extension: a FLAC named .wav loads, while text named .flac does
    // not. The RF64 file differs from the good WAV in its first four bytes alone. The claim of
    // 2^26 mono samples equals the default limit of 67108864, so it is not too large, and the
    // reason is the early end.
    const Case cases[] = {
        {"a WAV", f.file("tone.wav", wav), ""},
        {"a FLAC named as a WAV", f.file("tone-flac.wav", flac), ""},
        // A FIFO without a writer would hang the run for ever.
        {"a FIFO", f.dir / "fifo.wav", "not a regular file"},
        {"a folder", f.dir / "folder.flac", "not a regular file"},
        {"missing", f.dir / "missing.wav", "cannot open: No such file or directory"},
        {"an AU file", f.file("au.wav", std::string(".snd") + std::string(44, '\x01')),
         "neither a WAV nor a FLAC file"},
        {"an AIFF file",
         f.file("aiff.wav", "FORM" + std::string(4, '\x01') + "AIFFCOMM" + std::string(40, '\x01')),
         "neither a WAV nor a FLAC file"},
        {"an Ogg stream", f.file("ogg.flac", "OggS" + std::string(60, '\x01')),
         "neither a WAV nor a FLAC file"},
        {"an RF64 file", f.file("rf64.wav", "RF64" + wav.substr(4)), "neither a WAV nor a FLAC file"},
        {"text", f.file("text.flac", "clip engine/on x.wav\n"), "neither a WAV nor a FLAC file"},
        // A 2 KB file claiming 2^26 samples: read as far as it goes, nothing allocated for the claim.
        {"a FLAC claiming more", f.file("claims.flac", claimingFrames(flac, 1ull << 26)),
         "the file ends early"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const auto clip = loadAudioClip(c.path.string(), "x", error);
        if (*c.error == '\0') {
            ASSERT_TRUE(clip) << error;
            // Four mono samples went in, so four must come out of either format.
            EXPECT_EQ(clip->samples().size(), tone.size());
        } else {
            EXPECT_FALSE(clip);
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        }
    }
}

TEST(ClipLoading, AFlacThatDoesNotSayItsLengthIsMeasuredByDecodingWithinTheLimit) {
    Fixtures f;
    std::vector<float> second(48000);
    for (std::size_t i = 0; i < second.size(); ++i)
        second[i] = 0.25f * std::sin(0.05f * static_cast<float>(i));
    // A count of 0 in a FLAC header means that the length is unknown.
    const fs::path path = f.file("unknown.flac", claimingFrames(encoded(true, 48000, 1, second), 0));
    std::string error;
    const auto clip = loadAudioClip(path.string(), "x", error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->frames(), 48000);
    // FLAC stores whole numbers, so a sample comes back rounded and is compared with a tolerance.
    EXPECT_NEAR(clip->samples()[100], second[100], 1e-4);

    EXPECT_FALSE(loadAudioClip(path.string(), "x", error, ClipLimits{.maxSamples = 40000}));
    // With no length in the header, the loader knows only that decoding went past 40000, so the
    // reason says more than and gives no total.
    EXPECT_EQ(error, "too large for a clip: more than 40000 frames of 1 channel(s), at most 40000 samples");
}

TEST(ClipLoading, AScriptsClipsShareABudgetThatAReplacedClipGivesBack) {
    Fixtures f;
    // The budget counts samples, not frames: this stereo file has 30 frames but costs 60.
    const fs::path sixty = f.file("sixty.wav", encoded(false, 48000, 2, std::vector<float>(60, 0.1f)));
    const fs::path forty = f.file("forty.wav", encoded(false, 48000, 1, std::vector<float>(40, 0.1f)));
    Engine engine;
    for (const char* name : {"a", "b"})
        engine.assets().addClip(std::make_shared<AudioClip>(name, 48000, 1, std::vector<float>(10)));
    RunnerCommands table = coreRunnerCommands();
    // A budget of 100 lets a few small files fill it. The table and the engine serve all the cases
    // below, so what earlier scripts loaded still counts.
    addAudioCommands(table, 100);
    struct Case {
        std::string line;
        std::string err;
    };
    // After the first two lines a holds 60 and b holds 40, which fills the 100. Replacing b would
    // free its 40, too few for 60, so the third line fails and b keeps its clip. Once a holds 40,
    // replacing b leaves 100 - 40 = 60, and the last line fits exactly.
    const Case cases[] = {
        {"clip a " + sixty.string(), ""},
        {"clip b " + forty.string(), ""},
        {"clip b " + sixty.string(), "t:1: " + sixty.string() +
                                         ": the script's clips would hold more than 67108864 samples (256 "
                                         "MiB) together: this one has 60, "
                                         "40 are left\n"},
        // a's sixty go back to the budget when a is replaced.
        {"clip a " + forty.string(), ""},
        {"clip b " + sixty.string(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::istringstream in(c.line + "\n");
        std::ostringstream out, err;
        EXPECT_EQ(runScript(engine, in, "t", out, err, RunnerOptions{}, table), c.err.empty() ? 0 : 2);
        EXPECT_EQ(err.str(), c.err);
    }
}

TEST(ClipLoading, ARelativeFileIsTakenFromTheScriptsFolder) {
    Fixtures f;
    // An output stream does not create folders, so this one must exist before the file is written.
    fs::create_directories(f.dir / "run.rds.clips");
    f.file("run.rds.clips/tone.wav", encoded(false, 22050, 1, {0.5f, 0.25f}));
    Engine engine;
    engine.assets().addClip(std::make_shared<AudioClip>("a", 48000, 1, std::vector<float>(10)));
    std::istringstream in("clip a run.rds.clips/tone.wav\n");
    std::ostringstream out, err;
    RunnerOptions options;
    // The relative path in the script is joined to this folder, so the test does not depend on the
    // working directory.
    options.baseDir = f.dir.string();
    EXPECT_EQ(runScript(engine, in, "run.rds", out, err, options), 0) << err.str();
    // The clip started at 48000 Hz, so 22050 shows that the file was found and took its place.
    EXPECT_EQ(engine.assets().clip("a")->rate(), 22050);
}

}  // namespace
}  // namespace rd
