/*
 * Keeps one event stream to the server open and turns its bytes into notifications. StartInit
 * calls Connect, whose transfer hands its pieces to Feed. Feed cuts lines and events out of
 * buffer_ and passes complete events to Dispatch, which parses the JSON, keeps the notification
 * for Open and calls the received handler. When a transfer ends, its completion callback goes
 * through Schedule back to Connect. A non-zero transfer_ marks a stream as open or opening and
 * blocks a second one. Transport and timer callbacks reach the object through a weak reference to
 * self_.
 */
#include "engine/http/sse_push_backend.h"

#include <algorithm>
#include <boost/json.hpp>

#include "engine/services/log.h"

namespace engine {

namespace json = boost::json;

// A null transport selects the shared one. self_ holds a pointer to this object without owning it;
// it exists so that callbacks can test whether the backend is still there.
SsePushBackend::SsePushBackend(std::function<std::string()> userId, std::function<std::string()> apiBaseUrl,
                               HttpTransport* transport)
    : userId_(std::move(userId)),
      apiBaseUrl_(std::move(apiBaseUrl)),
      transport_(transport ? transport : &HttpTransport::Shared()),
      self_(std::make_shared<SsePushBackend*>(this)) {}

// Stop ends the timer and the transfer first; dropping self_ then makes every later weak.lock() in
// a callback fail, so none of them touches the dead object.
SsePushBackend::~SsePushBackend() {
    Stop();
    self_.reset();
}

void SsePushBackend::SetLogLevel(PushLogLevel logLevel, PushLogLevel) {
    logLevel_ = logLevel;
}

void SsePushBackend::Verbose(const std::string& line) const {
    if (logLevel_ >= PushLogLevel::Debug) Log::Info(line);
}

// The handlers are replaced even when the stream is already running, so a second call changes who
// is told without opening a second stream.
void SsePushBackend::StartInit(const std::string&, ReceivedHandler received, OpenedHandler opened) {
    received_ = std::move(received);
    opened_ = std::move(opened);
    if (started_) return;
    started_ = true;
    Connect();
}

// started_ goes false before the cancel, so a completion callback that still arrives returns
// without scheduling a reconnect. lastEventId_ is kept, and a later StartInit resumes after the
// last event seen.
void SsePushBackend::Stop() {
    started_ = false;
    connected_ = false;
    Timing::Instance().KillRoutine(retry_);
    retry_ = {};
    if (transfer_) transport_->Cancel(transfer_);
    transfer_ = 0;
}

// The state is derived on each call. "Connecting" means a transfer exists but no byte has come
// yet, and the user id doubles as the push token.
PushSubscriptionState SsePushBackend::GetSubscriptionState() const {
    PushSubscriptionState s;
    s.permissionState = consentRequired_ ? "NotDetermined" : "Authorized";
    s.pushState = connected_ ? "Subscribed" : (transfer_ ? "Connecting" : "Unsubscribed");
    s.userId = userId_ ? userId_() : std::string();
    s.pushToken = s.userId;
    s.subscribed = connected_;
    s.userSubscriptionSetting = true;
    return s;
}

// Replaces any pending retry, so at most one is waiting.
void SsePushBackend::Schedule(double seconds) {
    Timing::Instance().KillRoutine(retry_);
    std::weak_ptr<SsePushBackend*> weak = self_;
    retry_ = Timing::Instance().CallRepeating(
        [weak] {
            auto self = weak.lock();
            if (!self) return;
            // The repeating routine is made to fire once by killing itself. This must come before
            // Connect, which may schedule again and store a new handle in retry_; clearing it
            // afterwards would lose that handle.
            Timing::Instance().KillRoutine((*self)->retry_);
            (*self)->retry_ = {};
            (*self)->Connect();
        },
        static_cast<float>(seconds), static_cast<float>(seconds), this);
}

void SsePushBackend::Connect() {
    if (!started_ || transfer_) return;
    std::string user = userId_ ? userId_() : std::string();
    if (user.empty() || consentRequired_) {
        // Without a player id or consent there is nothing to connect to yet. This wait is a fixed
        // interval and leaves the back-off untouched.
        Schedule(idleRetry_);
        return;
    }
    HttpRequestMessage request;
    request.uri = (apiBaseUrl_ ? apiBaseUrl_() : std::string()) + "push/stream/" + user;
    request.headers = {{"Accept", "text/event-stream"}, {"Cache-Control", "no-cache"}};
    // Names the last completed event, so that the server can continue after it.
    if (!lastEventId_.empty()) request.headers.emplace_back("Last-Event-ID", lastEventId_);
    std::weak_ptr<SsePushBackend*> weak = self_;
    streamUser_ = user;
    // Leftovers of a stream cut in the middle of an event must not run into the first line of the
    // new one. lastEventId_ is deliberately not among the cleared fields.
    buffer_.clear();
    eventData_.clear();
    eventId_.clear();
    hasData_ = false;
    ++connects_;
    Verbose("Push stream: connecting");
    // The total limit of 0 in the timeouts switches off the 30 second default, which would
    // otherwise end a healthy long-lived stream. The 10 seconds apply to connecting only.
    transfer_ = transport_->StartStream(
        std::move(request),
        [weak](std::string_view piece) {
            if (auto self = weak.lock()) (*self)->Feed(piece);
        },
        [weak](HttpResponse response) {
            auto self = weak.lock();
            if (!self) return;
            SsePushBackend& me = **self;
            me.transfer_ = 0;
            // Read before connected_ is cleared on the next line. Feed sets connected_ for the
            // body of an error answer too, so the result kind has to be checked as well.
            const bool served = me.connected_ && response.kind != HttpResultKind::HttpError;
            me.connected_ = false;
            if (response.kind == HttpResultKind::Canceled || !me.started_) return;
            // A stream that served events starts the back-off over; refusals and error answers
            // (whose bodies also arrive as pieces) keep it growing.
            if (served) me.backoff_.Reset();
            const double wait = me.backoff_.Next();
            // A dropped stream is normal (the server restarts, the network goes away): information only.
            Log::Info("Push stream closed (" + response.ErrorText() + "), again in " +
                      std::to_string(static_cast<int>(wait)) + " s");
            me.Schedule(wait);
        },
        HttpTimeouts{10.0, 0.0});
}

// Pieces may be cut anywhere, even inside a line. For "id: 7", "data: {}" and an empty line, the
// first sets eventId_ to "7", the second makes eventData_ "{}" plus a line feed, and the empty
// line removes that line feed and dispatches.
void SsePushBackend::Feed(std::string_view bytes) {
    if (!connected_) {
        // The server answers with a comment at once, so the first bytes mean the stream is up.
        connected_ = true;
        Verbose("Push stream: connected");
    }
    buffer_.append(bytes);
    size_t start = 0;
    while (true) {
        const size_t end = buffer_.find_first_of("\r\n", start);
        if (end == std::string::npos) break;
        // "\r\n" is one line end; a lone "\r" at the buffer's end may still be followed by "\n".
        size_t next = end + 1;
        if (buffer_[end] == '\r') {
            // Leaves start at the beginning of this line, so the line is read again with the next
            // piece. Taking it now would make a following "\n" look like an empty line and end the
            // event too early.
            if (next == buffer_.size()) break;
            if (buffer_[next] == '\n') ++next;
        }
        std::string_view line(buffer_.data() + start, end - start);
        start = next;
        if (line.empty()) {
            if (hasData_) {
                if (!eventData_.empty() && eventData_.back() == '\n') eventData_.pop_back();
                // Recorded once the event is complete, so a stream lost halfway through an event
                // does not skip it on reconnect. It happens before Dispatch, so a malformed
                // message still counts as seen.
                if (!eventId_.empty()) lastEventId_ = eventId_;
                Dispatch(eventId_, eventData_);
            }
            eventData_.clear();
            eventId_.clear();
            hasData_ = false;
            continue;
        }
        if (line.front() == ':') continue;
        // A line without a colon is a field name with an empty value: substr with npos takes the
        // whole line.
        const size_t colon = line.find(':');
        std::string_view field = line.substr(0, colon);
        std::string_view value =
            colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
        if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        if (field == "data") {
            // Several data lines form one text joined by line feeds: "a" and "b" become "a\nb"
            // once the last line feed is removed at the event's end.
            eventData_.append(value);
            eventData_ += '\n';
            hasData_ = true;
        } else if (field == "id") {
            eventId_ = std::string(value);
        }
    }
    // The consumed lines go in one step after the loop; the unfinished line stays for the next
    // call.
    buffer_.erase(0, start);
    // One event never needs more than this; a peer that sends no line ends is cut off.
    if (buffer_.size() > (1u << 20)) {
        Log::Warning("Push stream: an event without end, stream dropped");
        buffer_.clear();
        // transfer_ has to be 0 before the retry fires, because Connect returns at once while it
        // is set. The back-off is not reset here, so repeated offences wait longer.
        if (transfer_) transport_->Cancel(transfer_);
        transfer_ = 0;
        connected_ = false;
        Schedule(backoff_.Next());
    }
}

void SsePushBackend::Dispatch(const std::string& id, const std::string& data) {
    // Push data comes from outside: anything that is not the expected shape is logged and dropped.
    boost::system::error_code ec;
    // With an error code argument, malformed text is reported through ec instead of an exception.
    json::value parsed = json::parse(data, ec);
    if (ec || !parsed.is_object()) {
        Log::Warning("Push stream: a message that is not a JSON object was dropped");
        return;
    }
    const json::object& o = parsed.as_object();
    PushNotification n;
    // Open finds notifications by id, so a message without one gets a local id: "local-1", then
    // "local-2".
    n.notificationId = id.empty() ? "local-" + std::to_string(++counter_) : id;
    n.displayType = inFocus_;
    auto text = [&](const char* key, std::string& out) {
        auto it = o.find(key);
        if (it == o.end() || it->value().is_null()) return;
        if (it->value().is_string())
            out = std::string(it->value().as_string());
        else
            Log::Warning(std::string("Push stream: \"") + key + "\" is not a text, dropped");
    };
    text("Title", n.title);
    text("Body", n.body);
    if (auto it = o.find("AdditionalData"); it != o.end() && !it->value().is_null()) {
        if (it->value().is_object()) {
            PushAdditionalData extra;
            // Values are kept as JSON text: the number 3 becomes 3, while the string x keeps its
            // quotation marks.
            for (const auto& [key, value] : it->value().as_object())
                extra.emplace_back(std::string(key), json::serialize(value));
            n.additionalData = std::move(extra);
        } else {
            Log::Warning("Push stream: \"AdditionalData\" is not an object, dropped");
        }
    }
    // With display type None the notification is still reported but not kept, so Open will not
    // find it.
    if (inFocus_ != PushDisplayType::None) {
        shown_.push_back(n);
        // A player who never taps keeps only the latest few.
        if (shown_.size() > 50) shown_.erase(shown_.begin());
    }
    // Called after the notification is stored, so the handler may call Open for it straight away.
    if (received_) received_(n);
}

// Returns false for an id that is unknown, already opened or pushed out by newer notifications.
bool SsePushBackend::Open(const std::string& notificationId, const std::string& actionId) {
    auto it = std::find_if(shown_.begin(), shown_.end(),
                           [&](const PushNotification& n) { return n.notificationId == notificationId; });
    if (it == shown_.end()) return false;
    // Copied before the erase, which invalidates the iterator. Erasing before the handler runs
    // means a nested Open with the same id does not report it twice.
    PushOpenedResult result{*it, actionId};
    shown_.erase(it);
    if (opened_) opened_(result);
    return true;
}

}  // namespace engine
