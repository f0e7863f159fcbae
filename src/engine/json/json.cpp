/*
 * Reads JSON with simdjson's on-demand parser, writes it through a Boost.JSON tree, and converts
 * time spans and UTC date-times to and from text. Reading leases a parser slot, starts a document
 * over padded input, walks objects and arrays in input order through visitors, and ends by
 * checking that nothing follows the root. A failing reader stores the reason in the Context and
 * returns false; keys and indexes are added while the calls unwind, so the path is collected
 * innermost first. Writing fills nodes in place inside a WriteDocument, whose Serialize then turns
 * the tree into text.
 */
#include <bit>
#include <boost/json.hpp>
#include <cstdio>
#include <cstring>
#include <limits>

#include "engine/json/json_impl.h"

namespace engine::json {

namespace {

// One tick is 100 ns, so seven fraction digits of a second are exactly a tick count.
constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kSecondsPerDay = 86'400;

// Reads exactly `count` digits, with no sign or blank allowed. The bounds test comes first, so
// callers may pass a position at or past the end of the text; `out` is left alone on failure.
bool Digits(std::string_view s, std::size_t pos, std::size_t count, int& out) {
    if (pos + count > s.size()) return false;
    int v = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    out = v;
    return true;
}

// Reads up to seven fraction digits (more are cut off) as ticks; pos points after the '.'.
bool Fraction(std::string_view s, std::size_t& pos, std::int64_t& ticks) {
    std::size_t start = pos;
    std::int64_t v = 0;
    int used = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
        // Digits after the seventh add nothing to the value, but pos still moves past them so that
        // the caller sees what follows the fraction.
        if (used < 7) {
            v = v * 10 + (s[pos] - '0');
            ++used;
        }
        ++pos;
    }
    if (pos == start) return false;
    // Scales a short fraction up to ticks: ".5" reads v = 5 with one digit used, and six more
    // factors of ten give 5,000,000 ticks, half a second.
    for (; used < 7; ++used) v *= 10;
    ticks = v;
    return true;
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, which puts the leap day at its very end; January and
    // February therefore belong to the year before.
    y -= m <= 2;
    // Integer division truncates toward zero, so negative years are shifted first to round down: y
    // = -1 gives era -1 and year 399 of that era, keeping yoe within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day within the March-based year. (153 * month + 2) / 5 is the number of days before a month
    // counted from March = 0: 0 for March, 31 for April, 306 for January.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in 400 years, and 719468 moves day 0 from 0000-03-01 to
    // 1970-01-01. For 1970-01-01 itself: era 4, yoe 369, doy 306, doe 135080, and 584388 + 135080
    // - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of DaysFromCivil: shifts the epoch back to 0000-03-01, splits off the 400-year era
// (rounding down for negative days too), then the year, and last the month and day.
void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. The last day of an era, 146096, becomes
    // 146096 - 100 + 4 - 1 = 145999 and gives year 399; dividing it uncorrected would give 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // Months 0 to 9 of the March-based year are March to December; 10 and 11 are January and
    // February, which fall in the next civil year, hence the step of y below.
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// m indexes the table, so it must be 1 to 12; ParseDateTime tests the month before it calls this.
unsigned DaysInMonth(int y, int m) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDays[m - 1];
}

// ticks must be 1 to 9,999,999: seven digits and the terminator just fill the buffer, and a
// trimmed zero would leave a bare '.', which is why callers leave out a zero fraction. 5,000,000
// is written ".5" trimmed and ".5000000" untrimmed.
void AppendFraction(std::string& out, std::int64_t ticks, bool trim) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%07lld", static_cast<long long>(ticks));
    std::string_view f(buf, 7);
    if (trim) {
        while (!f.empty() && f.back() == '0') f.remove_suffix(1);
    }
    out += '.';
    out += f;
}

}  // namespace

// Writes an optional '-', the days and a '.' if there are any, hh:mm:ss, and the fraction in full
// seven digits if it is not zero. 90,061 seconds become "1.01:01:01". ParseTimeSpan reads this
// form back to the same value.
std::string FormatTimeSpan(TimeSpan value) {
    std::int64_t ticks = value.count();
    bool negative = ticks < 0;
    // Unsigned so that the most negative span does not overflow when negated.
    std::uint64_t t = negative ? 0 - static_cast<std::uint64_t>(ticks) : static_cast<std::uint64_t>(ticks);
    std::uint64_t fraction = t % kTicksPerSecond;
    std::uint64_t seconds = t / kTicksPerSecond;
    std::uint64_t days = seconds / kSecondsPerDay;
    seconds %= kSecondsPerDay;
    char buf[64];
    int n = 0;
    if (days > 0)
        n = std::snprintf(buf, sizeof buf, "%s%llu.%02llu:%02llu:%02llu", negative ? "-" : "",
                          static_cast<unsigned long long>(days),
                          static_cast<unsigned long long>(seconds / 3600),
                          static_cast<unsigned long long>(seconds / 60 % 60),
                          static_cast<unsigned long long>(seconds % 60));
    else
        n = std::snprintf(buf, sizeof buf, "%s%02llu:%02llu:%02llu", negative ? "-" : "",
                          static_cast<unsigned long long>(seconds / 3600),
                          static_cast<unsigned long long>(seconds / 60 % 60),
                          static_cast<unsigned long long>(seconds % 60));
    std::string out(buf, static_cast<std::size_t>(n));
    if (fraction) AppendFraction(out, static_cast<std::int64_t>(fraction), false);
    return out;
}

