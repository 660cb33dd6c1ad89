#pragma once
// A race of two cars on a track: the grid, the start lights, laps counted
// sector by sector, the timing, the finish, and the resets of stuck cars.
//
// The race takes its two cars as they come alive: the player's from the
// first frame, the opponent's when its delayed start switches it on (it rolls
// the last metres onto its grid slot). Each is held on its brakes
// (VehicleController::holdOnBrakes) until the lights go out. A lap counts
// when a car crosses the start/finish line in the racing direction having
// passed every sector of the lap in order, so a shortcut or a reverse over
// the line counts nothing. Every time is in game seconds from the lights
// going out, so slow motion and a pause change none of them.
#include <string>
#include <vector>

#include "platform/components.h"
#include "platform/track.h"
#include "platform/ui.h"
#include "platform/vehicle.h"

namespace rd {

enum class RacePhase { Grid, Lights, Racing, Finished };
/// "grid", "lights", "racing", "finished".
const char* racePhaseName(RacePhase phase);
/// A race time as m:ss.mmm; a negative time (none yet) as "-".
std::string formatRaceTime(double seconds);

/// One car's race, as the race keeps it.
struct RaceCar {
    /// Unset until the car is on the grid.
    Ref<VehicleController> car;
    /// Laps completed; -1 until the car first crosses the line from the grid.
    int completed = -1;
    /// The sector the car is in, 0 .. sectors - 1 (sector 0 begins at the line).
    int sector = 0;
    /// The last sector reached in order this lap: the lap counts at the line
    /// only when that is the lap's last sector.
    int passed = 0;
    /// Race times: the current lap's start, the last and best laps (-1: none
    /// yet) and the finish (-1: still racing).
    double lapStart = 0, lastLap = -1, bestLap = -1, finishTime = -1;
    /// Metres raced from the line (negative on the grid behind it).
    float progress = 0;
    /// 1 or 2.
    int position = 1;
    /// Driving against the racing direction for longer than the race allows.
    bool wrongWay = false;
    /// Seconds on the throttle without getting anywhere.
    float stuckSeconds = 0;
    /// Its top speed since the start, in the unit of VehicleController::speedPerHour.
    float topSpeed = 0;
    /// Times the race put it back on the track.
    int resets = 0;

    bool finished() const { return finishTime >= 0; }
    /// The lap it is on, 1 .. laps (the last once finished).
    int lap(int laps) const;

private:
    friend class Race;
    int segment_ = -1;  // the centre line's segment it was nearest, for the next look
    float wrongSeconds_ = 0;
    Vec3 stuckAnchor_;   // where it was when it last got anywhere
    float arrival_ = 1;  // 0..1 of its roll onto the grid
    VehiclePose slot_;   // its grid slot
    // Race time at every kGapStep metres of progress from the line, for the gap.
    std::vector<double> passTimes_;
};

/// Sits on the race's object. The scene sets the track, the two banks of cars
/// (the race takes the active car of each) and the laps; the rest has defaults.
class Race : public Behaviour {
    RD_COMPONENT(Race)
public:
    enum class Winner { None, Player, Opponent };

    Ref<RaceTrack> track;
    /// The player's cars and the opponent's: the race takes the first active
    /// child of each that carries a VehicleController.
    ObjectRef playerCars;
    ObjectRef opponentCars;
    /// Laps to race, at least 1.
    int laps = 3;
    /// Sectors of a lap, at least 2.
    int sectors = 8;
    /// Where the start/finish line crosses the centre line, metres along it
    /// from its first sample.
    float startLine = 0;
    /// Red lights, one more every `lightInterval` game seconds; one interval
    /// after the last they all go out: go.
    int lightCount = 5;
    float lightInterval = 0.5f;
    /// How far behind its slot a car that comes alive late starts rolling in,
    /// metres, and in how many game seconds it arrives.
    float rollInDistance = 10;
    float rollInTime = 0.8f;
    /// Seconds against the racing direction before a car counts as going the wrong way.
    float wrongWaySeconds = 2;
    /// Seconds on the throttle within `stuckRadius` metres after which a car is stuck.
    float stuckAfter = 3;
    float stuckRadius = 2;
    /// Seconds stuck after which the race puts the opponent back on the
    /// track by itself (its driver may reverse out first); 0 never.
    float opponentResetAfter = 3;

