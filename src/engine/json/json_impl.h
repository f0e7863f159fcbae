#pragma once
// The templates behind engine::json::Read and Write. Heavy (simdjson, Boost.Describe): include
// it only in the few .cpp files that instantiate Read/Write for their records.
#include <simdjson.h>

#include <array>
#include <boost/describe.hpp>
#include <boost/mp11.hpp>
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

// One ondemand parser and input buffer per thread, reused so that a large answer does not
// reallocate (and fault in) its buffers on every read. A nested read gets its own.
struct ParserSlot;
class ParserLease {
public:
    ParserLease();
    ~ParserLease();
    ParserLease(const ParserLease&) = delete;
    ParserLease& operator=(const ParserLease&) = delete;
    ParserSlot& slot() { return *slot_; }

private:
    ParserSlot* slot_;
    std::unique_ptr<ParserSlot> own_;
};

// Starts iterating `text`, in place when it is padded, else from a copy in the slot's padded
// buffer; fails on text that is not JSON at all. EndDocument fails when anything follows the value.
bool StartDocument(ParserSlot& slot, Input text, od::document& doc, Context& ctx);
bool EndDocument(od::document& doc, Context& ctx);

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

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsMap : std::false_type {};
template <class K, class V, class C, class A>
struct IsMap<std::map<K, V, C, A>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsPair : std::false_type {};
template <class A, class B>
struct IsPair<std::pair<A, B>> : std::true_type {};
template <class T>
struct IsDuration : std::false_type {};
template <class R, class P>
struct IsDuration<std::chrono::duration<R, P>> : std::true_type {};
template <class T>
struct IsSystemTime : std::false_type {};
template <class D>
struct IsSystemTime<std::chrono::time_point<std::chrono::system_clock, D>> : std::true_type {};

template <class T>
constexpr bool kIsRecord = boost::describe::has_describe_members<T>::value;

template <class T>
using DataMembers =
    boost::describe::describe_members<T, boost::describe::mod_public | boost::describe::mod_inherited>;
template <class T>
using FunctionMembers =
    boost::describe::describe_members<T, boost::describe::mod_public | boost::describe::mod_inherited |
                                             boost::describe::mod_function>;

// A derived property: a const member function without parameters.
template <class P>
struct IsGetter : std::false_type {};
template <class R, class C>
struct IsGetter<R (C::*)() const> : std::true_type {};
template <class R, class C>
struct IsGetter<R (C::*)() const noexcept> : std::true_type {};

template <class T>
constexpr std::size_t GetterCount() {
    std::size_t n = 0;
    boost::mp11::mp_for_each<FunctionMembers<T>>([&](auto d) {
        if constexpr (IsGetter<std::remove_cv_t<decltype(d.pointer)>>::value) ++n;
    });
    return n;
}

// The data members' names in declaration order, then the derived properties' names.
template <class T>
constexpr auto MemberNames() {
    using M = DataMembers<T>;
    std::array<std::string_view, boost::mp11::mp_size<M>::value + GetterCount<T>()> names{};
    std::size_t i = 0;
    boost::mp11::mp_for_each<M>([&](auto d) { names[i++] = d.name; });
    boost::mp11::mp_for_each<FunctionMembers<T>>([&](auto d) {
        if constexpr (IsGetter<std::remove_cv_t<decltype(d.pointer)>>::value) names[i++] = d.name;
    });
    return names;
}

template <class T>
struct AlwaysFalse : std::false_type {};

// ---- reading ----
//
// Everything that touches simdjson is out of line in json.cpp (for a nested value and for the
// document root); the templates only dispatch. simdjson's accessors are force-inlined, and
// generating them again for every record made the instantiating files very slow to compile.

// A non-owning reference to a callable, cheaper to compile than std::function.
template <class Sig>
class FunctionRef;
template <class R, class... A>
class FunctionRef<R(A...)> {
public:
    template <class F>
    FunctionRef(F& f)
        : object_(&f), call_([](void* o, A... a) -> R { return (*static_cast<F*>(o))(a...); }) {}
    R operator()(A... a) const { return call_(object_, a...); }

private:
    void* object_;
    R (*call_)(void*, A...);
};

using FieldVisitor = FunctionRef<bool(std::string_view key, od::value& value)>;
using ElementVisitor = FunctionRef<bool(std::size_t index, od::value& value)>;
using MemberVisitor = FunctionRef<bool(std::size_t member, od::value& value)>;

// The keys of a record: its data members, then the derived properties the writer adds, which
// reading passes over like unknown keys.
struct MemberTable {
    const std::string_view* names;
    std::size_t members;  // names[0, members) are read
    std::size_t count;    // names[members, count) are skipped
};

