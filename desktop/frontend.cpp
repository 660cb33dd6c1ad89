#include "desktop/frontend.h"

#include <cmath>
#include <cstdlib>
#include <ostream>

#include "engine/engine.h"

namespace rd::desk {

bool parseSize(const std::string& text, int& width, int& height) {
    const std::size_t x = text.find('x');
    if (x == std::string::npos) return false;
    char* end = nullptr;
    const long w = std::strtol(text.c_str(), &end, 10);
    if (end != text.c_str() + x) return false;
    const long h = std::strtol(text.c_str() + x + 1, &end, 10);
    if (*end != '\0' || x + 1 == text.size()) return false;
    if (w < 16 || h < 16 || w > 8192 || h > 8192) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

Desktop::Desktop(Engine& engine, int width, int height)
    : screenshots_(std::make_unique<Screenshots>(width, height, &observer_)) {
    observer_.attach(engine);
}

Desktop::~Desktop() = default;

void Desktop::addRunnerWords(RunnerExtensions& ext) {
    ext.commands.push_back({"frame", [](Engine& engine, const std::vector<std::string>& args, std::ostream&) {
                                char* end = nullptr;
                                const double s = args.size() == 1 ? std::strtod(args[0].c_str(), &end) : -1;
                                if (args.size() != 1 || *end != '\0' || !std::isfinite(s) || s < 0 || s > 10)
                                    return std::string("usage: frame SECONDS (0..10)");
                                engine.frame(static_cast<float>(s));
                                return std::string();
                            }});
    ext.commands.push_back({"seed", [](Engine& engine, const std::vector<std::string>& args, std::ostream&) {
                                char* end = nullptr;
                                const long n = args.size() == 1 ? std::strtol(args[0].c_str(), &end, 10) : -1;
                                if (args.size() != 1 || *end != '\0' || n < 0 || n > 0xffffffffL)
                                    return std::string("usage: seed N (a non-negative integer)");
                                engine.random().seed(static_cast<std::uint32_t>(n));
                                return std::string();
                            }});
    ext.commands.push_back({"screenshot", [this](Engine& engine, const std::vector<std::string>& args, std::ostream&) {
                                if (args.size() != 1) return std::string("usage: screenshot FILE.png");
                                const std::string error = screenshots_->write(engine, args[0]);
                                return error.empty() ? error : "screenshot " + args[0] + ": " + error;
                            }});
}

}  // namespace rd::desk
