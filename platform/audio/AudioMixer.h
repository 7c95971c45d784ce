#pragma once
// The mixer: a tree of groups under "Master", each with a volume in decibels, and named
// parameters that expose a group's volume to code ("MusicVol", "SFXVol"). A source routed to
// a group is heard at its own volume times the gains of the group and every group above it.
// The mixer is an asset shared by the scene (AudioMixerRef); groups live as long as the mixer.
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class AudioMixerGroup {
public:
    std::string name;
    std::string path;  // names from the root, "Master/SFX"
    float volumeDb = 0;
    AudioMixerGroup* parent = nullptr;

    // Product of 10^(dB/20) of this group and every parent; a group at -80 dB or below is
    // silent, so the product is 0.
    float EffectiveGain() const;
};

class AudioMixer {
public:
    static constexpr float kMinDb = -80;
    static constexpr float kMaxDb = 20;

    AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // Adds a group under `parent` (nullptr: under "Master"). A group of that name already
    // under the parent is returned as it is; a parent of another mixer gives nullptr.
    AudioMixerGroup* AddGroup(const std::string& name, AudioMixerGroup* parent = nullptr);
    AudioMixerGroup* Master() { return groups_.front().get(); }
    // Groups whose path ends in the whole names of `path` ("SFX", "Master/SFX"), each followed
    // by the groups below it, in tree order; "" matches every group.
    std::vector<AudioMixerGroup*> FindMatchingGroups(const std::string& path) const;

    // Names the group's volume as a dB parameter; a later call with the same name rebinds it.
    void ExposeParameter(const std::string& name, AudioMixerGroup* group);
    // Sets an exposed parameter, clamped to [-80, 20] dB. False, and nothing changes, when
    // the name is not exposed or the value is not a number.
    bool SetFloat(const std::string& name, float db);
    // False (and `db` untouched) when the name is not exposed.
    bool GetFloat(const std::string& name, float& db) const;

    const std::vector<std::unique_ptr<AudioMixerGroup>>& Groups() const { return groups_; }

private:
    bool Owns(const AudioMixerGroup* g) const;
    std::vector<std::unique_ptr<AudioMixerGroup>> groups_;  // parents before children
    std::map<std::string, AudioMixerGroup*> parameters_;
};
using AudioMixerRef = std::shared_ptr<AudioMixer>;

// Decibels to a linear gain; -80 dB and below is 0.
float DbToGain(float db);

}  // namespace platform
