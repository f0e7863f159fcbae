/*
 * Escapes text for URIs and form bodies and reads it back. Both encoders share one byte-wise
 * routine that differs only in how it writes a space. The builders encode names and values before
 * adding "&" and "=", and the parser splits on those characters before decoding, so a separator
 * inside a value survives the round trip.
 */
#include "engine/http/url.h"

namespace engine {
namespace {
constexpr char kHex[] = "0123456789ABCDEF";

// Explicit ASCII ranges keep the result independent of the C locale.
bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '~';
}

// Works on bytes, not characters: a two-byte UTF-8 letter C3 A9 becomes "%C3%A9". The unsigned
// loop variable matters, since a negative char would give a bad index into kHex.
std::string Encode(std::string_view text, bool spaceAsPlus) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (unsigned char c : text) {
        if (IsUnreserved(c)) {
            out.push_back(static_cast<char>(c));
        } else if (c == ' ' && spaceAsPlus) {
            out.push_back('+');
        } else {
            out.push_back('%');
            // High half first: "&" is 0x26, which gives digits 2 and 6, so "%26".
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    return out;
}

// Returns -1 for a non-digit, so that it cannot be confused with the digit 0.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::string PercentEncode(std::string_view text) {
    return Encode(text, false);
}
std::string FormEncode(std::string_view text) {
    return Encode(text, true);
}

// Decodes in a single pass, so output is not decoded again: "%252B" becomes "%2B", not "+".
std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            // Both digits must lie inside the text; "50%" and "%4" therefore pass through
            // unchanged.
            out.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
                   HexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string BuildUri(std::string_view uri, const QueryParameters& parameters) {
    std::string out(uri);
    if (parameters.empty()) return out;
    // "list?x=1" with q = "a b&c" gives "list?x=1&q=a%20b%26c".
    char separator = out.find('?') == std::string::npos ? '?' : '&';
    for (const auto& [name, value] : parameters) {
        out.push_back(separator);
        out += PercentEncode(name);
        out.push_back('=');
        out += PercentEncode(value);
        separator = '&';
    }
    return out;
}

void WWWForm::AddField(std::string name, std::string value) {
    fields_.emplace_back(std::move(name), std::move(value));
}

std::string WWWForm::Encode() const {
    std::string out;
    for (const auto& [name, value] : fields_) {
        // Works even for an empty first name, because the "=" already makes out non-empty.
        if (!out.empty()) out.push_back('&');
        out += FormEncode(name);
        out.push_back('=');
        out += FormEncode(value);
    }
    return out;
}

// Empty pairs are skipped and a name without "=" gets an empty value: "a=1&&c" gives a = "1" and c
// = "".
QueryParameters ParseFormEncoded(std::string_view encoded) {
    QueryParameters out;
    while (!encoded.empty()) {
        size_t amp = encoded.find('&');
        std::string_view pair = encoded.substr(0, amp);
        if (!pair.empty()) {
            // Splits at the first "=" only, so "k=a=b" gives k the value "a=b".
            size_t eq = pair.find('=');
            if (eq == std::string_view::npos) {
                out.emplace_back(PercentDecode(pair), std::string());
            } else {
                out.emplace_back(PercentDecode(pair.substr(0, eq)), PercentDecode(pair.substr(eq + 1)));
            }
        }
        // Needed before the next line: npos + 1 wraps to 0, nothing would be removed and the loop
        // would not end.
        if (amp == std::string_view::npos) break;
        encoded.remove_prefix(amp + 1);
    }
    return out;
}

}  // namespace engine
