#pragma once
// The parts of an absolute request URI the signer and the storage client need, and the
// escaping a URL parser applies to text that a URI cannot hold as it is.
#include <string>
#include <string_view>

namespace dravel {

struct RequestUri {
    std::string scheme;     // lower case, "http"
    std::string host;       // without port
    std::string authority;  // host, plus ":port" when the port is not the scheme's default
    std::string path;       // percent-encoded as the URI holds it, always starting with "/"
    std::string query;      // without "?"; empty when there is none
    bool valid = false;
};

// The same parts as views into the URI, parsed without copying; host and scheme keep the URI's
// letter case and port is empty when the URI names none.
struct RequestUriView {
    std::string_view scheme;
    std::string_view host;
    std::string_view port;
    std::string_view path;  // empty when the URI has none (which means "/")
    std::string_view query;
    bool valid = false;

    bool DefaultPort() const;
    // host in lower case, plus ":port" when the port is not the scheme's default
    void AppendAuthority(std::string& out) const;
};

// Escapes what a URI cannot hold (blanks, non-ASCII, quotes, "<>{}|^`", "\", a "%" that does
// not start an escape) as %XX of its UTF-8 bytes, keeps existing escapes and reserved
// characters, and removes "." and ".." path segments, as a URL parser does. The result is the
// URI that is both signed and sent, so the two always agree. A fragment is dropped.
std::string NormalizeUri(std::string_view uri);

// Splits an absolute URI ("scheme://authority/path?query"); valid is false when it is not one.
RequestUri ParseRequestUri(std::string_view uri);
RequestUriView ParseRequestUriView(std::string_view uri);

}  // namespace dravel
