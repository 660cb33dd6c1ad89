#pragma once
// The engine-sound package: the layered engine-sound component.
//
// The game's behaviours write its inputs and read its settings and judgements;
// how it voices an engine is the package's own business (engineaudio/). It
// sounds and updates only while enabled and on an active object: disabling tears
// its sound down, enabling builds it up again.
#include <memory>
#include <string>

#include "platform/audio.h"
#include "platform/curves.h"

namespace rd {

enum class OffLoadType { Prerecorded = 0, Simulated = 1 };
enum class OptimisationMode { Off = 0, Pause = 1, Destroy = 2 };
enum class WindNoise { Off = 0, On = 1 };

class EngineSoundVoice;  // the package's sound generator, built while enabled
class VehicleController;

/// Package settings, one per process: `engine.service<EngineSoundClipTables>()`.
/// Where a component finds its wind, reverse-gear and reverse-beep clips by
/// number when none is set on it: clip `number` (1-based, held to 1..perVariant)
/// of a table whose clips are named "<family>/<i>", the exterior variants at
/// 0 .. perVariant-1 and the interior ones after them. The game's scenes name
/// their tables; a table with no family finds nothing.
struct EngineSoundClipTables {
    struct Table {
        std::string family;
        int perVariant = 0;
    };
    Table wind, reverseGear, reverseBeep;
};

/// One RPM-keyed pair of loops: on load and off load, recorded at naturalRPM and
/// heard from minRPM to maxRPM, crossfaded with the next layer where they overlap.
struct EngineSoundLayer {
    ClipRef onLoad;
    ClipRef offLoad;
    float minRPM = 0;
    float naturalRPM = 1000;
    float maxRPM = 1e9f;
};

class EngineSound : public Behaviour {
    RD_COMPONENT(EngineSound)
public:
    EngineSound();
    ~EngineSound() override;

    // --- which sound: set by the scene -----------------------------------------
    /// The sound pack this component voices ("v8", "flat6", ...), and whether it
    /// is the cabin (interior) recording of it.
    std::string packName;
    bool interior = false;
    /// The loops, low to high. While `packName` names a pack of the library,
    /// enabling fills them (and the two clips below) from it; otherwise the
    /// scene sets them.
    Array<EngineSoundLayer> layers;
    /// The body the layers ring through (from the pack): their loops are then
    /// the engine's source alone, heard through these fixed resonances on a
    /// bus of their own. With none the loops are heard as they are.
    std::vector<Formant> formants;
    float bodyCutoff = 22000;
    ClipRef aggressivenessClip;
    float aggressivenessRPM = 4000;
    ClipRef maxRPMClip;
    float maxRPMClipRPM = 7000;
    /// A turbocharger's whistle loop and blow-off one-shot; unset for an engine
    /// without one.
    ClipRef turboClip;
    ClipRef blowOffClip;
    /// One-shots: exhaust pops (each play picks one; none for a motor without
    /// an exhaust) and the driveline's clunk when a gear change ends.
    Array<ClipRef> popClips;
    ClipRef clunkClip;
    /// The engine's idle speed (from the pack while `packName` names one). Below
    /// half of it the engine fades out: at 0 RPM it is silent, not frozen.
    float idleRPM = 800;
    /// What the engine does from one cycle to the next (from the pack): the
    /// spread of a cycle's strength at idle (less at speed), the chance of a
    /// misfire per cycle at idle, and of a pop per cycle on the overrun.
    float cycleVariation = 0.04f;
    float idleMisfire = 0;
    float overrunPops = 0;
    /// An engine without a fuel cut at its limit (an electric motor): it holds
    /// its top speed smoothly instead of bouncing off it.
    bool softLimit = false;

    // --- inputs, written by the game every frame or on change ------------------
    float engineRPM = 800;
    float maxRPM = 7000;
    bool gasPedalPressing = false;
    bool isShifting = false;
    bool isReversing = false;
    /// km/h, or mph when the vehicle package is set to miles.
    float roadSpeed = 0;
    float maxRoadSpeed = 300;
    Ref<AudioListener> listener;
    float aggressivenessVolume = 0;
    OffLoadType offLoadType = OffLoadType::Prerecorded;
    float pitchMultiplier = 1;
    bool rpmLimiter = true;
    bool reverseGearSound = false;
    bool reverseBeep = false;
    WindNoise windNoise = WindNoise::Off;
    int windClipNumber = 1;
    ClipRef windClip;
    int reverseGearClipNumber = 1;
    ClipRef reverseGearClip;
    int reverseBeepClipNumber = 1;
    ClipRef reverseBeepClip;