#define ENGINE_JSON_LEAVES(V)                                                                   \
    bool IsNull(V& v, bool& out, Context& ctx);                                                 \
    bool ReadBool(V& v, bool& out, Context& ctx);                                               \
    bool ReadInt64(V& v, std::int64_t& out, Context& ctx);                                      \
    bool ReadUInt64(V& v, std::uint64_t& out, Context& ctx);                                    \
    bool ReadDouble(V& v, double& out, Context& ctx);                                           \
    bool ReadString(V& v, std::string& out, Context& ctx); /* null: empty */                    \
    bool ReadStringView(V& v, std::string_view& out, Context& ctx);                             \
    bool IsString(V& v, bool& out, Context& ctx);                                               \
    bool ReadTimeSpan(V& v, TimeSpan& out, Context& ctx);                                       \
    bool ReadDateTime(V& v, DateTime& out, Context& ctx);                                       \
    /* Calls `visit` for each member in document order; stops at the first false. */            \
    bool ForEachField(V& v, Context& ctx, FieldVisitor visit);                                  \
    bool ForEachElement(V& v, Context& ctx, ElementVisitor visit);                              \
    /* Like ForEachField for a record: calls `visit` with the index of each member whose key */ \
    /* it finds (ignoring case) and skips the other keys' values. */                            \
    bool ForEachMember(V& v, Context& ctx, const MemberTable& table, MemberVisitor visit);
ENGINE_JSON_LEAVES(od::value)
ENGINE_JSON_LEAVES(od::document)
#undef ENGINE_JSON_LEAVES

// Passes over a value nobody reads, building nothing but checking that it is well-formed JSON
// (ondemand would otherwise step over malformed text it never looks into).
bool SkipValue(od::value& v, Context& ctx);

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
    static constexpr auto names = MemberNames<T>();
    constexpr std::size_t members = boost::mp11::mp_size<DataMembers<T>>::value;
    static constexpr MemberTable table{names.data(), members, names.size()};
    auto visit = [&](std::size_t member, od::value& value) -> bool {
        if constexpr (members == 0) {
            return true;
        } else {
            bool ok = boost::mp11::mp_with_index<members>(member, [&](auto index) {
                using D = boost::mp11::mp_at_c<DataMembers<T>, decltype(index)::value>;
                return ReadValue(value, out.*D::pointer, ctx);
            });
            return ok || ctx.AtKey(names[member]);
        }
    };
    return ForEachMember(v, ctx, table, MemberVisitor(visit));
}

