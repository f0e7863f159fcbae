/*
 * Drives HTTP transfers through one libcurl multi handle and hands their answers back through
 * callbacks. Start builds a Transfer that owns the request, the curl handle and the answer so far,
 * and files it under its id; curl then fills it through OnHeader and OnBody while Pump or
 * WaitForTransfers runs curl_multi_perform. Both note ended transfers in a shared finished list,
 * but only Pump takes them out, settles the answer and runs the callbacks. Cancel pulls a transfer
 * out early and queues its completion for the next Pump. No lock guards this state, so calls
 * belong on one thread.
 */
#include "engine/http/http_transport.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/json/json.h"
#include "engine/time/frame_loop.h"

namespace engine {

namespace {
// curl_global_init has to come before other curl calls and run once, however many transports are
// constructed.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    // The size test comes first because std::equal reads as many characters from b as a has. The
    // casts keep bytes above 127 from reaching tolower as negative values, which is undefined.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}
}  // namespace

namespace {
// A copy of `body` with the reader's padding in spare capacity.
std::string PaddedCopy(const std::string& body) {
    // Reserving before the append matters: a plain string copy need not keep any capacity beyond
    // the text itself.
    std::string copy;
    copy.reserve(body.size() + json::kPadding);
    copy.append(body);
    return copy;
}
}  // namespace

HttpResponse::HttpResponse(const HttpResponse& other)
    : kind(other.kind),
      status(other.status),
      headers(other.headers),
      body(PaddedCopy(other.body)),
      reason(other.reason),
      error(other.error) {}

HttpResponse& HttpResponse::operator=(const HttpResponse& other) {
    // Goes through the copy constructor so the body gets its padding; assigning member by member
    // could leave the body without it.
    if (this != &other) *this = HttpResponse(other);
    return *this;
}

std::string_view HttpResponse::Header(std::string_view name) const {
    // The first match wins when a header is repeated. The view points into this response, and a
    // missing header looks the same as one with an empty value.
    for (const auto& [key, value] : headers)
        if (EqualsIgnoreCase(key, name)) return value;
    return {};
}

std::string HttpResponse::ErrorText() const {
    switch (kind) {
        case HttpResultKind::Ok:
            return "HTTP " + std::to_string(status);
        case HttpResultKind::HttpError:
            // Gives "HTTP/1.1 404 Not Found", or just "HTTP/1.1 404" when the status line carried
            // no reason. The version text is fixed, whatever protocol was spoken.
            return "HTTP/1.1 " + std::to_string(status) + (reason.empty() ? "" : " " + reason);
        case HttpResultKind::Canceled:
            return "Request canceled";
        case HttpResultKind::ConnectionError:
            return error.empty() ? "Cannot connect to destination host" : error;
    }
    return error;
}

struct HttpTransport::Impl {
    // Stays at one heap address for its whole life, because curl holds raw pointers to it, to the
    // request body and to the header list. Destroying it does not free the curl handles, so
    // Release must run first.
    struct Transfer {
        TransferId id = 0;
        CURL* easy = nullptr;
        curl_slist* headerList = nullptr;
        HttpRequestMessage request;
        HttpResponse response;
        Completion completion;
        bool canceled = false;
        std::size_t maxAnswerBytes = 0;
        bool tooLarge = false;
        bool streaming = false;
        DataHandler onData;
        bool done = false;  // curl has finished it; the completion is still owed
        CURLcode result = CURLE_OK;
    };

    CURLM* multi = nullptr;
    HttpTimeouts defaults;
    // Counts up from 1 without reuse, so a late Cancel with an old id finds nothing.
    TransferId nextId = 1;
    std::unordered_map<TransferId, std::unique_ptr<Transfer>> transfers;
    std::vector<std::unique_ptr<Transfer>> canceled;  // completions owed to the next Pump

    std::vector<TransferId> finished;  // in the order curl reported them
    bool holdNewAnswers = false;  // see SetHoldNewAnswers

