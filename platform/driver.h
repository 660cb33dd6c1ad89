#pragma once
// The racing driver: a control source that races a car round its RaceTrack as
// a good driver would, on the same physics as the player.
//
// Once per track and car it lays a racing line across the tarmac (the line of
// least curvature that keeps a margin from the edges) and plans a speed along
// it: in each corner the speed the car's grip holds it at, and before each
// corner the point where the car's brakes bring it down to that speed. Every
// physics step it then finds itself on that line, steers for a point ahead on
// it and drives its pedals towards the planned speed. It sees the other cars on
// the track: it does not run into one from behind, it pulls out to the side
// with more room to pass, and it leaves a car beside it room in a corner. A car
// that has stopped against something it backs out and tries again.
//
// The difficulty is how close to the car's limits it plans: a share of the
// grip and of the brakes, how precisely it holds the line and how quickly its
// feet follow. It never changes the car or its physics.
#include <cstdint>
#include <vector>

#include "platform/vehicle.h"

namespace rd {

enum class Difficulty { Easy, Normal, Hard };

/// What a difficulty makes of a driver.
struct DriverBand {
    /// Shares of the car's grip and of its brakes the driver plans with, 0..1.
    float gripShare = 1;
    float brakeShare = 1;
    /// Metres the driver wanders about its line at most, either way.
    float lineWander = 0;
    /// Seconds its feet take from one pedal to the other, full travel.
    float pedalTime = 0.1f;
};

/// The band of a difficulty; the reference band is the driver at the car's
/// limits, the lap the difficulties are measured against.
DriverBand driverBand(Difficulty difficulty);
DriverBand referenceBand();

/// "easy", "normal" or "hard".
const char* difficultyName(Difficulty difficulty);

/// A racing line round a closed track and the speed a car can carry along it.
/// Points are evenly spaced; the line closes from the last point to the first.
struct RacingLine {
    struct Point {
        float x = 0, z = 0;
        /// Metres to the right of the centre line, and the unit vector across the track there.
        float offset = 0;
        float rightX = 1, rightZ = 0;
        /// Metres along the line from the first point.
        float along = 0;
        /// Signed curvature, 1/m: positive bends right.
        float curvature = 0;
        /// The speed planned there, m/s: the corner's limit, or less where the car must brake for one ahead.
        float speed = 0;
    };
    std::vector<Point> points;
    /// Metres round the line.
    float length = 0;
    /// The centre line's length: what the points' spacing was laid from.
    float centreLength = 0;
};

/// The line of least curvature round the closed centre line `centre`, at most
/// `usable` metres either side of it, about `spacing` metres between points,
/// with no speeds planned yet. Fewer than three centre points give an empty line.
RacingLine layRacingLine(const std::vector<TrackSample>& centre, float usable, float spacing = 2.5f);

/// Plans the speeds along `line` for a car of these settings: the corner speed
/// its grip allows (times `gripShare`), and backwards from each corner the
/// braking its brakes and drag give it (times `brakeShare`). `topSpeed` caps it.
void planSpeeds(RacingLine& line, const ChassisSettings& chassis, float gripShare, float brakeShare,
                float topSpeed);

/// Drives its car round the car's track. Needs the car's `track`; without one
/// it leaves the car coasting.
class RacingDriver : public ControlSource {
    RD_COMPONENT(RacingDriver)
public:
    Difficulty difficulty = Difficulty::Normal;
    /// Drives to the reference band instead of the difficulty's: the lap the bands are measured from.
    bool reference = false;
    /// Metres kept between the line and the tarmac's edges, besides half the car's width.
    float edgeMargin = 0.8f;
    /// Seeds the wander about the line: two drivers of one difficulty do not wander alike.
    std::uint32_t seed = 1;

    /// What the driver is doing: racing, backing out of where it stuck, or waiting on its brakes.
    enum class Mode { Racing, Reversing, Holding };
    Mode mode() const { return mode_; }
    /// Times it has backed out of being stuck.
    int reversals() const { return reversals_; }
    /// The line it drives and the speeds it planned, once it has driven (empty before).
    const RacingLine& line() const { return line_; }
    /// Metres it aims off its line this moment to pass or give room, positive to the right.
    float passOffset() const { return passOffset_; }

    DriverInputs read(const VehicleController& car) override;
    void describe(Fields& f) const override;

private:
    /// The line and its speeds, laid afresh when the track, the car or the band changed.
    void prepare(const VehicleController& car, RaceTrack& track);
    /// Where the car is on the line: the nearest point, walked to from the last.
    int findPlace(float x, float z);
    /// What the cars around leave this one: the band across the track it may
    /// take, where to pass, the speed not to exceed.
    struct Traffic {
        float lowest = 0, highest = 0;
        bool passing = false;
        float passCentre = 0;
        float speedCap = 1e9f;
    };
    /// The traffic round a car at (x, z) going at `speed`, its line `plannedCentre` metres off the centre
    /// line.
    void watchTraffic(const VehicleController& car, RaceTrack& track, float x, float z, float speed,
                      float plannedCentre, Traffic& traffic);
    DriverInputs race(const VehicleController& car, RaceTrack& track, float dt);
    DriverInputs reverse(const VehicleController& car, float dt);

    RacingLine line_;
    const RaceTrack* lineTrack_ = nullptr;
    std::size_t lineSamples_ = 0;
    float lineUsable_ = -1;
    // What the speeds were planned for: the chassis' grip, brakes and mass, and the band.
    float plannedGrip_ = -1, plannedBrake_ = -1, plannedMass_ = -1, plannedTop_ = -1;
    std::uint32_t plannedSeed_ = 0;
    // Metres off its line this driver wanders at each of its points.
    std::vector<float> wander_;
    DriverBand band_;
    bool plannedReference_ = false;
    Difficulty plannedDifficulty_ = Difficulty::Normal;

    Mode mode_ = Mode::Racing;
    int place_ = -1;
    int reversals_ = 0;
    float stuckTime_ = 0;    // seconds asking for drive without getting anywhere
    float reverseTime_ = 0;  // seconds into backing out
    float reverseSteer_ = 0;
    float throttle_ = 0, brake_ = 0;  // the pedals as the feet have them
    float passOffset_ = 0;
    float passSide_ = 0;  // the side chosen to pass on, -1 left, 1 right, 0 none
};

}  // namespace rd
