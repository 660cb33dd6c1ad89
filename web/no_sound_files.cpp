// The runner's sound files in a build without libsndfile (the web build): no
// file is written or read, and each call says so instead of pretending.
#include <memory>
#include <string>
#include <vector>

#include "fileio/output.h"
#include "runner/wav.h"

namespace rd {

namespace {
constexpr const char* kNoSoundFiles = "this build reads and writes no sound files (no libsndfile)";
}

std::unique_ptr<WavRecording> startWavRecording(Engine&, std::unique_ptr<fileio::OutputFile> file) {
    if (file) file->discard();
    return nullptr;
}

std::unique_ptr<WavRecording> startWavRecording(Engine&, const std::string&, std::string& error) {
    error = kNoSoundFiles;
    return nullptr;
}

std::string encodeRecording(bool, int, int, const std::vector<float>&, std::string& error) {
    error = kNoSoundFiles;
    return {};
}

std::shared_ptr<AudioClip> loadAudioClip(const std::string&, const std::string&, std::string& error,
                                         const ClipLimits&) {
    error = kNoSoundFiles;
    return nullptr;
}

}  // namespace rd
