#pragma once
// Numbers to text the way labels show them.
#include <string>
#include <string_view>

namespace rd::text {

/// Plain decimal.
std::string fromInt(long long value);
/// General format, at most seven significant digits, trailing zeros dropped,
/// with the decimal separator of the process's locale (the C locale's '.' unless
/// the program selected another): 0.5, 2, 0.3333333.
std::string fromFloat(float value);
bool contains(std::string_view text, std::string_view part);

}  // namespace rd::text
