#pragma once
// Behaviours: components with an enabled flag and the engine's calls.
//
// The call order (docs/architecture.md has it in full):
//   onCreate    once, when its object is first active in the hierarchy (enabled or not)
//   onEnabled   each time "enabled and active in the hierarchy" becomes true
//   onStart     once, in the start pass at the beginning of a frame, before the first onFrame
//   onFrame     every frame while enabled, active and started
//   onAfterFrame every frame, after every onFrame and the routine pass
//   onDisabled  each time "enabled and active in the hierarchy" becomes false
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/objects.h"
#include "platform/routines.h"

namespace rd {

class Time;
class SceneManager;
class Keyboard;
class Gamepad;
class Tilt;
class Random;
class Screen;
class Camera;
class AudioListener;
class Selectable;

/// The per-frame passes call behaviours type by type. A type whose per-frame
/// call feeds another type's in the same frame states its place:
///   static constexpr int kCallOrder = -100;   // before the default 0
/// Lower runs first; types of the same order run in the order they first came
/// alive. Nothing may rely on that second order: where it matters, declare it.
class Behaviour : public Component {
public:
    bool isEnabled() const { return enabled_; }
    /// Enabling or disabling calls onEnabled / onDisabled when that changes
    /// "enabled and active in the hierarchy"; asking for the current state does nothing.
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const;
    bool hasStarted() const { return started_; }
    void describe(Fields& f) const override { f.add("enabled", enabled_); }
    Behaviour* asBehaviour() final { return this; }
    /// This behaviour as a widget that takes pointer events, or null.
    virtual Selectable* asSelectable() { return nullptr; }

protected:
    virtual void onCreate() {}
    virtual void onEnabled() {}
    virtual void onStart() {}
    /// A type that does not override one of the two per-frame calls never gets
    /// it: the engine knows from the type when the behaviour is added. Should an
    /// override call the base version, this behaviour gets that call no more.
    virtual void onFrame();
    virtual void onAfterFrame();
    virtual void onDisabled() {}

    /// Runs the routine at once up to its first wait; afterwards the routine pass
    /// resumes it. The routine belongs to this behaviour: it goes on while the
    /// behaviour is disabled and is dropped when its object stops being active in
    /// the hierarchy or is destroyed. On an inactive object nothing runs and the
    /// engine reports it.
    void startRoutine(Routine routine);

    Time& time() const;
    SceneManager& scenes() const;
    Keyboard& keyboard() const;
    Gamepad& gamepad() const;
    Tilt& tilt() const;
    Random& random() const;
    /// The screen the game is shown on: its size and shape.
    const Screen& screen() const;
    /// The main camera of the loaded scene, or unset.
    Ref<Camera> mainCamera() const;
    /// The first T on an active object of the loaded scene, in hierarchy order.
    template <class T>
    Ref<T> findFirstObjectOfType() const;

private:
    friend class Engine;
    friend class SceneObject;
    Component* firstActiveOfType(bool (*match)(Component&)) const;

    /// How the engine's passes call one concrete behaviour type: `run` makes the
    /// call for the first n entries of that type's call list, each a direct call
    /// (the entry's dynamic type is exactly that type) inside the engine's guard.
    /// A call list entry is a behaviour's address, with kWaiting set while the
    /// behaviour has not started; kWaiting alone marks a slot given up.
    struct CallType {
        using Run = void (*)(const std::vector<std::uintptr_t>& entries, std::size_t n);
        Run frame;         // null when the type does not override onFrame
        Run afterFrame;    // the same for onAfterFrame
        int id;            // small and dense, for the engine's look-ups by type
        int order;         // the type's kCallOrder, 0 when it states none
        bool whilePaused;  // T::kRunsWhilePaused: its per-frame call goes on while the clock is paused
    };
    template <class T>
    static constexpr int callOrderOf() {
        if constexpr (requires { T::kCallOrder; }) return T::kCallOrder;
        else return 0;
    }
    static constexpr std::uintptr_t kWaiting = 1;
    static int newCallTypeId();

