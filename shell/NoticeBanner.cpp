#include "shell/NoticeBanner.h"

#include "platform/core/Engine.h"
#include "platform/store/Store.h"
#include "platform/ui/Text.h"

NoticeBanner* NoticeBanner::Ins = nullptr;

void NoticeBanner::Awake() {
    Ins = this;
    if (box) box->SetActive(false);
}

void NoticeBanner::OnDestroy() {
    if (Ins == this) Ins = nullptr;
}

void NoticeBanner::Show(const std::string& text) {
    if (text.empty()) return;
    queue_.push_back(text);
    if (current_.empty()) Next();
}

void NoticeBanner::ShowLevelFailed(int failed, int next) {
    std::string text = levelFailedText;
    for (auto [mark, value] : {std::pair{"{0}", failed}, std::pair{"{1}", next}})
        if (const size_t at = text.find(mark); at != std::string::npos) text.replace(at, 3, std::to_string(value));
    Show(text);
}

void NoticeBanner::Next() {
    current_.clear();
    if (queue_.empty()) {
        if (box) box->SetActive(false);
        return;
    }
    current_ = std::move(queue_.front());
    queue_.pop_front();
    hideAt_ = engine().time().realtime + showSeconds;
    if (label) label->text = current_;
    if (box) box->SetActive(true);
}

void NoticeBanner::Update() {
    auto& store = engine().Service<platform::Store>();
    if (store.SaveProblemSerial() != seenSaveProblem_) {
        seenSaveProblem_ = store.SaveProblemSerial();
        Show(saveProblemText + store.SaveProblem());
    }
    if (!current_.empty() && engine().time().realtime >= hideAt_) Next();
}
