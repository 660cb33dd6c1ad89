#include "platform/text.h"

#include <clocale>
#include <cstdio>
#include <cstring>

namespace rd::text {

std::string fromInt(long long value) { return std::to_string(value); }

std::string fromFloat(float value) {
    char buf[48];
    // %g already drops trailing zeros; it follows the C library's locale for the separator.
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(value));
    return buf;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

}  // namespace rd::text
