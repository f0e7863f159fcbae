#pragma once
// The templates behind engine::json::Read and Write. Heavy (simdjson, Boost.Describe): include
// it only in the few .cpp files that instantiate Read/Write for their records.
#include <simdjson.h>

#include <boost/describe.hpp>
#include <boost/mp11.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/json/json.h"

namespace boost::json {
class value;
}

namespace engine::json::detail {

namespace od = simdjson::ondemand;

bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// Collects what went wrong and, while the readers unwind, where.
class Context {
public:
    bool Fail(std::string what);
    // Maps a simdjson error to a message; `expected` names the wanted kind ("an integer").
    bool Fail(simdjson::error_code code, std::string_view expected);
    bool AtKey(std::string_view key);
    bool AtIndex(std::size_t index);
    std::string Message() const;

private:
    std::string what_;
    std::vector<std::variant<std::string, std::size_t>> path_;  // innermost first
};

// One ondemand parser per thread, reused so a large answer does not reallocate its buffers on
// every read. A nested read on the same thread gets its own parser.
class ParserLease {
public:
    ParserLease();
    ~ParserLease();
    ParserLease(const ParserLease&) = delete;
    ParserLease& operator=(const ParserLease&) = delete;
    od::parser& parser() { return *parser_; }

private:
    od::parser* parser_;
    std::unique_ptr<od::parser> own_;
};

// The writer builds a Boost.JSON value through this thin handle so that Boost.JSON stays in
// json.cpp. A handle stays valid until the next Member/Element call on its parent.
class WriteNode {
public:
    explicit WriteNode(boost::json::value* value) : value_(value) {}
    void Null();
    void Bool(bool v);
    void Int(std::int64_t v);
    void UInt(std::uint64_t v);
    void Double(double v);
    void Float(float v);
    void String(std::string_view v);
    void StartObject();
    WriteNode Member(std::string_view key);
    void StartArray(std::size_t reserve);
    WriteNode Element();

private:
    boost::json::value* value_;
};

class WriteDocument {
public:
    WriteDocument();
    ~WriteDocument();
    WriteDocument(const WriteDocument&) = delete;
    WriteDocument& operator=(const WriteDocument&) = delete;
    WriteNode Root();
    std::string Serialize(bool indented) const;

private:
    std::unique_ptr<boost::json::value> value_;
};

// ---- type classification ----

template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T> struct IsMap : std::false_type {};
template <class K, class V, class C, class A> struct IsMap<std::map<K, V, C, A>> : std::true_type {};
template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
template <class T> struct IsSharedPtr : std::false_type {};
template <class T> struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
template <class T> struct IsPair : std::false_type {};
template <class A, class B> struct IsPair<std::pair<A, B>> : std::true_type {};
template <class T> struct IsDuration : std::false_type {};
template <class R, class P> struct IsDuration<std::chrono::duration<R, P>> : std::true_type {};
template <class T> struct IsSystemTime : std::false_type {};
template <class D> struct IsSystemTime<std::chrono::time_point<std::chrono::system_clock, D>> : std::true_type {};

template <class T>
constexpr bool kIsRecord = boost::describe::has_describe_members<T>::value;

template <class T>
using DataMembers = boost::describe::describe_members<T, boost::describe::mod_public | boost::describe::mod_inherited>;
template <class T>
using FunctionMembers = boost::describe::describe_members<
    T, boost::describe::mod_public | boost::describe::mod_inherited | boost::describe::mod_function>;

// A derived property: a const member function without parameters.
template <class P> struct IsGetter : std::false_type {};
template <class R, class C> struct IsGetter<R (C::*)() const> : std::true_type {};
template <class R, class C> struct IsGetter<R (C::*)() const noexcept> : std::true_type {};

template <class T>
constexpr auto MemberNames() {
    using M = DataMembers<T>;
    std::array<std::string_view, boost::mp11::mp_size<M>::value> names{};
    std::size_t i = 0;
    boost::mp11::mp_for_each<M>([&](auto d) { names[i++] = d.name; });
    return names;
}

template <class T> struct AlwaysFalse : std::false_type {};

// ---- reading ----

template <class V, class T>
bool ReadValue(V& v, T& out, Context& ctx);

template <class K>
bool ReadKey(std::string_view key, K& out, Context& ctx) {
    if constexpr (std::is_same_v<K, std::string>) {
        out.assign(key);
        return true;
    } else if constexpr (std::is_enum_v<K>) {
        std::underlying_type_t<K> n{};
        if (!ReadKey(key, n, ctx)) return false;
        out = static_cast<K>(n);
        return true;
    } else if constexpr (std::is_integral_v<K> && !std::is_same_v<K, bool>) {
        auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), out);
        if (ec != std::errc() || end != key.data() + key.size() || key.empty())
            return ctx.Fail("expected an integer key, got \"" + std::string(key) + "\"");
        return true;
    } else {
        static_assert(AlwaysFalse<K>::value, "map keys must be strings, integers or enums");
    }
}

