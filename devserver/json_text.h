#pragma once
// JSON text appended piece by piece, for answers assembled from parts that were serialised
// once and are reused. Each writer produces exactly the bytes Boost.JSON's serializer
// produces for the same value, so an assembled answer reads the same as a serialised one.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvara::devserver::json_text {

void String(std::string& out, std::string_view s);
void OptString(std::string& out, const std::optional<std::string>& s);
void Int(std::string& out, int64_t v);
void Double(std::string& out, double v);
void Bool(std::string& out, bool v);
void Value(std::string& out, const boost::json::value& v);

// The braces, keys and commas of one object: `Int(o["Id"], 7)` writes "Id":7 in its place.
class Object {
public:
    explicit Object(std::string& out) : out_(out) { out_ += '{'; }
    // Keys are the answers' own plain names, written without escaping.
    std::string& operator[](std::string_view key) {
        out_ += first_ ? "\"" : ",\"";
        first_ = false;
        out_ += key;
        out_ += "\":";
        return out_;
    }
    void Close() { out_ += '}'; }

private:
    std::string& out_;
    bool first_ = true;
};

}  // namespace kelvara::devserver::json_text
