#include "object_storage/request_uri.h"

#include <cctype>
#include <vector>

namespace dravel {
namespace {

bool IsHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Characters a URI holds literally: unreserved, reserved, and "%" when it starts an escape.
bool KeptInUri(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u)) return true;
    switch (c) {
        case '-':
        case '.':
        case '_':
        case '~':
        case ':':
        case '/':
        case '?':
        case '#':
        case '[':
        case ']':
        case '@':
        case '!':
        case '$':
        case '&':
        case '\'':
        case '(':
        case ')':
        case '*':
        case '+':
        case ',':
        case ';':
        case '=':
            return true;
        default:
            return false;
    }
}

void AppendEscaped(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
}

std::string EscapeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && i + 2 < text.size() && IsHex(text[i + 1]) && IsHex(text[i + 2])) {
            out += c;
        } else if (c != '%' && KeptInUri(c)) {
            out += c;
        } else {
            AppendEscaped(out, static_cast<unsigned char>(c));
        }
    }
    return out;
}

// RFC 3986 section 5.2.4, on a path that starts with "/".
std::string RemoveDotSegments(std::string_view path) {
    std::vector<std::string_view> segments;
    size_t start = 1;
    bool trailingSlash = false;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view seg = path.substr(start, end - start);
        const bool last = end == path.size();
        if (seg == ".") {
            trailingSlash = last;
        } else if (seg == "..") {
            if (!segments.empty()) segments.pop_back();
            trailingSlash = last;
        } else {
            segments.push_back(seg);
            trailingSlash = false;
        }
        start = end + 1;
    }
    std::string out;
    for (auto seg : segments) {
        out += '/';
        out += seg;
    }
    if (trailingSlash || out.empty()) out += '/';
    return out;
}

}  // namespace

RequestUri ParseRequestUri(std::string_view uri) {
    RequestUri r;
    const auto schemeEnd = uri.find("://");
    if (schemeEnd == std::string_view::npos || schemeEnd == 0) return r;
    for (char c : uri.substr(0, schemeEnd))
        r.scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string_view rest = uri.substr(schemeEnd + 3);
    const auto hash = rest.find('#');
    if (hash != std::string_view::npos) rest = rest.substr(0, hash);
    const auto authEnd = rest.find_first_of("/?");
    std::string_view authority = rest.substr(0, authEnd);
    std::string_view pathAndQuery = authEnd == std::string_view::npos ? "" : rest.substr(authEnd);
    if (const auto at = authority.rfind('@'); at != std::string_view::npos)
        authority = authority.substr(at + 1);
    if (authority.empty()) return r;

    std::string_view host = authority, port;
    const auto colon = authority.rfind(':');
    const auto bracket = authority.rfind(']');
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    for (char c : host) r.host += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    r.authority = r.host;
    const bool defaultPort =
        port.empty() || (r.scheme == "http" && port == "80") || (r.scheme == "https" && port == "443");
    if (!defaultPort) {
        r.authority += ':';
        r.authority += port;
    }

    const auto q = pathAndQuery.find('?');
    r.path = std::string(pathAndQuery.substr(0, q));
    if (r.path.empty()) r.path = "/";
    if (q != std::string_view::npos) r.query = std::string(pathAndQuery.substr(q + 1));
    r.valid = true;
    return r;
}

std::string NormalizeUri(std::string_view uri) {
    const auto schemeEnd = uri.find("://");
    if (schemeEnd == std::string_view::npos) return EscapeText(uri);
    std::string_view rest = uri.substr(schemeEnd + 3);
    const auto hash = rest.find('#');
    if (hash != std::string_view::npos) rest = rest.substr(0, hash);
    const auto authEnd = rest.find_first_of("/?");
    std::string out(uri.substr(0, schemeEnd + 3));
    out += rest.substr(0, authEnd);
    if (authEnd == std::string_view::npos) return out + "/";
    std::string_view pathAndQuery = rest.substr(authEnd);
    const auto q = pathAndQuery.find('?');
    std::string path = EscapeText(pathAndQuery.substr(0, q));
    out += path.empty() ? "/" : RemoveDotSegments(path);
    if (q != std::string_view::npos) {
        out += '?';
        out += EscapeText(pathAndQuery.substr(q + 1));
    }
    return out;
}

}  // namespace dravel
