#pragma once
// Every clip of the game's own making. Nothing here is a recording: each clip is
// synthesized by code in this folder, at start-up.
//
// Clip names, as scenes look them up in the assets:
//   "click"                 the menu click
//   "hum"                   a car's plain built-in engine hum (looped)
//   "music/0" .. "music/2"  the playlist tracks
//   "crackle/0" .. "crackle/5"  exhaust pops
//   "wind/0" .. "wind/11"   wind noise, exterior variants 0..5, interior 6..11
//   "reverse/0" .. "reverse/11"  reverse-gear whine, the same halves
//   "beep/0" .. "beep/7"    reverse beep, exterior 0..3, interior 4..7
//   engine packs: see enginePackNames(); their layer clips belong to the
//   engine-sound package (engineaudio/), which builds them from the same module.
#include <array>
#include <string_view>

namespace rd {

class Assets;

/// The sound packs, in pack order (pack p is at exterior index 2p).
inline constexpr std::array<std::string_view, 8> kEnginePackNames = {"four",   "flat6",  "v8",     "v12",
                                                                     "rotary", "single", "turbo4", "electric"};
inline constexpr int kCrackleClipCount = 6;
inline constexpr int kMusicTrackCount = 3;

/// Synthesizes every clip above into the assets (once; later calls do nothing).
void addGameClips(Assets& assets);

}  // namespace rd
