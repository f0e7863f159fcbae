#pragma once
// Push delivery of the reference server: a message sent to the push endpoint that is a JSON
// object naming a player ("UserGuid") waits here for that player's event stream, and stays until
// a stream has taken it, so a player who is away gets it on the next connection.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace kelvara::devserver {

class PushStream {
public:
    struct Message {
        std::uint64_t id = 0;
        std::string data;  // {"Title", "Body", "AdditionalData"} as one JSON line
    };

    // The push endpoint's message; true when it named a player and was kept for them.
    bool Post(const std::string& message);
    // The player's oldest waiting message, waiting up to `wait` for one; none on time-out or stop.
    std::optional<Message> Take(const std::string& guid, std::chrono::milliseconds wait);
    // A taken message that could not be written goes back to the front.
    void Return(const std::string& guid, Message message);
    size_t Waiting(const std::string& guid) const;
    // Wakes every stream so it can end (the server is stopping).
    void Shutdown();
    bool Stopping() const;

private:
    static std::string Key(const std::string& guid);
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, std::deque<Message>> waiting_;
    std::uint64_t nextId_ = 1;
    bool stopping_ = false;
};

}  // namespace kelvara::devserver
