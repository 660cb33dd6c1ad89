#pragma once
// A behaviour that writes every engine call it gets into a shared log, for
// pinning the call order down.
#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace rd::test {

using Log = std::vector<std::string>;

class Recorder : public Behaviour {
    RD_COMPONENT(Recorder)
public:
    Recorder(Log& log, std::string tag) : log_(&log), tag_(std::move(tag)) {}
    std::function<void()> onCreateDo, onStartDo, onFrameDo;

protected:
    void onCreate() override { note("create", onCreateDo); }
    void onEnabled() override { note("enable", nullptr); }
    void onStart() override { note("start", onStartDo); }
    void onFrame() override { note("frame", onFrameDo); }
    void onAfterFrame() override { note("after", nullptr); }
    void onDisabled() override { note("disable", nullptr); }

private:
    void note(const char* call, const std::function<void()>& then) {
        log_->push_back(tag_ + ":" + call);
        if (then) then();
    }
    Log* log_;
    std::string tag_;
};

/// Log entries that start with `prefix`, in order.
inline Log only(const Log& log, const std::string& prefix) {
    Log out;
    for (auto& l : log)
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

}  // namespace rd::test
