#pragma once
// Checked references to things the scene owns.
//
// Every scene object, component and asset carries a shared liveness flag. A Ref
// keeps the flag alive (never the target), so a reference to a destroyed target
// stays safe to test: it reads as unset from the moment of destruction, and using
// it raises NullReferenceError. The target's memory is freed by the engine at the
// end of the frame; the flag outlives it for as long as any Ref holds it.
#include <memory>

#include "platform/errors.h"

namespace rd {

struct Liveness {
    bool alive = true;
};

/// Owned by every engine object; hands out Refs and is cleared on destruction.
class Tracked {
public:
    Tracked() : life_(std::make_shared<Liveness>()) {}
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;
    virtual ~Tracked() { life_->alive = false; }

    bool alive() const { return life_->alive; }
    const std::shared_ptr<Liveness>& liveness() const { return life_; }

protected:
    void markDestroyed() { life_->alive = false; }

private:
    std::shared_ptr<Liveness> life_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : target_(target), life_(target ? target->liveness() : nullptr) {}
    Ref(T& target) : Ref(&target) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : target_(other.get()), life_(other.get() ? other.get()->liveness() : nullptr) {}

    /// True while set and not destroyed.
    explicit operator bool() const { return target_ && life_->alive; }
    bool isSet() const { return static_cast<bool>(*this); }

    /// The target, or a NullReferenceError when unset or destroyed.
    T& operator*() const { return deref(); }
    T* operator->() const { return &deref(); }
    /// The raw target or nullptr, without raising: for the engine and for tests.
    T* get() const { return *this ? target_ : nullptr; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }

private:
    T& deref() const {
        if (!*this) throwNullReference(target_ ? "reference to a destroyed object" : "unset reference");
        return *target_;
    }

    T* target_ = nullptr;
    std::shared_ptr<Liveness> life_;
};

}  // namespace rd
