#pragma once
// The engine sound packs: which clips each pack has and at which engine speed
// each was made. The engine-sound component (engineaudio/) plays them; this
// module makes them (sounddesign/engines.cpp).
//
// Every loop is an exact whole number of engine cycles (two crank revolutions)
// long (a prime number of them unless a pattern asks for a multiple), at least
// 1.5 s for the layers, so its loop point is seamless, and
// `naturalRPM` is the exact engine speed at which it sounds right: played at
// pitch RPM / naturalRPM it fires at rpm / 60 x cylinders / 2. Six layers span
// idle to the maximum, each blended with its neighbour over some 12 % of
// engine speed at the boundary between them. All layers of a kind have
// one level; every firing of a layer's loop starts at the same place in the
// engine cycle as in every other layer's, so that layers played together
// line up. The loops are made at 24 kHz. Nothing that happens now and then
// (a pop, a misfire) is in a loop: the voice plays those as events.
//
// Clip names: "engine/<pack>/<ext|int>/<layer>", layer one of on0 .. on5 (the
// on-load loops, low to high), off0 .. off5 (off-load), aggr (the
// aggressiveness layer), limiter (the fuel cut's texture at the rev limit),
// pop0 .. pop2 (single exhaust pops, none for a motor without an exhaust),
// clunk (the driveline taking up drive after a gear change) and, for a
// turbocharged pack, turbo (the whistle) and blowoff (the valve on lift-off).
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio.h"
#include "sounddesign/clips.h"

namespace rd {

/// One RPM-keyed layer: its on-load and off-load loops and the speeds it covers.
/// Layers of a pack overlap: layer i+1 starts at its minRPM below layer i's
/// maxRPM.
struct EngineLayerClips {
    std::string onLoad, offLoad;
    float minRPM = 0, naturalRPM = 1000, maxRPM = 1e9f;
};

struct EnginePackVariant {
    std::vector<EngineLayerClips> layers;
    /// The layers' loops hold the combustion's pulses and noises alone, with
    /// an even spectrum; the body they ring through (the exhaust's pipes and
    /// muffler, the intake, for the cabin its boom and walls) is these fixed
    /// resonances, heard after the loops are pitched, so that they stay where
    /// they are at every engine speed. Scaled so that an even input comes out
    /// at its own level.
    std::vector<Formant> formants;
    /// The body's low-pass after them (the muffler, the cabin's walls).
    float bodyCutoff = 22000;
    std::string aggressiveness;
    float aggressivenessRPM = 4000;
    std::string limiter;
    float limiterRPM = 7000;
    /// A turbocharged pack's whistle loop (pitched and faded by the boost) and
    /// its blow-off one-shot; empty for the others.
    std::string turbo, blowOff;
    /// One-shots: exhaust pops (none without an exhaust) and the driveline's clunk.
    std::vector<std::string> pops;
    std::string clunk;
};

struct EnginePackInfo {
    std::string name;
    int cylinders = 4;
    float idleRPM = 800;
    float maxRPM = 7000;
    /// False for a motor without an exhaust: nothing to crackle, no fuel to
    /// cut at the limit (it holds its top speed softly), no cycle to vary.
    bool hasExhaust = true;
    /// The spread of one engine cycle's strength against the next at idle (a
    /// fraction; less at speed), and the chance that a cycle at idle misfires.
    float cycleVariation = 0.04f;
    float idleMisfire = 0;
    /// The chance of a pop in the exhaust per engine cycle on the overrun, at
    /// speed (none near idle).
    float overrunPops = 0;
    EnginePackVariant exterior, interior;
    const EnginePackVariant& variant(bool cabin) const { return cabin ? interior : exterior; }
};

/// All packs, in the order of kEnginePackNames.
const std::vector<EnginePackInfo>& enginePacks();
/// The pack of that name, or null.
const EnginePackInfo* findEnginePack(std::string_view name);
/// One variant (exterior, or the cabin's) of one pack, in batches that can be
/// made apart: the off-load loops, the on-load loops (each kind at one level),
/// and each texture, whistle and blow-off on its own; what an engine at rest
/// plays first.
std::vector<synth::ClipBatch> enginePackBatches(const EnginePackInfo& pack, bool cabin);

}  // namespace rd
