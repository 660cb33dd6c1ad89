#pragma once
// The synthesizers behind the clip library (library.cpp puts them together).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"

namespace rd::synth {

/// Clips that one piece of work makes together (loops that share one level, a
/// family of variants): their names, and the work, which gives their samples
/// in the order of the names. Batches are independent of each other.
struct ClipBatch {
    std::vector<std::string> names;
    std::function<std::vector<std::shared_ptr<const ClipSamples>>()> make;
    /// Its scratch is many times its clips' own size (a music track's buses):
    /// the background workers make one such batch at a time.
    bool heavy = false;
};

/// The menu click: a short, bright tick.
std::vector<float> click();
/// Exhaust pops and bangs; each variant a different little burst.
std::vector<float> crackle(int variant);
/// Seamless wind loops, six characters; the cabin variant hears them muffled.
std::vector<float> wind(int variant, bool cabin);
/// Straight-cut reverse-gear whine loops (a whole number of cycles long).
std::vector<float> reverseWhine(int variant, bool cabin);
/// Reversing-beep loops: one beep cadence per loop.
std::vector<float> reverseBeep(int variant, bool cabin);
/// A car's plain built-in engine hum, looped.
std::vector<float> hum();

/// Variants of the impact, from a light knock to a heavy crash.
inline constexpr int kImpactClipCount = 4;
/// A contact, `variant` 0 (the lightest) .. kImpactClipCount - 1.
std::vector<float> impact(int variant);
/// Seamless loops: metal scraping along a wall, a squealing tyre, the verge's
/// gravel and the grass under the wheels.
std::vector<float> scrape();
std::vector<float> squeal();
std::vector<float> gravel();
std::vector<float> grass();

struct Track {
    int rate;
    std::vector<float> interleaved;  // stereo
};
/// The playlist's tracks.
Track music(int index);

}  // namespace rd::synth
