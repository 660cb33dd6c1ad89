#pragma once
// Assets that outlive scenes: audio clips and the mixer groups.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"

namespace rd {

class Assets {
public:
    Assets();
    /// Adds (or replaces) a clip under its name. A replaced clip stays alive,
    /// still playing wherever it was set, until the next scene load.
    ClipRef addClip(std::shared_ptr<AudioClip> clip);
    /// Frees the replaced clips: the engine calls it when a scene is unloaded.
    void dropReplaced() { replaced_.clear(); }
    /// The clip of that name, or unset.
    ClipRef clip(const std::string& name) const;
    int clipCount() const { return static_cast<int>(clips_.size()); }
    template <class F>
    void forEachClip(F&& f) const {
        for (auto& [name, c] : clips_) f(*c);
    }

    /// The group every other group feeds.
    MixerGroup& master() { return *master_; }
    /// The group of that name under the master, made on first use. The game
    /// names its own groups (scenes/).
    MixerGroup& mixerGroup(const std::string& name);

private:
    std::map<std::string, std::shared_ptr<AudioClip>> clips_;
    std::vector<std::shared_ptr<AudioClip>> replaced_;
    std::unique_ptr<MixerGroup> master_;
    std::map<std::string, std::unique_ptr<MixerGroup>, std::less<>> groups_;
};

}  // namespace rd
