#pragma once
// The vehicle package: a car that drives, what steers it, the driving camera and
// the car's plain built-in engine hum.
//
// A car is one scene object carrying a VehicleController and a ControlSource
// (the player's input or a track driver). The controller integrates a 2D
// bicycle model at a fixed physics step of game time, so slow motion slows the
// physics too; heading and position are written into the car object's transform
// (yaw 0 faces +z). Game code reads the controller's outputs only; the settings
// structs are the scene's.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/components.h"
#include "platform/curves.h"
#include "platform/gamepad.h"
#include "platform/heldcontrol.h"
#include "platform/keyboard.h"
#include "platform/track.h"
#include "platform/ui.h"

namespace rd {

class AudioSource;
class AudioListener;

/// Package settings, one per process: `engine.service<VehicleSettings>()`.
struct VehicleSettings {
    enum class SpeedUnit { KilometresPerHour, MilesPerHour };
    SpeedUnit speedUnit = SpeedUnit::KilometresPerHour;
    /// Metres per second to the unit of the speed per hour.
    float perHourFactor() const { return speedUnit == SpeedUnit::MilesPerHour ? 2.236936f : 3.6f; }
};

/// What a driver asks of the car in one physics step. Pedals are 0..1, steer
/// is -1 (full left) .. 1 (full right).
struct DriverInputs {
    float throttle = 0;
    float brake = 0;
    float steer = 0;
    bool handBrake = false;
    bool boost = false;
};

class VehicleController;
class CameraShake;

/// Where a controller reads its driver's inputs from. A disabled or missing
/// source leaves the car coasting with no pedal pressed.
class ControlSource : public Behaviour {
public:
    virtual DriverInputs read(const VehicleController& car) = 0;
};

/// The player: held keys (Up, Down, Left, Right, Space hand brake, Shift boost),
/// a game controller's stick and triggers (platform/gamepad.h)
/// and the on-screen driving controls. Every control is optional.
///
/// A key or a finger on a steering button is all or nothing, so the steering
/// it asks for ramps: towards full lock at `steerRate` at rest, more slowly
/// as the car speeds up (half as fast at `steerRateHalfSpeed`), and back to
/// the centre at `steerReturnRate` once let go (or on its way to the other side).
class PlayerInput : public ControlSource {
    RD_COMPONENT(PlayerInput)
public:
    /// Full lock per second the steering moves by.
    float steerRate = 5;
    /// m/s at which steering in goes at half `steerRate`.
    float steerRateHalfSpeed = 30;
    float steerReturnRate = 7;

    Ref<HeldControl> gasButton;
    Ref<HeldControl> brakeButton;
    Ref<HeldControl> leftButton;
    Ref<HeldControl> rightButton;
    Ref<HeldControl> handbrakeButton;
    /// Boost follows the pointer being over the control, not a press.
    Ref<HeldControl> boostButton;
    /// While it is on, the device's tilt steers in proportion, as the pad's stick does.
    Ref<Toggle> tiltToggle;

    DriverInputs read(const VehicleController& car) override;
    void describe(Fields& f) const override;

private:
    DriverInputs last_;
    float steer_ = 0;  // the ramped steering, -1..1
};

/// Steers round a closed track: the children of `waypoints`, in order, the last
/// joined back to the first. Full throttle on the straights, slower where the
/// next waypoint lies well off the car's heading.
class TrackDriver : public ControlSource {
    RD_COMPONENT(TrackDriver)
public:
    ObjectRef waypoints;
    /// A waypoint counts as passed inside this distance, metres.
    float reachRadius = 14;
    float steerGain = 2.5f;
    /// Target speeds, m/s, on a straight and in the tightest corner.
    float straightSpeed = 60;
    float cornerSpeed = 22;