// Takes days alone, or hh:mm with optional days before it and optional seconds and fraction after
// it. "5" is five days, "5:30" is five and a half hours, and "1.2:03" is one day, two hours and
// three minutes; "1.2" is refused because minutes must follow hours.
std::optional<TimeSpan> ParseTimeSpan(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    bool negative = false;
    if (!s.empty() && s.front() == '-') {
        negative = true;
        s.remove_prefix(1);
    }
    std::size_t pos = 0;
    // Leading number: days when followed by '.' or nothing, hours when followed by ':'.
    std::uint64_t first = 0;
    std::size_t start = pos;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
        first = first * 10 + static_cast<std::uint64_t>(s[pos] - '0');
        // Tested after each digit, so a long run of digits is refused before it can wrap the
        // 64-bit value.
        if (first > 10'675'199) return std::nullopt;  // beyond the range of 64-bit ticks
        ++pos;
    }
    if (pos == start) return std::nullopt;
    std::uint64_t days = 0;
    int hours = 0, minutes = 0, seconds = 0;
    std::int64_t fraction = 0;
    if (pos == s.size()) {
        days = first;
    } else {
        if (s[pos] == '.') {
            days = first;
            ++pos;
            std::size_t hs = pos;
            while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
            // Hours after a day count may have one or two digits; minutes and seconds need exactly
            // two.
            if (pos == hs || pos - hs > 2 || !Digits(s, hs, pos - hs, hours)) return std::nullopt;
        } else {
            // Without a day part the leading number is the hours. Its length is tested, not its
            // value, so "007:00" is refused.
            if (pos - start > 2) return std::nullopt;
            hours = static_cast<int>(first);
        }
        if (pos >= s.size() || s[pos] != ':') return std::nullopt;
        ++pos;
        if (!Digits(s, pos, 2, minutes)) return std::nullopt;
        pos += 2;
        if (pos < s.size() && s[pos] == ':') {
            ++pos;
            if (!Digits(s, pos, 2, seconds)) return std::nullopt;
            pos += 2;
            if (pos < s.size() && s[pos] == '.') {
                ++pos;
                if (!Fraction(s, pos, fraction)) return std::nullopt;
            }
        }
        // Refuses trailing text as well as fields out of range. Hours stop at 23 even without
        // days, so a full day has to be written "1" or "1.00:00", not "24:00".
        if (pos != s.size() || hours > 23 || minutes > 59 || seconds > 59) return std::nullopt;
    }
    // Wide arithmetic: the largest day count with a late hour would overflow 64-bit ticks.
    using Wide = unsigned __int128;
    Wide total = ((static_cast<Wide>(days) * 24 + hours) * 60 + minutes) * 60 + seconds;
    Wide ticks = total * kTicksPerSecond + static_cast<Wide>(fraction);
    // The negative side of a signed 64-bit count reaches one tick further than the positive side.
    const Wide limit = static_cast<Wide>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
    if (ticks > limit) return std::nullopt;
    // Negated as unsigned, since the magnitude of the smallest span, 2^63, has no positive signed
    // counterpart.
    if (negative) return TimeSpan(static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(ticks)));
    return TimeSpan(static_cast<std::int64_t>(ticks));
}

std::string FormatDateTime(DateTime value) {
    std::int64_t ticks = value.time_since_epoch().count();
    std::int64_t secs = ticks / kTicksPerSecond;
    std::int64_t fraction = ticks % kTicksPerSecond;
    // Division truncates toward zero, so an instant before 1970 leaves negative remainders. One
    // second is borrowed here and one day below: -1 tick becomes second -1 with fraction
    // 9,999,999, then day -1 with 86,399 seconds, written "1969-12-31T23:59:59.9999999Z".
    if (fraction < 0) {
        fraction += kTicksPerSecond;
        --secs;
    }
    std::int64_t days = secs / kSecondsPerDay;
    std::int64_t rest = secs % kSecondsPerDay;
    if (rest < 0) {
        rest += kSecondsPerDay;
        --days;
    }
    std::int64_t y = 0;
    unsigned m = 0, d = 0;
    CivilFromDays(days, y, m, d);
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02lld:%02lld:%02lld", static_cast<long long>(y),
                          m, d, static_cast<long long>(rest / 3600), static_cast<long long>(rest / 60 % 60),
                          static_cast<long long>(rest % 60));
    std::string out(buf, static_cast<std::size_t>(n));
    // Unlike in a time span, trailing zeros are dropped here, so half a second is ".5".
    if (fraction) AppendFraction(out, fraction, true);
    out += 'Z';
    return out;
}

