// The loop that resamples a voice straight from its clip, held against the
// same sums made from taps gathered one frame at a time: at every run length
// around its steps of several frames (the steady passes, the first and last
// of them, the frames left over), with held and moving gains and pitch.
#include "engine/mixer_device_kernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

#ifdef RD_VECTOR
constexpr std::int64_t kOne = std::int64_t{1} << 32;

struct Case {
    double step;       // clip frames an output frame
    double stepDelta;  // the step's change a frame
    bool moving;       // gains and envelope ramp
};

TEST(MixKernels, AVoiceFromItsClipSumsWhatGatheredTapsDoAtEveryLength) {
    std::mt19937 random(7);
    std::vector<std::int16_t> clip(4096);
    for (auto& s : clip)
        s = static_cast<std::int16_t>(std::uniform_int_distribution<int>(-32768, 32767)(random));
    rd::mix::MixKernels kernels;
    kernels.setLanes(4);
    for (const Case c : {Case{1.13, 0, false}, Case{0.37, 1e-4, false}, Case{1.9, -2e-3, true},
                         Case{1, 0, true}, Case{0.71, 3e-4, true}}) {
        for (int count = 0; count <= 72; ++count) {
            const int padded = (count + 3) / 4 * 4;
            std::vector<float> left(padded), right(padded);
            for (int k = 0; k < padded; ++k) {
                left[k] = 0.01f * static_cast<float>(k % 13) - 0.05f;
                right[k] = 0.02f * static_cast<float>(k % 7) - 0.06f;
            }
            std::vector<float> wantLeft = left, wantRight = right;
            const std::int64_t pos = 3 * kOne + 0x5a3c91e7, step = static_cast<std::int64_t>(c.step * kOne);
            const auto stepDelta = static_cast<std::int64_t>(c.stepDelta * kOne);
            const rd::mix::Ramp gainLeft{0.8f, c.moving ? -1.5e-3f : 0},
                gainRight{0.35f, c.moving ? 2e-3f : 0}, envelope{0.6f, c.moving ? 1e-3f : 0};
            const float scale = 1.0f / 32768;
            // The reference: every frame's four taps and fraction gathered first.
            std::vector<std::int16_t> taps(4 * static_cast<std::size_t>(padded), 0);
            std::vector<std::uint32_t> frac(padded, 0);
            std::int64_t p = pos, s = step;
            for (int k = 0; k < count; ++k) {
                for (int j = 0; j < 4; ++j) taps[4 * k + j] = clip[(p >> 32) - 1 + j];
                frac[k] = static_cast<std::uint32_t>(p);
                p += s;
                s += stepDelta;
            }
            std::vector<float> y(padded);
            rd::mix::MixKernels::mixMonoTaps(reinterpret_cast<const std::int16_t(*)[4]>(taps.data()),
                                             frac.data(), scale, wantLeft.data(), wantRight.data(), gainLeft,
                                             gainRight, envelope, padded, y.data());
            rd::mix::MonoRun run{.clip = clip.data(),
                                 .pos = pos,
                                 .step = step,
                                 .stepDelta = stepDelta,
                                 .scale = scale,
                                 .left = left.data(),
                                 .right = right.data(),
                                 .gainLeft = gainLeft,
                                 .gainRight = gainRight,
                                 .envelope = envelope,
                                 .count = count};
            kernels.mixMono(run, static_cast<long>(clip.size()));
            ASSERT_EQ(left, wantLeft) << "step " << c.step << ", " << count << " frames";
            ASSERT_EQ(right, wantRight) << "step " << c.step << ", " << count << " frames";
            EXPECT_EQ(run.pos, p) << count;
            EXPECT_EQ(run.step, s) << count;
        }
    }
}
#endif

}  // namespace