    // Marks the transfers curl reports finished; Pump completes them.
    void CollectFinished() {
        int left = 0;
        // curl reports each ended transfer only once, so the outcome is saved in the Transfer. It
        // stays in the map, with its handle still attached, until Pump extracts it.
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            char* data = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &data);
            auto* raw = reinterpret_cast<Transfer*>(data);
            if (!raw || !transfers.count(raw->id)) continue;
            raw->done = true;
            raw->result = msg->data.result;
            finished.push_back(raw->id);
        }
    }

    int HoldingTime() const {
        int n = 0;
        // Streams are left out because they may stay open indefinitely, and done transfers because
        // they need nothing more from the network.
        for (const auto& [id, t] : transfers)
            if (!t->done && !t->streaming) ++n;
        return n;
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const size_t n = size * count;
        // Answers without a length (or lying about it) are capped as they arrive; returning
        // less than was given ends the transfer.
        if (t->maxAnswerBytes && t->response.body.size() + n > t->maxAnswerBytes) {
            // With a cap of 100 and 90 bytes held, 10 more fit but 11 end the transfer. curl then
            // reports only a write error, so this flag tells Finish the real cause. A cap of 0
            // means no limit.
            t->tooLarge = true;
            return 0;
        }
        // Room for the JSON reader's padding is kept after every piece, so the finished body
        // is decoded where it lies; growth stays geometric.
        std::string& body = t->response.body;
        // With a capacity of 1000 and 1010 needed, 2000 is reserved, so many small pieces don't
        // each cause a reallocation.
        const size_t needed = body.size() + n + json::kPadding;
        if (body.capacity() < needed) body.reserve(std::max(needed, body.capacity() * 2));
        body.append(data, n);
        return n;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        std::string_view line(data, size * count);
        if (line.starts_with("HTTP/")) {
            // A new response (after a redirect or an interim 100): only the last one counts.
            t->response.headers.clear();
            t->response.reason.clear();
            // "HTTP/1.1 404 Not Found" loses its first word, then the text after the next space
            // gives "Not Found". "HTTP/2 200" has no second space and leaves the reason empty.
            std::string_view rest = Trim(line);
            size_t sp = rest.find(' ');
            if (sp != std::string_view::npos) {
                rest.remove_prefix(sp + 1);
                size_t sp2 = rest.find(' ');
                t->response.reason =
                    sp2 == std::string_view::npos ? std::string() : std::string(Trim(rest.substr(sp2 + 1)));
            }
        } else if (size_t colon = line.find(':'); colon != std::string_view::npos) {
            // Splits at the first colon only, so a value such as a URL keeps its own colons. The
            // blank line that ends the headers has none and is skipped.
            t->response.headers.emplace_back(std::string(Trim(line.substr(0, colon))),
                                             std::string(Trim(line.substr(colon + 1))));
        }
        // curl aborts the transfer unless the full length is returned, so ignored lines count as
        // consumed too.
        return size * count;
    }

    // The order matters: the easy handle leaves the multi before its cleanup, and the header list
    // goes last because the handle refers to it. Nulling both makes a second call harmless.
    void Release(Transfer& t) {
        if (t.easy) {
            curl_multi_remove_handle(multi, t.easy);
            curl_easy_cleanup(t.easy);
            t.easy = nullptr;
        }
        if (t.headerList) {
            curl_slist_free_all(t.headerList);
            t.headerList = nullptr;
        }
    }

    static void Finish(Transfer& t, CURLcode code) {
        HttpResponse& r = t.response;
        // Checked before the general error branch, since a body stopped by OnBody also arrives
        // with a failing code.
        if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            r.kind = HttpResultKind::ConnectionError;
            r.status = 0;
            r.error = "Answer larger than " + std::to_string(t.maxAnswerBytes) + " bytes";
            std::string().swap(r.body);  // the part received goes at once
            return;
        }
        if (code != CURLE_OK) {
            r.kind = HttpResultKind::ConnectionError;
            r.status = 0;
            // The generic text: the detailed one names the host and port, deployment values that
            // stay out of logs.
            r.error = curl_easy_strerror(code);
            return;
        }
        // Reads from the easy handle, so Finish must run before Release.
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &r.status);
        // Redirects are followed by curl, so a remaining code below 400, such as 304, counts as
        // Ok.
        r.kind = r.status >= 400 ? HttpResultKind::HttpError : HttpResultKind::Ok;
    }
};

