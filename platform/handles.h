#pragma once
// Checked references to things the scene owns.
//
// Every scene object, component and asset carries a shared liveness flag. A Ref
// keeps the flag alive (never the target), so a reference to a destroyed target
// stays safe to test: it reads as unset from the moment of destruction, and using
// it raises NullReferenceError. The target's memory is freed by the engine at the
// end of the frame; the flag outlives it for as long as any Ref holds it.
#include <cstddef>
#include <memory>

#include "platform/errors.h"

namespace rd {

/// Blocks from the engine's pool of small blocks (engine/pool.h): what every
/// scene object and component allocates besides itself (its liveness flag, its
/// lists) comes out of it too, in order, and costs a pointer pop.
void* allocateSmall(std::size_t bytes);
void freeSmall(void* block, std::size_t bytes) noexcept;

template <class T>
struct SmallBlocks {
    using value_type = T;
    SmallBlocks() = default;
    template <class U>
    SmallBlocks(const SmallBlocks<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(allocateSmall(n * sizeof(T))); }
    void deallocate(T* block, std::size_t n) noexcept { freeSmall(block, n * sizeof(T)); }
};
template <class T, class U>
bool operator==(const SmallBlocks<T>&, const SmallBlocks<U>&) {
    return true;
}

struct Liveness {
    bool alive = true;
};

/// Owned by every engine object; hands out Refs and is cleared on destruction.
class Tracked {
public:
    Tracked() : life_(std::allocate_shared<Liveness>(SmallBlocks<Liveness>{})) {}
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
