#pragma once
// The master's peak limiter, the last thing the device does to a block: a
// gain quick to pull down on a loud peak, held while peaks keep coming (so a
// loud periodic sound is not let through again each cycle), slow to let go,
// and a soft clip for what the attack lets through. The gain follows its
// recurrence frame by frame; the faster paths over frames where it cannot
// move give the same samples, bit for bit, on every processor.
namespace rd::mix {

class Limiter {
public:
    /// The most frames one call takes.
    static constexpr int kMaxFrames = 256;
    /// Frames whose larger side goes above this pull the gain down to bring it there.
    static constexpr float kThreshold = 0.8f;
    /// The soft clip is linear up to here, then bends towards 0.999.
    static constexpr float kKnee = 0.9f;

    /// For output at `rate` frames a second: the attack's time constant is
    /// 0.5 ms, the release's 150 ms, and the gain holds for 1/80 s.
    explicit Limiter(int rate);

    /// Limits `frames` (at most kMaxFrames) interleaved stereo frames in
    /// place; `level` is their largest magnitude as they come. Returns the
    /// largest magnitude put out.
    float apply(float* out, int frames, float level);

    /// The gain the next frame starts from, and the frames it has yet to hold.
    float gain() const { return gain_; }
    int held() const { return held_; }

private:
    float attack_, release_;  // how much of the way to its target the gain goes a frame
    int hold_;                // frames the gain stays down after a peak
    float gain_ = 1;
    int held_ = 0;
    alignas(32) float gains_[2 * kMaxFrames];  // each frame's gain, twice
};

}  // namespace rd::mix