    // --- settings, set by the scene and read by the crackle ---------------------
    float masterVolume = 1;
    float dopplerLevel = 0.5f;
    float spatialBlend = 1;
    Rolloff rolloffMode = Rolloff::Logarithmic;
    float minDistance = 2;
    float maxDistance = 250;
    MixerGroupRef outputMixerGroup;
    /// Volume below which a source counts as quiet.
    float optimisationLevel = 0.01f;
    OptimisationMode optimisationMode = OptimisationMode::Pause;
    /// Volume of the rev-limiter layer over RPM / maximum RPM: heard only at the
    /// limit itself, not on the way up to it.
    Curve maxRPMVolumeCurve = Curve::linear(0.98f, 0, 1, 1);

    // --- voicing, set by the scene ------------------------------------------------
    /// Time constants, in seconds of game time: quick enough that a shift is
    /// heard as one, slow enough that a jump in the input never clicks.
    float rpmSmoothing = 0.04f;
    float gasSmoothing = 0.1f;
    /// A freshly built sound (enabled, its object activated) rises from silence
    /// over this long, overlapping whatever it replaces as that fades out.
    float fadeInSeconds = 0.015f;
    /// The simulated off-load sound: the on-load loops this much quieter and
    /// darkened by a low-pass at this cut-off (the cabin's half of it).
    float simulatedOffLoadVolume = 0.4f;
    float simulatedOffLoadCutoff = 1400;
    float windVolume = 0.6f;
    float reverseGearVolume = 0.5f;
    /// Road speed at which the reverse-gear whine reaches its top pitch.
    float reverseGearTopSpeed = 35;
    float reverseBeepVolume = 0.45f;
    /// The engine's loudness at idle and at the maximum RPM, in between by RPM.
    float idleLoudness = 0.65f;
    float maxRPMLoudness = 1.0f;
    /// The turbo: how fast the boost builds under load and falls off it (time
    /// constants, game seconds), the whistle's volume at full boost, and the
    /// blow-off's on a lift-off from full boost (none below a third of it).
    float turboSpoolUp = 0.6f;
    float turboSpoolDown = 0.35f;
    float turboVolume = 0.35f;
    float blowOffVolume = 0.3f;
    /// The exhaust's pops (on the overrun and when a shift cuts the ignition)
    /// and the driveline's clunk after a gear change, at full engine level.
    float popVolume = 0.5f;
    float clunkVolume = 0.35f;

    // --- the component's own state, read only for others -----------------------
    /// Its current load, 0 (coasting) .. 1 (full load): from the throttle the
    /// car's driver applies and the torque its engine gives at that speed (a
    /// component inside a car reads them from the car's controller; elsewhere
    /// the gas pedal is full throttle), more while the engine speeds up under
    /// it, and 0 whenever the gas pedal flag is clear. Smoothed, but a gear
    /// change cuts it at once.
    float engineLoad = 0;
    /// Whether the listener can hear this engine: inside the maximum distance and
    /// above the optimisation level.
    bool isAudible = false;
    /// The turbo's boost, 0..1: builds with load and RPM, vents on lift-off.
    float turboBoost = 0;
    /// The rev-limiter layer's source while the sound is built, else unset.
    Ref<AudioSource> maxRPMSource;

    /// Takes over the engine's state (RPM, maximum RPM, pedal, shifting,
    /// reversing, road speed) from the component it replaces, so that a sound
    /// switched to while driving starts where the engine is.
    void takeEngineStateFrom(const EngineSound& other);

    void describe(Fields& f) const override;

protected:
    void onCreate() override;
    void onEnabled() override;
    void onStart() override;
    void onFrame() override;
    void onDisabled() override;

private:
    friend class EngineSoundVoice;
    void judgeAudibility();
    void buildVoice();
    void tearDownVoice();
    void buildIfHeard();
    void updateLoad(float dt);
    std::unique_ptr<EngineSoundVoice> voice_;
    long createdFrame_ = -1;
    // The car this sound is in (its nearest ancestor with a controller), looked for once.
    Ref<VehicleController> car_;
    bool carLooked_ = false;
    float lastRPM_ = -1;  // the engine speed of the last frame, for its change
    float rpmRate_ = 0;   // RPM per second, smoothed
};

}  // namespace rd
