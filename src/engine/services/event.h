#pragma once
// A multicast event: handlers are called in the order they were added. Raising with no
// handler is fine; a handler may add or remove handlers (changes apply to the next raise).
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    int Add(Handler handler) {
        int id = nextId_++;
        handlers_->emplace_back(id, std::move(handler));
        return id;
    }
    int operator+=(Handler handler) { return Add(std::move(handler)); }
    void Remove(int id) {
        auto& hs = *handlers_;
        for (auto it = hs.begin(); it != hs.end(); ++it)
            if (it->first == id) {
                hs.erase(it);
                return;
            }
    }
    void RemoveAll() { handlers_->clear(); }
    size_t Count() const { return handlers_->size(); }

    void Invoke(Args... args) const {
        auto snapshot = *handlers_;  // a handler may change the list while we walk it
        for (auto& [id, h] : snapshot) h(args...);
    }
    void operator()(Args... args) const { Invoke(args...); }

private:
    std::shared_ptr<std::vector<std::pair<int, Handler>>> handlers_ =
        std::make_shared<std::vector<std::pair<int, Handler>>>();
    int nextId_ = 1;
};

}  // namespace engine
