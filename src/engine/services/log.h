#pragma once
// The engine's log: three levels to standard error and an optional log file, plus capture
// sinks so tests can assert exact lines.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Information, Warning, Error };

struct LogEntry {
    LogLevel level;
    std::string message;
};

class Log {
public:
    static void Info(std::string_view message) { Write(LogLevel::Information, message); }
    static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
    static void Error(std::string_view message) { Write(LogLevel::Error, message); }
    static void Write(LogLevel level, std::string_view message);

    // Appends every line to this file as well (empty path: none). Returns false if it can't be opened.
    static bool SetLogFile(const std::string& path);
    // Lines below this level are not written to standard error (sinks and the file still get them).
    static void SetConsoleLevel(LogLevel level);
    static void SetConsoleEnabled(bool enabled);

    using Sink = std::function<void(const LogEntry&)>;
    static int AddSink(Sink sink);
    static void RemoveSink(int id);
};

// Records every line logged while it lives (for tests).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogEntry>& Entries() const { return entries_; }
    std::vector<std::string> Lines() const;
    bool Contains(std::string_view exact) const;
    bool ContainsSubstring(std::string_view part) const;
    size_t Count(LogLevel level) const;
    void Clear() { entries_.clear(); }

private:
    std::vector<LogEntry> entries_;
    int sink_ = 0;
};

const char* ToString(LogLevel level);

}  // namespace engine