template <class V, class T>
bool ReadRecord(V& v, T& out, Context& ctx) {
    od::object obj;
    if (auto e = v.get_object().get(obj)) return ctx.Fail(e, "an object");
    static constexpr auto names = MemberNames<T>();
    constexpr std::size_t count = names.size();
    std::size_t hint = 0;  // senders write keys in declaration order, so try the next one first
    for (auto fieldResult : obj) {
        od::field field;
        if (auto e = std::move(fieldResult).get(field)) return ctx.Fail(e, "an object member");
        std::string_view key;
        if (auto e = field.unescaped_key().get(key)) return ctx.Fail(e, "a key");
        if constexpr (count > 0) {
            std::size_t found = count;
            for (std::size_t n = 0; n < count; ++n) {
                std::size_t i = hint + n < count ? hint + n : hint + n - count;
                if (EqualsIgnoreCase(names[i], key)) {
                    found = i;
                    break;
                }
            }
            if (found == count) continue;  // unknown key: the iterator skips its value
            hint = found + 1 == count ? 0 : found + 1;
            od::value value = field.value();
            bool ok = boost::mp11::mp_with_index<count>(found, [&](auto index) {
                using D = boost::mp11::mp_at_c<DataMembers<T>, decltype(index)::value>;
                return ReadValue(value, out.*D::pointer, ctx);
            });
            if (!ok) return ctx.AtKey(names[found]);
        }
    }
    return true;
}