    int currentWaypoint() const { return current_; }
    /// Laps completed: times the first waypoint was passed after the last.
    int laps() const { return laps_; }
    DriverInputs read(const VehicleController& car) override;
    void describe(Fields& f) const override;

protected:
    void onStart() override;

private:
    int current_ = 0;
    int laps_ = 0;
    // The heading from the waypoint ahead to the one after, and the two it was measured between.
    Vec3 legFrom_, legTo_;
    float legHeading_ = 0;
};

struct EngineSettings {
    float idleRPM = 800;
    float maxRPM = 7000;
    /// N·m at the top of the torque curve.
    float peakTorque = 330;
    /// Fraction of the peak torque over RPM / maximum RPM.
    Curve torqueCurve = Curve(
        {{0, 0.55f, 0, 0}, {0.3f, 0.82f, 0, 0}, {0.6f, 1.0f, 0, 0}, {0.85f, 0.93f, 0, 0}, {1, 0.78f, 0, 0}});
    /// Drag of a closed throttle at maximum RPM, N·m; it falls linearly to 0 at idle.
    float engineBrakingTorque = 70;
    /// Fuel cut when the rev limiter trips, seconds.
    float revLimiterCut = 0.08f;
    /// How fast the engine follows its target speed, per second.
    float responsiveness = 9;
};

/// An automatic box. Gears are -1 reverse, 0 neutral, 1..N forward.
struct GearboxSettings {
    std::vector<float> forwardRatios = {3.3f, 2.1f, 1.5f, 1.15f, 0.92f, 0.78f};
    float reverseRatio = 3.2f;
    /// m/s (40 km/h): the reverse gear's drive fades out over the last 15 % below it.
    float reverseTopSpeed = 11.1f;
    float finalDrive = 3.9f;
    float efficiency = 0.9f;
    /// Seconds the drive is cut while a gear changes.
    float shiftTime = 0.3f;
    /// Change up above, and down below, these fractions of the maximum RPM.
    float upshiftAt = 0.88f;
    float downshiftAt = 0.45f;
    /// The torque converter lets the engine run up to this against a car at rest
    /// at full throttle, so RPM never falls to a stall.
    float stallRPM = 2600;
};

struct ChassisSettings {
    float mass = 1300;                 // kg
    float wheelRadius = 0.33f;         // m
    float wheelBase = 2.6f;            // m
    float maxSteerAngle = 0.55f;       // rad, at rest
    float steerRate = 2.5f;            // rad/s the wheels turn at
    float steerFalloffSpeed = 25;      // m/s at which the steering lock halves
    float grip = 1.0f;                 // tyre friction: caps drive force and cornering
    float rollingResistance = 0.015f;  // coefficient
    float dragArea = 0.72f;            // drag coefficient x frontal area, m²
    float brakeForce = 13000;          // N, full pedal
    float handBrakeForce = 7000;       // N
    float boostFactor = 1.35f;         // drive torque factor while boosting
    float length = 4.2f;               // m, bumper to bumper: the footprint that meets walls and cars
    float width = 1.8f;                // m
    /// The moment of inertia about the vertical, as a multiple of a flat box's
    /// of the footprint: on its tyres a car is much harder to turn than free.
    float yawInertia = 4;
    float spinDamping = 8;  // per second: how fast the tyres stop a spin that a contact gave
};

/// Where a car stands: a position and a heading (radians, 0 faces +z).
struct VehiclePose {
    Vec3 position;
    float yaw = 0;
};

class VehicleController : public Behaviour {
    RD_COMPONENT(VehicleController)
public:
    EngineSettings engineSettings;
    GearboxSettings gearbox;
    ChassisSettings chassis;
    /// Physics step, seconds of game time.
    float fixedStep = 0.01f;
    /// The track the car races on, set before the car is enabled: its walls stop
    /// the car, the other cars on it are met, and it steps the car. Unset, the car
    /// drives on an open plane through everything.
    Ref<RaceTrack> track;
    /// Held at a start line: while true the brakes hold the car where it stands
    /// and the drivetrain is declutched, so the throttle only revs the engine
    /// (its load and RPM follow the pedal, as the engine sound does). The gear
    /// stays where it was; let go, the car pulls away from rest as a launch.
    bool holdOnBrakes = false;

    // --- outputs, read only -------------------------------------------------
    /// Never below idle, also before the engine's first physics step.
    float engineRPM() const { return std::max(rpm_, engineSettings.idleRPM); }
    float maxEngineRPM() const { return engineSettings.maxRPM; }
    /// The throttle the driver applies (the brake pedal when reversing); 0 off
    /// throttle. A gear change does not cut it.
    float engineLoad() const { return load_; }
    /// The gear plus one: 0 reverse, 1 neutral, 2 first, ...
    int currentGearIndex() const { return gear_ + 1; }
    /// Above 0 while a gear change is in progress, seconds left.
    float gearChangeTimer() const { return shiftTimer_; }
    /// Road speed in km/h, or mph when the package is set to miles.
    float speedPerHour() const;
    /// "km/h" or "mph", the unit of speedPerHour.
    const char* speedUnit() const;
    Ref<ControlSource> controlSource() const { return source_; }
    /// The front wheels' angle, radians: positive turns right.
    float steerAngle() const { return steerAngle_; }
    /// How far the wheels have rolled, radians in 0..2π, for drawing them turn.
    float wheelRoll() const { return wheelRoll_; }
    /// Velocity over the ground in the parent's frame, m/s: the wheels' speed
    /// along the heading plus any slide a contact left.
    Vec3 velocity() const;
    /// How hard the tyres were worked in the last physics step against what
    /// they grip: the most of the cornering, the drive and the braking asked
    /// over what the grip gives, and any slide a contact left (a slide of
    /// 4 m/s counts 1). Below about 0.9 the tyres hold; above 1 they slide.
    float tyreSlip() const { return slip_; }
    /// What the wheels are on, as of the track's last look (tarmac off a track).
    Surface surface() const { return surface_; }
    /// The contacts the track reported for this car in the frame it last
    /// stepped it in (`contactsFrame`): read after the frame's per-frame pass.
    const std::vector<TrackContact>& contacts() const { return contacts_; }
    long contactsFrame() const { return contactsFrame_; }

