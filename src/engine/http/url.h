#pragma once
// Percent-encoding, query strings and form bodies.
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// RFC 3986 escaping: everything except unreserved characters (A-Z a-z 0-9 - _ . ~) becomes %XX.
std::string PercentEncode(std::string_view text);
// Form encoding (application/x-www-form-urlencoded): as PercentEncode but a space is "+".
std::string FormEncode(std::string_view text);
// Reverses either encoding ("+" is read as a space). Malformed escapes are kept as they are.
std::string PercentDecode(std::string_view text);

using QueryParameters = std::vector<std::pair<std::string, std::string>>;

// uri + "?" + k=v&... with names and values percent-encoded, in the order given. Appends with "&"
// when uri already has a query. A value can therefore never add a parameter of its own.
std::string BuildUri(std::string_view uri, const QueryParameters& parameters);

// Form fields in the order they were added; a field may repeat.
class WWWForm {
public:
    void AddField(std::string name, std::string value);
    const QueryParameters& Fields() const { return fields_; }
    bool Empty() const { return fields_.empty(); }
    std::string Encode() const;  // name=value&... form encoded
    static constexpr std::string_view kContentType = "application/x-www-form-urlencoded";

private:
    QueryParameters fields_;
};

// Splits an encoded form or query ("a=1&b=x%20y") into decoded pairs, in order.
QueryParameters ParseFormEncoded(std::string_view encoded);

}  // namespace engine