template <class V, class T>
bool ReadValue(V& v, T& out, Context& ctx) {
    if constexpr (std::is_same_v<T, bool>) {
        if (auto e = v.get_bool().get(out)) return ctx.Fail(e, "a boolean");
        return true;
    } else if constexpr (std::is_enum_v<T>) {
        if constexpr (boost::describe::has_describe_enumerators<T>::value) {
            // Hand-written assets may name the member; the wire carries numbers.
            od::json_type type;
            if (auto e = v.type().get(type)) return ctx.Fail(e, "an enum value");
            if (type == od::json_type::string) {
                std::string_view name;
                if (auto e = v.get_string().get(name)) return ctx.Fail(e, "an enum value");
                bool found = false;
                boost::mp11::mp_for_each<boost::describe::describe_enumerators<T>>([&](auto d) {
                    if (!found && EqualsIgnoreCase(d.name, name)) {
                        out = d.value;
                        found = true;
                    }
                });
                if (!found) return ctx.Fail("unknown enum member \"" + std::string(name) + "\"");
                return true;
            }
        }
        std::underlying_type_t<T> n{};
        if (!ReadValue(v, n, ctx)) return false;
        out = static_cast<T>(n);
        return true;
    } else if constexpr (std::is_integral_v<T>) {
        if constexpr (std::is_signed_v<T>) {
            std::int64_t n = 0;
            if (auto e = v.get_int64().get(n)) return ctx.Fail(e, "an integer");
            if (n < std::numeric_limits<T>::min() || n > std::numeric_limits<T>::max())
                return ctx.Fail("integer " + std::to_string(n) + " out of range");
            out = static_cast<T>(n);
        } else {
            std::uint64_t n = 0;
            if (auto e = v.get_uint64().get(n)) return ctx.Fail(e, "an unsigned integer");
            if (n > std::numeric_limits<T>::max()) return ctx.Fail("integer " + std::to_string(n) + " out of range");
            out = static_cast<T>(n);
        }
        return true;
    } else if constexpr (std::is_floating_point_v<T>) {
        double d = 0;
        if (auto e = v.get_double().get(d)) return ctx.Fail(e, "a number");
        if constexpr (sizeof(T) < sizeof(double)) {
            if (std::isfinite(d) && std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max()))
                return ctx.Fail("number out of range");
        }
        out = static_cast<T>(d);
        return true;
    } else if constexpr (std::is_same_v<T, std::string>) {
        bool isNull = false;
        if (auto e = v.is_null().get(isNull)) return ctx.Fail(e, "a string");
        if (isNull) {
            out.clear();
            return true;
        }
        std::string_view s;
        if (auto e = v.get_string().get(s)) return ctx.Fail(e, "a string");
        out.assign(s);
        return true;
    } else if constexpr (IsOptional<T>::value) {
        bool isNull = false;
        if (auto e = v.is_null().get(isNull)) return ctx.Fail(e, "a value or null");
        if (isNull) {
            out.reset();
            return true;
        }
        typename T::value_type inner{};
        if (!ReadValue(v, inner, ctx)) return false;
        out = std::move(inner);
        return true;
    } else if constexpr (IsSharedPtr<T>::value) {
        bool isNull = false;
        if (auto e = v.is_null().get(isNull)) return ctx.Fail(e, "an object or null");
        if (isNull) {
            out.reset();
            return true;
        }
        auto inner = std::make_shared<typename T::element_type>();
        if (!ReadValue(v, *inner, ctx)) return false;
        out = std::move(inner);
        return true;
    } else if constexpr (IsVector<T>::value) {
        bool isNull = false;
        if (auto e = v.is_null().get(isNull)) return ctx.Fail(e, "an array");
        out.clear();
        if (isNull) return true;
        od::array arr;
        if (auto e = v.get_array().get(arr)) return ctx.Fail(e, "an array");
        std::size_t index = 0;
        for (auto elementResult : arr) {
            od::value element;
            if (auto e = std::move(elementResult).get(element)) {
                ctx.Fail(e, "an array element");
                return ctx.AtIndex(index);
            }
            typename T::value_type item{};
            if (!ReadValue(element, item, ctx)) return ctx.AtIndex(index);
            out.push_back(std::move(item));
            ++index;
        }
        return true;
    } else if constexpr (IsMap<T>::value) {
        bool isNull = false;
        if (auto e = v.is_null().get(isNull)) return ctx.Fail(e, "an object");
        out.clear();
        if (isNull) return true;
        od::object obj;
        if (auto e = v.get_object().get(obj)) return ctx.Fail(e, "an object");
        for (auto fieldResult : obj) {
            od::field field;
            if (auto e = std::move(fieldResult).get(field)) return ctx.Fail(e, "an object member");
            std::string_view keyText;
            if (auto e = field.unescaped_key().get(keyText)) return ctx.Fail(e, "a key");
            typename T::key_type key{};
            if (!ReadKey(keyText, key, ctx)) return ctx.AtKey(keyText);
            od::value value = field.value();
            typename T::mapped_type item{};
            if (!ReadValue(value, item, ctx)) return ctx.AtKey(keyText);
            out.insert_or_assign(std::move(key), std::move(item));
        }
        return true;
    } else if constexpr (IsPair<T>::value) {
        od::object obj;
        if (auto e = v.get_object().get(obj)) return ctx.Fail(e, "an object");
        for (auto fieldResult : obj) {
            od::field field;
            if (auto e = std::move(fieldResult).get(field)) return ctx.Fail(e, "an object member");
            std::string_view key;
            if (auto e = field.unescaped_key().get(key)) return ctx.Fail(e, "a key");
            od::value value = field.value();
            if (EqualsIgnoreCase(key, "Item1")) {
                if (!ReadValue(value, out.first, ctx)) return ctx.AtKey("Item1");
            } else if (EqualsIgnoreCase(key, "Item2")) {
                if (!ReadValue(value, out.second, ctx)) return ctx.AtKey("Item2");
            }
        }
        return true;
    } else if constexpr (IsDuration<T>::value) {
        std::string_view s;
        if (auto e = v.get_string().get(s)) return ctx.Fail(e, "a time span text");
        auto span = ParseTimeSpan(s);
        if (!span) return ctx.Fail("invalid time span \"" + std::string(s) + "\"");
        out = std::chrono::duration_cast<T>(*span);
        return true;
    } else if constexpr (IsSystemTime<T>::value) {
        std::string_view s;
        if (auto e = v.get_string().get(s)) return ctx.Fail(e, "a date-time text");
        auto time = ParseDateTime(s);
        if (!time) return ctx.Fail("invalid date-time \"" + std::string(s) + "\"");
        out = std::chrono::time_point_cast<typename T::duration>(*time);
        return true;
    } else if constexpr (kIsRecord<T>) {
        return ReadRecord(v, out, ctx);
    } else {
        static_assert(AlwaysFalse<T>::value, "type cannot be read from JSON");
    }
}

