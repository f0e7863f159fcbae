#pragma once
// Cloud messaging: one push token per installation and an event for data messages that arrive
// while the program runs. CloudMessaging is the interface the system talks to; the local
// implementation keeps a generated token in the persistent folder and delivers messages that
// are handed to it (from a developer tool or a test), so the flows work without a push service.
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/services/event.h"

namespace engine {

struct CloudMessage {
    std::string from;
    std::string messageId;
    std::map<std::string, std::string> data;  // the data keys of the message ("title", "body", ...)
};

enum class CloudMessagingStatus { Available, Unavailable };

class CloudMessaging {
public:
    virtual ~CloudMessaging() = default;

    // Checks (and where it can, repairs) what the client needs; the callback gets the status.
    virtual void CheckAndFixDependencies(std::function<void(CloudMessagingStatus)> done) = 0;
    // The installation's push token, or none with an error text. The callback may run later.
    using TokenCallback = std::function<void(std::optional<std::string> token, std::string error)>;
    virtual void GetToken(TokenCallback done) = 0;

    // Raised on the main thread for every data message that arrives while the program runs.
    Event<const CloudMessage&> MessageReceived;
};

class LocalCloudMessaging : public CloudMessaging {
public:
    static constexpr const char* kTokenFileName = "push_token.txt";

    // folder: the persistent data folder; the token file lives there.
    explicit LocalCloudMessaging(std::filesystem::path folder);

    void CheckAndFixDependencies(std::function<void(CloudMessagingStatus)> done) override;
    // Reads the stored token, or generates one (64 hex digits) and stores it first.
    void GetToken(TokenCallback done) override;
    // Hands a message to the subscribers as if it had arrived from the service.
    void Deliver(const CloudMessage& message) { MessageReceived.Invoke(message); }

    const std::filesystem::path& TokenFile() const { return tokenFile_; }

private:
    std::filesystem::path folder_;
    std::filesystem::path tokenFile_;
};

}  // namespace engine
