#pragma once
// A one-line notice across the top of the game scene, for what the player must know but that
// needs no answer: that progress cannot be saved (and why), or that a level could not be
// loaded. Each notice shows for `showSeconds` of real time, one after the other; taps pass
// through it. It watches the store's SaveProblem() and shows each new problem once.
#include <deque>
#include <string>

#include "platform/core/Component.h"

namespace platform {
class Text;
}

class NoticeBanner : public platform::Component {
public:
    static NoticeBanner* Ins;

    platform::Handle<platform::GameObject> box;  // shown while a notice is up
    platform::Handle<platform::Text> label;
    float showSeconds = 6;                                       // seconds of real time
    std::string saveProblemText = "Progress cannot be saved: ";  // followed by the reason
    std::string levelFailedText = "Level {0} could not be loaded; on to level {1}";

    // The notice that level `failed` could not be loaded and `next` comes instead.
    void ShowLevelFailed(int failed, int next);
    // Queues `text`; shown at once when nothing else is.
    void Show(const std::string& text);
    // The notice on screen now, "" when none.
    const std::string& Current() const { return current_; }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Next();
    std::deque<std::string> queue_;
    std::string current_;
    double hideAt_ = 0;
    int seenSaveProblem_ = 0;
};
