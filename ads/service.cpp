/*
 * Runs adverts as a queue of timed callbacks driven by one clock. Requests go from the service to
 * its provider, which answers through a stored callback during a later update(); that callback
 * changes the placement's state and then tells the caller. Each placement moves between waiting
 * for a retry, loading and ready, while a single on-screen name blocks further shows. Failures
 * feed a back-off whose due time update() checks after the provider has delivered its answers.
 * Callbacks may call back into the service, so lists and references are handled with that in mind.
 */
#include "ads/service.h"

#include <algorithm>

#include "engine/engine.h"

#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

namespace rd {

DevicePlatform buildPlatform() {
#if defined(__ANDROID__)
    return DevicePlatform::Android;
#elif defined(__APPLE__) && TARGET_OS_IPHONE
    return DevicePlatform::IOS;
#else
    return DevicePlatform::Desktop;
#endif
}

// --- the simulated network ------------------------------------------------------

void SimulatedAdProvider::schedule(double at, std::function<void()> fire) {
    // After everything due at the same moment or earlier: callbacks keep request order.
    auto it = std::upper_bound(due_.begin(), due_.end(), at, [](double t, const Due& d) { return t < d.at; });
    // With entries due at 1.0 and 2.0, a new one at 1.0 lands between them.
    due_.insert(it, Due{at, std::move(fire)});
}

void SimulatedAdProvider::initialize(const std::string&, bool, double now, Done done) {
    const std::string error = failInit ? "simulated initialisation failure" : "";
    schedule(now + initSeconds, [done = std::move(done), error] { done(error); });
}

void SimulatedAdProvider::load(const std::string&, double now, Done done) {
    // The outcome is fixed when the request is made; changing failLoad later does not affect a
    // load already queued.
    const std::string error = failLoad ? "simulated load failure" : "";
    schedule(now + loadSeconds, [done = std::move(done), error] { done(error); });
}

void SimulatedAdProvider::show(const std::string&, double now, ShowDone done) {
    if (failShow) {
        schedule(now, [done = std::move(done)] { done(ShowEnd::Failed, "simulated show failure"); });
        return;
    }
    // The shared pointer is also the advert's identity. The timed end and any skip each hold a
    // copy, and whichever fires first resets showing_, so the others no longer match and the
    // callback runs once.
    auto advert = std::make_shared<ShowDone>(std::move(done));
    showing_ = advert;
    schedule(now + advertSeconds, [this, advert] {
        if (showing_ != advert) return;  // skipped already
        showing_.reset();
        (*advert)(ShowEnd::Watched, "");
    });
}

void SimulatedAdProvider::skip(double now) {
    if (!showing_) return;
    // Queued rather than called here, so the end still comes out of update(). Two skips before an
    // update are harmless: the second finds showing_ changed.
    schedule(now, [this, advert = showing_] {
        if (showing_ != advert) return;
        showing_.reset();
        (*advert)(ShowEnd::Skipped, "");
    });
}

void SimulatedAdProvider::update(double now) {
    // A callback may schedule more; whatever is due by now fires in this call.
    while (!due_.empty() && due_.front().at <= now) {
        // Moved out and erased before the call, because the callback can insert into due_ or
        // re-enter update() through the service's load(); an entry still in the list would move or
        // fire twice.
        auto fire = std::move(due_.front().fire);
        due_.erase(due_.begin());
        fire();
    }
}

// --- the service ----------------------------------------------------------------

AdService::AdService() : provider_(std::make_unique<SimulatedAdProvider>()) {}
AdService::~AdService() = default;

AdService& AdService::of(Engine& engine) {
    AdService& s = engine.service<AdService>();
    // A null clock marks the first call, so the tick is hooked in once.
    if (!s.clock_) {
        s.clock_ = &engine.time();
        // Every frame, whether or not the loaded scene holds an advertising behaviour.
        engine.addServiceTick([&s] { s.update(); });
    }
    return s;
}

double AdService::now() const { return clock_ ? clock_->unscaledTime() : 0.0; }

void AdService::setProvider(std::unique_ptr<AdProvider> provider) {
    provider_ = std::move(provider);
    ready_.clear();
    onScreen_.clear();
    // What was on its way went with the old network; retries stay due.
    for (Placement& p : placements_) p.loading = false;
}

SimulatedAdProvider* AdService::simulated() const {
    return dynamic_cast<SimulatedAdProvider*>(provider_.get());
}

void AdService::fail(const std::string& line) {
    failures_ += 1;
    // Keeps the newest 50 lines; failures_ goes on counting past that.
    log_.push_back(line);
    if (log_.size() > 50) log_.erase(log_.begin());
}

// Finds or creates the entry. The reference holds only until the list next grows, so callbacks
// look the placement up again by name instead of capturing it.
AdService::Placement& AdService::placement(const std::string& name) {
    for (Placement& p : placements_)
        if (p.name == name) return p;
    placements_.push_back(Placement{name});
    return placements_.back();
}

const AdService::Placement* AdService::findPlacement(const std::string& name) const {
    for (const Placement& p : placements_)
        if (p.name == name) return &p;
    return nullptr;
}

bool AdService::ready(const std::string& placement) const {
    return std::find(ready_.begin(), ready_.end(), placement) != ready_.end();
}

bool AdService::loading(const std::string& name) const {
    const Placement* p = findPlacement(name);
    return p && p->loading;
}

double AdService::retryAt(const std::string& name) const {
    const Placement* p = findPlacement(name);
    return p ? p->retryAt : -1;
}

void AdService::addPlacement(const std::string& name) { placement(name); }

void AdService::initialize(const std::string& gameId, bool testMode, std::function<void()> onComplete) {
    // Delivers what is already due before the new request is made, so older answers are handled
    // first.
    update();
    testMode_ = testMode;
    provider_->initialize(gameId, testMode, now(),
                          [this, onComplete = std::move(onComplete)](const std::string& error) {
                              if (!error.empty()) {
                                  fail("initialisation failed: " + error);
                                  return;
                              }
                              initialised_ = true;
                              // Whoever asked may be gone by now (a title screen left early): the
                              // service asks for its placements itself.
                              for (std::size_t i = 0; i < placements_.size(); ++i)
                                  requestLoad(placements_[i].name);
                              // Not reached on failure: the caller hears nothing and the error is
                              // found only in the log.
                              onComplete();
                          });
}

void AdService::load(const std::string& name) {
    update();
    requestLoad(name);
}

void AdService::requestLoad(const std::string& name) {
    // Neither records the placement nor schedules a retry; only placements already known are
    // loaded when initialisation completes.
    if (!initialised_) {
        fail("load of " + name + " failed: not initialised");
        return;
    }
    Placement& p = placement(name);
    // Cleared before the early return below, so a retry that turns out to be unnecessary does not
    // stay due and come back on every update.
    p.retryAt = -1;
    if (p.loading || ready(name)) return;
    p.loading = true;
    provider_->load(name, now(), [this, name](const std::string& error) {
        Placement& done = placement(name);
        done.loading = false;
        if (!error.empty()) {
            fail("load of " + name + " failed: " + error);
            scheduleRetry(done);
            return;
        }
        done.failuresInARow = 0;
        loads_ += 1;
        if (!ready(name)) ready_.push_back(name);
    });
}

// Doubles from the first delay once per earlier failure in a row, then caps it. With the defaults
// the waits are 1, 2, 4, 8, 16 and 32 seconds; the seventh reaches 64 and is cut to 60.
void AdService::scheduleRetry(Placement& p) {
    p.failuresInARow += 1;
    double delay = retryFirstSeconds;
    for (int i = 1; i < p.failuresInARow && delay < retryMaxSeconds; ++i) delay *= 2;
    p.retryAt = now() + std::min(delay, retryMaxSeconds);
}

void AdService::runDueRetries() {
    const double t = now();
    // By index: a load may learn of a new placement and grow the list.
    for (std::size_t i = 0; i < placements_.size(); ++i) {
        if (placements_[i].retryAt < 0 || placements_[i].retryAt > t) continue;
        // A copy, since a reference into placements_ would dangle if the list grew during the
        // load.
        const std::string name = placements_[i].name;
        requestLoad(name);
    }
}

void AdService::show(const std::string& name, std::function<void()> onComplete) {
    update();
    showsRequested_ += 1;
    // A dropped show is counted apart from failures, writes no log line and never runs onComplete.
    if (!onScreen_.empty()) {
        showsDropped_ += 1;
        return;
    }
    if (!initialised_) {
        fail("show of " + name + " failed: not initialised");
        return;
    }
    if (!ready(name)) {
        fail("show of " + name + " failed: no advert loaded");
        // Make sure one is on its way, unless a load or a retry already is.
        Placement& p = placement(name);
        // Asking repeatedly with nothing loaded must not push the waiting retry further away or
        // lengthen its back-off.
        if (!p.loading && p.retryAt < 0) scheduleRetry(p);
        return;
    }
    // A shown advert is used up, whatever its end.
    std::erase(ready_, name);
    // Set before the provider is asked, so a second show is dropped from this point until the
    // callback clears it.
    onScreen_ = name;
    onScreenSince_ = now();
    provider_->show(
        name, now(),
        [this, name, onComplete = std::move(onComplete)](AdProvider::ShowEnd end, const std::string& error) {
            // Cleared before onComplete runs, so that the callback can show another advert without
            // being dropped.
            onScreen_.clear();
            if (end == AdProvider::ShowEnd::Failed) {
                fail("show of " + name + " failed: " + error);
                Placement& p = placement(name);
                if (!p.loading && !ready(name)) scheduleRetry(p);
                return;
            }
            showsCompleted_ += 1;
            onComplete();
        });
}

void AdService::skip() {
    // The provider only queues the end; the update() after it delivers what is due, so with the
    // simulated network onComplete has run by the time this returns.
    provider_->skip(now());
    update();
}

void AdService::update() {
    // Answers come first: a load that finishes now is recorded before the retries are looked at.
    provider_->update(now());
    runDueRetries();
}

}  // namespace rd
