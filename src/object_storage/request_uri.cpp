/*
 * Splits absolute URIs into their parts and brings them into escaped form. ParseRequestUriView
 * does the splitting and returns views into the caller's text, which must outlive them;
 * ParseRequestUri copies those parts, lower-casing scheme and host. NormalizeUri does its own
 * split, since it keeps the authority as written and rewrites only what follows. Both splits drop
 * the fragment before they look for the path.
 */
#include "object_storage/request_uri.h"

#include <array>
#include <vector>

namespace dravel {
namespace {

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Characters a URI holds literally: unreserved and reserved ones ("%" is judged on its own).
constexpr auto kKeptInUri = [] {
    std::array<bool, 256> kept{};
    for (int c = '0'; c <= '9'; ++c) kept[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c) kept[c] = kept[c + 'a' - 'A'] = true;
    // "%" is left out of the table because it may stay only in front of two hex digits, which
    // AppendEscapedText checks.
    for (unsigned char c : std::string_view("-._~:/?#[]@!$&'()*+,;=")) kept[c] = true;
    return kept;
}();

void AppendEscaped(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const char escape[3] = {'%', kHex[c >> 4], kHex[c & 0xF]};
    out.append(escape, 3);
}

// Appends text with what a URI cannot hold escaped; runs of kept characters are copied at once.
void AppendEscapedText(std::string& out, std::string_view text) {
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // "%41" stays, while "100%" becomes "100%25" and "%zz" becomes "%25zz". Text that is
        // already escaped therefore passes unchanged, and a second pass alters nothing.
        const bool kept = c == '%' ? i + 2 < text.size() && IsHex(text[i + 1]) && IsHex(text[i + 2])
                                   : kKeptInUri[static_cast<unsigned char>(c)];
        if (kept) continue;
        out.append(text, run, i - run);
        AppendEscaped(out, static_cast<unsigned char>(c));
        run = i + 1;
    }
    // The run after the last escape. It may be empty, with run equal to the text's size, which
    // append accepts.
    out.append(text, run, std::string_view::npos);
}

std::string EscapeText(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    AppendEscapedText(out, text);
    return out;
}

// RFC 3986 section 5.2.4, on a path that starts with "/".
std::string RemoveDotSegments(std::string_view path) {
    std::vector<std::string_view> segments;
    size_t start = 1;
    bool trailingSlash = false;
    // "<=" lets a path ending in "/" yield one more, empty segment, which keeps its final slash:
    // "/a/" gives "a" and "".
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view seg = path.substr(start, end - start);
        const bool last = end == path.size();
        if (seg == ".") {
            trailingSlash = last;
        } else if (seg == "..") {
            // A ".." with nothing left to remove is ignored, so "/../a" becomes "/a".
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
    // A final dot segment leaves a folder: "/a/b/.." becomes "/a/", and "/.." becomes "/" alone.
    if (trailingSlash || out.empty()) out += '/';
    return out;
}

// Where the path or query starts (find_first_of would search the set once per character).
size_t AuthorityEnd(std::string_view rest) {
    for (size_t i = 0; i < rest.size(); ++i)
        if (rest[i] == '/' || rest[i] == '?') return i;
    return std::string_view::npos;
}

char LowerChar(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The second argument must already be lower case; only the first is folded.
bool EqualsLower(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (LowerChar(text[i]) != lower[i]) return false;
    return true;
}

}  // namespace

// Compares the port as text and together with its scheme: 443 is default for https but not for
// http.
bool RequestUriView::DefaultPort() const {
    return port.empty() || (EqualsLower(scheme, "http") && port == "80") ||
           (EqualsLower(scheme, "https") && port == "443");
}

void RequestUriView::AppendAuthority(std::string& out) const {
    for (char c : host) out += LowerChar(c);
    if (!DefaultPort()) {
        out += ':';
        out += port;
    }
}

RequestUriView ParseRequestUriView(std::string_view uri) {
    RequestUriView r;
    const auto schemeEnd = uri.find("://");
    if (schemeEnd == std::string_view::npos || schemeEnd == 0) return r;
    r.scheme = uri.substr(0, schemeEnd);
    std::string_view rest = uri.substr(schemeEnd + 3);
    const auto hash = rest.find('#');
    if (hash != std::string_view::npos) rest = rest.substr(0, hash);
    const auto authEnd = AuthorityEnd(rest);
    std::string_view authority = rest.substr(0, authEnd);
    const std::string_view pathAndQuery = authEnd == std::string_view::npos ? "" : rest.substr(authEnd);
    // User information before the last "@" is not part of the host.
    if (const auto at = authority.rfind('@'); at != std::string_view::npos)
        authority = authority.substr(at + 1);
    if (authority.empty()) return r;

    r.host = authority;
    const auto colon = authority.rfind(':');
    const auto bracket = authority.rfind(']');
    // A colon inside the brackets of an IPv6 host is no port separator: "[a::b]" has no port,
    // "[a::b]:81" has port "81".
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        r.host = authority.substr(0, colon);
        r.port = authority.substr(colon + 1);
    }
    const auto q = pathAndQuery.find('?');
    r.path = pathAndQuery.substr(0, q);
    if (q != std::string_view::npos) r.query = pathAndQuery.substr(q + 1);
    // Set only here, so the early returns leave it unset even when the scheme is already filled
    // in; callers have to test it first.
    r.valid = true;
    return r;
}

RequestUri ParseRequestUri(std::string_view uri) {
    RequestUri r;
    const RequestUriView v = ParseRequestUriView(uri);
    if (!v.valid) return r;
    for (char c : v.scheme) r.scheme += LowerChar(c);
    for (char c : v.host) r.host += LowerChar(c);
    v.AppendAuthority(r.authority);
    r.path = v.path.empty() ? std::string("/") : std::string(v.path);
    r.query = std::string(v.query);
    r.valid = true;
    return r;
}

std::string NormalizeUri(std::string_view uri) {
    const auto schemeEnd = uri.find("://");
    // Without a scheme there is no authority to step over, so the text is only escaped.
    if (schemeEnd == std::string_view::npos) return EscapeText(uri);
    std::string_view rest = uri.substr(schemeEnd + 3);
    const auto hash = rest.find('#');
    if (hash != std::string_view::npos) rest = rest.substr(0, hash);
    const auto authEnd = AuthorityEnd(rest);
    std::string out;
    out.reserve(uri.size() + 16);
    out += uri.substr(0, schemeEnd + 3);
    out += rest.substr(0, authEnd);
    if (authEnd == std::string_view::npos) return out + "/";
    std::string_view pathAndQuery = rest.substr(authEnd);
    const auto q = pathAndQuery.find('?');
    const size_t pathStart = out.size();
    AppendEscapedText(out, pathAndQuery.substr(0, q));
    // Happens when "?" directly follows the authority: the root path is put in before the query.
    if (out.size() == pathStart) {
        out += '/';
    } else if (out.find("/.", pathStart) != std::string::npos) {
        // The query is not appended yet, so the search and the replacement touch the path alone.
        // The result needs its own string because the segments are views into out. A name such as
        // "/.x" also gets here and comes back unchanged.
        const std::string path = RemoveDotSegments(std::string_view(out).substr(pathStart));
        out.replace(pathStart, std::string::npos, path);
    }
    if (q != std::string_view::npos) {
        out += '?';
        AppendEscapedText(out, pathAndQuery.substr(q + 1));
    }
    return out;
}

}  // namespace dravel
