#pragma once
// The engine's arrays: indexing out of range raises IndexError instead of
// reading past the end.
#include <cstddef>
#include <initializer_list>
#include <vector>

#include "platform/errors.h"

namespace rd {

/// A growable array indexed from 0.
template <class T>
class Array {
public:
    Array() = default;
    Array(std::initializer_list<T> items) : items_(items) {}
    explicit Array(std::vector<T> items) : items_(std::move(items)) {}
    explicit Array(int count) : items_(static_cast<std::size_t>(count < 0 ? 0 : count)) {}

    int size() const { return static_cast<int>(items_.size()); }
    bool empty() const { return items_.empty(); }
    T& operator[](int i) { return items_[check(i)]; }
    const T& operator[](int i) const { return items_[check(i)]; }
    void push_back(T item) { items_.push_back(std::move(item)); }
    void clear() { items_.clear(); }
    void resize(int n) { items_.resize(static_cast<std::size_t>(n)); }

    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::size_t check(int i) const {
        if (i < 0 || i >= size()) throwIndexError(i, 0, size());
        return static_cast<std::size_t>(i);
    }
    std::vector<T> items_;
};

/// A fixed array of Count slots indexed First .. First + Count - 1, for the
/// game's numbered field families (araba1 .. araba61).
template <class T, int First, int Count>
class IndexedArray {
public:
    static constexpr int first = First;
    static constexpr int last = First + Count - 1;

    T& operator[](int i) { return items_[check(i)]; }
    const T& operator[](int i) const { return items_[check(i)]; }
    void fill(const T& v) {
        for (auto& item : items_) item = v;
    }

private:
    static std::size_t check(int i) {
        if (i < First || i > last) throwIndexError(i, First, Count);
        return static_cast<std::size_t>(i - First);
    }
    T items_[Count]{};
};

}  // namespace rd
