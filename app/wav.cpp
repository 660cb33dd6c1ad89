#include "app/wav.h"

namespace rd {

std::unique_ptr<WavRecording> startWavRecording(Engine&, const std::string&, std::string& error) {
    error = "this build cannot render audio yet";
    return nullptr;
}

}  // namespace rd
