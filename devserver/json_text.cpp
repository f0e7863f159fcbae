#include "json_text.h"

#include <boost/json.hpp>
#include <charconv>
#include <cmath>

namespace kelvara::devserver::json_text {

void String(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    size_t plain = 0;  // start of the run of bytes that need no escape
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(s.data() + plain, i - plain);
        plain = i + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 15];
        }
    }
    out.append(s.data() + plain, s.size() - plain);
    out += '"';
}

void OptString(std::string& out, const std::optional<std::string>& s) {
    if (s)
        String(out, *s);
    else
        out += "null";
}

void Int(std::string& out, int64_t v) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, end);
}

void Double(std::string& out, double v) {
    // Boost.JSON writes doubles in its own exponent form ("7.5E0"); its serializer is the
    // reference, and a plain zero, by far the most common value here, is written directly.
    if (v == 0 && !std::signbit(v)) {
        out += "0E0";
        return;
    }
    out += boost::json::serialize(boost::json::value(v));
}

void Bool(std::string& out, bool v) {
    out += v ? "true" : "false";
}

void Value(std::string& out, const boost::json::value& v) {
    out += boost::json::serialize(v);
}

}  // namespace kelvara::devserver::json_text
