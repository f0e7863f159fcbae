#pragma once
// Records <-> JSON with the system's rules. This header is light on purpose: the reader and
// writer templates live in json_impl.h, which only a few .cpp files include and instantiate
// (records declare `extern template` for the instantiations they provide).
//
// Rules: keys match ignoring letter case, unknown keys are skipped, missing keys keep the
// record's defaults, null is accepted for std::optional / std::shared_ptr (and reads as empty
// for strings, lists and maps), maps with number keys use the numbers as string keys, enums are
// numbers, durations use the "[-][d.]hh:mm:ss[.fffffff]" text, date-times are read as UTC
// (offset converted, none taken as UTC) and written as UTC ISO 8601, pairs are
// {"Item1": ..., "Item2": ...}.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ratio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace engine::json {

// Durations and instants at the resolution of the time-span text (100 ns ticks). The tick
// resolution also keeps year 1 to year 9999 in range, which nanoseconds would not.
using TimeSpan = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
using DateTime = std::chrono::time_point<std::chrono::system_clock, TimeSpan>;

struct Error {
    std::string message;  // e.g. "expected a number for key \"Sings\" at $.Card.Sings"
};

template <class T>
class Result {
public:
    Result(T value) : value_(std::move(value)) {}
    Result(Error error) : error_(std::move(error)) {}

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }

    // Asking a failed result for its value is a caller bug; it throws rather than read garbage.
    T& value() & { return Checked(); }
    const T& value() const& { return const_cast<Result*>(this)->Checked(); }
    T&& value() && { return std::move(Checked()); }
    const Error& error() const { return error_; }

private:
    T& Checked() {
        if (!value_) throw std::logic_error("json::Result has no value: " + error_.message);
        return *value_;
    }
    std::optional<T> value_;
    Error error_;
};

// The text to read. The parser reads up to kPadding bytes past the end of its input: text with
// that much spare room after it (a std::string with the spare capacity, as the HTTP transport
// leaves its answers) is read where it lies; any other text is copied into a padded buffer first.
inline constexpr std::size_t kPadding = 64;
class Input {
public:
    Input(std::string_view text) : text_(text), capacity_(text.size()) {}
    Input(const char* text) : Input(std::string_view(text)) {}
    Input(const std::string& text) : text_(text), capacity_(text.capacity()) {}
    std::string_view text() const { return text_; }
    bool padded() const { return capacity_ - text_.size() >= kPadding; }

private:
    std::string_view text_;
    std::size_t capacity_;  // bytes readable from text().data()
};

// T: a described record (BOOST_DESCRIBE_STRUCT, bases included), std::shared_ptr<record>,
// std::vector, std::map<integer or string, ...>, std::optional, std::pair, enums, bool,
// integers, floating point, std::string, TimeSpan (any std::chrono::duration), DateTime.
template <class T>
Result<T> Read(Input text);

// Writes compact JSON, or indented by two spaces when asked. Derived properties that a record
// describes as const member functions without parameters are written under their names.
template <class T>
std::string Write(const T& value, bool indented = false);

// The time-span text: "hh:mm:ss", "d.hh:mm:ss", ".fffffff" when there is a fraction, "-" first
// when negative.
std::string FormatTimeSpan(TimeSpan value);
std::optional<TimeSpan> ParseTimeSpan(std::string_view text);

// ISO 8601 in UTC ("2024-05-01T12:30:00Z", with ".fffffff" trimmed of trailing zeros when there
// is a fraction). Parsing accepts a date alone, 'T' or ' ' before the time, fractions, and
// "Z", "+hh:mm", "-hh:mm" or no zone (taken as UTC).
std::string FormatDateTime(DateTime value);
std::optional<DateTime> ParseDateTime(std::string_view text);

}  // namespace engine::json

// Explicit instantiation of Read/Write for a type, at global namespace scope: EXTERN in the
// type's header, INSTANTIATE in the one .cpp that includes json_impl.h for it.
#define ENGINE_JSON_EXTERN(...)                                                          \
    extern template ::engine::json::Result<__VA_ARGS__> engine::json::Read<__VA_ARGS__>( \
        ::engine::json::Input);                                                          \
    extern template std::string engine::json::Write<__VA_ARGS__>(const __VA_ARGS__&, bool)
#define ENGINE_JSON_INSTANTIATE(...)                                                                     \
    template ::engine::json::Result<__VA_ARGS__> engine::json::Read<__VA_ARGS__>(::engine::json::Input); \
    template std::string engine::json::Write<__VA_ARGS__>(const __VA_ARGS__&, bool)
