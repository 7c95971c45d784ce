#pragma once
// A notice across the top of the game scene, for what the player must know but that needs no
// answer: that progress cannot be saved (and why), or that a level could not be loaded. A
// notice is a line and an optional smaller second line (the reason, shortened near its start
// to fit); each shows for `showSeconds` of real time, one after the other; taps pass through.
// It watches the store's SaveProblem() and shows each new problem once.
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
    platform::Handle<platform::Text> detail;  // the second line
    float showSeconds = 6;                    // seconds of real time
    int maxDetailChars = 64;                  // a longer second line loses its middle
    std::string saveProblemText = "Progress cannot be saved";
    std::string levelFailedText = "Level {0} could not be loaded; on to level {1}";

    // The notice that level `failed` could not be loaded and `next` comes instead.
    void ShowLevelFailed(int failed, int next);
    // Queues a notice; shown at once when nothing else is.
    void Show(const std::string& text, const std::string& detailText = "");
    // The notice on screen now ("" when none) and its second line.
    const std::string& Current() const { return current_.text; }
    const std::string& CurrentDetail() const { return current_.detail; }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    struct Notice {
        std::string text, detail;
    };
    void Next();
    std::deque<Notice> queue_;
    Notice current_;
    double hideAt_ = 0;
    int seenSaveProblem_ = 0;
};
