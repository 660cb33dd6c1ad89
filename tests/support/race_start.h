#pragma once
// The race scene's start as tests need it: out of the way for a test of
// driving or sound that wants a car moving from the first frame, or run
// through to go for a test of the race.
#include "engine/engine.h"
#include "platform/race.h"
#include "platform/vehicle.h"
#include "tests/support/scene_fixture.h"

namespace rdtest {

/// The Race switched off and every car let off its brakes: the cars drive as
/// they did before there was a start, the opponent off at its delayed start.
inline void skipRaceStart(rd::Engine& e) {
    if (const rd::ObjectRef race = e.find("Race")) race->setActive(false);
    for (const char* bank : {"PlayerCars", "OpponentStart/Opponents"})
        if (const rd::ObjectRef cars = e.find(bank))
            for (int i = 0; i < cars->childCount(); ++i)
                if (const auto vc = cars->child(i)->getComponent<rd::VehicleController>())
                    vc->holdOnBrakes = false;
}

/// Frames until the race's lights go out; false when they do not within `limit` game seconds.
inline bool runToGo(SceneFixture& f, double limit = 30) {
    const rd::ObjectRef o = f.engine.find("Race");
    const rd::Ref<rd::Race> race = o ? o->getComponent<rd::Race>() : rd::Ref<rd::Race>();
    if (!race) return false;
    const double end = f.engine.time().time() + limit;
    while (race->phase() != rd::RacePhase::Racing && race->phase() != rd::RacePhase::Finished) {
        if (f.engine.time().time() > end) return false;
        f.frames(1);
    }
    return true;
}

/// `car` carried along the race's centre line from `from` to `to` metres (from
/// its first sample), `step` metres a frame, rolling the way it goes: a lap in
/// a few hundred frames, every sector passed in order.
inline void carryAlong(SceneFixture& f, rd::Race& race, rd::VehicleController& car, float from, float to,
                       float step = 8) {
    const float way = to >= from ? 1.0f : -1.0f;
    for (float a = from; way * (to - a) > 0; a += way * step) {
        car.placeAt(race.poseAlong(a), way * 20);
        f.frames(1);
    }
    car.placeAt(race.poseAlong(to), way * 20);
    f.frames(1);
}

}  // namespace rdtest
