/*
 * Messages sit in one queue per player under a single mutex, and a condition variable wakes the
 * streams that wait for them. Post checks a message, cuts it down to the fields a client reads and
 * queues it; Take removes the oldest, and Return puts one back. Shutdown sets a flag that ends
 * every wait.
 */
#include "push_stream.h"

#include <algorithm>
#include <boost/json.hpp>
#include <cctype>

namespace kelvara::devserver {

namespace json = boost::json;

// GUIDs that differ only in letter case must reach the same queue, so each lookup goes through
// this.
std::string PushStream::Key(const std::string& guid) {
    std::string k = guid;
    std::transform(k.begin(), k.end(), k.begin(), [](unsigned char c) { return std::tolower(c); });
    return k;
}

bool PushStream::Post(const std::string& message) {
    boost::system::error_code ec;
    json::value v = json::parse(message, ec);
    if (ec || !v.is_object()) return false;
    const json::object& o = v.as_object();
    const auto* guid = o.if_contains("UserGuid");
    // 36 is the length of a GUID written as 32 hex digits and four hyphens.
    if (!guid || !guid->is_string() || guid->as_string().size() != 36) return false;
    // Only the fields a client reads travel on; the player's GUID stays on the server.
    json::object out;
    for (const char* key : {"Title", "Body"})
        if (const auto* f = o.if_contains(key); f && f->is_string()) out[key] = *f;
    if (const auto* extra = o.if_contains("AdditionalData"); extra && extra->is_object())
        out["AdditionalData"] = *extra;
    {
        std::lock_guard lock(mutex_);
        waiting_[Key(std::string(guid->as_string()))].push_back({nextId_++, json::serialize(out)});
    }
    changed_.notify_all();
    return true;
}

std::optional<PushStream::Message> PushStream::Take(const std::string& guid, std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    const std::string key = Key(guid);
    auto ready = [&] {
        auto it = waiting_.find(key);
        return stopping_ || (it != waiting_.end() && !it->second.empty());
    };
    // A message for another player wakes this stream too, but fails the predicate, and the wait
    // goes on. Stopping wins over a waiting message, which stays queued.
    if (!changed_.wait_for(lock, wait, ready) || stopping_) return std::nullopt;
    auto& queue = waiting_[key];
    Message m = std::move(queue.front());
    queue.pop_front();
    return m;
}

void PushStream::Return(const std::string& guid, Message message) {
    std::lock_guard lock(mutex_);
    waiting_[Key(guid)].push_front(std::move(message));
}

size_t PushStream::Waiting(const std::string& guid) const {
    std::lock_guard lock(mutex_);
    auto it = waiting_.find(Key(guid));
    return it == waiting_.end() ? 0 : it->second.size();
}

void PushStream::Shutdown() {
    {
        // Changed under the mutex, so a Take between its check and its sleep cannot miss it.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
}

bool PushStream::Stopping() const {
    std::lock_guard lock(mutex_);
    return stopping_;
}

}  // namespace kelvara::devserver
