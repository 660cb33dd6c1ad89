#pragma once
// Scene objects and their components.
//
// A scene object has a name, a parent, ordered children, its own active flag and
// an ordered list of components. It is active in the hierarchy when it and every
// ancestor are active. The scene owns all of it; game code holds Refs.
#include <cmath>
#include <cstddef>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/arrays.h"
#include "platform/handles.h"
#include "platform/maths.h"

namespace rd {

class Engine;
class Scene;
class SceneObject;
class Component;
class Behaviour;
using ObjectRef = Ref<SceneObject>;

/// Placement of an object relative to its parent: a position and an orientation,
/// with the world placement they imply. The world values are cached: a change to
/// an object's local values marks it and its subtree for recomputation, and the
/// next world read recomputes only the chain that asked.
class Transform {
public:
    explicit Transform(SceneObject& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    // --- local, relative to the parent ----------------------------------------
    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 p);
    Orientation localOrientation() const { return localOrientation_; }
    void setLocalOrientation(Orientation o);
    /// The heading alone (radians about the vertical axis; 0 faces +z).
    float localYaw() const { return localOrientation_.yaw; }
    void setLocalYaw(float yaw);
    void setLocal(Vec3 position, Orientation orientation);

    // --- world, cached -----------------------------------------------------------
    Vec3 position() const {
        if (positionDirty_) computePosition();
        return worldPosition_;
    }
    const Basis& rotation() const {
        if (rotationDirty_) computeRotation();
        return worldRotation_;
    }
    Vec3 right() const { return rotation().right; }
    Vec3 up() const { return rotation().up; }
    Vec3 forward() const { return rotation().forward; }
    /// The world heading. While every ancestor is upright (no pitch or roll) it
    /// is the exact sum of the local yaws, unwrapped; otherwise it is read off
    /// the world axes, in -pi..pi.
    float yaw() const;
    /// A point given in this object's frame, in world coordinates.
    Vec3 transformPoint(Vec3 local) const { return position() + rotation().apply(local); }
    Vec3 transformDirection(Vec3 local) const { return rotation().apply(local); }
    /// A world point in this object's frame.
    Vec3 inverseTransformPoint(Vec3 world) const { return rotation().applyInverse(world - position()); }
    Mat4 localToWorld() const { return Mat4::placement(rotation(), position()); }

private:
    friend class SceneObject;
    void changed();
    const Basis& localRotation() const;
    void computePosition() const;
    void computeRotation() const;

    SceneObject* owner_;
    Vec3 localPosition_;
    Orientation localOrientation_;
    bool turned_ = false;  // localOrientation_ is not the identity
    // Position and rotation are cached apart: a position read below an object
    // that only moved needs no trigonometry, and the local rotation's is done
    // once per change at most, when a rotation is read.
    mutable bool localStale_ = false;
    mutable bool positionDirty_ = true;
    mutable bool rotationDirty_ = true;
    mutable bool cleanBelow_ = false;  // a child has computed a value since changed() last walked them
    mutable Basis localRotation_;
    mutable Vec3 worldPosition_;
    mutable Basis worldRotation_;
};

/// Collects a component's observable state as `key=value` pairs, for the
/// runner's `print` and for tests.
class Fields {
public:
    template <class V>
    Fields& add(std::string_view key, const V& value) {
        std::ostringstream s;
        if constexpr (std::is_same_v<V, bool>) s << (value ? 1 : 0);
        else s << value;
        pairs_.emplace_back(std::string(key), s.str());
        return *this;
    }
    Fields& add(std::string_view key, float value);
    Fields& add(std::string_view key, double value) { return add(key, static_cast<float>(value)); }
    std::string str() const;

private:
    std::vector<std::pair<std::string, std::string>> pairs_;
};

/// Declares a component's type name, which `print`, `printall` and the error
/// log use.
/// The engine's passes call a behaviour's own per-frame calls directly, not
/// through the virtual table, from Behaviour; hence the friend.
#define RD_COMPONENT(Name)                               \
    friend class ::rd::Behaviour;                        \
                                                         \
public:                                                  \
    static constexpr std::string_view kTypeName = #Name; \
    std::string_view typeName() const override { return kTypeName; }

/// Anything attached to a scene object.
class Component : public Tracked {
public:
    ~Component() override = default;
    /// From the engine's pool of small blocks (engine/pool.h).
    static void* operator new(std::size_t bytes);
    static void operator delete(void* block, std::size_t bytes) noexcept;
    virtual std::string_view typeName() const = 0;
    /// Observable state for `print`; overrides call their base first.
    virtual void describe(Fields&) const {}
    /// This component as a behaviour, or null: cheaper than a cast on the engine's hot paths.
    virtual Behaviour* asBehaviour() { return nullptr; }

