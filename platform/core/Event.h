#pragma once
// A multicast event. Connect returns an id; Disconnect removes it. Handlers connected or
// disconnected while the event fires take effect from the next Invoke.
#include <functional>
#include <utility>
#include <vector>

namespace platform {

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;
    int Connect(Handler h) {
        handlers_.emplace_back(next_, std::move(h));
        return next_++;
    }
    void Disconnect(int id) {
        for (auto& [hid, h] : handlers_)
            if (hid == id) h = nullptr;
    }
    void Invoke(Args... args) {
        auto copy = handlers_;
        for (auto& [id, h] : copy) {
            if (!h) continue;
            bool still = false;
            for (auto& [cid, ch] : handlers_)
                if (cid == id && ch) still = true;
            if (still) h(args...);
        }
        std::erase_if(handlers_, [](const auto& p) { return !p.second; });
    }
    size_t Count() const { return handlers_.size(); }

private:
    int next_ = 1;
    std::vector<std::pair<int, Handler>> handlers_;
};

}  // namespace platform
