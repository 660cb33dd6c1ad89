#pragma once
// Every clip of the game's own making. Nothing here is a recording: each clip is
// synthesized by code in this folder, once per process, and any of them can be
// replaced by a recording added to the assets under the same name.
//
// Clip names, as scenes look them up in the assets:
//   "click"                 the menu click
//   "hum"                   a car's plain built-in engine hum (looped)
//   "music/0" .. "music/2"  the playlist tracks (stereo)
//   "crackle/0" .. "crackle/5"  exhaust pops
//   "wind/0" .. "wind/11"   wind noise loops, exterior variants 0..5, interior 6..11
//   "reverse/0" .. "reverse/11"  reverse-gear whine loops, the same halves
//   "beep/0" .. "beep/7"    reversing-beep loops, exterior 0..3, interior 4..7
//   "impact/0" .. "impact/3"  contacts, from a light knock to a heavy crash
//   "scrape", "squeal", "gravel", "grass"  loops: along a wall, a sliding tyre,
//                           the verge and the grass under the wheels
//   "engine/<pack>/..."     the engine packs, kEnginePackNames; their layers and
//                           the speeds they were made at: sounddesign/enginepacks.h
#include <array>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace rd {

class Assets;
class AudioClip;

/// The sound packs, in pack order (pack p is at exterior index 2p).
inline constexpr std::array<std::string_view, 8> kEnginePackNames = {
    "four", "flat6", "v8", "v12", "rotary", "single", "turbo4", "electric"};
inline constexpr int kCrackleClipCount = 6;
inline constexpr int kMusicTrackCount = 3;

/// Adds every clip above to the assets (a clip already there under a name
/// stays), the engine packs on demand: a pack joins when one of its clips is
/// first looked up (an engine sound enabled, a `clip` replacement), so a
/// process holds only the packs it has used. The clips are made once in the
/// process, in the background, and shared, read-only, by every engine: a clip
/// is there at once, and the first read of its samples (a source that plays
/// it) waits only for its own batch, or makes it there and then if no worker
/// has begun it.
void addGameClips(Assets& assets);

/// Adds one engine pack's clips to the assets now (putting them in the making
/// if this process has not yet).
void addEnginePackClips(Assets& assets, std::string_view packName);

/// Puts one engine pack in the making in the background, if this process has
/// not yet, so that its first use waits less or not at all.
void prepareEnginePack(std::string_view packName);

/// Waits until every clip put in the making so far is made (what is timed
/// after it then runs without synthesis beside it).
void finishClips();

/// The cores the process may run on (by default the machine's): the clips
/// are made in the background by one worker fewer than that, at least one and
/// at most four. The program sets it from its own affinity.
void setSynthesisCores(int cores);
/// Makes one batch of clips that is still waiting, on the calling thread: a
/// slice of the synthesis for a main loop where no worker threads run (a
/// web page). False once nothing waits.
bool makeNextClipBatch();

/// Called on a worker thread whenever the workers have made everything put in
/// the making so far (the program hands the synthesis's scratch memory back).
void whenClipsMade(std::function<void()> f);

/// Synthesizes the whole library afresh, every pack included, each batch on a
/// thread of its own.
std::vector<std::shared_ptr<AudioClip>> synthesizeGameClips();

}  // namespace rd