// Takes yyyy-mm-dd, optionally followed by 'T' or a blank, hh:mm, seconds, a fraction after '.' or
// ',', and a zone. A date alone means midnight, and a time without a zone is taken as UTC.
std::optional<DateTime> ParseDateTime(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::int64_t fraction = 0;
    // The length test stands before the reads of s[4] and s[7], which would otherwise run past the
    // end of a short text.
    if (!Digits(s, 0, 4, year) || s.size() < 10 || s[4] != '-' || !Digits(s, 5, 2, month) || s[7] != '-' ||
        !Digits(s, 8, 2, day))
        return std::nullopt;
    if (year < 1 || month < 1 || month > 12 || day < 1 ||
        static_cast<unsigned>(day) > DaysInMonth(year, month))
        return std::nullopt;
    std::size_t pos = 10;
    std::int64_t offsetMinutes = 0;
    if (pos < s.size()) {
        if (s[pos] != 'T' && s[pos] != 't' && s[pos] != ' ') return std::nullopt;
        ++pos;
        // The position of the ':' is checked against the length before it is read; Digits checks
        // its own range.
        if (!Digits(s, pos, 2, hour) || pos + 2 >= s.size() || s[pos + 2] != ':' ||
            !Digits(s, pos + 3, 2, minute))
            return std::nullopt;
        pos += 5;
        if (pos < s.size() && s[pos] == ':') {
            if (!Digits(s, pos + 1, 2, second)) return std::nullopt;
            pos += 3;
            if (pos < s.size() && (s[pos] == '.' || s[pos] == ',')) {
                ++pos;
                if (!Fraction(s, pos, fraction)) return std::nullopt;
            }
        }
        if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
        if (pos < s.size()) {
            char z = s[pos];
            if ((z == 'Z' || z == 'z') && pos + 1 == s.size()) {
                ++pos;
            } else if (z == '+' || z == '-') {
                int oh = 0, om = 0;
                ++pos;
                if (!Digits(s, pos, 2, oh)) return std::nullopt;
                pos += 2;
                // The colon and the minutes of an offset are optional: "+02", "+0200" and "+02:00"
                // mean the same.
                if (pos < s.size() && s[pos] == ':') ++pos;
                if (pos < s.size()) {
                    if (!Digits(s, pos, 2, om)) return std::nullopt;
                    pos += 2;
                }
                if (pos != s.size() || oh > 14 || om > 59) return std::nullopt;
                offsetMinutes = (z == '-' ? -1 : 1) * (oh * 60 + om);
            } else {
                return std::nullopt;
            }
        }
    }
    std::int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // The text holds local time, so the offset is subtracted to get UTC: 12:00 with "+02:00" has
    // offsetMinutes 120 and becomes 10:00.
    std::int64_t secs = days * kSecondsPerDay + hour * 3600 + minute * 60 + second - offsetMinutes * 60;
    // An offset must not carry the instant out of years 1 to 9999, the range dates are written in.
    static const std::int64_t kFirst = DaysFromCivil(1, 1, 1) * kSecondsPerDay;
    // Exclusive end. The test below refuses "0001-01-01T00:00+01:00", which lies an hour before
    // the first instant, and it also keeps the multiplication by ticks within 64 bits.
    static const std::int64_t kEnd = DaysFromCivil(10000, 1, 1) * kSecondsPerDay;
    if (secs < kFirst || secs >= kEnd) return std::nullopt;
    return DateTime(TimeSpan(secs * kTicksPerSecond + fraction));
}

}  // namespace engine::json

namespace engine::json::detail {

// A parser with the buffer that unpadded input is copied into. Both are kept from one document to
// the next to reuse their memory. A document and the views read from it point into them, so a slot
// serves one document at a time and must outlive it.
struct ParserSlot {
    od::parser parser;
    std::unique_ptr<char[]> buffer;
    std::size_t capacity = 0;  // bytes in `buffer`, padding included
};

namespace {

// Folds ASCII letters only and does not depend on the locale; bytes of multi-byte UTF-8 characters
// pass unchanged.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Keys are a few bytes long: compared in words that may overlap, all within both, which beats
// a call into the C library (and a call here: it runs for every key).
[[gnu::always_inline]] inline bool SameBytes(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    // `word` is passed only for its type, which sets the number of bytes compared. memcpy makes
    // the loads valid at any alignment.
    auto same = [&](auto word, std::size_t at) {
        decltype(word) x, y;
        std::memcpy(&x, a.data() + at, sizeof x);
        std::memcpy(&y, b.data() + at, sizeof y);
        return x == y;
    };
    // Whole words from the front, then one that ends at the last byte and may overlap the word
    // before. For n = 11 the words start at 0 and 3, so all bytes are covered and none past the
    // end is read. The 4 and 2 byte cases work the same way.
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8)
            if (!same(std::uint64_t{}, i)) return false;
        return same(std::uint64_t{}, n - 8);
    }
    if (n >= 4) return same(std::uint32_t{}, 0) && same(std::uint32_t{}, n - 4);
    if (n >= 2) return same(std::uint16_t{}, 0) && same(std::uint16_t{}, n - 2);
    return n == 0 || a[0] == b[0];
}

// Whether begin[0, length) holds a backslash, in whole words: the last one reaches up to seven
// bytes past the end (the input is padded), with those bytes set so that they cannot match.
bool HasBackslash(const char* begin, std::size_t length) {
    // The mask below sets the high bits of a word for the bytes past the end, which holds only
    // where later bytes are the more significant ones.
    static_assert(std::endian::native == std::endian::little);
    for (std::size_t i = 0; i < length; i += 8) {
        std::uint64_t x;
        std::memcpy(&x, begin + i, 8);
        x ^= 0x5c5c5c5c5c5c5c5cull;  // a zero byte marks a backslash
        // With three bytes left the shift is 24, so the five bytes beyond them become 0xff and
        // cannot pass for the zero that marks a match.
        if (length - i < 8) x |= ~std::uint64_t{0} << (8 * (length - i));
        // Nonzero exactly when some byte of x is zero: only then does the subtraction set a top
        // bit that was clear in x.
        if ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) return true;
    }
    return false;
}

