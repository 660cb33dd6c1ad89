#pragma once
// The synthesizers behind the clip library (library.cpp puts them together).
#include <vector>

namespace rd::synth {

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

struct Track {
    int rate;
    std::vector<float> interleaved;  // stereo
};
/// The playlist's tracks.
Track music(int index);

}  // namespace rd::synth
