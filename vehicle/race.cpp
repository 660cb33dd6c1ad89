// The race: grid, lights, sectors and laps, timing, finish, wrong way and resets.
#include "platform/race.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/fmath.h"
#include "platform/screen.h"
#include "platform/time.h"

namespace rd {

namespace {

/// Metres a car put back beside the line stands off it, and how near the
/// other car must be for that.
constexpr float kResetAside = 4;
constexpr float kResetClear = 7;
/// m/s against the racing direction that counts as driving the wrong way.
constexpr float kWrongWaySpeed = 2;
/// Throttle (engine load) that counts as trying to move.
constexpr float kTrying = 0.2f;

float wrapTo(float v, float length) {
    if (!(length > 0)) return 0;
    v = std::fmod(v, length);
    return v < 0 ? v + length : v;
}

Ref<VehicleController> firstActiveCar(const ObjectRef& bank) {
    if (!bank) return {};
    for (int i = 0; i < bank->childCount(); ++i) {
        const ObjectRef o = bank->child(i);
        if (!o->activeInHierarchy()) continue;
        if (const Ref<VehicleController> vc = o->getComponent<VehicleController>()) return vc;
    }
    return {};
}

}  // namespace

const char* racePhaseName(RacePhase phase) {
    switch (phase) {
        case RacePhase::Grid:
            return "grid";
        case RacePhase::Lights:
            return "lights";
        case RacePhase::Racing:
            return "racing";
        case RacePhase::Finished:
            return "finished";
    }
    return "?";
}

std::string formatRaceTime(double seconds) {
    if (seconds < 0) return "-";
    const long long ms = std::llround(seconds * 1000);
    char s[32];
    if (ms < 0) {
        // Too long to count in milliseconds (or not a number): whatever the
        // platform's rounding made of it, as printf prints that.
        std::snprintf(s, sizeof s, "%lld:%02lld.%03lld", ms / 60000, ms / 1000 % 60, ms % 1000);
        return s;
    }
    // Written out by hand: the race clock shows a new time every frame, and
    // printf's formatting was a twentieth of the whole frame of a duel.
    char* at = s + sizeof s;
    auto digit = [&](long long v) { *--at = static_cast<char>('0' + v % 10); };
    const long long millis = ms % 1000, secs = ms / 1000 % 60;
    digit(millis), digit(millis / 10), digit(millis / 100);
    *--at = '.';
    digit(secs), digit(secs / 10);
    *--at = ':';
    long long minutes = ms / 60000;
    do {
        digit(minutes);
    } while ((minutes /= 10) > 0);
    return {at, static_cast<std::size_t>(s + sizeof s - at)};
}

int RaceCar::lap(int laps) const { return std::clamp(completed + 1, 1, std::max(laps, 1)); }

double Race::raceTime() const {
    if (goTime_ < 0) return 0;
    if (player_.finished()) return player_.finishTime;
    return time().time() - goTime_;
}

void Race::onStart() {
    laps = std::max(laps, 1);
    sectors = std::max(sectors, 2);
    if (track) {
        const std::vector<TrackSample>& line = track->centreLine();
        if (line.size() >= 2) lapLength_ = line.back().along + (line.front().p - line.back().p).length();
    }
    // The cars there at the start stand on their slots from the first frame.
    findCars(false);
    rank();
}

void Race::findCars(bool late) {
    for (RaceCar* e : {&player_, &opponent_}) {
        if (e->car) continue;
        const Ref<VehicleController> vc = firstActiveCar(e == &player_ ? playerCars : opponentCars);
        if (!vc) continue;
        e->car = vc;
        vc->holdOnBrakes = true;
        e->slot_ = vc->currentPose();
        e->stuckAnchor_ = e->slot_.position;
        // The cars begin the race behind the line, in its last sector, which
        // counts as passed: the line from the grid starts the first lap.
        e->passed = e->sector = sectors - 1;
        e->passTimes_.reserve(
            static_cast<std::size_t>((static_cast<float>(laps) + 1) * lapLength_ / kGapStep) + 4);
        // A car that comes alive after the race began rolls onto its slot.
        const bool rolls = late && rollInTime > 0 && rollInDistance > 0;
        e->arrival_ = rolls ? 0.0f : 1.0f;
        if (rolls) arrive(*e, 0);
    }
}

void Race::arrive(RaceCar& e, float dt) {
    if (e.arrival_ >= 1) return;
    e.arrival_ = std::min(1.0f, e.arrival_ + dt / rollInTime);
    // Easing out: it comes in at a walking pace and stops on its mark.
    const float left = (1 - e.arrival_) * (1 - e.arrival_);
    const Vec3 forward{fmath::sin(e.slot_.yaw), 0, fmath::cos(e.slot_.yaw)};
    const float speed = 2 * (1 - e.arrival_) * rollInDistance / rollInTime;
    e.car->placeAt({e.slot_.position - forward * (rollInDistance * left), e.slot_.yaw}, speed);
}

void Race::onFrame() {
    const float dt = time().deltaTime();
    const double now = time().time();
    findCars(true);
    for (RaceCar* e : {&player_, &opponent_})
        if (e->car) arrive(*e, dt);

    const bool bothOnGrid = player_.car && opponent_.car && player_.arrival_ >= 1 && opponent_.arrival_ >= 1;
    if (phase_ == RacePhase::Grid && bothOnGrid && !startHeld()) {
        phase_ = RacePhase::Lights;
        lightsStart_ = now;
    }
    if (phase_ == RacePhase::Lights) {
        // Compared in whole intervals, with a little slack, so that 60 frames of 1/60 s make one second.
        const int steps = static_cast<int>(std::floor((now - lightsStart_) / lightInterval + 1e-4));
        lightsOn_ = std::min(steps, lightCount);
        if (steps > lightCount) {
            lightsOn_ = 0;
            phase_ = RacePhase::Racing;
            goTime_ = now;
            for (RaceCar* e : {&player_, &opponent_}) {
                e->car->holdOnBrakes = false;
                e->lapStart = 0;
            }
        }
    }
    if (phase_ == RacePhase::Racing || phase_ == RacePhase::Finished) {
        const double raced = now - goTime_;
        for (RaceCar* e : {&player_, &opponent_})
            if (e->car) follow(*e, raced, dt, e == &player_);
        rank();
    }
}

void Race::follow(RaceCar& e, double now, float dt, bool isPlayer) {
    VehicleController& car = *e.car;
    if (!car.isActiveAndEnabled() || !track || lapLength_ <= 0) return;
    const std::vector<TrackSample>& line = track->centreLine();
    const int n = static_cast<int>(line.size());
    const Vec3 at = car.currentPose().position;
    const TrackPlace place = track->locate(at, e.segment_);
    e.segment_ = place.segment;
    const TrackSample& a = line[static_cast<std::size_t>(place.segment)];
    const TrackSample& b = line[static_cast<std::size_t>((place.segment + 1) % n)];
    const Vec3 run = b.p - a.p;
    const float length = run.length();
    const Vec3 tangent = length > 0 ? run * (1 / length) : Vec3{0, 0, 1};
    const float t = length > 0 ? std::clamp(dot(at - a.p, tangent), 0.0f, length) : 0.0f;
    const float fromLine = wrapTo(a.along + t - startLine, lapLength_);
    const float sectorLength = lapLength_ / static_cast<float>(sectors);
    const int sector = std::min(static_cast<int>(fromLine / sectorLength), sectors - 1);

    if (!e.finished()) {
        if (sector != e.sector) {
            if (sector == e.passed + 1) {
                e.passed = sector;
            } else if (sector == 0 && e.sector == sectors - 1 && e.passed == sectors - 1) {
                // Over the line forwards with the whole lap behind it.
                ++e.completed;
                e.passed = 0;
                if (e.completed > 0) {
                    e.lastLap = now - e.lapStart;
                    if (e.bestLap < 0 || e.lastLap < e.bestLap) e.bestLap = e.lastLap;
                    e.lapStart = now;
                }
                if (e.completed >= laps) {
                    e.finishTime = now;
                    if (winner_ == Winner::None) winner_ = isPlayer ? Winner::Player : Winner::Opponent;
                    if (isPlayer) phase_ = RacePhase::Finished;
                }
            }
            e.sector = sector;
        }
        // Progress is the laps and the metres into this one; a car in a
        // sector it has not reached in order (reversed over the line, or cut
        // across) gets no further than the sectors it did pass.
        float into = fromLine;
        if (e.sector > e.passed)
            into = e.passed == 0 && fromLine > lapLength_ / 2
                       ? fromLine - lapLength_
                       : std::min(fromLine, static_cast<float>(e.passed + 1) * sectorLength);
        e.progress = static_cast<float>(e.completed) * lapLength_ + into;
        while (e.progress >= 0 && static_cast<float>(e.passTimes_.size()) * kGapStep <= e.progress)
            e.passTimes_.push_back(now);
        e.topSpeed = std::max(e.topSpeed, car.speedPerHour());
    }

    // The wrong way: nose and motion against the track.
    const Vec3 v = car.velocity();
    // The car's own axes, as the transform keeps them: no sine of our own.
    const Vec3 nose = car.transform().rotation().forward;
    if (dot(v, tangent) < -kWrongWaySpeed && dot(nose, tangent) < 0) e.wrongSeconds_ += dt;
    else if (dot(v, tangent) > 0) e.wrongSeconds_ = 0;
    e.wrongWay = !e.finished() && e.wrongSeconds_ > wrongWaySeconds;

    // Stuck: on the throttle and going nowhere.
    if ((at - e.stuckAnchor_).length() > stuckRadius) {
        e.stuckAnchor_ = at;
        e.stuckSeconds = 0;
    } else if (car.engineLoad() > kTrying) {
        e.stuckSeconds += dt;
    }
    if (!isPlayer && opponentResetAfter > 0 && e.stuckSeconds >= stuckAfter + opponentResetAfter &&
        !e.finished())
        resetCar(car);
}

void Race::rank() {
    bool playerFirst = true;
    if (player_.finished() || opponent_.finished())
        playerFirst =
            player_.finished() && (!opponent_.finished() || player_.finishTime <= opponent_.finishTime);
    else if (opponent_.car) playerFirst = player_.progress >= opponent_.progress;
    player_.position = playerFirst ? 1 : 2;
    opponent_.position = playerFirst ? 2 : 1;

    // The leader's time at the trailing car's place, against the trailing car's time now.
    const RaceCar& lead = playerFirst ? player_ : opponent_;
    const RaceCar& trail = playerFirst ? opponent_ : player_;
    float behind = 0;
    if (trail.finished() && lead.finished()) {
        behind = static_cast<float>(trail.finishTime - lead.finishTime);
    } else if (trail.progress >= 0 && !lead.passTimes_.empty()) {
        const auto mark =
            std::min(static_cast<std::size_t>(trail.progress / kGapStep), lead.passTimes_.size() - 1);
        const double trailNow = trail.finished() ? trail.finishTime : time().time() - goTime_;
        behind = static_cast<float>(std::max(0.0, trailNow - lead.passTimes_[mark]));
    }
    gap_ = playerFirst ? -behind : behind;
}

RaceCar* Race::entryOf(const VehicleController& car) {
    if (player_.car && player_.car.get() == &car) return &player_;
    if (opponent_.car && opponent_.car.get() == &car) return &opponent_;
    return nullptr;
}

const RaceCar* Race::entry(const VehicleController& car) const {
    return const_cast<Race*>(this)->entryOf(car);
}

bool Race::canReset(const VehicleController& car) const {
    const RaceCar* e = entry(car);
    return e && (phase_ == RacePhase::Racing || phase_ == RacePhase::Finished) && !e->finished() && track;
}

VehiclePose Race::poseAlong(float along) {
    if (!track) return {};
    const std::vector<TrackSample>& line = track->centreLine();
    const int n = static_cast<int>(line.size());
    if (n < 2 || lapLength_ <= 0) return {};
    along = wrapTo(along, lapLength_);
    int i = 0;
    while (i + 1 < n && line[static_cast<std::size_t>(i + 1)].along <= along) ++i;
    const TrackSample& a = line[static_cast<std::size_t>(i)];
    const TrackSample& b = line[static_cast<std::size_t>((i + 1) % n)];
    const Vec3 run = b.p - a.p;
    const float length = run.length();
    const Vec3 dir = length > 0 ? run * (1 / length) : Vec3{0, 0, 1};
    return {a.p + dir * std::min(along - a.along, length), fmath::atan2(dir.x, dir.z)};
}

bool Race::resetCar(VehicleController& car) {
    RaceCar* e = entryOf(car);
    if (!e || !canReset(car)) return false;
    // A little into the sector, so that the car stands in the sector it passed.
    const float sectorLength = lapLength_ / static_cast<float>(sectors);
    const float along = startLine + static_cast<float>(e->passed) * sectorLength + 3;
    VehiclePose pose = poseAlong(along);
    const RaceCar& other = e == &player_ ? opponent_ : player_;
    if (other.car && (other.car->currentPose().position - pose.position).length() < kResetClear) {
        const Vec3 left{-fmath::cos(pose.yaw), 0, fmath::sin(pose.yaw)};
        pose.position = pose.position + left * kResetAside;
    }
    car.placeAt(pose, 0);
    e->segment_ = -1;
    e->sector = e->passed;
    e->stuckSeconds = 0;
    e->stuckAnchor_ = pose.position;
    e->wrongSeconds_ = 0;
    e->wrongWay = false;
    ++e->resets;
    return true;
}

bool Race::resetPlayer() { return player_.car && resetCar(*player_.car); }

void Race::describe(Fields& f) const {
    Behaviour::describe(f);
    f.add("phase", racePhaseName(phase_)).add("laps", laps).add("lights", lightsOn_);
}

// --- the map ------------------------------------------------------------------

const std::vector<Vec2>& TrackMap::outline() {
    float aspect = 1;
    if (const Ref<WidgetRect> r = object().getComponent<WidgetRect>()) {
        const Rect box = r->rect();
        if (box.h > 0 && box.w > 0) aspect = box.w / box.h;
    }
    if (!race || !race->track) {
        outline_.clear();
        return outline_;
    }
    const std::vector<TrackSample>& line = race->track->centreLine();
    if (!outline_.empty() && outline_.size() == line.size() && aspect == aspect_) return outline_;
    aspect_ = aspect;
    float minX = 1e30f, maxX = -1e30f, minZ = 1e30f, maxZ = -1e30f;
    for (const TrackSample& s : line) {
        minX = std::min(minX, s.p.x), maxX = std::max(maxX, s.p.x);
        minZ = std::min(minZ, s.p.z), maxZ = std::max(maxZ, s.p.z);
    }
    // A track longer along z than across lies on its side, to fill a landscape box.
    rotated_ = maxZ - minZ > maxX - minX;
    const float across = rotated_ ? maxZ - minZ : maxX - minX, down = rotated_ ? maxX - minX : maxZ - minZ;
    // The whole outline with a margin for the dots, in the box's proportions.
    const float margin = 0.08f;
    const float fit = std::min((1 - 2 * margin) * aspect / std::max(across, 1e-3f),
                               (1 - 2 * margin) / std::max(down, 1e-3f));
    scaleX_ = fit / aspect;
    scaleY_ = fit;
    originX_ = rotated_ ? minZ : minX;
    originY_ = rotated_ ? minX : minZ;
    padX_ = (1 - across * scaleX_) / 2;
    padY_ = (1 - down * scaleY_) / 2;
    outline_.clear();
    for (const TrackSample& s : line) outline_.push_back(toMap(s.p));
    return outline_;
}

Vec2 TrackMap::toMap(Vec3 world) {
    // Seen from above with +x to the right: turned on its side, +z runs right
    // and +x down; else +x right and +z up.
    if (rotated_) return {padX_ + (world.z - originX_) * scaleX_, padY_ + (world.x - originY_) * scaleY_};
    return {padX_ + (world.x - originX_) * scaleX_, 1 - (padY_ + (world.z - originY_) * scaleY_)};
}

std::vector<TrackMap::Dot> TrackMap::dots() {
    std::vector<Dot> out;
    if (!race) return out;
    outline();
    // The opponent first, so that the player's dot lies on top where they meet.
    for (const auto& [e, color] :
         {std::pair{&race->opponent(), opponentColor}, std::pair{&race->player(), playerColor}})
        if (e->car && e->car->isActiveAndEnabled())
            out.push_back({toMap(e->car->currentPose().position), color});
    return out;
}

}  // namespace rd