boost::json::value& V(boost::json::value* p) {
    return *p;
}

void AppendNumber(std::string& out, double d) {
    if (!std::isfinite(d)) {
        out += "null";  // JSON has no infinities or NaN
        return;
    }
    char buf[32];
    // Without a format to_chars gives the shortest text that reads back as the same double. That
    // takes at most 24 characters, so the buffer is large enough and ec needs no test. A whole
    // number has no fraction: 2.0 is written "2".
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
    out.append(buf, end);
}

void AppendString(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += "\\u00";
                    out += kHex[(c >> 4) & 0xF];
                    out += kHex[c & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void Indent(std::string& out, int depth) {
    out += '\n';
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

// Our own emitter over the Boost.JSON tree: shortest round-trip numbers ("2.5", not "2.5E0")
// and optional indentation.
void Emit(std::string& out, const boost::json::value& v, bool indented, int depth) {
    // Recurses once per nesting level of the tree; depth only sets the indentation.
    switch (v.kind()) {
        case boost::json::kind::null:
            out += "null";
            break;
        case boost::json::kind::bool_:
            out += v.get_bool() ? "true" : "false";
            break;
        case boost::json::kind::int64:
            out += std::to_string(v.get_int64());
            break;
        case boost::json::kind::uint64:
            out += std::to_string(v.get_uint64());
            break;
        case boost::json::kind::double_:
            AppendNumber(out, v.get_double());
            break;
        case boost::json::kind::string:
            AppendString(out, v.get_string());
            break;
        case boost::json::kind::array: {
            const auto& a = v.get_array();
            out += '[';
            bool first = true;
            for (const auto& item : a) {
                if (!first) out += ',';
                first = false;
                if (indented) Indent(out, depth + 1);
                Emit(out, item, indented, depth + 1);
            }
            // The closing bracket gets its own line only after at least one element, so an empty
            // array stays "[]" in indented output. Objects below do the same.
            if (indented && !a.empty()) Indent(out, depth);
            out += ']';
            break;
        }
        case boost::json::kind::object: {
            const auto& o = v.get_object();
            out += '{';
            bool first = true;
            // Boost.JSON iterates members in the order they were inserted, so keys come out in the
            // order they were written.
            for (const auto& kv : o) {
                if (!first) out += ',';
                first = false;
                if (indented) Indent(out, depth + 1);
                AppendString(out, kv.key());
                out += indented ? ": " : ":";
                Emit(out, kv.value(), indented, depth + 1);
            }
            if (indented && !o.empty()) Indent(out, depth);
            out += '}';
            break;
        }
    }
}

// One slot per thread, made on first use and kept for later documents. The flag below is set while
// a ParserLease holds it, so that a read started during another one on the same thread gets a slot
// of its own.
thread_local std::unique_ptr<ParserSlot> t_slot;
thread_local bool t_slotInUse = false;

}  // namespace

namespace {

// These templates hold the one body shared by od::value and od::document, which offer the same
// calls but have no common base. A value other than null is no failure here: it returns true with
// out set to false.
template <class V>
bool IsNullT(V& v, bool& out, Context& ctx) {
    if (auto e = v.is_null().get(out)) return ctx.Fail(e, "a value or null");
    return true;
}

template <class V>
bool ReadBoolT(V& v, bool& out, Context& ctx) {
    if (auto e = v.get_bool().get(out)) return ctx.Fail(e, "a boolean");
    return true;
}

// Only integers are taken; a number with a fraction or exponent is refused even if its value is
// whole.
template <class V>
bool ReadInt64T(V& v, std::int64_t& out, Context& ctx) {
    if (auto e = v.get_int64().get(out)) return ctx.Fail(e, "an integer");
    return true;
}

// Kept apart from the signed read so that values above the signed 64-bit maximum can be read too.
template <class V>
bool ReadUInt64T(V& v, std::uint64_t& out, Context& ctx) {
    if (auto e = v.get_uint64().get(out)) return ctx.Fail(e, "an unsigned integer");
    return true;
}

template <class V>
bool ReadDoubleT(V& v, double& out, Context& ctx) {
    if (auto e = v.get_double().get(out)) return ctx.Fail(e, "a number");
    return true;
}

// The view points into memory of the parser, not into a copy, so it is good only until the parser
// is used for another document. Null is refused here, unlike in ReadStringT.
template <class V>
bool ReadStringViewT(V& v, std::string_view& out, Context& ctx) {
    if (auto e = v.get_string().get(out)) return ctx.Fail(e, "a string");
    return true;
}

// A string without escapes is copied straight from the input, skipping simdjson's unescaping
// into its own buffer and the second copy out of it.
bool ReadPlainString(od::value& v, std::string& out) {
    // Looking at the token does not consume the value, so returning false up to the read below
    // leaves it intact for the general path in ReadStringT.
    std::string_view token = v.raw_json_token();
    if (token.size() < 2 || token.front() != '"') return false;
    // A string token runs to the next structural character; without a backslash in it, the
    // string ends at its last quote, with at most whitespace after it.
    const bool escaped = token.size() < 64 ? HasBackslash(token.data(), token.size())
                                           : std::memchr(token.data(), '\\', token.size()) != nullptr;
    // Escapes need decoding, which is left to simdjson.
    if (escaped) return false;
    while (token.size() > 1 && IsSpace(token.back())) token.remove_suffix(1);
    if (token.size() < 2 || token.back() != '"') return false;
    const char* begin = token.data() + 1;
    // Leaves out both quotes: the token "ab" with its quotes has size 4 and length 2.
    const std::size_t length = token.size() - 2;
    od::raw_json_string raw;
    // The text is already known; the call is made so that simdjson checks the value and counts it
    // as read.
    if (v.get_raw_json_string().get(raw)) return false;
    if (out.empty())
        out = std::string(begin, length);  // sized to fit, without assign's general path
    else
        out.assign(begin, length);
    return true;
}

// Chosen for a document whose root is a string: it goes through the general path of ReadStringT.
bool ReadPlainString(od::document&, std::string&) {
    return false;
}

// Tries the direct copy first, then null, which counts as an empty string, and last simdjson's
// unescaping. Anything else fails as "a string" expected.
template <class V>
bool ReadStringT(V& v, std::string& out, Context& ctx) {
    if (ReadPlainString(v, out)) return true;
    bool isNull = false;
    if (!IsNullT(v, isNull, ctx)) return false;
    if (isNull) {
        out.clear();
        return true;
    }
    std::string_view s;
    if (!ReadStringViewT(v, s, ctx)) return false;
    out.assign(s);
    return true;
}

// Asks for the kind without consuming the value, so the caller can still read it in the form it
// chooses.
template <class V>
bool IsStringT(V& v, bool& out, Context& ctx) {
    od::json_type type;
    if (auto e = v.type().get(type)) return ctx.Fail(e, "a value");
    out = type == od::json_type::string;
    return true;
}

// A value that is not a string and a string that is not a time span give different messages; the
// second quotes the text. `out` changes only on success, and ReadDateTimeT works alike.
template <class V>
bool ReadTimeSpanT(V& v, TimeSpan& out, Context& ctx) {
    std::string_view s;
    if (auto e = v.get_string().get(s)) return ctx.Fail(e, "a time span text");
    auto span = ParseTimeSpan(s);
    if (!span) return ctx.Fail("invalid time span \"" + std::string(s) + "\"");
    out = *span;
    return true;
}

template <class V>
bool ReadDateTimeT(V& v, DateTime& out, Context& ctx) {
    std::string_view s;
    if (auto e = v.get_string().get(s)) return ctx.Fail(e, "a date-time text");
    auto time = ParseDateTime(s);
    if (!time) return ctx.Fail("invalid date-time \"" + std::string(s) + "\"");
    out = *time;
    return true;
}

// A field's key. Keys are short and almost never escaped: taken from the input when they are
// not. The key ends at the last quote before the colon that comes before the value.
bool KeyText(od::field& field, od::value& value, std::string_view& key, Context& ctx) {
    // raw() points just behind the opening quote. The end is found by walking back from the value:
    // in "id" : 5 that goes from the 5 over the blank to the colon, and from there over the other
    // blank to the closing quote.
    const char* begin = field.key().raw();
    const char* end = value.raw_json_token().data() - 1;
    while (end > begin && IsSpace(*end)) --end;
    --end;  // the colon
    while (end > begin && IsSpace(*end)) --end;
    const std::size_t length = end >= begin ? static_cast<std::size_t>(end - begin) : 0;
    // A key taken this way is a view into the input. With a backslash in it the key is decoded by
    // simdjson, and the view then points into the parser's own memory.
    if (end >= begin && *end == '"' && !HasBackslash(begin, length)) {
        key = std::string_view(begin, length);
        return true;
    }
    if (auto e = field.unescaped_key().get(key)) return ctx.Fail(e, "a key");
    return true;
}

// Index of the name equal to `key` (ignoring case), or `count` when there is none. The search
// starts at `hint` and leaves it after the match.
std::size_t FindMember(const std::string_view* names, std::size_t count, std::size_t& hint,
                       std::string_view key) {
    // Senders almost always spell keys as declared: look for the exact key first.
    for (int exact = 1; exact >= 0; --exact) {
        for (std::size_t n = 0; n < count; ++n) {
            // Starts at the hint and wraps round: with count 5 and hint 3 the order is 3, 4, 0, 1,
            // 2. This needs a hint below count.
            std::size_t i = hint + n < count ? hint + n : hint + n - count;
            if (names[i].size() != key.size()) continue;  // most names are ruled out here
            if (exact ? SameBytes(names[i], key) : EqualsIgnoreCase(names[i], key)) {
                // The name after the match is expected next, and the first one after the last.
                hint = i + 1 == count ? 0 : i + 1;
                return i;
            }
        }
    }
    // The hint is left as it was, so an unknown key between two known ones does not spoil the
    // guess for the next key.
    return count;
}

template <class V>
bool ForEachFieldT(V& v, Context& ctx, FieldVisitor visit) {
    od::object obj;
    if (auto e = v.get_object().get(obj)) return ctx.Fail(e, "an object");
    // Each result is bound to a local before use: the value of a temporary would dangle.
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        simdjson::simdjson_result<od::field> fieldResult = *it;
        if (auto e = fieldResult.error()) return ctx.Fail(e, "an object member");
        od::field& field = fieldResult.value_unsafe();
        od::value& value = field.value();
        std::string_view key;
        if (!KeyText(field, value, key, ctx)) return false;
        // A false from the visitor ends the walk and is passed up without a new message, so the
        // visitor has to record the failure in ctx itself.
        if (!visit(key, value)) return false;
    }
    return true;
}

// Declared ahead because ForEachMemberT skips values with it, while its own body walks them with
// the templates above and below.
bool SkipValueAt(od::value& v, Context& ctx, int depth);

// Gives the visitor an index into the table instead of a key. Names with an index below
// table.members are visited; names from there up to table.count are recognised but their values
// are skipped, as are those of unknown keys.
template <class V>
bool ForEachMemberT(V& v, Context& ctx, const MemberTable& table, MemberVisitor visit) {
    od::object obj;
    if (auto e = v.get_object().get(obj)) return ctx.Fail(e, "an object");
    // Senders write a record's keys as declared, in order: the next one expected is compared
    // where it lies in the input, closing quote included (a key holds no bare quote), before
    // its text is taken and searched for. The comparison stays within the input's padding.
    std::size_t hint = 0;
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        simdjson::simdjson_result<od::field> fieldResult = *it;
        if (auto e = fieldResult.error()) return ctx.Fail(e, "an object member");
        od::field& field = fieldResult.value_unsafe();
        od::value& value = field.value();
        std::size_t found = table.count;
        std::string_view key;
        if (table.count > 0) {
            const std::string_view expected = table.names[hint];
            const char* raw = field.key().raw();
            // Reading expected.size() bytes and one quote may pass the end of the text, and
            // simdjson's padding covers that only for names shorter than it. Longer names take the
            // slower path, which gives the same result.
            if (expected.size() < simdjson::SIMDJSON_PADDING &&
                SameBytes(std::string_view(raw, expected.size()), expected) && raw[expected.size()] == '"') {
                // For names "id" and "name" sent in that order, each key matches at the hint and
                // neither KeyText nor FindMember runs.
                found = hint;
                hint = hint + 1 == table.count ? 0 : hint + 1;
            } else {
                if (!KeyText(field, value, key, ctx)) return false;
                found = FindMember(table.names, table.count, hint, key);
            }
        } else if (!KeyText(field, value, key, ctx)) {
            return false;
        }
        if (found < table.members) {
            if (!visit(found, value)) return false;
        } else if (!SkipValueAt(value, ctx, 0)) {
            // A key matched in place was not stored in `key`, so the error path takes the name
            // from the table and uses `key` only for unknown ones.
            return ctx.AtKey(found < table.count ? table.names[found] : key);
        }
    }
    return true;
}

template <class V>
bool ForEachElementT(V& v, Context& ctx, ElementVisitor visit) {
    od::array arr;
    if (auto e = v.get_array().get(arr)) return ctx.Fail(e, "an array");
    std::size_t index = 0;
    for (auto elementResult : arr) {
        od::value element;
        if (auto e = std::move(elementResult).get(element)) {
            // An error of the element itself gets its index here. When the visitor fails, nothing
            // is added, so the visitor has to add the index, as the one in SkipValueAt does.
            ctx.Fail(e, "an array element");
            return ctx.AtIndex(index);
        }
        if (!visit(index, element)) return false;
        ++index;
    }
    return true;
}

}  // namespace

