#pragma once
// Fetches timeline events from the game server, one group page by page, or all three groups.
#include <boost/describe.hpp>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "engine/async/task.h"
#include "engine/http/http_transport.h"
#include "model/timeline_event.h"

namespace kelvara::server {

enum class TimelineEventsGroup : std::int32_t {
    USER = 0,         // the player's own events
    TEAM = 1,         // the player's team
    OTHER_TEAMS = 2,  // the other teams
};

BOOST_DESCRIBE_ENUM(TimelineEventsGroup, USER, TEAM, OTHER_TEAMS)

struct TimeLineAllPayload {
    std::map<TimelineEventsGroup, model::TimelineEventBaseModelList> Data;  // JSON keys "0", "1", "2"
};
BOOST_DESCRIBE_STRUCT(TimeLineAllPayload, (), (Data))

class TimelineController {
public:
    explicit TimelineController(engine::HttpTransport& transport = engine::HttpTransport::Shared());

    // The database name and user GUID are read afresh for every request: the game data and the
    // game state model own them and they change when the player joins.
    using TextSource = std::function<std::string()>;
    void SetContext(std::string apiBaseUrl, TextSource database, TextSource userGuid);
    void SetContext(std::string apiBaseUrl, std::string database, std::string userGuid);

    // (events, success); (none, false) on failure.
    engine::Task<std::pair<std::shared_ptr<model::TimelineEventBaseModelList>, bool>> Fetch(int pageIndex,
                                                                                            bool userOnly,
                                                                                            bool teamOnly);
    engine::Task<std::pair<std::shared_ptr<TimeLineAllPayload>, bool>> FetchAllEvents(int pageIndex);

    // The endpoint root: base + "timelineevents/" + database.
    std::string Root() const;

private:
    engine::HttpTransport* transport_;
    std::string apiBaseUrl_;
    TextSource database_;
    TextSource userGuid_;
};

}  // namespace kelvara::server

ENGINE_JSON_EXTERN(kelvara::server::TimeLineAllPayload);
