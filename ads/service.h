#pragma once
// The advertising service: one per process (engine.service<AdService>()), so it
// outlives every scene. It keeps what the game's placements share (whether the
// service is initialised, which placement has an advert ready, which advert is
// on screen) and talks to an ad network through a provider. The provider built
// in is a deterministic simulation; a real network's SDK plugs in through
// AdProvider.
//
// Callbacks come out of update(), which the engine's service step runs every
// frame and every service call makes first, so they arrive on the main thread,
// in the order the provider scheduled them, whichever scene is loaded.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rd {

class Engine;
class Time;

// Unscaled time: an advert's length does not follow the game's slow motion.

enum class DevicePlatform { Android, IOS, Desktop };

/// The platform this build runs on.
DevicePlatform buildPlatform();

/// What an ad network's adapter provides. Each request ends in exactly one call
/// of its `done`, from a later update(): `error` empty means success.
class AdProvider {
public:
    enum class ShowEnd { Watched, Skipped, Failed };
    using Done = std::function<void(const std::string& error)>;
    using ShowDone = std::function<void(ShowEnd end, const std::string& error)>;

    virtual ~AdProvider() = default;
    virtual void initialize(const std::string& gameId, bool testMode, double now, Done done) = 0;
    virtual void load(const std::string& placement, double now, Done done) = 0;
    virtual void show(const std::string& placement, double now, ShowDone done) = 0;
    /// Ends the advert on screen early, as a skip.
    virtual void skip(double now) = 0;
    /// Delivers whatever has come due by `now` (unscaled seconds).
    virtual void update(double now) = 0;
};

/// The built-in network: loading takes loadSeconds, an advert stays on screen
/// for advertSeconds or until skipped, initialisation answers after
/// initSeconds (at the next update by default). Each kind of request can be
/// made to fail.
class SimulatedAdProvider : public AdProvider {
public:
    double initSeconds = 0.0;
    double loadSeconds = 0.5;
    double advertSeconds = 3.0;
    bool failInit = false;
    bool failLoad = false;
    bool failShow = false;

    void initialize(const std::string& gameId, bool testMode, double now, Done done) override;
    void load(const std::string& placement, double now, Done done) override;
    void show(const std::string& placement, double now, ShowDone done) override;
    void skip(double now) override;
    void update(double now) override;

private:
    struct Due {
        double at;
        std::function<void()> fire;
    };
    void schedule(double at, std::function<void()> fire);

    std::vector<Due> due_;  // in firing order: by time, then by request
    // The advert on screen: its end, rescheduled by a skip.
    std::shared_ptr<ShowDone> showing_;
};

class AdService {
public:
    AdService();
    ~AdService();
    AdService(const AdService&) = delete;
    AdService& operator=(const AdService&) = delete;

    /// The service of this engine, on the engine's unscaled clock; the first call
    /// hooks its update() into the engine's frame.
    static AdService& of(Engine& engine);

    DevicePlatform platform = buildPlatform();
    /// A failed load, or a failed show (which uses up its advert), is followed
    /// by another load of the placement after a back-off: retryFirstSeconds,
    /// doubled after each further failure in a row up to retryMaxSeconds, and
    /// back to the first once a load succeeds. Unscaled seconds.
    double retryFirstSeconds = 1.0;
    double retryMaxSeconds = 60.0;

    /// Replaces the ad network. Requests in flight with the old one are dropped
    /// with it, and so are its loaded adverts and the advert on screen.
    void setProvider(std::unique_ptr<AdProvider> provider);
    /// The built-in network, or nullptr when another provider is plugged in.
    SimulatedAdProvider* simulated() const;

    /// Makes the service load an advert for `placement` itself whenever
    /// initialisation completes, whether or not whoever asked for the
    /// initialisation is still there to hear of it. Every interstitial does
    /// this when it is created.
    void addPlacement(const std::string& placement);
    /// `onComplete` runs after the service has asked for the known placements.
    void initialize(const std::string& gameId, bool testMode, std::function<void()> onComplete);
    /// Nothing new is asked while the placement has an advert ready or one on
    /// its way; a retry waiting for its back-off is replaced by this load.
    void load(const std::string& placement);
    /// Returns at once. Dropped while an advert is on screen; fails (logged)
    /// when the placement has nothing loaded, and then, unless a load or a
    /// retry is already on its way, schedules a retry's load after the
    /// back-off. `onComplete` runs when the advert ends, watched or skipped,
    /// and not after a failure.
    void show(const std::string& placement, std::function<void()> onComplete);
    /// Ends the advert on screen as a skip (nothing when none is).
    void skip();
    void update();

    // What `print ads` shows.
    bool initialised() const { return initialised_; }
    bool testMode() const { return testMode_; }
    long loadsCompleted() const { return loads_; }
    bool ready(const std::string& placement) const;
    /// A load of the placement is on its way to the network.
    bool loading(const std::string& placement) const;
    /// When the next retry of the placement's load is due (unscaled seconds),
    /// or a negative number when none is waiting.
    double retryAt(const std::string& placement) const;
    /// The placements with an advert loaded and not yet shown, in load order.
    const std::vector<std::string>& readyPlacements() const { return ready_; }
    long showsRequested() const { return showsRequested_; }
    long showsDropped() const { return showsDropped_; }
    long showsCompleted() const { return showsCompleted_; }
    long failures() const { return failures_; }
    /// The placement whose advert is on screen, or "".
    const std::string& onScreen() const { return onScreen_; }
    /// Unscaled seconds when the advert on screen came up.
    double onScreenSince() const { return onScreenSince_; }
    const std::vector<std::string>& log() const { return log_; }

private:
    struct Placement {
        std::string name;
        bool loading = false;
        int failuresInARow = 0;
        double retryAt = -1;  // negative: no retry waiting
    };
    double now() const;
    void fail(const std::string& line);
    Placement& placement(const std::string& name);
    const Placement* findPlacement(const std::string& name) const;
    /// A load without the update() first, for callers already inside one.
    void requestLoad(const std::string& placement);
    void scheduleRetry(Placement& p);
    void runDueRetries();

    const Time* clock_ = nullptr;
    std::unique_ptr<AdProvider> provider_;

    bool initialised_ = false;
    bool testMode_ = true;
    std::vector<Placement> placements_;  // in the order they became known
    std::vector<std::string> ready_;
    std::string onScreen_;
    double onScreenSince_ = 0;
    long loads_ = 0;
    long showsRequested_ = 0;
    long showsDropped_ = 0;
    long showsCompleted_ = 0;
    long failures_ = 0;
    std::vector<std::string> log_;
};

}  // namespace rd