// Defines the same set of overloads for a nested value and for a document whose root is the value.
// The templates can thus stay private to this file, and a new reader needs its wrapper here once
// for both types.
#define ENGINE_JSON_LEAVES(V)                                                               \
    bool IsNull(V& v, bool& out, Context& ctx) {                                            \
        return IsNullT(v, out, ctx);                                                        \
    }                                                                                       \
    bool ReadBool(V& v, bool& out, Context& ctx) {                                          \
        return ReadBoolT(v, out, ctx);                                                      \
    }                                                                                       \
    bool ReadInt64(V& v, std::int64_t& out, Context& ctx) {                                 \
        return ReadInt64T(v, out, ctx);                                                     \
    }                                                                                       \
    bool ReadUInt64(V& v, std::uint64_t& out, Context& ctx) {                               \
        return ReadUInt64T(v, out, ctx);                                                    \
    }                                                                                       \
    bool ReadDouble(V& v, double& out, Context& ctx) {                                      \
        return ReadDoubleT(v, out, ctx);                                                    \
    }                                                                                       \
    bool ReadString(V& v, std::string& out, Context& ctx) {                                 \
        return ReadStringT(v, out, ctx);                                                    \
    }                                                                                       \
    bool ReadStringView(V& v, std::string_view& out, Context& ctx) {                        \
        return ReadStringViewT(v, out, ctx);                                                \
    }                                                                                       \
    bool IsString(V& v, bool& out, Context& ctx) {                                          \
        return IsStringT(v, out, ctx);                                                      \
    }                                                                                       \
    bool ReadTimeSpan(V& v, TimeSpan& out, Context& ctx) {                                  \
        return ReadTimeSpanT(v, out, ctx);                                                  \
    }                                                                                       \
    bool ReadDateTime(V& v, DateTime& out, Context& ctx) {                                  \
        return ReadDateTimeT(v, out, ctx);                                                  \
    }                                                                                       \
    bool ForEachField(V& v, Context& ctx, FieldVisitor visit) {                             \
        return ForEachFieldT(v, ctx, visit);                                                \
    }                                                                                       \
    bool ForEachElement(V& v, Context& ctx, ElementVisitor visit) {                         \
        return ForEachElementT(v, ctx, visit);                                              \
    }                                                                                       \
    bool ForEachMember(V& v, Context& ctx, const MemberTable& table, MemberVisitor visit) { \
        return ForEachMemberT(v, ctx, table, visit);                                        \
    }
