/*
 * Notices wait in a first-in, first-out queue, with the one on screen held apart in current_,
 * whose empty text means that nothing is shown. Show appends and starts the queue only when idle;
 * Update calls Next once the time is up, and Next takes the front notice or hides the box. Store
 * problems enter by the same path.
 */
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

void NoticeBanner::Show(const std::string& text, const std::string& detailText) {
    // An empty text in current_ would read as no notice, so it never enters the queue.
    if (text.empty()) return;
    std::string shown = detailText;
    // Cut at a character boundary: a UTF-8 continuation byte never starts or ends a part.
    if (maxDetailChars > 3 && shown.size() > static_cast<size_t>(maxDetailChars)) {
        // The end of a reason says most ("... belongs to user 1001"): it keeps two thirds.
        size_t head = static_cast<size_t>(maxDetailChars - 3) / 3;
        // With the default 64, head is 61 / 3 = 20 and the tail keeps 41 bytes, 64 with the dots;
        // the loops below can only shorten that.
        size_t tail = shown.size() - (static_cast<size_t>(maxDetailChars - 3) - head);
        while (head > 0 && (static_cast<unsigned char>(shown[head]) & 0xC0) == 0x80) --head;
        while (tail < shown.size() && (static_cast<unsigned char>(shown[tail]) & 0xC0) == 0x80) ++tail;
        shown = shown.substr(0, head) + "..." + shown.substr(tail);
    }
    queue_.push_back({text, shown});
    if (current_.text.empty()) Next();
}

void NoticeBanner::ShowLevelFailed(int failed, int next) {
    std::string text = levelFailedText;
    for (auto [mark, value] : {std::pair{"{0}", failed}, std::pair{"{1}", next}})
        if (const size_t at = text.find(mark); at != std::string::npos) text.replace(at, 3, std::to_string(value));
    Show(text);
}

void NoticeBanner::Next() {
    current_ = {};
    if (queue_.empty()) {
        if (box) box->SetActive(false);
        return;
    }
    current_ = std::move(queue_.front());
    queue_.pop_front();
    hideAt_ = engine().time().realtime + showSeconds;
    if (label) label->text = current_.text;
    if (detail) detail->text = current_.detail;
    if (box) box->SetActive(true);
}

void NoticeBanner::Update() {
    auto& store = engine().Service<platform::Store>();
    if (store.SaveProblemSerial() != seenSaveProblem_) {
        // Noted before showing, so the same problem is not queued again on the next frame.
        seenSaveProblem_ = store.SaveProblemSerial();
        Show(saveProblemText, store.SaveProblem());
    }
    if (!current_.text.empty() && engine().time().realtime >= hideAt_) Next();
}
