/*
 * Builds GET requests under the timelineevents root and hands back the parsed JSON as a shared
 * pointer paired with a success flag. Both fetches go through FetchJson, which folds a failed
 * response and a failed read into one error result; the caller sees just (null, false) and the
 * reason goes to the log. SetContext has to come first, since the base URL, database and user GUID
 * that make up each address come from it.
 */
#include "server/timeline_controller.h"

#include <algorithm>
#include <cctype>

#include "engine/http/http_client.h"
#include "engine/http/url.h"
#include "engine/json/json_impl.h"
#include "engine/services/log.h"

ENGINE_JSON_INSTANTIATE(kelvara::server::TimeLineAllPayload);

namespace kelvara::server {

namespace {
const char* Flag(bool value) {
    return value ? "True" : "False";
}

std::string Lower(std::string s) {
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char may hold for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The request's body read as T, or the reason it could not be had.
template <class T>
engine::Task<engine::json::Result<T>> FetchJson(engine::HttpTransport* transport, std::string uri) {
    // The uri was taken by value so that the coroutine owns it across the await; the transport is
    // just a pointer and has to outlive the request.
    engine::HttpResponse response =
        co_await engine::WebRequest::Get(std::move(uri)).SendAsync({}, *transport);
    // A failed response ends here, so its body is never parsed as a T.
    if (!response.ok()) co_return engine::json::Result<T>(engine::json::Error{response.ErrorText()});
    co_return engine::json::Read<T>(response.body);
}
}  // namespace

TimelineController::TimelineController(engine::HttpTransport& transport) : transport_(&transport) {}

void TimelineController::SetContext(std::string apiBaseUrl, TextSource database, TextSource userGuid) {
    apiBaseUrl_ = std::move(apiBaseUrl);
    database_ = std::move(database);
    userGuid_ = std::move(userGuid);
}

void TimelineController::SetContext(std::string apiBaseUrl, std::string database, std::string userGuid) {
    // Wraps the fixed strings in functions that return copies, so the fetches have one kind of
    // source to call.
    SetContext(
        std::move(apiBaseUrl), [database] { return database; }, [userGuid] { return userGuid; });
}

std::string TimelineController::Root() const {
    // With base "B/" and database "db1" this gives "B/timelineevents/db1". No slash is added after
    // the base, so it has to end with one; an unset source leaves the last segment empty.
    return apiBaseUrl_ + "timelineevents/" + (database_ ? database_() : std::string());
}

engine::Task<std::pair<std::shared_ptr<model::TimelineEventBaseModelList>, bool>> TimelineController::Fetch(
    int pageIndex, bool userOnly, bool teamOnly) {
    // Every request builds its own URL, so requests in flight for different groups stay apart.
    std::string uri =
        engine::BuildUri(Root(), {{"pageIndex", std::to_string(pageIndex)},
                                  {"userOnly", Flag(userOnly)},
                                  {"teamOnly", Flag(teamOnly)},
                                  {"userGuid", Lower(userGuid_ ? userGuid_() : std::string())}});
    auto events = co_await FetchJson<model::TimelineEventBaseModelList>(transport_, std::move(uri));
    if (!events) {
        engine::Log::Error("<color=red>GOT EXCEPTION </color> " + events.error().message);
        co_return std::pair<std::shared_ptr<model::TimelineEventBaseModelList>, bool>{nullptr, false};
    }
    co_return std::pair{std::make_shared<model::TimelineEventBaseModelList>(std::move(events).value()), true};
}

engine::Task<std::pair<std::shared_ptr<TimeLineAllPayload>, bool>> TimelineController::FetchAllEvents(
    int pageIndex) {
    std::string uri =
        engine::BuildUri(Root() + "/all", {{"pageIndex", std::to_string(pageIndex)},
                                           {"userGuid", Lower(userGuid_ ? userGuid_() : std::string())}});
    auto payload = co_await FetchJson<TimeLineAllPayload>(transport_, std::move(uri));
    if (!payload) {
        engine::Log::Error("<color=red>Exception caught refreshing timeline.</color> " +
                           payload.error().message);
        co_return std::pair<std::shared_ptr<TimeLineAllPayload>, bool>{nullptr, false};
    }
    co_return std::pair{std::make_shared<TimeLineAllPayload>(std::move(payload).value()), true};
}

}  // namespace kelvara::server