ENGINE_JSON_LEAVES(od::value)
ENGINE_JSON_LEAVES(od::document)
#undef ENGINE_JSON_LEAVES

namespace {

// Deeper nesting than this under an unknown key is refused rather than recursed into.
constexpr int kMaxSkipDepth = 128;

// Walks a value nobody asked for down to its leaves instead of jumping over it, so that broken
// JSON under an unknown key is still reported.
bool SkipValueAt(od::value& v, Context& ctx, int depth) {
    // The skipped value itself has depth 0, so depth 128 still passes and 129 is refused. This
    // bounds the stack that deeply nested input can use.
    if (depth > kMaxSkipDepth) return ctx.Fail("JSON nested too deeply");
    od::json_type type;
    if (auto e = v.type().get(type)) return ctx.Fail(e, "a value");
    switch (type) {
        case od::json_type::array: {
            auto visit = [&](std::size_t index, od::value& element) {
                // AtIndex returns false, so a failure below stays a failure and gains its index on
                // the way up; AtKey does the same for objects.
                return SkipValueAt(element, ctx, depth + 1) || ctx.AtIndex(index);
            };
            return ForEachElementT(v, ctx, ElementVisitor(visit));
        }
        case od::json_type::object: {
            auto visit = [&](std::string_view key, od::value& value) {
                return SkipValueAt(value, ctx, depth + 1) || ctx.AtKey(key);
            };
            return ForEachFieldT(v, ctx, FieldVisitor(visit));
        }
        case od::json_type::number: {
            od::number n;
            if (auto e = v.get_number().get(n))
                return ctx.Fail(e == simdjson::INCORRECT_TYPE ? simdjson::NUMBER_ERROR : e, "a number");
            return true;
        }
        case od::json_type::string: {
            std::string_view s;
            // The kind is already known to be a string, so an error here means broken content such
            // as a bad escape, and it is reported as invalid JSON rather than as a wrong type.
            if (auto e = v.get_string().get(s))
                return ctx.Fail(std::string("invalid JSON: ") + simdjson::error_message(e));
            return true;
        }
        case od::json_type::boolean: {
            bool b = false;
            // The kind is judged by the first character alone, so a misspelt literal such as
            // "trux" is found out only by reading it.
            if (auto e = v.get_bool().get(b))
                return ctx.Fail(std::string("invalid JSON: ") + simdjson::error_message(e));
            return true;
        }
        case od::json_type::null: {
            bool isNull = false;
            if (auto e = v.is_null().get(isNull)) return ctx.Fail(e, "null");
            // is_null gives false, not an error, for a word that merely starts like null; the kind
            // was already null, so false means a broken literal.
            return isNull || ctx.Fail("invalid JSON: not a literal");
        }
    }
    return ctx.Fail("invalid JSON: unknown value");
}

}  // namespace

