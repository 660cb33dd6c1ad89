// The master's limiter against its recurrence taken one frame at a time: the
// faster paths over held and resting stretches must put out the same samples.
#include "engine/mixer_limiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/fmath.h"

namespace {

constexpr int kRate = 48000;

/// The limiter as its description has it, a frame at a time, over the same blocks.
struct FrameByFrame {
    float attack = 1 - rd::fmath::exp(-1.0f / (0.0005f * kRate));
    float release = 1 - rd::fmath::exp(-1.0f / (0.15f * kRate));
    int hold = kRate / 80;
    float g = 1;
    int held = 0;

    static float softClip(float x) {
        const float a = std::fabs(x);
        if (a <= 0.9f) return x;
        const float t = (a - 0.9f) / (1 - 0.9f);
        const float y = 0.9f + (0.999f - 0.9f) * (t / (1 + t));
        return x < 0 ? -y : y;
    }

    void apply(float* out, int frames, float level) {
        if (g > 0.9999f && level <= 0.8f) {
            g = 1;
            held = 0;
            return;
        }
        for (int i = 0; i < frames; ++i) {
            const float m = std::max(std::fabs(out[2 * i]), std::fabs(out[2 * i + 1]));
            const float target = m > 0.8f ? 0.8f / m : 1.0f;
            if (target < g) {
                g += (target - g) * attack;
                held = hold;
            } else if (held > 0) {
                --held;
            } else {
                g += (target - g) * release;
            }
            // Below the knee the clip leaves a sample as it is.
            out[2 * i] = softClip(out[2 * i] * g);
            out[2 * i + 1] = softClip(out[2 * i + 1] * g);
        }
    }
};

/// Stereo frames of a loud race's shapes: quiet, a burst far over the top, a
/// long quiet stretch for the release to run out in, single peaks, a level
/// just over the threshold held for a while, one side louder, and silence.
std::vector<float> program() {
    struct Part {
        double seconds;
        float left, right;  // levels
        int spikeEvery;     // a peak of 1.2 every so many frames, or none
    };
    const Part parts[] = {{0.1, 0.3f, 0.3f, 0},   {0.05, 1.5f, 1.4f, 0}, {1.6, 0.4f, 0.35f, 0},
                          {0.3, 0.4f, 0.5f, 997}, {0.4, 0.2f, 0.85f, 0}, {0.2, 0.82f, 0.81f, 0},
                          {0.3, 0.5f, 0.5f, 301}, {0.2, 0, 0, 0},        {0.05, 3.0f, 0.1f, 0}};
    std::vector<float> x;
    unsigned noise = 12345;
    for (const Part& p : parts) {
        const int n = static_cast<int>(p.seconds * kRate);
        for (int i = 0; i < n; ++i) {
            noise = noise * 1664525u + 1013904223u;
            const float wobble = static_cast<float>(noise >> 8) / 16777216.0f - 0.5f;
            const float s = std::sin(0.031f * static_cast<float>(x.size() / 2)) * (0.9f + 0.2f * wobble);
            const float spike = p.spikeEvery && i % p.spikeEvery == 0 ? 1.2f : 1.0f;
            x.push_back(p.left * s * spike);
            x.push_back(-p.right * s * spike);
        }
    }
    return x;
}

TEST(Limiter, PutsOutWhatItsRecurrenceMakesFrameByFrame) {
    const std::vector<float> in = program();
    std::vector<float> fast = in, slow = in;
    rd::mix::Limiter limiter(kRate);
    FrameByFrame reference;
    // Blocks of every shape the device makes, and ones it does not.
    const int sizes[] = {256, 1, 3, 4, 7, 100, 255, 64, 256, 256, 13};
    const int frames = static_cast<int>(in.size() / 2);
    float lowest = 1, peak = 0;
    bool rested = false;
    for (int at = 0, b = 0; at < frames; ++b) {
        const int n = std::min(sizes[b % std::size(sizes)], frames - at);
        float* f = fast.data() + 2 * at;
        float* s = slow.data() + 2 * at;
        float level = 0;
        for (int k = 0; k < 2 * n; ++k) level = std::max(level, std::fabs(f[k]));
        peak = std::max(peak, limiter.apply(f, n, level));
        reference.apply(s, n, level);
        ASSERT_EQ(std::memcmp(f, s, 2 * sizeof(float) * static_cast<std::size_t>(n)), 0) << "block at " << at;
        ASSERT_EQ(limiter.gain(), reference.g) << "block at " << at;
        ASSERT_EQ(limiter.held(), reference.held) << "block at " << at;
        lowest = std::min(lowest, limiter.gain());
        rested = rested || (limiter.gain() < 1 && limiter.gain() > 0.9997f);
        at += n;
    }
    // It was put through all of it: pulled well down, let go until the
    // release could not move it, and the peaks it let through clipped softly.
    EXPECT_LT(lowest, 0.6f);
    EXPECT_TRUE(rested);
    EXPECT_GT(peak, 0.9f);
    EXPECT_LT(peak, 1.0f);
    float most = 0;
    for (float v : fast) most = std::max(most, std::fabs(v));
    EXPECT_EQ(most, peak);
}

}  // namespace