HttpTransport::HttpTransport() : impl_(std::make_unique<Impl>()) {
    GlobalInit();
    impl_->multi = curl_multi_init();
}

HttpTransport::~HttpTransport() {
    // Easy handles must be detached and freed before the multi handle is cleaned up. Canceled
    // transfers were already released by Cancel.
    for (auto& [id, t] : impl_->transfers) impl_->Release(*t);
    impl_->transfers.clear();
    impl_->canceled.clear();
    curl_multi_cleanup(impl_->multi);
}

HttpTransport::TransferId HttpTransport::Start(HttpRequestMessage request, Completion completion) {
    return Start(std::move(request), std::move(completion), impl_->defaults);
}

HttpTransport::TransferId HttpTransport::StartStream(HttpRequestMessage request, DataHandler onData,
                                                     Completion completion, const HttpTimeouts& timeouts) {
    TransferId id = Start(std::move(request), std::move(completion), timeouts);
    // Setting these after Start loses no data, as curl calls OnBody only once a later
    // curl_multi_perform runs.
    auto& t = *impl_->transfers.at(id);
    t.streaming = true;
    t.onData = std::move(onData);
    return id;
}

HttpTransport::TransferId HttpTransport::Start(HttpRequestMessage request, Completion completion,
                                               const HttpTimeouts& timeouts) {
    auto t = std::make_unique<Impl::Transfer>();
    t->id = impl_->nextId++;
    // Moved in before the options are set, because curl keeps a pointer to the body rather than a
    // copy.
    t->request = std::move(request);
    t->completion = std::move(completion);
    CURL* e = curl_easy_init();
    t->easy = e;
    const HttpRequestMessage& req = t->request;

    curl_easy_setopt(e, CURLOPT_URL, req.uri.c_str());
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 32L);
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");  // any encoding curl can decode
    // 1.5 seconds becomes 1500 ms. Zero or less leaves curl's own connect limit in place, and for
    // the total below it means no limit.
    if (timeouts.connectSeconds > 0)
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connectSeconds * 1000));
    if (timeouts.totalSeconds > 0)
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(timeouts.totalSeconds * 1000));
    t->maxAnswerBytes = timeouts.maxAnswerBytes;
    // An announced length above the cap ends the transfer before any of the body is read (a
    // HEAD announces the length of a body that never comes).
    if (timeouts.maxAnswerBytes > 0 && req.method != "HEAD")
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(timeouts.maxAnswerBytes));

    const std::string& m = req.method;
    if (m == "GET") {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (m == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else {
        // POST, PUT, DELETE, ...: the body goes as it is (it may hold zero bytes).
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        // The explicit size keeps curl from measuring the body with strlen, which would stop at
        // the first zero byte.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, req.body.data());
        // The POST setup supplies the body handling; this only replaces the method word sent.
        if (m != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, m.c_str());
    }

    bool hasContentType = false;
    for (const auto& [name, value] : req.headers) {
        if (EqualsIgnoreCase(name, "Content-Type")) hasContentType = true;
        t->headerList = curl_slist_append(t->headerList, (name + ": " + value).c_str());
    }
    // curl would add "Expect: 100-continue" for large bodies and wait for it; we never want that,
    // nor its default form content type on a body that is not a form.
    t->headerList = curl_slist_append(t->headerList, "Expect:");
    if (!hasContentType && m != "GET" && m != "HEAD" && m != "POST")
        t->headerList = curl_slist_append(t->headerList, "Content-Type:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);

    // Saved first because t is empty once it moves into the map.
    TransferId id = t->id;
    curl_multi_add_handle(impl_->multi, e);
    impl_->transfers.emplace(id, std::move(t));
    return id;
}

void HttpTransport::Cancel(TransferId id) {
    auto it = impl_->transfers.find(id);
    // Unknown, completed or already canceled ids are ignored. A transfer that is done but not yet
    // pumped can still be canceled; Pump later skips its id in the finished list.
    if (it == impl_->transfers.end()) return;
    auto t = std::move(it->second);
    impl_->transfers.erase(it);
    impl_->Release(*t);
    t->response = HttpResponse{};
    t->response.kind = HttpResultKind::Canceled;
    impl_->canceled.push_back(std::move(t));
}

int HttpTransport::Pump() {
    // Taken out as a batch, so a Cancel made inside a callback below fills a fresh list and
    // completes at the next Pump.
    std::vector<std::unique_ptr<Impl::Transfer>> done = std::move(impl_->canceled);
    impl_->canceled.clear();
    std::vector<std::pair<TransferId, std::string>> pieces;
    if (!impl_->transfers.empty()) {
        // Held: only what had come in before this call is handed over.
        std::vector<TransferId> ready;
        if (impl_->holdNewAnswers) ready = std::exchange(impl_->finished, {});
        int running = 0;
        curl_multi_perform(impl_->multi, &running);
        impl_->CollectFinished();
        if (!impl_->holdNewAnswers) ready = std::exchange(impl_->finished, {});
        // Runs before ended transfers are extracted, so a stream's last bytes are collected as a
        // piece and not left in its final response.
        for (auto& [id, t] : impl_->transfers)
            if (t->onData && !t->response.body.empty()) pieces.emplace_back(id, std::move(t->response.body));
        for (TransferId id : ready) {
            auto node = impl_->transfers.extract(id);
            if (node.empty()) continue;
            auto t = std::move(node.mapped());
            Impl::Finish(*t, t->result);
            impl_->Release(*t);
            done.push_back(std::move(t));
        }
    }
    // Callbacks run last: they may start or cancel transfers. A stream's pieces come before its end.
    for (auto& [id, piece] : pieces) {
        // Looked up again for each piece because an earlier callback may have canceled the stream;
        // it is then in neither the map nor this batch, and the piece is dropped.
        auto it = impl_->transfers.find(id);
        if (it != impl_->transfers.end()) {
            it->second->onData(piece);
            continue;
        }
        for (auto& t : done)
            if (t->id == id && t->onData) t->onData(piece);
    }
    for (auto& t : done)
        if (t->completion) t->completion(std::move(t->response));
    // Includes transfers the callbacks just started and finished ones held back for the next Pump.
    return static_cast<int>(impl_->transfers.size());
}

bool HttpTransport::WaitForTransfers(double maxSeconds) {
    using Clock = std::chrono::steady_clock;
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(maxSeconds));
    while (!impl_->transfers.empty()) {
        int running = 0;
        curl_multi_perform(impl_->multi, &running);
        impl_->CollectFinished();
        // Tested after moving data and before the deadline, so even a maxSeconds of 0 makes one
        // attempt.
        if (impl_->HoldingTime() == 0) return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        // Sleeps until there is socket activity, for at most 50 ms at a time, then checks the
        // deadline again.
        curl_multi_poll(impl_->multi, nullptr, 0, static_cast<int>(std::min<long long>(left, 50)), nullptr);
    }
    return true;
}

int HttpTransport::Active() const {
    // Counts streams, and also ended transfers whose completion has not run yet.
    return static_cast<int>(impl_->transfers.size());
}

int HttpTransport::Requests() const {
    int n = 0;
    for (const auto& [id, t] : impl_->transfers)
        if (!t->streaming) ++n;
    return n;
}

void HttpTransport::SetHoldNewAnswers(bool hold) {
    impl_->holdNewAnswers = hold;
}

void HttpTransport::SetDefaultTimeouts(const HttpTimeouts& timeouts) {
    // Affects later starts only, since each transfer copies its limits into curl when it starts.
    impl_->defaults = timeouts;
}
const HttpTimeouts& HttpTransport::DefaultTimeouts() const {
    return impl_->defaults;
}

HttpTransport& HttpTransport::Shared() {
    static HttpTransport shared;
    // A static initializer runs once, so repeated calls add a single pump hook.
    static const bool hooked = [] {
        // Network pumps belong to the early phase: answers are in before components update.
        FrameLoop::Instance().AddHook(FramePhase::EarlyUpdate, [] { Shared().Pump(); });
        return true;
    }();
    (void)hooked;
    return shared;
}

}  // namespace engine
