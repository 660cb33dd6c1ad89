#pragma once
// The engine: owns the loaded scene and runs the frame loop in one fixed order,
// from one dispatcher. docs/architecture.md is the written contract; the tests
// under tests/engine pin it down.
//
// A frame:
//   1. game time advances (delta = unscaled delta x time scale), keys latch
//   2. a requested scene load is carried out (creation pass included)
//   3. start pass
//   4. queued UI and input events are delivered, in order
//   5. service ticks: process-level services deliver their callbacks
//   6. per-frame pass
//   7. routine pass
//   8. after-frame pass
//   9. audio: sources advance (or the attached output renders them)
//  10. objects and components destroyed during the frame are freed
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/assets.h"
#include "engine/pointers.h"
#include "engine/widget_order.h"
#include "platform/audio.h"
#include "platform/components.h"
#include "platform/drawing.h"
#include "platform/gamepad.h"
#include "platform/keyboard.h"
#include "platform/random.h"
#include "platform/routines.h"
#include "platform/scenes.h"
#include "platform/screen.h"
#include "platform/tilt.h"
#include "platform/time.h"

namespace rd {

class Engine;
using SceneBuilder = std::function<void(Engine&)>;

/// Something that renders the playing sources each frame (the mixer). Without
/// one the engine only advances the sources' positions.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    /// Renders (or hands over for rendering) `seconds` of unscaled time of
    /// the playing sources; the engine advances the sources itself afterwards.
    virtual void render(Engine& engine, double seconds) = 0;
    /// Times the sound device ran out of fresh sound; 0 without a device.
    virtual long long underruns() const { return 0; }
    /// Voices it could not play for want of room; 0 when it has room for all.
    virtual long long droppedVoices() const { return 0; }
};

class Engine final : public SceneManager, public RoutineClock {
    friend class Behaviour;  // its base per-frame calls give up their slots

public:
    explicit Engine(std::uint32_t seed = 1);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // --- scenes -------------------------------------------------------------
    /// Appends a scene to the build list; its build index is its position.
    void addScene(std::string name, SceneBuilder builder);
    int sceneCount() const { return static_cast<int>(buildList_.size()); }
    const std::string& sceneName(int index) const {
        return buildList_.at(static_cast<std::size_t>(index)).name;
    }
    void loadScene(std::string_view name) override;
    void loadScene(int buildIndex) override;
    const std::string& activeSceneName() const override { return activeName_; }
    int activeSceneBuildIndex() const override { return activeIndex_; }
    void quit() override { quitRequested_ = true; }
    /// Whether the game asked to end (the front end closes its window).
    bool quitRequested() const { return quitRequested_; }
    /// A new root object of the scene being built or running.
    ObjectRef createRoot(std::string name);
    /// The hidden object whose children are the scene's root objects.
    SceneObject& sceneRoot() { return *root_; }
    /// A path of names from a root object; "//NAME/REST" starts at the first
    /// object named NAME anywhere in the scene. Inactive objects are found too.
    ObjectRef find(std::string_view path) const;

    // --- the frame ----------------------------------------------------------
    void frame(float unscaledDelta);
    /// Queues a UI or input event for the next frame's event step. It runs
    /// inside the engine's guard.
    void queueEvent(std::function<void()> event) { events_.push_back(std::move(event)); }
    /// Queues a pointer event for the next frame's event step, where the
    /// pointer event system delivers it. This is the front end's way in.
    void queuePointer(const PointerEvent& event) {
        queueEvent([this, event] { pointers_.dispatch(event); });
    }

    /// A game controller's button went down or up, for the next frame's event
    /// step: the key bound to it follows it (kPadBindings) and, going down, the
    /// d-pad moves the widgets' focus and South presses the focused widget.
    void queuePadButton(PadButton button, bool down);
    /// A game controller plugged in or pulled out; pulled out, whatever it held is let go.
    void setPadConnected(bool connected) {
        gamepad_.setConnected(connected);
        if (!connected) keyboard_.releasePadKeys();
    }

