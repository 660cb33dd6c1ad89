// std::bit_cast for a C++ library that lacks it (emscripten 3.1.6's), from the
// compiler's own builtin. Included ahead of every file of the web build.
#pragma once
#include <version>
#if !defined(__cpp_lib_bit_cast)
#include <bit>
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