    // --- smooth drawing -----------------------------------------------------
    // The physics steps at `fixedStep` of game time while a front end draws at
    // its own rate: at 60 frames a second and 0.01 s steps a frame holds 1 or 2
    // steps. Drawing the pose between the last two steps moves the car by the
    // same amount every frame, one step behind the simulation.
    /// The pose after the last physics step, in the parent's frame.
    VehiclePose currentPose() const;
    /// The pose before the last physics step (the current one before the first step).
    VehiclePose previousPose() const { return previous_; }
    /// How far game time has gone from the last physics step towards the next,
    /// 0..1, in steps.
    float interpolationFraction() const;
    /// The previous and current poses blended by the fraction, in world coordinates.
    VehiclePose interpolatedPose() const;

    void setControlSource(Ref<ControlSource> source) { source_ = std::move(source); }
    /// Puts the car at `pose` (in the parent's frame) rolling at `speed` m/s
    /// along its heading, sliding no more: a cut, the drawn pose jumps there too.
    void placeAt(VehiclePose pose, float speed = 0);
    void describe(Fields& f) const override;

protected:
    void onEnabled() override;
    void onStart() override;
    void onFrame() override;
    void onDisabled() override;

private:
    friend class TrackDriver;
    friend class RacingDriver;
    friend class RaceTrack;
    void step(float dt);
    /// A new velocity after a contact: along the heading it is the wheels'
    /// speed, the rest a slide that the tyres soon stop.
    void setVelocity(Vec3 v);
    /// The same, `forward` the unit vector of the car's heading.
    void setVelocity(Vec3 v, Vec3 forward);
    /// The car's moment of inertia about the vertical for contacts, kg·m².
    float yawMoment() const;
    /// The unit vector of heading `yaw` (sine, 0, cosine): a physics step, the
    /// track's look at the car and a contact all take it of the same heading.
    Vec3 headingOf(float yaw) const;
    void chooseGear(const DriverInputs& in);
    float gearRatio(int gear) const;

    Ref<ControlSource> source_;
    VehiclePose previous_;
    double accumulator_ = 0;
    float speed_ = 0;             // m/s along the heading, negative backwards
    Vec3 slide_;                  // m/s over the ground besides the heading's, from contacts
    float spin_ = 0;              // rad/s of yaw besides the steering's, from contacts
    float groundResistance_ = 0;  // rolling resistance the ground under the car adds (grass), coefficient
    float slip_ = 0;
    Surface surface_ = Surface::Tarmac;
    std::vector<TrackContact> contacts_;
    long contactsFrame_ = -1;
    float rpm_ = 800;
    float load_ = 0;
    float steerAngle_ = 0;
    float wheelRoll_ = 0;
    int gear_ = 0;
    int pendingGear_ = 0;
    float shiftTimer_ = 0;
    float limiterTimer_ = 0;
    // The last heading's sine and cosine, and the yaw (to the bit) they were taken of.
    mutable float trigYaw_ = 0, sinYaw_ = 0, cosYaw_ = 1;
    mutable const VehicleSettings* settings_ = nullptr;
};

/// A preset of the driving camera: where it sits and the point it looks at,
/// both in the car's frame (x right, y up, z forward), and whether it is a
/// first-person view. A camera straight above its point looks down with the
/// car's nose at the top of the picture.
struct CameraPreset {
    std::string name;
    Vec3 offset;
    bool firstPerson = false;
    Vec3 lookAt;
    /// How much farther the camera draws back, offset and point alike, per m/s
    /// of the car's speed (0.01: 50 % farther at 50 m/s): the view widens as the
    /// car speeds up, and the car keeps its place in the picture.
    float drawBackPerSpeed = 0;
    /// The most it draws back: a factor of the offset.
    float mostDrawnBack = 1;
    /// The fog and draw distance this view is drawn with (platform/drawing.h's
    /// Surroundings); 0 keeps the surroundings' own. A view from high above
    /// sees the ground far below it through thinner fog, and only so far.
    float fogDensity = 0;
    float drawDistance = 0;
};

/// The driving camera: sits on the main camera's object and moves it with the
/// followed car each frame, following the car's drawn (interpolated) pose.
/// `cycleKey` steps through the presets. A change of preset or of car is a
/// cut: it tells the camera object's AudioListener that it jumps.
class VehicleCamera : public Behaviour {
    RD_COMPONENT(VehicleCamera)
public:
    Array<CameraPreset> presets = {{"chase", {0, 2.2f, -6.5f}, false, {0, 1, 2}},
                                   {"topdown", {0, 22, 4}, false, {0, 0, 4}, 0.008f, 1.6f, 0.0012f, 200},
                                   {"cockpit", {-0.35f, 1.1f, 0.15f}, true, {-0.35f, 1.1f, 20}}};
    int activePreset = 0;
    Key cycleKey = Key::C;
    /// How far from the car the camera's listener hears it at most, metres (0:
    /// no limit). A view from farther away (the top-down one, at whatever
    /// height) hears from this far along its line to the car, so the car sounds
    /// as near as from the chase view and a switch through it makes no dip.
    float hearingDistance = 7;
    /// The car followed; while unset or inactive the camera takes the first
    /// active car driven by the player.
    ObjectRef target;