    Time& time() { return time_; }
    Keyboard& keyboard() { return keyboard_; }
    /// The game controller: connection and axes are set at once, like held keys.
    Gamepad& gamepad() { return gamepad_; }
    /// The device's tilt as steering, set at once like the pad's axes.
    Tilt& tilt() { return tilt_; }
    Random& random() { return random_; }
    Assets& assets() { return assets_; }
    /// Changes whenever a component is added or destroyed (objects included):
    /// a cache key for what is looked up by component type.
    std::uint64_t componentsVersion() const { return componentsVersion_; }
    /// Changes whenever anything a search of the scene by activity or type
    /// could see does (a component added or destroyed, an object activated or
    /// deactivated, a behaviour enabled or disabled): a cache key for such a search.
    unsigned long sceneVersion() const { return sceneVersion_; }
    Screen& screen() { return screen_; }
    const Screen& screen() const { return screen_; }
    PointerEvents& pointers() { return pointers_; }
    /// The scene's widgets in the one order they are drawn and hit in.
    WidgetOrder& widgetOrder() { return widgetOrder_; }
    void setAudioOutput(AudioOutput* out) { audioOutput_ = out; }
    AudioOutput* audioOutput() const { return audioOutput_; }
    /// Every audio source that is enabled on an active object, in the order they came alive.
    const std::vector<AudioSource*>& liveSources() const { return sources_; }
    Ref<Camera> mainCamera() const;
    /// The components made for drawing that are enabled on active objects, one
    /// live list per kind (platform/drawing.h): what a renderer draws from.
    const Drawables& drawables() const { return drawables_; }
    Drawables& drawables() { return drawables_; }

    /// Process-level services that outlive scenes (the advertising service, the
    /// vehicle package's settings, ...): one of each type, made on first use.
    template <class T>
    T& service() {
        auto it = services_.find(std::type_index(typeid(T)));
        if (it == services_.end())
            it = services_.emplace(std::type_index(typeid(T)), std::make_shared<T>()).first;
        return *static_cast<T*>(it->second.get());
    }
    /// Runs `tick` in every frame's service step for the life of the engine, so
    /// that a service's callbacks arrive whichever scene is loaded. Engine errors
    /// out of a tick are reported like any other.
    void addServiceTick(std::function<void()> tick) { serviceTicks_.push_back(std::move(tick)); }

    // --- errors -------------------------------------------------------------
    struct ErrorLog {
        long count = 0;
        std::vector<std::string> lines;                // the most recent ones
        std::function<void(const std::string&)> sink;  // also told each line, if set
    };
    ErrorLog& errors() { return errors_; }
    /// Reports one line on the error log: which object, which component, which call.
    void report(const Component* where, std::string_view call, std::string_view message);

    /// Runs game code, catching and reporting the engine's errors. Anything else
    /// propagates: a programming error must fail loudly.
    template <class F>
    void guard(const Component* where, const char* call, F&& f) {
        try {
            f();
        } catch (const EngineError& e) {
            report(where, call, std::string(e.kind()) + ": " + e.what());
        }
    }

    // RoutineClock
    double gameTime() const override { return time_.time(); }
    long frameIndex() const override { return time_.frameCount(); }

    // --- used by the platform implementations --------------------------------
    /// Gives a behaviour whatever creation, enabled or disabled call its enabled
    /// flag and its object's activity now call for (none while a scene is built).
    void updateLifecycle(Behaviour& b);
    void objectActivated(SceneObject& o, bool active);
    void startRoutine(Behaviour& owner, Routine routine);
    void destroyObject(SceneObject& o);
    void destroyComponent(Component& c);
    void componentAdded(Component& c);
    void sourceLive(AudioSource& s, bool live);
    bool building() const { return building_; }
    /// The first component on an active object, in hierarchy order, that matches.
    Component* firstActive(bool (*match)(Component&)) const;
    /// The listener the scene is heard through: the first enabled one on an
    /// active object, in hierarchy order, or null. Sought afresh only after the
    /// scene's objects, components or their active and enabled flags changed.
    AudioListener* sceneListener();

private:
    struct SceneEntry {
        std::string name;
        SceneBuilder build;
    };
    /// A routine that waits for the routine pass to resume it.
    struct WaitingRoutine {
        Routine::Handle handle;
        Behaviour* owner;
    };