template <class V, class T>
bool ReadValue(V& v, T& out, Context& ctx) {
    if constexpr (std::is_same_v<T, bool>) {
        return ReadBool(v, out, ctx);
    } else if constexpr (std::is_enum_v<T>) {
        if constexpr (boost::describe::has_describe_enumerators<T>::value) {
            // Hand-written assets may name the member; the wire carries numbers.
            bool isString = false;
            if (!IsString(v, isString, ctx)) return false;
            if (isString) {
                std::string_view name;
                if (!ReadStringView(v, name, ctx)) return false;
                bool found = false;
                boost::mp11::mp_for_each<boost::describe::describe_enumerators<T>>([&](auto d) {
                    if (!found && EqualsIgnoreCase(d.name, name)) {
                        out = d.value;
                        found = true;
                    }
                });
                return found || ctx.Fail("unknown enum member \"" + std::string(name) + "\"");
            }
        }
        std::underlying_type_t<T> n{};
        if (!ReadValue(v, n, ctx)) return false;
        out = static_cast<T>(n);
        return true;
    } else if constexpr (std::is_integral_v<T>) {
        if constexpr (std::is_signed_v<T>) {
            std::int64_t n = 0;
            if (!ReadInt64(v, n, ctx)) return false;
            if (n < std::numeric_limits<T>::min() || n > std::numeric_limits<T>::max())
                return ctx.Fail("integer " + std::to_string(n) + " out of range");
            out = static_cast<T>(n);
        } else {
            std::uint64_t n = 0;
            if (!ReadUInt64(v, n, ctx)) return false;
            if (n > std::numeric_limits<T>::max())
                return ctx.Fail("integer " + std::to_string(n) + " out of range");
            out = static_cast<T>(n);
        }
        return true;
    } else if constexpr (std::is_floating_point_v<T>) {
        double d = 0;
        if (!ReadDouble(v, d, ctx)) return false;
        if constexpr (sizeof(T) < sizeof(double)) {
            if (std::isfinite(d) && std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max()))
                return ctx.Fail("number out of range");
        }
        out = static_cast<T>(d);
        return true;
    } else if constexpr (std::is_same_v<T, std::string>) {
        return ReadString(v, out, ctx);
    } else if constexpr (IsOptional<T>::value || IsSharedPtr<T>::value) {
        bool isNull = false;
        if (!IsNull(v, isNull, ctx)) return false;
        if (isNull) {
            out.reset();
            return true;
        }
        if constexpr (IsOptional<T>::value) {
            typename T::value_type inner{};
            if (!ReadValue(v, inner, ctx)) return false;
            out = std::move(inner);
        } else {
            auto inner = std::make_shared<typename T::element_type>();
            if (!ReadValue(v, *inner, ctx)) return false;
            out = std::move(inner);
        }
        return true;
    } else if constexpr (IsVector<T>::value) {
        bool isNull = false;
        if (!IsNull(v, isNull, ctx)) return false;
        out.clear();
        if (isNull) return true;
        auto visit = [&](std::size_t index, od::value& element) -> bool {
            typename T::value_type item{};
            if (!ReadValue(element, item, ctx)) return ctx.AtIndex(index);
            out.push_back(std::move(item));
            return true;
        };
        return ForEachElement(v, ctx, ElementVisitor(visit));
    } else if constexpr (IsMap<T>::value) {
        bool isNull = false;
        if (!IsNull(v, isNull, ctx)) return false;
        out.clear();
        if (isNull) return true;
        auto visit = [&](std::string_view keyText, od::value& value) -> bool {
            typename T::key_type key{};
            if (!ReadKey(keyText, key, ctx)) return ctx.AtKey(keyText);
            typename T::mapped_type item{};
            if (!ReadValue(value, item, ctx)) return ctx.AtKey(keyText);
            out.insert_or_assign(std::move(key), std::move(item));
            return true;
        };
        return ForEachField(v, ctx, FieldVisitor(visit));
    } else if constexpr (IsPair<T>::value) {
        static constexpr std::string_view names[] = {"Item1", "Item2"};
        static constexpr MemberTable table{names, 2, 2};
        auto visit = [&](std::size_t member, od::value& value) -> bool {
            bool ok = member == 0 ? ReadValue(value, out.first, ctx) : ReadValue(value, out.second, ctx);
            return ok || ctx.AtKey(names[member]);
        };
        return ForEachMember(v, ctx, table, MemberVisitor(visit));
    } else if constexpr (IsDuration<T>::value) {
        TimeSpan span{};
        if (!ReadTimeSpan(v, span, ctx)) return false;
        out = std::chrono::duration_cast<T>(span);
        return true;
    } else if constexpr (IsSystemTime<T>::value) {
        DateTime time{};
        if (!ReadDateTime(v, time, ctx)) return false;
        out = std::chrono::time_point_cast<typename T::duration>(time);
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
        boost::mp11::mp_for_each<DataMembers<T>>(
            [&](auto d) { WriteValue(node.Member(d.name), in.*d.pointer); });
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
Result<T> Read(Input text) {
    detail::ParserLease lease;
    simdjson::ondemand::document doc;
    detail::Context ctx;
    T value{};
    if (!detail::StartDocument(lease.slot(), text, doc, ctx) || !detail::ReadValue(doc, value, ctx) ||
        !detail::EndDocument(doc, ctx))
        return Error{ctx.Message()};
    return value;
}

template <class T>
std::string Write(const T& value, bool indented) {
    detail::WriteDocument doc;
    detail::WriteValue(doc.Root(), value);
    return doc.Serialize(indented);
}

}  // namespace engine::json

// Readers and writers of a record used inside other records' answers, generated once: NESTED
// INSTANTIATE where the record's Read/Write are instantiated, NESTED EXTERN in other files
// that include this header and read records containing it. At global namespace scope.
#define ENGINE_JSON_EXTERN_NESTED(...)                                                                  \
    extern template bool engine::json::detail::ReadValue<simdjson::ondemand::value, __VA_ARGS__>(       \
        simdjson::ondemand::value&, __VA_ARGS__&, engine::json::detail::Context&);                      \
    extern template void engine::json::detail::WriteValue<__VA_ARGS__>(engine::json::detail::WriteNode, \
                                                                       const __VA_ARGS__&)
#define ENGINE_JSON_INSTANTIATE_NESTED(...)                                                      \
    template bool engine::json::detail::ReadValue<simdjson::ondemand::value, __VA_ARGS__>(       \
        simdjson::ondemand::value&, __VA_ARGS__&, engine::json::detail::Context&);               \
    template void engine::json::detail::WriteValue<__VA_ARGS__>(engine::json::detail::WriteNode, \
                                                                const __VA_ARGS__&)
