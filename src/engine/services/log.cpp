/*
 * Sends log lines to standard error, an optional file and the registered sinks, all held in one
 * process-wide state. Write prints and copies the sink list under one mutex, then calls the copies
 * under a second one, so a sink may add or remove sinks without a deadlock. LogCapture is such a
 * sink: it registers itself when built, collects entries and answers questions about them.
 */
#include "engine/services/log.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>

namespace engine {
namespace {
struct LogState {
    // Guards the file, the console settings and the sink table. Write releases it before it takes
    // sinkMutex.
    std::mutex mutex;
    std::mutex sinkMutex;  // sinks run one at a time, so a capture needs no lock of its own
    std::unique_ptr<std::ofstream> file;
    LogLevel consoleLevel = LogLevel::Information;
    bool consoleEnabled = true;
    std::map<int, Log::Sink> sinks;
    int nextSink = 1;
};

LogState& State() {
    static LogState* state = new LogState();  // outlives static destructors that still log
    return *state;
}
}  // namespace

const char* ToString(LogLevel level) {
    switch (level) {
        case LogLevel::Information: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

void Log::Write(LogLevel level, std::string_view message) {
    auto& s = State();
    std::vector<Sink> sinks;
    {
        std::lock_guard lock(s.mutex);
        // The comparison relies on the levels being declared from least to most severe.
        if (s.consoleEnabled && level >= s.consoleLevel) {
            std::fprintf(stderr, "[%s] %.*s\n", ToString(level), static_cast<int>(message.size()), message.data());
        }
        if (s.file) {
            *s.file << '[' << ToString(level) << "] " << message << '\n';
            // Flushing each line keeps what was logged so far if the process dies.
            s.file->flush();
        }
        for (auto& [id, sink] : s.sinks) sinks.push_back(sink);
    }
    if (sinks.empty()) return;
    LogEntry entry{level, std::string(message)};
    std::lock_guard sinkLock(s.sinkMutex);
    // sinkMutex is not recursive, so a sink must not write to the log from inside its call.
    for (auto& sink : sinks) sink(entry);
}

bool Log::SetLogFile(const std::string& path) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // The old file is closed first, so a failed open leaves no log file at all, not the previous
    // one.
    s.file.reset();
    if (path.empty()) return true;
    auto file = std::make_unique<std::ofstream>(path, std::ios::app);
    if (!*file) return false;
    s.file = std::move(file);
    return true;
}

void Log::SetConsoleLevel(LogLevel level) {
    std::lock_guard lock(State().mutex);
    State().consoleLevel = level;
}

void Log::SetConsoleEnabled(bool enabled) {
    std::lock_guard lock(State().mutex);
    State().consoleEnabled = enabled;
}

int Log::AddSink(Sink sink) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // Ids count up from 1 and are not handed out again, so an old id can't remove a later sink.
    int id = s.nextSink++;
    s.sinks.emplace(id, std::move(sink));
    return id;
}

void Log::RemoveSink(int id) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.sinks.erase(id);
}

LogCapture::LogCapture() {
    // The lambda holds this, which is why the class can't be copied and the destructor must remove
    // the sink.
    sink_ = Log::AddSink([this](const LogEntry& e) { entries_.push_back(e); });
}

LogCapture::~LogCapture() { Log::RemoveSink(sink_); }

std::vector<std::string> LogCapture::Lines() const {
    std::vector<std::string> lines;
    for (auto& e : entries_) lines.push_back(e.message);
    return lines;
}

bool LogCapture::Contains(std::string_view exact) const {
    for (auto& e : entries_)
        if (e.message == exact) return true;
    return false;
}

bool LogCapture::ContainsSubstring(std::string_view part) const {
    for (auto& e : entries_)
        if (e.message.find(part) != std::string::npos) return true;
    return false;
}

size_t LogCapture::Count(LogLevel level) const {
    size_t n = 0;
    for (auto& e : entries_)
        if (e.level == level) ++n;
    return n;
}

}  // namespace engine