bool SkipValue(od::value& v, Context& ctx) {
    return SkipValueAt(v, ctx, 0);
}

// StartDocument tells simdjson that kPadding bytes follow the text, so that must be no less than
// what simdjson may read past the end.
static_assert(kPadding >= simdjson::SIMDJSON_PADDING);

// Padded input is parsed where it lies; other input is copied into the slot first. The document
// keeps pointing at that text and at the parser, so the slot, and padded input as well, must stay
// unchanged until reading is done.
bool StartDocument(ParserSlot& slot, Input input, od::document& doc, Context& ctx) {
    const std::string_view text = input.text();
    simdjson::padded_string_view padded(text, text.size() + kPadding);
    if (!input.padded()) {
        const std::size_t needed = text.size() + kPadding;
        // The buffer only grows. Its old content need not be kept, as the copy below overwrites
        // it.
        if (slot.capacity < needed) {
            slot.buffer.reset(new char[needed]);
            slot.capacity = needed;
        }
        // An empty view may hold a null pointer, which memcpy does not allow even for zero bytes.
        if (!text.empty()) std::memcpy(slot.buffer.get(), text.data(), text.size());
        // Clears what a longer earlier document may have left behind the text.
        std::memset(slot.buffer.get() + text.size(), 0, kPadding);
        padded = simdjson::padded_string_view(slot.buffer.get(), text.size(), slot.capacity);
    }
    if (auto e = slot.parser.iterate(padded).get(doc)) return ctx.Fail(e, "a JSON document");
    // Iteration is lazy: asking for the root's kind reports text that is not JSON at all as
    // such, rather than as a value of the wrong type.
    od::json_type rootType;
    if (auto e = doc.type().get(rootType)) return ctx.Fail(e, "a JSON document");
    return true;
}