// ---- writing ----

template <class T>
void WriteValue(WriteNode node, const T& in);

template <class K>
std::string WriteKey(const K& key) {
    if constexpr (std::is_same_v<K, std::string>) {
        return key;
    } else if constexpr (std::is_enum_v<K>) {
        return std::to_string(static_cast<std::underlying_type_t<K>>(key));
    } else {
        static_assert(std::is_integral_v<K>, "map keys must be strings, integers or enums");
        return std::to_string(key);
    }
}

template <class T>
void WriteValue(WriteNode node, const T& in) {
    if constexpr (std::is_same_v<T, bool>) {
        node.Bool(in);
    } else if constexpr (std::is_enum_v<T>) {
        WriteValue(node, static_cast<std::underlying_type_t<T>>(in));
    } else if constexpr (std::is_integral_v<T>) {
        if constexpr (std::is_signed_v<T>)
            node.Int(in);
        else
            node.UInt(in);
    } else if constexpr (std::is_same_v<T, float>) {
        node.Float(in);
    } else if constexpr (std::is_floating_point_v<T>) {
        node.Double(static_cast<double>(in));
    } else if constexpr (std::is_same_v<T, std::string>) {
        node.String(in);
    } else if constexpr (IsOptional<T>::value || IsSharedPtr<T>::value) {
        if (in)
            WriteValue(node, *in);
        else
            node.Null();
    } else if constexpr (IsVector<T>::value) {
        node.StartArray(in.size());
        for (const auto& item : in) WriteValue(node.Element(), item);
    } else if constexpr (IsMap<T>::value) {
        node.StartObject();
        for (const auto& [key, item] : in) WriteValue(node.Member(WriteKey(key)), item);
    } else if constexpr (IsPair<T>::value) {
        node.StartObject();
        WriteValue(node.Member("Item1"), in.first);
        WriteValue(node.Member("Item2"), in.second);
    } else if constexpr (IsDuration<T>::value) {
        node.String(FormatTimeSpan(std::chrono::duration_cast<TimeSpan>(in)));
    } else if constexpr (IsSystemTime<T>::value) {
        node.String(FormatDateTime(std::chrono::time_point_cast<TimeSpan>(in)));
    } else if constexpr (kIsRecord<T>) {
        node.StartObject();
        boost::mp11::mp_for_each<DataMembers<T>>([&](auto d) { WriteValue(node.Member(d.name), in.*d.pointer); });
        boost::mp11::mp_for_each<FunctionMembers<T>>([&](auto d) {
            if constexpr (IsGetter<std::remove_cv_t<decltype(d.pointer)>>::value)
                WriteValue(node.Member(d.name), (in.*d.pointer)());
        });
    } else {
        static_assert(AlwaysFalse<T>::value, "type cannot be written as JSON");
    }
}

}  // namespace engine::json::detail

namespace engine::json {

template <class T>
Result<T> Read(std::string_view text) {
    detail::ParserLease lease;
    simdjson::padded_string padded(text);
    simdjson::ondemand::document doc;
    detail::Context ctx;
    if (auto e = lease.parser().iterate(padded).get(doc)) {
        ctx.Fail(e, "a JSON document");
        return Error{ctx.Message()};
    }
    // Iteration is lazy: ask for the root's kind first so that text which is not JSON at all is
    // reported as such rather than as a value of the wrong type.
    simdjson::ondemand::json_type rootType;
    if (auto e = doc.type().get(rootType)) {
        ctx.Fail(e, "a JSON document");
        return Error{ctx.Message()};
    }
    T value{};
    if (!detail::ReadValue(doc, value, ctx)) return Error{ctx.Message()};
    // Past the last value the document reports OUT_OF_BOUNDS for its location.
    if (doc.current_location().error() != simdjson::OUT_OF_BOUNDS) {
        ctx.Fail("unexpected content after the JSON value");
        return Error{ctx.Message()};
    }
    return value;
}

template <class T>
std::string Write(const T& value, bool indented) {
    detail::WriteDocument doc;
    detail::WriteValue(doc.Root(), value);
    return doc.Serialize(indented);
}

}  // namespace engine::json
