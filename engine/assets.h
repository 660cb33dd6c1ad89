#pragma once
// Assets that outlive scenes: audio clips and the mixer groups.
#include <functional>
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
    /// The clip of that name, or unset. A name not there yet is first offered
    /// to the clip maker, which may add it (and its relatives) on demand.
    ClipRef clip(const std::string& name) const;
    /// Called with a name that is looked up and missing; adds what it can make.
    /// Clips that are costly and often unused (the engine packs) are made so,
    /// when first needed, rather than all at start-up.
    using ClipMaker = std::function<void(Assets&, const std::string& name)>;
    void setClipMaker(ClipMaker maker) { maker_ = std::move(maker); }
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
    // A lookup may make a clip on demand, so the map changes under const calls.
    mutable std::map<std::string, std::shared_ptr<AudioClip>> clips_;
    std::vector<std::shared_ptr<AudioClip>> replaced_;
    ClipMaker maker_;
    mutable bool making_ = false;
    std::unique_ptr<MixerGroup> master_;
    std::map<std::string, std::unique_ptr<MixerGroup>, std::less<>> groups_;
};

}  // namespace rd