// Meaningful only once the root has been read to its end; before that the location still lies
// inside the value, and valid JSON would be reported as having extra content.
bool EndDocument(od::document& doc, Context& ctx) {
    // Past the last value the document reports OUT_OF_BOUNDS for its location.
    if (doc.current_location().error() != simdjson::OUT_OF_BOUNDS)
        return ctx.Fail("unexpected content after the JSON value");
    return true;
}

// Ignores case for ASCII letters only. Equal bytes are settled by the first comparison, so Lower
// runs only where the two differ.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// Returns false so that a reader can report and leave in one statement. A later call replaces the
// message, while the path is kept apart and unchanged.
bool Context::Fail(std::string what) {
    what_ = std::move(what);
    return false;
}

// Separates JSON that is well formed but of the wrong kind, where the expected kind helps, from
// broken JSON, where simdjson's own text says more.
bool Context::Fail(simdjson::error_code code, std::string_view expected) {
    switch (code) {
        case simdjson::INCORRECT_TYPE:
        case simdjson::NUMBER_ERROR:
            return Fail("expected " + std::string(expected));
        case simdjson::NUMBER_OUT_OF_RANGE:
            return Fail("number out of range, expected " + std::string(expected));
        default:
            return Fail(std::string("invalid JSON: ") + simdjson::error_message(code));
    }
}

bool Context::AtKey(std::string_view key) {
    // Copied, because the view may point into the input or the parser, and the message can be
    // built after both are gone.
    path_.emplace_back(std::string(key));
    return false;
}

bool Context::AtIndex(std::size_t index) {
    path_.emplace_back(index);
    return false;
}

std::string Context::Message() const {
    std::string out = what_;
    // Names the key only when the innermost step is one; a failing array element shows just in the
    // path.
    if (!path_.empty() && std::holds_alternative<std::string>(path_.front()))
        out += " for key \"" + std::get<std::string>(path_.front()) + "\"";
    out += " at $";
    for (auto it = path_.rbegin(); it != path_.rend(); ++it) {
        if (std::holds_alternative<std::string>(*it))
            out += "." + std::get<std::string>(*it);
        else
            out += "[" + std::to_string(std::get<std::size_t>(*it)) + "]";
    }
    return out;
}

ParserLease::ParserLease() {
    // The thread's slot is taken by an outer lease whose document still points into it, so this
    // lease gets a slot of its own, freed together with it.
    if (t_slotInUse) {
        own_ = std::make_unique<ParserSlot>();
        slot_ = own_.get();
        return;
    }
    if (!t_slot) t_slot = std::make_unique<ParserSlot>();
    t_slotInUse = true;
    slot_ = t_slot.get();
}

ParserLease::~ParserLease() {
    // Without a slot of its own the lease held the thread's one and gives it back. The flag is per
    // thread, so a lease must end on the thread that took it.
    if (!own_) t_slotInUse = false;
}

// A node only points at a value inside the document's tree. Each setter replaces what is there,
// and the document must outlive the node.
void WriteNode::Null() {
    V(value_) = nullptr;
}
void WriteNode::Bool(bool v) {
    V(value_) = v;
}
void WriteNode::Int(std::int64_t v) {
    V(value_) = v;
}
void WriteNode::UInt(std::uint64_t v) {
    V(value_) = v;
}
void WriteNode::Double(double v) {
    V(value_) = v;
}

void WriteNode::Float(float v) {
    // Widen through the float's shortest text so 0.1f is written "0.1", not 0.10000000149011612.
    if (!std::isfinite(v)) {
        // Kept as a number in the tree; Emit writes it as null.
        V(value_) = static_cast<double>(v);
        return;
    }
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    double d = 0;
    std::from_chars(buf, end, d);
    V(value_) = d;
}

void WriteNode::String(std::string_view v) {
    V(value_) = boost::json::string(v);
}
void WriteNode::StartObject() {
    V(value_).emplace_object();
}

// The node must have been made an object with StartObject, as as_object throws otherwise. A
// repeated key resets its value to null in the place it already has. Adding a member can move the
// earlier ones in memory, so finish with one member's node before asking for the next.
WriteNode WriteNode::Member(std::string_view key) {
    auto& obj = V(value_).as_object();
    auto result = obj.insert_or_assign(key, nullptr);
    return WriteNode(&result.first->value());
}

// Reserving the expected number of elements avoids moving them while the array grows; it sets no
// limit.
void WriteNode::StartArray(std::size_t reserve) {
    V(value_).emplace_array().reserve(reserve);
}

// Needs StartArray first. As with Member, a further element can move the earlier ones, which
// leaves their nodes dangling.
WriteNode WriteNode::Element() {
    auto& arr = V(value_).as_array();
    arr.emplace_back(nullptr);
    return WriteNode(&arr.back());
}

// The root starts as null, so a document that nothing was written to serializes as "null".
WriteDocument::WriteDocument() : value_(std::make_unique<boost::json::value>()) {}
WriteDocument::~WriteDocument() = default;
WriteNode WriteDocument::Root() {
    return WriteNode(value_.get());
}

// Leaves the tree as it is, so the same document can be written both compact and indented.
std::string WriteDocument::Serialize(bool indented) const {
    std::string out;
    Emit(out, *value_, indented, 0);
    return out;
}

}  // namespace engine::json::detail