    /// Whether the active preset is a first-person view.
    bool isFirstPerson() const;
    void cyclePreset();
    void describe(Fields& f) const override;

protected:
    void onFrame() override;
    void onAfterFrame() override;

private:
    ObjectRef followed_;  // the target car_ belongs to
    Ref<VehicleController> car_;
    // The camera object's listener, as of a version of the scene's components.
    Ref<AudioListener> ear_;
    Ref<CameraShake> shake_;
    std::uint64_t earVersion_ = 0;
    // The scene's version when a search last found no player to follow.
    unsigned long missedVersion_ = ~0ul;
    bool placed_ = false;  // the camera has been put at a preset
    int placedPreset_ = 0;
    float drawnBack_ = 1;  // the factor the offset is drawn back by, following the car's speed
};

/// A shake of the view a contact gives: on the main camera's object, kicked by
/// the driving camera from the followed car's contacts, read by whatever draws
/// the view (it moves the picture, not the camera or its listener). The kick
/// is the speed the contact took from the car.
class CameraShake : public Component {
    RD_COMPONENT(CameraShake)
public:
    /// Metres of shake per m/s a contact took, and the most it ever shakes.
    float metresPerSpeed = 0.012f;
    float mostMetres = 0.3f;
    /// Seconds of game time for the shake to fall to a third.
    float decaySeconds = 0.22f;

    /// A contact that took `speed` m/s from the car: the shake grows to it if it was less.
    void kick(float speed);
    /// Moves the shake on by `seconds` of game time, `now` the game time.
    void advance(float seconds, double now);
    /// How far the view is moved, in the camera's frame (x right, y up), metres.
    Vec3 offset() const { return offset_; }
    /// The shake's size now, metres.
    float amplitude() const { return amplitude_; }
    void describe(Fields& f) const override;

private:
    float amplitude_ = 0;
    Vec3 offset_;
};

/// The colours that tell the two cars apart wherever they are shown: the
/// opponent's marker over its roof, and the two cars on the race's map.
inline constexpr Color kPlayerCarMarkerColor{0.98f, 0.82f, 0.12f, 1};
inline constexpr Color kOpponentCarMarkerColor{0.1f, 0.78f, 1.0f, 1};

/// Marks a car so that it is told apart in every view: an arrow in `color`
/// hovering over its roof, pointing down at it, with `label` above it.
class CarMarker : public Component {
    RD_COMPONENT(CarMarker)
public:
    Color color = kOpponentCarMarkerColor;
    std::string label = "RIVAL";
    /// The arrow's tip over the ground, metres, and its size.
    float height = 2.3f;
    float size = 0.9f;
    void describe(Fields& f) const override;
};

/// Sparks where a car meets a wall or another car: on the track object, made
/// from the track's contacts after every frame, thrown along the slide and up,
/// falling and dying in game time. For drawing: each spark's place, velocity
/// and how much of its life is left.
class Sparks : public Behaviour {
    RD_COMPONENT(Sparks)
public:
    struct Spark {
        Vec3 position;
        Vec3 velocity;
        float life = 0;  // seconds left
        float lifetime = 0;
    };
    /// Sparks per N·s of impulse per tonne (so per m/s the contact took), and
    /// per m/s of scraping each physics step; no more than `mostSparks` at once.
    float sparksPerSpeed = 1.2f;
    float sparksPerScrape = 0.12f;
    int mostSparks = 400;
    float lifetime = 0.45f;

