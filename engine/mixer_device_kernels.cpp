// Which loops a device runs: what the processor has, what each loop needs of
// a run, and the narrower loops where asked.
#include "engine/mixer_device_kernels.h"

#include <algorithm>

namespace rd::mix {

namespace {

#ifdef RD_AVX2
// Chooses a loop for each run from the lane count held in lanes_ and from what the run would read
// of its clip. A mono run falls from 64-byte windows to 16-byte ones, then to the plain AVX2 loop
// or the four-wide one. A stereo run is taken by the sixteen-wide loop or refused with nothing
// touched. lanes_ begins at the processor's widest, and setLanes() can narrow it but not pass
// that.
constexpr std::int64_t kOneFrame = std::int64_t{1} << 32;  // 32.32 fixed point
#endif

}  // namespace

int MixKernels::widest() {
#ifdef RD_AVX2
    // Worked out on the first call and kept, so later calls only read it.
    static const int lanes = [] {
        __builtin_cpu_init();
        if (!__builtin_cpu_supports("avx2")) return 4;
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
            __builtin_cpu_supports("avx512dq"))
            return 16;
        return 8;
    }();
    return lanes;
#else
    return 4;
#endif
}

MixKernels::MixKernels() : lanes_(widest()) {}

// A width between two sizes goes down to the lower, so 12 gives 8; anything under 8 gives 4, even
// 0.
void MixKernels::setLanes(int lanes) { lanes_ = std::min(lanes >= 16 ? 16 : lanes >= 8 ? 8 : 4, widest()); }

void MixKernels::mixMono(MonoRun& run, long clipFrames) const {
    run.first = 0;
#ifdef RD_VECTOR
#ifdef RD_AVX2
    // In 16-byte windows if it moves forwards at no more than 4/3 and every
    // window ends inside the clip, in 64-byte ones if those do too.
    const std::int64_t end = run.step + run.stepDelta * run.count;
    // The step changes evenly, so its extremes lie at the run's two ends, and fastest times count
    // can't understate where the run stops.
    const std::int64_t fastest = std::max(run.step, end), slowest = std::min(run.step, end);
    const std::int64_t last = run.pos + fastest * run.count;
    const bool windows = slowest >= 0 && 3 * fastest < 4 * kOneFrame &&
                         last < static_cast<std::int64_t>(clipFrames - 6) * kOneFrame;
    // From frame 10 at a steady step of 1.0, 256 frames give last = 266: windows then need a clip
    // of 273 frames, wide ones 297.
    const bool wide = windows && last < static_cast<std::int64_t>(clipFrames - 30) * kOneFrame;
    if (lanes_ == 16 && wide) return mixMonoWindowsAvx512(run);
    if (lanes_ >= 8 && windows) return mixMonoWindowsAvx2(run);
    if (lanes_ >= 8) return mixMonoAvx2(run);
#else
    (void)clipFrames;
#endif
    mixMonoLanes4(run);
#else
    (void)run;
    (void)clipFrames;
#endif
}

void MixKernels::accumulateRun(const float* y, float* left, float* right, Ramp gainLeft, Ramp gainRight,
                               Ramp envelope, int count) const {
#ifdef RD_AVX2
    if (lanes_ == 16) return accumulateAvx512(y, left, right, gainLeft, gainRight, envelope, count);
    if (lanes_ == 8) return accumulateAvx2(y, left, right, gainLeft, gainRight, envelope, count);
#endif
    accumulate(y, left, right, gainLeft, gainRight, envelope, count);
}

bool MixKernels::mixStereo(StereoRun& run, long clipFrames) const {
#ifdef RD_AVX2
    // The first tap lies one frame before the position, so a run starting before frame 1 is
    // refused.
    if (lanes_ != 16 || run.count % 16 != 0 || run.pos < kOneFrame) return false;
    const std::int64_t end = run.step + run.stepDelta * run.count;
    const std::int64_t fastest = std::max(run.step, end), slowest = std::min(run.step, end);
    if (slowest < 0 || 15 * fastest >= 12 * kOneFrame ||
        run.pos + fastest * run.count >= static_cast<std::int64_t>(clipFrames - 15) * kOneFrame)
        return false;
    mixStereoWindowsAvx512(run);
    return true;
#else
    (void)run;
    (void)clipFrames;
    return false;
#endif
}

int MixKernels::blockDc(float* left, float* right, float* out, int frames, float pole, DcState& state,
                        float& level) const {
#ifdef RD_AVX2
    if (lanes_ >= 8) return blockDcAvx2(left, right, out, frames, pole, state, level);
#endif
#ifdef RD_VECTOR
    return blockDcLanes4(left, right, out, frames, pole, state, level);
#else
    (void)left;
    (void)right;
    (void)out;
    (void)frames;
    (void)pole;
    (void)state;
    (void)level;
    return 0;
#endif
}

}  // namespace rd::mix
