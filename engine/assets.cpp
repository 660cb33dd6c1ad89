/*
 * Owns clips and mixer groups by name, hands clips out as ClipRefs built from raw pointers, and
 * has missing clips made on lookup.
 */
#include "engine/assets.h"

namespace rd {

Assets::Assets() : master_(std::make_unique<MixerGroup>("Master")) {}

MixerGroup& Assets::mixerGroup(const std::string& name) {
    std::unique_ptr<MixerGroup>& group = groups_[name];
    if (!group) group = std::make_unique<MixerGroup>(name, master_.get());
    return *group;
}

ClipRef Assets::addClip(std::shared_ptr<AudioClip> clip) {
    // Taken first, because the move below empties `clip`.
    const AudioClip* raw = clip.get();
    std::shared_ptr<AudioClip>& place = clips_[clip->name()];
    // Adding the same clip again replaces nothing, so it is not parked.
    if (place && place != clip) replaced_.push_back(std::move(place));
    place = std::move(clip);
    return ClipRef(raw);
}

ClipRef Assets::clip(const std::string& name) const {
    auto it = clips_.find(name);
    if (it == clips_.end() && maker_ && !making_) {
        making_ = true;  // the maker's own lookups do not ask it again
        maker_(const_cast<Assets&>(*this), name);
        making_ = false;
        // The maker may have added nothing, so this can still be the end.
        it = clips_.find(name);
    }
    return it == clips_.end() ? ClipRef() : ClipRef(it->second.get());
}

}  // namespace rd
