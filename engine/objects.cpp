// Scene objects, components and behaviours: the parts of the platform API that
// reach into the engine.
#include "platform/objects.h"

#include <atomic>
#include <cmath>
#include <cstdio>

#include "engine/engine.h"
#include "platform/components.h"
#include "platform/fmath.h"

namespace rd {

[[noreturn]] void throwNullReference(const char* what) { throw NullReferenceError(what); }

[[noreturn]] void throwIndexError(long long index, long long first, long long count) {
    throw IndexError("index " + std::to_string(index) + " outside " + std::to_string(first) + ".." +
                     std::to_string(first + count - 1));
}

Fields& Fields::add(std::string_view key, float value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(value));
    pairs_.emplace_back(std::string(key), buf);
    return *this;
}

std::string Fields::str() const {
    std::string s;
    for (auto& [k, v] : pairs_) {
        if (!s.empty()) s += ' ';
        s += k + '=' + v;
    }
    return s;
}

Transform& Component::transform() const { return owner_->transform(); }
Engine& Component::engine() const { return owner_->engine(); }

SceneObject::~SceneObject() { markDestroyed(); }

std::string SceneObject::path() const {
    if (!parent_) return name_;
    const std::string above = parent_->path();
    return above.empty() ? name_ : above + '/' + name_;
}

void Transform::setLocalPosition(Vec3 p) {
    localPosition_ = p;
    changed();
}

void Transform::setLocalOrientation(Orientation o) {
    localOrientation_ = o;
    turned_ = !(o == Orientation{});
    localStale_ = true;
    changed();
}

void Transform::setLocalYaw(float yaw) {
    Orientation o = localOrientation_;
    o.yaw = yaw;
    setLocalOrientation(o);
}

void Transform::setLocal(Vec3 position, Orientation orientation) {
    localPosition_ = position;
    setLocalOrientation(orientation);
}

void Transform::changed() {
    // A clean value below an object needs the object's rotation (a child's
    // position is the parent's plus the child's offset turned by the parent),
    // and computing it computed that first; so below an object whose rotation
    // is dirty, everything is dirty already. A car whose position alone is read
    // between its physics steps walks none of its subtree.
    if (rotationDirty_) {
        positionDirty_ = true;
        return;
    }
    positionDirty_ = rotationDirty_ = true;
    // Only children that computed a value since the last walk can be clean:
    // the rest (a car's idle sound packs, its hidden panels) are not visited.
    if (!cleanBelow_) return;
    cleanBelow_ = false;
    for (auto& child : owner_->children_) child->transform_.changed();
}

const Basis& Transform::localRotation() const {
    if (localStale_) {
        localRotation_ = Basis::from(localOrientation_);
        localStale_ = false;
    }
    return localRotation_;
}

void Transform::computeRotation() const {
    const SceneObject* parent = owner_->parent_;
    if (parent) parent->transform_.cleanBelow_ = true;
    if (!parent) worldRotation_ = localRotation();
    else if (!turned_) worldRotation_ = parent->transform_.rotation();
    else worldRotation_ = parent->transform_.rotation() * localRotation();
    rotationDirty_ = false;
}

void Transform::computePosition() const {
    const SceneObject* parent = owner_->parent_;
    if (!parent) {
        worldPosition_ = localPosition_;
    } else {
        const Transform& p = parent->transform_;
        p.cleanBelow_ = true;
        worldPosition_ = p.position() + p.rotation().apply(localPosition_);
    }
    positionDirty_ = false;
}

float Transform::yaw() const {
    const SceneObject* parent = owner_->parent_;
    if (!parent) return localOrientation_.yaw;
    // Below an upright parent the heading is the sum of the yaws, exactly;
    // below a tilted one it is read off the axes.
    const Transform& p = parent->transform_;
    if (p.rotation().upright()) return p.yaw() + localOrientation_.yaw;
    const Basis& r = rotation();
    const bool vertical = std::fabs(r.forward.y) > 0.9999f;
    const Vec3 ahead = vertical ? r.up * (r.forward.y < 0 ? 1.0f : -1.0f) : r.forward;
    return fmath::atan2(ahead.x, ahead.z);
}

void SceneObject::setActive(bool active) { engine_->objectActivated(*this, active); }

ObjectRef SceneObject::parent() const {
    // The scene's hidden root is nobody's parent as far as game code can see.
    if (!parent_ || !parent_->parent_) return {};
    return ObjectRef(parent_);
}

ObjectRef SceneObject::child(int index) const {
    if (index < 0 || index >= childCount()) throwIndexError(index, 0, childCount());
    return ObjectRef(children_[static_cast<std::size_t>(index)].get());
}

ObjectRef SceneObject::find(std::string_view path) const {
    const SceneObject* at = this;
    while (!path.empty() && at) {
        const auto slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        const SceneObject* next = nullptr;
        for (auto& c : at->children_)
            if (c->name_ == name) {
                next = c.get();
                break;
            }
        at = next;
    }
    return ObjectRef(const_cast<SceneObject*>(at == this ? nullptr : at));
}

ObjectRef SceneObject::createChild(std::string name) {
    auto child = std::make_unique<SceneObject>(*engine_, std::move(name));
    child->parent_ = this;
    child->activeInHierarchy_ = activeInHierarchy_;
    SceneObject* raw = child.get();
    children_.push_back(std::move(child));
    return ObjectRef(raw);
}

void SceneObject::attach(std::unique_ptr<Component> c) {
    c->owner_ = this;
    Component& added = *c;
    components_.push_back(std::move(c));
    engine_->componentAdded(added);
}

void destroy(SceneObject& object) { object.engine().destroyObject(object); }
void destroy(Component& component) { component.engine().destroyComponent(component); }

void Behaviour::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    engine().updateLifecycle(*this);
}

bool Behaviour::isActiveAndEnabled() const { return alive() && enabled_ && object().activeInHierarchy(); }

// The base versions. The passes never reach them (addComponent<T> sees which
// calls T overrides); an override that calls one gives up that call for good.
void Behaviour::onFrame() {
    frameCall_ = false;
    engine().dropCall(engine().frameCalls_, frameSlot_, *this);
}

void Behaviour::onAfterFrame() {
    afterFrameCall_ = false;
    engine().dropCall(engine().afterFrameCalls_, afterFrameSlot_, *this);
}

int Behaviour::newCallTypeId() {
    static std::atomic<int> next{0};
    return next++;
}

void Behaviour::callFailed(const char* call, const EngineError& e) {
    engine().report(this, call, std::string(e.kind()) + ": " + e.what());
}

void Behaviour::startRoutine(Routine routine) { engine().startRoutine(*this, std::move(routine)); }
Time& Behaviour::time() const { return engine().time(); }
SceneManager& Behaviour::scenes() const { return engine(); }
Keyboard& Behaviour::keyboard() const { return engine().keyboard(); }
Gamepad& Behaviour::gamepad() const { return engine().gamepad(); }
Tilt& Behaviour::tilt() const { return engine().tilt(); }
Random& Behaviour::random() const { return engine().random(); }
const Screen& Behaviour::screen() const { return engine().screen(); }
Ref<Camera> Behaviour::mainCamera() const { return engine().mainCamera(); }
Component* Behaviour::firstActiveOfType(bool (*match)(Component&)) const {
    return engine().firstActive(match);
}

}  // namespace rd