    RacePhase phase() const { return phase_; }
    /// Red lights on, 0 .. lightCount; 0 before the lights and after go.
    int lightsOn() const { return lightsOn_; }
    /// Game seconds since go; frozen at the player's finish.
    double raceTime() const;
    const RaceCar& player() const { return player_; }
    const RaceCar& opponent() const { return opponent_; }
    /// The first car over the line after the last lap.
    Winner winner() const { return winner_; }
    /// Seconds the player trails the opponent at the place the player is; negative ahead.
    float gap() const { return gap_; }
    /// The lap's length along the centre line, metres (0 without a track).
    float lapLength() const { return lapLength_; }

    /// Something (the controls help) holds the start: while any hold is on,
    /// the lights do not begin. Holds count: each hold wants its release.
    void holdStart() { ++startHolds_; }
    void releaseStart() {
        if (startHolds_ > 0) --startHolds_;
    }
    bool startHeld() const { return startHolds_ > 0; }

    /// Whether `car` is one of the race's cars and may be put back now (the
    /// race is under way and it has not finished).
    bool canReset(const VehicleController& car) const;
    /// Puts `car` back on the centre line at the start of the last sector it
    /// passed, facing the racing direction, at rest (beside the line when the
    /// other car is there). Returns whether it did.
    bool resetCar(VehicleController& car);
    /// The player's car back, as the reset key and button do.
    bool resetPlayer();
    /// The car's race, or null when it is not in this race.
    const RaceCar* entry(const VehicleController& car) const;

    /// A point of the track's centre line at `along` metres from its first
    /// sample (wrapping round the lap), and the racing direction there.
    VehiclePose poseAlong(float along);

    void describe(Fields& f) const override;

protected:
    void onStart() override;
    void onFrame() override;

private:
    static constexpr float kGapStep = 10;  // metres between the gap's time marks

    /// Takes the cars that have come alive; `late` ones roll onto their slots.
    void findCars(bool late);
    void arrive(RaceCar& e, float dt);
    /// Where the car is on the lap; counts sectors, laps and the finish.
    void follow(RaceCar& e, double now, float dt, bool isPlayer);
    void rank();
    RaceCar* entryOf(const VehicleController& car);

    RacePhase phase_ = RacePhase::Grid;
    RaceCar player_, opponent_;
    Winner winner_ = Winner::None;
    int lightsOn_ = 0;
    double lightsStart_ = 0;  // game time the lights began
    double goTime_ = -1;      // game time of go
    float gap_ = 0;
    float lapLength_ = 0;
    int startHolds_ = 0;
};

/// A widget the renderer draws: the track's outline in the widget's rectangle
/// and the race's two cars on it, each in its colour.
class TrackMap : public Behaviour {
    RD_COMPONENT(TrackMap)
public:
    Ref<Race> race;
    Color trackColor{1, 1, 1, 0.85f};
    Color playerColor{0.2f, 0.85f, 1, 1};
    Color opponentColor{1, 0.35f, 0.2f, 1};

    /// The centre line in the widget's rectangle as fractions (0..1, y down,
    /// the track's proportions kept and centred), one point per sample.
    const std::vector<Vec2>& outline();
    /// A world point in the same fractions.
    Vec2 toMap(Vec3 world);
    /// Where each car of the race is on the map, for those on the grid.
    struct Dot {
        Vec2 at;
        Color color;
    };
    std::vector<Dot> dots();

private:
    std::vector<Vec2> outline_;
    float aspect_ = 0;      // of the rectangle the outline was fitted to
    bool rotated_ = false;  // the track lies on its side: its z runs across the map
    float originX_ = 0, originY_ = 0, scaleX_ = 1, scaleY_ = 1, padX_ = 0, padY_ = 0;
};

}  // namespace rd
