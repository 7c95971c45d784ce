/*
 * Stores the groups in one flat vector in depth-first order, while parent pointers carry the tree.
 * AddGroup keeps that order and FindMatchingGroups relies on it. Parameters are names mapped to
 * group pointers, so SetFloat writes the same volumeDb that EffectiveGain reads on its next call.
 */
#include "platform/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace platform {

float DbToGain(float db) {
    if (!(db > AudioMixer::kMinDb)) return 0;  // NaN counts as silent too
    // 20 dB is a factor of ten: -20 gives 0.1, 0 gives 1 and 20 gives 10.
    return std::pow(10.f, db / 20.f);
}

float AudioMixerGroup::EffectiveGain() const {
    float gain = 1;
    for (const AudioMixerGroup* g = this; g; g = g->parent) gain *= DbToGain(g->volumeDb);
    return gain;
}

AudioMixer::AudioMixer() {
    auto master = std::make_unique<AudioMixerGroup>();
    master->name = "Master";
    master->path = "Master";
    // Master() returns the front element, so this group must go in first; AddGroup inserts only
    // after a parent and never displaces it.
    groups_.push_back(std::move(master));
}

bool AudioMixer::Owns(const AudioMixerGroup* g) const {
    return std::any_of(groups_.begin(), groups_.end(), [g](const auto& o) { return o.get() == g; });
}

AudioMixerGroup* AudioMixer::AddGroup(const std::string& name, AudioMixerGroup* parent) {
    if (!parent) {
        // Only without a parent does this name mean the root; under an explicit parent it is an
        // ordinary child name.
        if (name == "Master") return Master();
        parent = Master();
    }
    if (!Owns(parent)) return nullptr;
    for (auto& g : groups_)
        if (g->parent == parent && g->name == name) return g.get();
    auto g = std::make_unique<AudioMixerGroup>();
    g->name = name;
    g->path = parent->path + "/" + name;
    g->parent = parent;
    // Kept in tree order: after the parent's last descendant.
    auto at = std::find_if(groups_.begin(), groups_.end(), [parent](const auto& o) { return o.get() == parent; });
    auto below = [parent](const AudioMixerGroup* x) {
        for (; x; x = x->parent)
            if (x == parent) return true;
        return false;
    };
    // With Master, A, A/X, B, adding Y under A starts at A/X, passes it because its parent is A,
    // and stops at B, so Y lands between them.
    ++at;
    while (at != groups_.end() && below((*at)->parent)) ++at;
    return groups_.insert(at, std::move(g))->get();
}

std::vector<AudioMixerGroup*> AudioMixer::FindMatchingGroups(const std::string& path) const {
    auto matches = [&path](const AudioMixerGroup& g) {
        if (path.empty() || g.path == path) return true;
        // The suffix must start right after a slash: "SFX" matches "Master/SFX" but not
        // "Master/MySFX".
        return g.path.size() > path.size() && g.path.compare(g.path.size() - path.size(), path.size(), path) == 0 &&
               g.path[g.path.size() - path.size() - 1] == '/';
    };
    std::vector<AudioMixerGroup*> out;
    // Tree order puts every group right after its ancestors, so one pass finds each match
    // followed by its subtree.
    for (auto& g : groups_) {
        bool hit = false;
        for (const AudioMixerGroup* x = g.get(); x && !hit; x = x->parent) hit = matches(*x);
        if (hit) out.push_back(g.get());
    }
    return out;
}

void AudioMixer::ExposeParameter(const std::string& name, AudioMixerGroup* group) {
    if (name.empty() || !group || !Owns(group)) return;
    parameters_[name] = group;
}

bool AudioMixer::SetFloat(const std::string& name, float db) {
    auto it = parameters_.find(name);
    // NaN is refused here because clamp would let it through into volumeDb.
    if (it == parameters_.end() || std::isnan(db)) return false;
    it->second->volumeDb = std::clamp(db, kMinDb, kMaxDb);
    return true;
}

bool AudioMixer::GetFloat(const std::string& name, float& db) const {
    auto it = parameters_.find(name);
    if (it == parameters_.end()) return false;
    db = it->second->volumeDb;
    return true;
}

}  // namespace platform
