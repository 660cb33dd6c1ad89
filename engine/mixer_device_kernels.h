#pragma once
// The device's inner loops, apart from the voices they serve: resampling a
// run of a clip into the block's sums, and the DC blocker over the sums. The
// device works out what a run is (where it reads, how fast, at what levels);
// the loops only do the sums. Each instruction set has its file:
// mixer_device_lanes4.cpp (four frames at a time on the compilers' portable
// vectors, SSE on x86 and NEON on ARM, or a plain loop), mixer_device_avx2.cpp
// (eight) and mixer_device_avx512.cpp (sixteen); MixKernels picks among them
// and every width makes the same sums, lane for lane.
#include <cstdint>

// The four-wide loops use the compilers' portable vector types, which become
// SSE on x86 and NEON on ARM; elsewhere a plain loop does the same sums.
#if defined(__clang__) || (defined(__GNUC__) && __GNUC__ >= 12)
#define RD_VECTOR 1
// On x86 the hottest loops, a voice resampled straight from its clip and the
// DC blocker, are also built eight frames at a time for processors with AVX2
// and sixteen for those with AVX-512, and chosen by what the processor has:
// the same sums, lane for lane, in fewer steps.
#if defined(__x86_64__) || defined(__i386__)
#define RD_AVX2 1
#endif
#endif

namespace rd::mix {

/// A level that moves by `delta` a frame from `start`, frame 0 of the run at `start`.
struct Ramp {
    float start = 0;
    float delta = 0;
};

/// A run of one mono clip's frames, every one with its four taps inside the
/// clip, resampled and added into `left` and `right`.
struct MonoRun {
    const std::int16_t* clip = nullptr;  // the clip's samples
    std::int64_t pos = 0;                // 32.32 fixed point, clip frames; moved on to the run's end
    std::int64_t step = 0;               // clip frames an output frame, 32.32; moved on as well
    std::int64_t stepDelta = 0;          // added to the step after every frame
    float scale = 0;                     // the clip's sample scale
    float* left = nullptr;               // the block's sums, from the run's frame 0
    float* right = nullptr;
    Ramp gainLeft, gainRight, envelope;
    int first = 0;  // frames before it are in the sums already
    int count = 0;  // the run's end, in frames from its frame 0
};

/// A run of a stereo clip's frames, each channel into both sums.
struct StereoRun {
    const std::int16_t* clip = nullptr;  // interleaved
    std::int64_t pos = 0, step = 0, stepDelta = 0;
    float scale = 0;
    float* left = nullptr;
    float* right = nullptr;
    Ramp gain[4];  // [out][in] flattened: left from 0, left from 1, right from 0, right from 1
    Ramp envelope;
    int count = 0;
};

/// The DC blocker's state for both channels: the last input and output of each.
struct DcState {
    float lastIn[2] = {0, 0};
    float lastOut[2] = {0, 0};
};

/// The loops a device runs, as wide as the processor goes or narrower where
/// asked: tests render at every width to show the sums are the same. A device
/// owns one; it is set before the device renders, or on the thread that does.
class MixKernels {
public:
    /// As wide as this processor goes.
    MixKernels();

    /// 16 (AVX-512 with its byte, word and 64-bit instructions), 8 (AVX2) or 4.
    int lanes() const { return lanes_; }
    /// 16, 8 or 4, held to what the processor has.
    void setLanes(int lanes);
    static int widest();

    /// Resamples a mono run (from frame 0) straight from its clip of
    /// `clipFrames` frames into the sums.
    void mixMono(MonoRun& run, long clipFrames) const;
    /// Resamples a stereo run straight from its clip where the widest loops
    /// can (a multiple of 16 frames, forwards at under 0.8, its taps and 16
    /// frames beyond inside the clip); false, and nothing done, otherwise.
    bool mixStereo(StereoRun& run, long clipFrames) const;
    /// Frames of taps gathered by the device: `count` (a multiple of 4),
    /// taps[k] frame k's four neighbours, frac[k] its place between the middle two.
    static void interpolate(const std::int16_t (*taps)[4], const std::uint32_t* frac, float scale, float* y,
                            int count);
    /// Adds `count` (a multiple of 4) frames of `y` into the sums at the run's ramps.
    static void accumulate(const float* y, float* left, float* right, Ramp gainLeft, Ramp gainRight,
                           Ramp envelope, int count);
    /// accumulate() as wide as the kernels go: the same sums.
    void accumulateRun(const float* y, float* left, float* right, Ramp gainLeft, Ramp gainRight,
                       Ramp envelope, int count) const;
    /// interpolate() and accumulate() in one pass; `y` is room for where it cannot.
    static void mixMonoTaps(const std::int16_t (*taps)[4], const std::uint32_t* frac, float scale,
                            float* left, float* right, Ramp gainLeft, Ramp gainRight, Ramp envelope,
                            int count, float* y);

    /// The DC blocker y[n] = x[n] - x[n-1] + p y[n-1] over the sums, put out
    /// interleaved with zeros left behind in the sums, as many frames as its
    /// vector steps take (a multiple of 4; the rest is the caller's). Returns
    /// the frames done; `level` rises to the largest magnitude put out.
    int blockDc(float* left, float* right, float* out, int frames, float pole, DcState& state,
                float& level) const;

private:
    int lanes_;
};

// The loops of each instruction set, for MixKernels to choose among.
#ifdef RD_VECTOR
void mixMonoLanes4(MonoRun& run);
int blockDcLanes4(float* left, float* right, float* out, int frames, float pole, DcState& state,
                  float& level);
#endif
#ifdef RD_AVX2
void mixMonoAvx2(MonoRun& run);
void mixMonoWindowsAvx2(MonoRun& run);
int blockDcAvx2(float* left, float* right, float* out, int frames, float pole, DcState& state, float& level);
void accumulateAvx2(const float* y, float* left, float* right, Ramp gainLeft, Ramp gainRight, Ramp envelope,
                    int count);
void mixMonoWindowsAvx512(MonoRun& run);
void accumulateAvx512(const float* y, float* left, float* right, Ramp gainLeft, Ramp gainRight, Ramp envelope,
                      int count);
void mixStereoWindowsAvx512(StereoRun& run);
#endif

}  // namespace rd::mix