    template <class T>
    static const CallType& callTypeOf() {
        using Inherited = void (Behaviour::*)();
        static const CallType type{
            std::is_same_v<decltype(&T::onFrame), Inherited> ? nullptr : &runCalls<T, false>,
            std::is_same_v<decltype(&T::onAfterFrame), Inherited> ? nullptr : &runCalls<T, true>,
            newCallTypeId(), callOrderOf<T>(), runsWhilePaused<T>()};
        return type;
    }
    /// A type that declares `static constexpr bool kRunsWhilePaused = true`
    /// keeps its per-frame call while the game clock is paused (Time::setPaused):
    /// what shows and animates the pause itself. Its after-frame call stops all the same.
    template <class T>
    static constexpr bool runsWhilePaused() {
        if constexpr (requires { T::kRunsWhilePaused; }) return T::kRunsWhilePaused;
        else return false;
    }
    /// Set by addComponent<T>, which knows the concrete type.
    template <class T>
    void bindCallType() {
        callType_ = &callTypeOf<T>();
        frameCall_ = callType_->frame != nullptr;
        afterFrameCall_ = callType_->afterFrame != nullptr;
    }
    template <class T, bool After>
    static void runCalls(const std::vector<std::uintptr_t>& entries, std::size_t n) {
        // By index, the list read afresh: a call may append to it and move it.
        for (std::size_t i = 0; i < n; ++i) {
            const std::uintptr_t entry = entries[i];
            if ((entry & kWaiting) != 0) continue;  // waiting to start, or a slot given up
            auto* b = reinterpret_cast<Behaviour*>(entry);
            try {
                if constexpr (After) static_cast<T*>(b)->T::onAfterFrame();
                else static_cast<T*>(b)->T::onFrame();
            } catch (const EngineError& e) {
                b->callFailed(After ? "after frame" : "frame", e);
            }
        }
    }
    /// Reports an engine error out of a per-frame call, as the engine's guard does.
    void callFailed(const char* call, const EngineError& e);

    const CallType* callType_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;
    bool live_ = false;  // onEnabled given and onDisabled not yet
    bool started_ = false;
    bool startQueued_ = false;
    bool frameCall_ = true;       // the type overrides onFrame, and its base never ran
    bool afterFrameCall_ = true;  // the same for onAfterFrame
    int frameSlot_ = -1;          // index in its type's per-frame list while live
    int afterFrameSlot_ = -1;     // index in its type's after-frame list while live
    int routines_ = 0;            // routines this behaviour owns
};

template <class T>
Ref<T> Behaviour::findFirstObjectOfType() const {
    return Ref<T>(
        static_cast<T*>(firstActiveOfType([](Component& c) { return dynamic_cast<T*>(&c) != nullptr; })));
}

/// The scene's view point: its object's world placement, looking along the
/// object's forward axis with its up axis up. One camera of a scene is the main one.
///
/// View space has x right, y up and z forward (the depth in front of the camera).
/// The projection maps the view volume to normalised device coordinates x and y
/// in -1..1 (y up) and z from -1 at the near plane to 1 at the far plane; clip w
/// is the depth. Matrices are for column vectors, stored column by column.
class Camera : public Behaviour {
    RD_COMPONENT(Camera)
public:
    bool isMain = true;
    /// Whether the 3D world is drawn through it. A camera that only carries
    /// the scene's ear (the sound lab's, which shows widgets alone) is not.
    bool drawsWorld = true;
    /// Vertical field of view, degrees, on a viewport of `minimumAspect` or
    /// wider. On a narrower one (a square window, an upright phone) the view
    /// keeps that aspect's width and grows taller instead of losing its sides.
    float fieldOfView = 60;
    float minimumAspect = 4.0f / 3;
    /// Distances of the near and far clipping planes, metres.
    float nearPlane = 0.1f;
    float farPlane = 2000;

    /// World to view space.
    Mat4 view() const;
    /// View space to clip space for a viewport `aspect` = width / height.
    Mat4 projection(float aspect) const;
    /// A world point in normalised device coordinates (x, y) with its depth in
    /// front of the camera as z; a depth at or below 0 lies behind the camera.
    Vec3 project(Vec3 world, float aspect) const;

protected:
    // On the engine's live list of cameras while enabled (platform/drawing.h).
    void onEnabled() override;
    void onDisabled() override;
};

}  // namespace rd