    const std::vector<Spark>& sparks() const { return sparks_; }
    /// Sparks made so far.
    long made() const { return made_; }
    void describe(Fields& f) const override;

protected:
    void onStart() override;
    void onAfterFrame() override;

private:
    void emit(const TrackContact& c, float count);
    float hash();
    Ref<RaceTrack> track_;
    std::vector<Spark> sparks_;
    long seenFrame_ = -1;
    long made_ = 0;
    float carry_ = 0;
    std::uint32_t seed_ = 0x51ab3u;
};

/// The car's own engine sound: a plain hum on the child "EngineSource", pitched
/// with the engine. Sits on a direct child of the car object.
class VehicleSoundEffects : public Behaviour {
    RD_COMPONENT(VehicleSoundEffects)
public:
    void describe(Fields& f) const override;

protected:
    void onStart() override;
    void onFrame() override;

private:
    Ref<VehicleController> vehicle_;
    Ref<AudioSource> engineSource_;
};

/// The sounds of a car meeting the track and the air: an impact on a contact,
/// louder and heavier with the speed the contact took; a scrape while it slides
/// along a wall or another car, by the sliding speed; tyre squeal when the
/// tyres slide (`tyreSlip`); the rattle of the verge and the rumble of the
/// grass under the wheels; and wind by road speed. Sits on a direct child of
/// the car object and plays on sources of children of its own ("Impact",
/// "Scrape", "Squeal", "Verge", "Grass", "Wind"), made at start, all placed
/// (the impact and the scrape where the contact is) and sent to
/// `outputGroup`. Heard from the camera's seat in this car, they come through
/// the cabin: darker, by `cabinCutoff`.
class VehicleNoises : public Behaviour {
    RD_COMPONENT(VehicleNoises)
public:
    /// Impacts from the lightest to the heaviest: a harder contact picks a later one.
    Array<ClipRef> impactClips;
    ClipRef scrapeClip, squealClip, vergeClip, grassClip, windClip;
    MixerGroupRef outputGroup;
    float minDistance = 7;
    float maxDistance = 300;
    /// m/s a contact takes for an impact at full volume, and below which it makes none.
    float fullImpactSpeed = 25;
    float quietestImpactSpeed = 0.6f;
    /// Decibels the quietest impact is under the loudest.
    float impactRangeDb = 30;
    float impactVolume = 1;
    /// Sliding speed for the full scrape, m/s.
    float fullScrapeSpeed = 20;
    float scrapeVolume = 0.7f;
    /// Tyre slip where the squeal starts and where it is full.
    float squealFrom = 0.92f;
    float squealFull = 1.5f;
    float squealVolume = 0.45f;
    /// Road speed for the full rattle and rumble, m/s.
    float fullGroundSpeed = 25;
    float vergeVolume = 0.5f;
    float grassVolume = 0.55f;
    /// Road speed for the full wind, m/s.
    float fullWindSpeed = 70;
    float windVolume = 0.5f;
    float cabinCutoff = 2200;
    /// A group ducked under this car's engine as it works (the music under the
    /// player's car): `duckDb` down at full load, in over `duckAttack` and back
    /// over `duckRelease` seconds. Unset: none.
    MixerGroupRef duckedGroup;
    float duckDb = 4;
    float duckAttack = 0.25f;
    float duckRelease = 0.9f;

    /// The volumes set in the last frame, for tests and `print`.
    struct Levels {
        float impact = 0, scrape = 0, squeal = 0, verge = 0, grass = 0, wind = 0;
    };
    const Levels& levels() const { return levels_; }
    /// Impacts played so far.
    int impacts() const { return impacts_; }
    void describe(Fields& f) const override;

protected:
    void onStart() override;
    void onAfterFrame() override;
    void onDisabled() override;

private:
    Ref<AudioSource> addLoop(const char* name, const ClipRef& clip, float offset);
    Ref<VehicleController> vehicle_;
    Ref<VehicleCamera> camera_;
    Ref<AudioSource> impact_, scrape_, squeal_, verge_, grass_, wind_;
    Levels levels_;
    float ducked_ = 0;      // decibels the ducked group is down by
    float impactHeld_ = 0;  // the last impact's volume, falling: a new one must be louder to cut it off
    int impacts_ = 0;
};

}  // namespace rd