    void carryOutLoad();
    void unloadScene();
    void creationPass(SceneObject& o);
    void runStartPass();
    void runRoutinePass();
    /// Resumes one routine; returns false when it has ended.
    bool resume(Routine::Handle h, Behaviour* owner);
    void dropRoutines(Behaviour& b);
    void setLive(Behaviour& b, bool live);
    void hierarchyChanged(SceneObject& o);
    void markDestroyed(SceneObject& o);
    void freeDestroyed();
    /// Something that a search of the scene by activity or type could see has changed.
    void sceneChanged() { ++sceneVersion_; }
    /// A component came or went: component look-ups and layouts are stale.
    void componentsChanged() {
        ++componentsVersion_;
        screen_.layoutChanged();
    }

    Time time_;
    Keyboard keyboard_;
    Gamepad gamepad_;
    Tilt tilt_;
    Random random_;
    Assets assets_;
    ErrorLog errors_;
    AudioOutput* audioOutput_ = nullptr;

    std::vector<SceneEntry> buildList_;
    int pendingLoad_ = -1;
    std::string activeName_;
    int activeIndex_ = -1;
    std::unique_ptr<SceneObject> root_;
    bool building_ = false;
    bool quitRequested_ = false;

    std::vector<Ref<Behaviour>> startQueue_;
    /// The behaviours that get a per-frame (or after-frame) call, one group per
    /// concrete type, so that a pass makes one indirect call per type rather than
    /// per behaviour. Groups run by their type's declared order (kCallOrder), then
    /// in the order their type first came alive since the list was last empty; a
    /// group's entries in the order they came alive.
    /// An entry is a behaviour's address, or the address with kWaiting set while
    /// the behaviour has not started yet, or kGivenUp for a slot given up. The
    /// passes read nothing but these entries before each call.
    struct CallGroup {
        Behaviour::CallType::Run run = nullptr;
        int type = -1;             // the CallType id it is for
        int order = 0;             // that type's declared call order
        bool whilePaused = false;  // its type runs while the clock is paused
        std::size_t passSize = 0;  // entries when the running pass began
        bool holes = false;
        std::vector<std::uintptr_t> slots;
    };
    struct CallList {
        /// The first `used` are in use; the rest keep their storage for the next
        /// types. Each by pointer, so that a group stays put while a pass runs it.
        std::vector<std::unique_ptr<CallGroup>> groups;
        std::size_t used = 0;
        /// The groups in use in the order a pass runs them: by their type's
        /// declared order, then the order the types first came alive.
        std::vector<std::size_t> order;
        std::vector<std::size_t> passOrder;  // `order` as the running pass began
        std::vector<int> groupOfType;        // by CallType id: index in groups, or -1
        bool holes = false;
    };
    static constexpr std::uintptr_t kWaiting = Behaviour::kWaiting;
    static constexpr std::uintptr_t kGivenUp = kWaiting;
    CallGroup& groupOf(CallList& list, const Behaviour& b) {
        return *list.groups[static_cast<std::size_t>(
            list.groupOfType[static_cast<std::size_t>(b.callType_->id)])];
    }
    void addCall(CallList& list, int& slot, Behaviour& b, Behaviour::CallType::Run run);
    void dropCall(CallList& list, int& slot, const Behaviour& b);
    void compact(CallList& list, int Behaviour::*slot);
    /// `pausedOnly`: only the groups of types that run while paused.
    void runCalls(CallList& list, bool pausedOnly = false);
    CallList frameCalls_, afterFrameCalls_;
    /// A routine executing now; `dropped` when its owner went away meanwhile.
    struct ResumedRoutine {
        Routine::Handle handle;
        Behaviour* owner;
        bool dropped;
    };
    std::vector<WaitingRoutine> routines_;
    std::vector<ResumedRoutine> running_;  // innermost last
    std::vector<std::function<void()>> events_;
    std::vector<AudioSource*> sources_;
    Drawables drawables_;
    unsigned long sceneVersion_ = 0;
    unsigned long listenerVersion_ = ~0ul;
    AudioListener* listener_ = nullptr;

    std::map<std::type_index, std::shared_ptr<void>> services_;
    std::vector<std::function<void()>> serviceTicks_;
    std::vector<std::unique_ptr<SceneObject>> deadObjects_;
    std::vector<std::unique_ptr<Component>> deadComponents_;
    std::uint64_t componentsVersion_ = 1;
    // Screen space: read by front ends and on pointer events, not by the frame's passes.
    Screen screen_;
    WidgetOrder widgetOrder_;
    PointerEvents pointers_{*this};
};

}  // namespace rd
