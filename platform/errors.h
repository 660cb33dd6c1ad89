#pragma once
// The engine's two reported errors. Game code never throws them itself: they come
// out of a checked handle or a checked array, and the engine catches them around
// every call it makes into game code (see docs/architecture.md, "Failure model").
#include <stdexcept>
#include <string>

namespace rd {

/// Base of the errors the engine catches and reports. Anything else is a genuine
/// programming error and is never caught.
class EngineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    virtual const char* kind() const noexcept = 0;
};

/// Use of a reference that is unset, or whose target was destroyed.
class NullReferenceError : public EngineError {
public:
    using EngineError::EngineError;
    const char* kind() const noexcept override { return "NullReferenceError"; }
};

/// An index outside one of the engine's arrays.
class IndexError : public EngineError {
public:
    using EngineError::EngineError;
    const char* kind() const noexcept override { return "IndexError"; }
};

[[noreturn]] void throwNullReference(const char* what);
[[noreturn]] void throwIndexError(long long index, long long first, long long count);

}  // namespace rd
