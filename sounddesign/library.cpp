#include "sounddesign/library.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "engine/assets.h"

namespace rd {

namespace {

constexpr int kRate = 48000;
constexpr float kTau = 2.0f * std::numbers::pi_v<float>;

std::shared_ptr<AudioClip> mono(std::string name, std::vector<float> s) {
    return std::make_shared<AudioClip>(std::move(name), kRate, 1, std::move(s));
}

std::vector<float> click() {
    std::vector<float> s(kRate / 40);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        s[i] = 0.6f * std::exp(-t * 180.0f) * std::sin(kTau * 2200.0f * t);
    }
    return s;
}

std::vector<float> tone(float hz, float seconds, float level) {
    std::vector<float> s(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = level * std::sin(kTau * hz * static_cast<float>(i) / kRate);
    return s;
}

std::vector<float> noiseBurst(std::uint32_t seed, float seconds, float decay) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> u(-1, 1);
    std::vector<float> s(static_cast<std::size_t>(seconds * kRate));
    float low = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        low += 0.25f * (u(gen) - low);
        s[i] = 0.8f * low * std::exp(-t * decay);
    }
    return s;
}

}  // namespace

void addGameClips(Assets& assets) {
    if (assets.clip("click")) return;
    assets.addClip(mono("click", click()));
    assets.addClip(mono("hum", tone(55.0f, 1.0f, 0.3f)));
    const float roots[kMusicTrackCount] = {220.0f, 246.94f, 196.0f};
    for (int i = 0; i < kMusicTrackCount; ++i)
        assets.addClip(mono("music/" + std::to_string(i), tone(roots[i], 4.0f, 0.2f)));
    for (int i = 0; i < kCrackleClipCount; ++i)
        assets.addClip(mono("crackle/" + std::to_string(i), noiseBurst(100u + static_cast<unsigned>(i), 0.15f, 30.0f)));
    for (int i = 0; i < 12; ++i) {
        assets.addClip(mono("wind/" + std::to_string(i), noiseBurst(200u + static_cast<unsigned>(i), 2.0f, 0.0f)));
        assets.addClip(mono("reverse/" + std::to_string(i), tone(600.0f + 40.0f * static_cast<float>(i), 1.0f, 0.2f)));
    }
    for (int i = 0; i < 8; ++i)
        assets.addClip(mono("beep/" + std::to_string(i), tone(900.0f + 60.0f * static_cast<float>(i), 0.5f, 0.3f)));
}

}  // namespace rd