    SceneObject& object() const { return *owner_; }
    Transform& transform() const;
    Engine& engine() const;

private:
    friend class Engine;
    friend class SceneObject;
    SceneObject* owner_ = nullptr;
};

class SceneObject : public Tracked {
public:
    SceneObject(Engine& engine, std::string name) : engine_(&engine), name_(std::move(name)) {}
    ~SceneObject() override;
    /// From the engine's pool of small blocks (engine/pool.h).
    static void* operator new(std::size_t bytes);
    static void operator delete(void* block, std::size_t bytes) noexcept;

    const std::string& name() const { return name_; }
    /// The slash-separated names from the root object down to this one.
    std::string path() const;
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Vec3 worldPosition() const { return transform_.position(); }
    float worldYaw() const { return transform_.yaw(); }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    /// Activates or deactivates this object with its subtree. Asking for the
    /// state it already has changes nothing and calls nothing.
    void setActive(bool active);

    /// The parent object; unset for a root object.
    ObjectRef parent() const;
    int childCount() const { return static_cast<int>(children_.size()); }
    /// Child by index; IndexError outside 0 .. childCount() - 1.
    ObjectRef child(int index) const;
    /// The same child as a plain reference, for a loop run every physics step
    /// that holds it no longer than it looks: it takes no share in the child's liveness.
    const SceneObject& childAt(int index) const {
        if (index < 0 || index >= childCount()) throwIndexError(index, 0, childCount());
        return *children_[static_cast<std::size_t>(index)];
    }
    /// A descendant by a slash-separated path of names; unset when none.
    ObjectRef find(std::string_view path) const;
    /// A new child object, appended after the existing children.
    ObjectRef createChild(std::string name);

    int componentCount() const { return static_cast<int>(components_.size()); }
    Component& component(int index) const { return *components_[static_cast<std::size_t>(index)]; }

    /// The first component of type T on this object (disabled ones included).
    template <class T>
    Ref<T> getComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return Ref<T>(t);
        return {};
    }
    /// The first T on this object or its active descendants, depth first.
    template <class T>
    Ref<T> getComponentInChildren() const {
        Ref<T> found;
        walkActive([&](const SceneObject& o) {
            found = o.getComponent<T>();
            return !found;
        });
        return found;
    }
    /// Every T on this object and its active descendants, in hierarchy order.
    template <class T>
    Array<Ref<T>> getComponentsInChildren() const {
        Array<Ref<T>> all;
        walkActive([&](const SceneObject& o) {
            for (auto& c : o.components_)
                if (auto* t = dynamic_cast<T*>(c.get())) all.push_back(Ref<T>(t));
            return true;
        });
        return all;
    }
    /// The T on this object or its nearest ancestor carrying one.
    template <class T>
    Ref<T> getComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->parent_)
            if (auto r = o->getComponent<T>()) return r;
        return {};
    }
    /// Adds a component. On an object that is live in a running scene it gets its
    /// creation and enabled calls at once; its start call comes in the next start pass.
    template <class T, class... Args>
    Ref<T> addComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        if constexpr (std::is_base_of_v<Behaviour, T>) raw->template bindCallType<T>();
        attach(std::move(c));
        return Ref<T>(raw);
    }

    Engine& engine() const { return *engine_; }

private:
    friend class Engine;
    friend class Transform;
    void attach(std::unique_ptr<Component> c);
    /// Visits this object and its active descendants in hierarchy order while
    /// `visit` returns true. Skips this object itself when it is inactive.
    template <class F>
    bool walkActive(F&& visit) const {
        if (!activeInHierarchy_) return true;
        if (!visit(*this)) return false;
        for (auto& c : children_)
            if (!c->walkActive(visit)) return false;
        return true;
    }

    Engine* engine_;
    std::string name_;
    Transform transform_{*this};
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    SceneObject* parent_ = nullptr;
    std::vector<std::unique_ptr<SceneObject>, SmallBlocks<std::unique_ptr<SceneObject>>> children_;
    std::vector<std::unique_ptr<Component>, SmallBlocks<std::unique_ptr<Component>>> components_;
};

}  // namespace rd

namespace rd {
/// Destroys an object with its subtree, or one component: disabled calls first,
/// then every reference tests unset at once; memory goes at the end of the frame.
void destroy(SceneObject& object);
void destroy(Component& component);
}  // namespace rd
