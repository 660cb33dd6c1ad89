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
#include <string_view>

#include "platform/objects.h"
#include "platform/routines.h"

namespace rd {

class Time;
class SceneManager;
class Keyboard;
class Random;
class Camera;
class AudioListener;
class Selectable;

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
    /// The base versions of the two per-frame calls tell the engine that this
    /// behaviour does not need them, and the engine stops making them. An
    /// override never calls them.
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
    Random& random() const;
    /// The main camera of the loaded scene, or unset.
    Ref<Camera> mainCamera() const;
    /// The first T on an active object of the loaded scene, in hierarchy order.
    template <class T>
    Ref<T> findFirstObjectOfType() const;

private:
    friend class Engine;
    Component* firstActiveOfType(bool (*match)(Component&)) const;

    bool enabled_ = true;
    bool created_ = false;
    bool live_ = false;  // onEnabled given and onDisabled not yet
    bool started_ = false;
    bool startQueued_ = false;
    bool frameCall_ = true;       // false once the base onFrame ran: the type has none
    bool afterFrameCall_ = true;  // the same for onAfterFrame
    int frameSlot_ = -1;          // index in the engine's per-frame list while live
    int afterFrameSlot_ = -1;     // index in its after-frame list while live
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
    /// Vertical field of view, degrees.
    float fieldOfView = 60;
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
};

}  // namespace rd
