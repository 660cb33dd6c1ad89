#pragma once
// What each car of the line-up does on the road, found by driving it: its own
// vehicle physics at full throttle on an open plane, from rest. The garage
// shows these figures; a car is measured once per process, when first asked.
namespace rd {

struct CarFigures {
    /// Seconds from rest to 100 km/h; 0 when the car never gets there.
    float zeroTo100 = 0;
    /// km/h the car levels off at in its top gear.
    float topSpeed = 0;
    /// The engine's peak power, kW, over its whole rev range.
    float powerKw = 0;
    /// kg.
    float mass = 0;
};

/// Car k's figures (k in 1..61). Safe from any thread; the first call for a
/// car drives it (a few milliseconds), every later one reads the cache.
const CarFigures& measuredFigures(int k);

/// The ranges the line-up spans, for scaling the garage's bars.
struct FigureRange {
    float lo, hi;
    /// Where `v` lies between lo and hi, 0..1.
    float fraction(float v) const;
};
inline constexpr FigureRange kZeroTo100Range{3, 12};
inline constexpr FigureRange kTopSpeedRange{120, 300};
inline constexpr FigureRange kPowerRange{0, 450};
inline constexpr FigureRange kMassRange{800, 2200};

}  // namespace rd
