/*
 * Checks that described C++ types read from JSON text with Read and go back to it with Write,
 * along with the text forms of time spans and date-times. Most tests hand a literal document to
 * Read, assert that the result holds a value, and only then look at its members. Sample gathers
 * the member kinds under test, and its non-zero defaults double as evidence that a key was not
 * applied. Failures are recognised by fragments of the message, which carry the cause, the key and
 * the path. Written output is compared with exact text, then read back and written once more.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/json/json_impl.h"

namespace {

using engine::json::DateTime;
using engine::json::Read;
using engine::json::TimeSpan;
using engine::json::Write;
using namespace std::chrono_literals;

// The one-byte unsigned base sets the numeric range a document may use: 200 reads as Big, while
// 256 is refused as out of range in the error cases.
enum class Kind : std::uint8_t { None = 0, Big = 200 };
BOOST_DESCRIBE_ENUM(Kind, None, Big)

struct Inner {
    int Id = 0;
    std::string Name;
};
// Boost.Describe sees only what is listed here, so a new field must be added to this list as well
// as to the struct. The listed order is also the order in which Write emits the keys.
BOOST_DESCRIBE_STRUCT(Inner, (), (Id, Name))

struct Base {
    int BaseValue = 0;
};
BOOST_DESCRIBE_STRUCT(Base, (), (BaseValue))

struct Sample : Base {
    int Count = 7;  // a default that missing keys must keep
    bool Flag = false;
    float Ratio = 0;
    std::string Text = "default";
    std::optional<int> Maybe;
    std::optional<Kind> MaybeKind;
    Kind KindValue = Kind::None;
    std::shared_ptr<Inner> Child;
    // Elements are pointers, so a null in the array can be kept as an element instead of being
    // dropped or failing the read.
    std::vector<std::shared_ptr<Inner>> Children;
    std::vector<int> Numbers;
    // JSON object keys are strings, so both levels of int keys are parsed from text such as "1"; a
    // key like "one" is an error.
    std::map<int, std::map<int, int>> Nested;
    std::map<std::string, std::string> Names;
    std::pair<bool, std::string> Pair;
    TimeSpan Span{};
    DateTime When{};

    int Doubled() const { return Count * 2; }  // derived: written, never read
};
// Naming Base here makes its members part of the same flat object, written ahead of Sample's own.
// Doubled is a member function in the list: it gives the writer a key, but there is nothing to
// store a read value in.
BOOST_DESCRIBE_STRUCT(Sample, (Base),
                      (Count, Flag, Ratio, Text, Maybe, MaybeKind, KindValue, Child, Children, Numbers,
                       Nested, Names, Pair, Span, When, Doubled))

DateTime Utc(int y, unsigned m, unsigned d, int h = 0, int min = 0, int s = 0) {
    using namespace std::chrono;
    // The calendar date becomes a day count first, and the clock part is added to that count, so
    // no local time zone enters the result.
    return DateTime(sys_days(year(y) / month(m) / day(d)) + hours(h) + minutes(min) + seconds(s));
}

// One document exercises many rules together: keys match without regard to case, unknown keys are
// skipped along with whatever is nested under them, and a pair accepts Item2 before Item1.
TEST(JsonRead, AppliesTheRulesOfTheWire) {
    auto r = Read<Sample>(R"({
        "basevalue": 4, "FLAG": true, "ratio": 2.5, "text": null,
        "Unknown": {"deep": [1, {"x": null}], "more": "skip me"},
        "maybe": 3, "maybekind": null, "kindvalue": 200,
        "child": {"id": 9, "NAME": "kid", "extra": [true]},
        "children": [{"Id": 1}, null, {"Id": 2}],
        "numbers": [1, -2, 3],
        "nested": {"1": {"1": 3, "2": 4}, "2": {"1": 5}},
        "names": {"a": "b"},
        "pair": {"item2": "B", "Item1": true},
        "span": "1.02:03:04.5000000",
        "when": "2024-05-01T14:30:00+02:00",
        "Doubled": 1000
    })");
    // Must stop the test on failure, because value() throws std::logic_error when there is no
    // value.
    ASSERT_TRUE(r) << r.error().message;
    const Sample& s = r.value();
    EXPECT_EQ(s.BaseValue, 4);
    EXPECT_EQ(s.Count, 7);  // missing key keeps the default
    EXPECT_TRUE(s.Flag);
    EXPECT_FLOAT_EQ(s.Ratio, 2.5f);
    EXPECT_EQ(s.Text, "");  // null string reads as empty
    EXPECT_EQ(s.Maybe, 3);
    EXPECT_FALSE(s.MaybeKind.has_value());
    // Read from the number 200, not from a name.
    EXPECT_EQ(s.KindValue, Kind::Big);
    ASSERT_TRUE(s.Child);
    EXPECT_EQ(s.Child->Id, 9);
    EXPECT_EQ(s.Child->Name, "kid");
    ASSERT_EQ(s.Children.size(), 3u);
    EXPECT_EQ(s.Children[0]->Id, 1);
    EXPECT_EQ(s.Children[1], nullptr);
    EXPECT_EQ(s.Children[2]->Id, 2);
    EXPECT_EQ(s.Numbers, (std::vector<int>{1, -2, 3}));
    EXPECT_EQ(s.Nested.at(1).at(2), 4);
    EXPECT_EQ(s.Nested.at(2).at(1), 5);
    EXPECT_EQ(s.Names.at("a"), "b");
    EXPECT_TRUE(s.Pair.first);
    EXPECT_EQ(s.Pair.second, "B");
    // The part before the dot is days, so 1.02 is 24 + 2 = 26 hours. The fraction counts units of
    // 100 ns: 5,000,000 of them make 500 ms.
    EXPECT_EQ(s.Span, 26h + 3min + 4s + 500ms);
    // The offset is subtracted to reach UTC: 14:30 at +02:00 is 12:30.
    EXPECT_EQ(s.When, Utc(2024, 5, 1, 12, 30));
}

TEST(JsonRead, EscapedKeysAndStrings) {
    auto r = Read<Inner>(R"({"I\u0064": 3, "x\"y": 1, "Name": "a\"b\\c\u00e9\n"})");
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r.value().Id, 3);
    // The code point 00e9 turns into the two UTF-8 bytes C3 A9.
    EXPECT_EQ(r.value().Name, "a\"b\\c\xc3\xa9\n");
    // Keys and strings are taken from the input where they need no unescaping; spacing around the
    // colon and after a value, and an escape at a key's very end, must not shift their ends.
    const char* spaced[] = {"{\"Id\" \n:\t 3 , \"Name\"\r\n:  \"x y\"  \n}", "{\"Id\":3,\"Name\":\"x y\"}",
                            "{\"I\\u0064\"  : 3, \"x\\\"\" : 1, \"name\" :\"x y\"\t}",
                            "{\"ID\":3,\"NAME\":\"x y\"}"};
    // The texts differ in spacing, key case and escapes but describe the same record, so one pair
    // of expectations serves them all.
    for (const char* text : spaced) {
        auto s = Read<Inner>(text);
        ASSERT_TRUE(s) << text << ": " << s.error().message;
        EXPECT_EQ(s.value().Id, 3) << text;
        EXPECT_EQ(s.value().Name, "x y") << text;
    }
    // An escape anywhere in a string of any length is unescaped.
    for (std::size_t n = 1; n <= 17; ++n)
        for (std::size_t at = 0; at < n; ++at) {
            // With n = 3 and at = 1 the document holds x, an escaped newline and x, and the
            // expected string has one newline byte in the middle. Trying each position up to
            // length 17 catches a scan that misses an escape at some offset.
            std::string expected(n, 'x');
            expected[at] = '\n';
            const std::string json =
                "[\"" + std::string(at, 'x') + "\\n" + std::string(n - at - 1, 'x') + "\"]";
            auto one = Read<std::vector<std::string>>(json);
            ASSERT_TRUE(one) << json << ": " << one.error().message;
            EXPECT_EQ(one.value().at(0), expected) << json;
        }
    // A null element reads as an empty string, just as a null string member does.
    auto list = Read<std::vector<std::string>>(R"(["plain", "", "tab\there", null])");
    ASSERT_TRUE(list) << list.error().message;
    EXPECT_EQ(list.value(), (std::vector<std::string>{"plain", "", "tab\there", ""}));
}

TEST(JsonRead, NullForNullableValuesAndEmptyContainers) {
    auto r =
        Read<Sample>(R"({"Maybe": null, "Child": null, "Children": null, "Nested": null, "Numbers": []})");
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_FALSE(r.value().Maybe);
    EXPECT_FALSE(r.value().Child);
    EXPECT_TRUE(r.value().Children.empty());
    EXPECT_TRUE(r.value().Nested.empty());
    // Text is absent from this document, so its default stays; a null would have emptied it.
    EXPECT_EQ(r.value().Text, "default");
}

TEST(JsonRead, EnumByNameForHandWrittenAssets) {
    auto r = Read<Sample>(R"({"KindValue": "big"})");
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r.value().KindValue, Kind::Big);
    // An unknown name is an error and does not fall back to the default None.
    EXPECT_FALSE(Read<Sample>(R"({"KindValue": "Huge"})"));
}

TEST(JsonRead, TopLevelListsPairsAndScalars) {
    auto list = Read<std::vector<std::shared_ptr<Inner>>>(R"([{"id": 1, "name": "a"}, {"id": 2}])");
    ASSERT_TRUE(list) << list.error().message;
    ASSERT_EQ(list.value().size(), 2u);
    EXPECT_EQ(list.value()[1]->Id, 2);

    // A pair is an object with the keys Item1 and Item2, not an array. The absent half stays as
    // default construction left it, here a null pointer.
    auto pair = Read<std::pair<Inner, std::shared_ptr<Inner>>>(R"({"Item1": {"Id": 5}})");
    ASSERT_TRUE(pair) << pair.error().message;
    EXPECT_EQ(pair.value().first.Id, 5);
    EXPECT_FALSE(pair.value().second);  // missing Item2

    // Spaces around a top-level value are accepted, unlike further content after it.
    EXPECT_EQ(Read<int>(" 42 ").value(), 42);
    EXPECT_EQ(Read<std::string>(R"("a\"b\u00e9")").value(), "a\"b\xc3\xa9");
}

TEST(JsonRead, KeysMatchOnlyWhenWhole) {
    // The expected next key is compared where it lies: a key it begins, or that begins it, or
    // that spells it with an escape, must not be taken for it.
    struct Case {
        const char* json;
        // Expected contents of Inner after the read; 0 and the empty string mean that no key in
        // the document matched that member.
        int id;
        const char* name;
    } cases[] = {
        {R"({"Id": 1, "Name": "a"})", 1, "a"},
        {R"({"Idx": 1, "Name": "a"})", 0, "a"},
        {R"({"I": 1, "Nam": "a", "NameX": "b"})", 0, ""},
        {R"({"\u0049d": 4, "Na\"me": "a"})", 4, ""},  // escaped: read as unescaped
        {R"({"Name": "a", "Id": 2})", 2, "a"},        // out of order
        {R"({"Id": 1, "Id": 5})", 5, ""},             // a repeated key: the last counts
        {R"({"iD": 3, "nAmE": "c"})", 3, "c"},
        {R"({"Jd": 1, "Nbme": "a", "Namf": "b"})", 0, ""},
    };
    for (const Case& c : cases) {
        auto r = Read<Inner>(c.json);
        ASSERT_TRUE(r) << c.json << ": " << r.error().message;
        EXPECT_EQ(r.value().Id, c.id) << c.json;
        EXPECT_EQ(r.value().Name, c.name) << c.json;
    }
    // One byte off anywhere in a key of any length is another key.
    for (const char* json : {R"({"BaseValuf": 5})", R"({"BaseVblue": 5})", R"({"CaseValue": 5})",
                             R"({"Coumt": 5})", R"({"Counu": 5})", R"({"Flaf": 5})", R"({"Chilfren": 5})"}) {
        auto r = Read<Sample>(json);
        // Flag cannot take the number 5 and Children needs an array, so a match of Flaf or
        // Chilfren with them would already fail the read here.
        ASSERT_TRUE(r) << json << ": " << r.error().message;
        // The value 5 differs from both defaults, 0 and 7, so a near miss taken for BaseValue or
        // Count shows up in these two checks.
        EXPECT_EQ(r.value().BaseValue, 0) << json;
        EXPECT_EQ(r.value().Count, 7) << json;
    }
    // A derived property the writer adds is passed over, but what it holds must still be JSON.
    auto bad = Read<Sample>(R"({"Count": 2, "Doubled": [1,]})");
    ASSERT_FALSE(bad);
    // Index 1 is the place after the comma, where a second element would have to begin.
    EXPECT_NE(bad.error().message.find("at $.Doubled[1]"), std::string::npos) << bad.error().message;
}

TEST(JsonRead, PaddedTextIsReadInPlaceAlike) {
    // A string with spare capacity is read where it lies; whatever its spare bytes hold must not
    // count as text. Each document gives the same result read in place and from a copy.
    const char* documents[] = {
        R"({"Count": 3, "Text": "abc", "Child": {"Id": 1, "Name": "n"}, "Numbers": [1, 2]})",
        R"({"Count": 1, "Text": "ab)",
        R"({"Count": 1,)",
        R"({"Count": 12)",
        "",
        "42",
        R"({"Count": 1} {"Count": 2})",
    };
    for (const char* doc : documents) {
        // Builds the text with a long run of quotes behind it, more than kPadding bytes, to leave
        // known content in the spare capacity.
        std::string padded = std::string(doc) + std::string(engine::json::kPadding + 8, '"');
        // Places digits, closing brackets and a backslash straight after the text, so a reader
        // that runs past the end meets bytes that look like more JSON.
        padded.replace(std::string(doc).size(), 4, "3}]\\");
        // Shrinking keeps the capacity. The string's terminator replaces the first tail byte, the
        // 3, while the bytes after it remain in memory.
        padded.resize(std::string(doc).size());  // the tail stays in the spare capacity
        // Guards the premise of the test: without enough spare capacity the first read would not
        // happen in place and the comparison would show nothing.
        ASSERT_TRUE(engine::json::Input(padded).padded());
        auto inPlace = Read<Sample>(padded);
        // A string_view says nothing about capacity, so this read has to work on a copy.
        auto copied = Read<Sample>(std::string_view(padded));
        ASSERT_EQ(inPlace.ok(), copied.ok()) << doc;
        if (!copied) {
            EXPECT_EQ(inPlace.error().message, copied.error().message) << doc;
            continue;
        }
        // Sample has no equality operator, and its pointers would compare by address, so the two
        // records are compared through their written text.
        EXPECT_EQ(Write(inPlace.value()), Write(copied.value())) << doc;
    }
    EXPECT_FALSE(engine::json::Input(std::string_view("{}")).padded());
}

// The name also becomes part of the test's name, so names must still differ from one another after
// punctuation and spaces have been turned into underscores.
struct BadCase {
    const char* name;
    const char* json;
    const char* messagePart;
};

class JsonReadErrors : public testing::TestWithParam<BadCase> {};

TEST_P(JsonReadErrors, GivesAnErrorNeverAHalfRecord) {
    auto r = Read<Sample>(GetParam().json);
    ASSERT_FALSE(r) << GetParam().name;
    EXPECT_NE(r.error().message.find(GetParam().messagePart), std::string::npos) << r.error().message;
    // A failed read gives no access to the members it had already filled in.
    EXPECT_THROW(r.value(), std::logic_error);
}

// The numeric cases sit beyond their types: 3000000000 is above the int maximum of 2147483647, 256
// is above one byte, and 1e300 is above the float range of about 3.4e38. In the time span 25:00:00
// the hours exceed 23, as whole days belong before the dot.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonReadErrors,
    testing::Values(
        BadCase{"not json", "hello", "invalid JSON"}, BadCase{"empty", "", "invalid JSON"},
        BadCase{"truncated object", R"({"Count": 1, "Text": "ab)", "invalid JSON"},
        BadCase{"truncated after value", R"({"Count": 1,)", "invalid JSON"},
        BadCase{"array at root", "[1]", "expected an object at $"},
        BadCase{"string for int", R"({"Count": "1"})", "expected an integer for key \"Count\" at $.Count"},
        BadCase{"float for int", R"({"Count": 1.5})", "for key \"Count\""},
        BadCase{"int out of range", R"({"Count": 3000000000})", "out of range for key \"Count\""},
        BadCase{"enum out of range", R"({"KindValue": 256})", "out of range for key \"KindValue\""},
        BadCase{"null for int", R"({"Count": null})", "for key \"Count\""},
        BadCase{"number for bool", R"({"Flag": 1})", "expected a boolean for key \"Flag\""},
        BadCase{"float overflow", R"({"Ratio": 1e300})", "out of range for key \"Ratio\""},
        BadCase{"nested path", R"({"Children": [{"Id": 1}, {"Id": "x"}]})",
                "for key \"Id\" at $.Children[1].Id"},
        BadCase{"map key not a number", R"({"Nested": {"one": {}}})", "integer key"},
        BadCase{"object for list", R"({"Numbers": {}})", "expected an array for key \"Numbers\""},
        BadCase{"bad time span", R"({"Span": "25:00:00"})", "invalid time span"},
        BadCase{"bad date", R"({"When": "2024-02-30T00:00:00Z"})", "invalid date-time"},
        BadCase{"trailing content", R"({"Count": 1} {"Count": 2})", "after the JSON value"},
        // Values under unknown keys are not read, but they must still be JSON.
        BadCase{"bad list under unknown key", R"({"Other": [1, 2, ], "Count": 1})", "at $.Other[2]"},
        BadCase{"bad literal under unknown key", R"({"Other": tru})", "for key \"Other\""},
        BadCase{"bad number under unknown key", R"({"Other": {"x": 1.2.3}})", "at $.Other.x"},
        BadCase{"bad escape under unknown key", R"({"Other": "\x"})", "invalid JSON"}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so "bad
        // date" becomes bad_date. The cast matters because isalnum is undefined for negative char
        // values.
        std::string n = info.param.name;
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

TEST(JsonRead, DeepNestingUnderAnUnknownKeyIsRefused) {
    // The brackets are balanced, so the depth of 100,000 is the only reason to refuse this text;
    // recursion without a limit could exhaust the stack.
    std::string deep = R"({"Other": )" + std::string(100'000, '[') + std::string(100'000, ']') + "}";
    auto r = Read<Sample>(deep);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().message.find("nested too deeply"), std::string::npos) << r.error().message;
    // A depth of 100 must still pass, and reading Count afterwards shows that the skip ended
    // exactly behind the nested value.
    std::string fine = R"({"Other": )" + std::string(100, '[') + std::string(100, ']') + R"(, "Count": 2})";
    EXPECT_EQ(Read<Sample>(fine).value().Count, 2);
}

TEST(JsonWrite, WritesTheWireFormAndReadsBack) {
    Sample s;
    s.BaseValue = 1;
    s.Count = 3;
    // Expected as 0.1 in the output, the short form that identifies the float, not the longer
    // digits it would show when widened to double.
    s.Ratio = 0.1f;
    s.Text = "q\"\n";
    s.MaybeKind = Kind::Big;
    s.Child = std::make_shared<Inner>(Inner{2, "c"});
    s.Children = {nullptr};
    s.Nested = {{1, {{2, 3}}}};
    s.Pair = {true, "A"};
    s.Span = -(90s);
    // Adds 1,000,000 units of 100 ns, which is 0.1 s. Date-times drop trailing zeros and give .1,
    // whereas time spans print all seven digits.
    s.When = Utc(2024, 1, 2, 3, 4, 5) + TimeSpan(1'000'000);
    EXPECT_EQ(
        Write(s),
        R"({"BaseValue":1,"Count":3,"Flag":false,"Ratio":0.1,"Text":"q\"\n","Maybe":null,"MaybeKind":200,)"
        R"("KindValue":0,"Child":{"Id":2,"Name":"c"},"Children":[null],"Numbers":[],"Nested":{"1":{"2":3}},)"
        R"("Names":{},"Pair":{"Item1":true,"Item2":"A"},"Span":"-00:01:30","When":"2024-01-02T03:04:05.1Z",)"
        R"("Doubled":6})");

    // Reads the indented form, so the added whitespace is covered too. The text contains the
    // derived Doubled key, which the reader has to pass over.
    auto back = Read<Sample>(Write(s, true));
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(Write(back.value()), Write(s));
}

TEST(JsonWrite, IndentsByTwoSpaces) {
    EXPECT_EQ(Write(Inner{1, "a"}, true), "{\n  \"Id\": 1,\n  \"Name\": \"a\"\n}");
    // An empty list stays on one line even when indenting is on.
    EXPECT_EQ(Write(std::vector<int>{}, true), "[]");
}

TEST(TimeSpanText, FormatsAndParsesTheTimeSpanForm) {
    struct Case {
        TimeSpan value;
        const char* text;
    };
    // Each pair is checked in both directions. Days appear only when they are not zero, and a
    // fraction, when present, has seven digits: TimeSpan(5) is 0.0000005 s.
    const Case cases[] = {
        {TimeSpan::zero(), "00:00:00"},       {90s, "00:01:30"},
        {26h + 3min + 4s, "1.02:03:04"},      {TimeSpan(5), "00:00:00.0000005"},
        {-(1h + 500ms), "-01:00:00.5000000"}, {24h * 10, "10.00:00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine::json::FormatTimeSpan(c.value), c.text);
        EXPECT_EQ(engine::json::ParseTimeSpan(c.text), c.value) << c.text;
    }
    EXPECT_EQ(engine::json::ParseTimeSpan("3"), TimeSpan(72h));  // days alone
    EXPECT_EQ(engine::json::ParseTimeSpan("01:02"), TimeSpan(1h + 2min));
    // The smallest value has no positive counterpart, so formatting cannot simply negate it first.
    // Its last digit is 8 where the largest value ends in 7, which is why the same digits parse
    // with a minus sign and are refused without one.
    EXPECT_EQ(engine::json::FormatTimeSpan(TimeSpan::min()), "-10675199.02:48:05.4775808");
    EXPECT_EQ(engine::json::ParseTimeSpan("-10675199.02:48:05.4775808"), TimeSpan::min());
    EXPECT_EQ(engine::json::ParseTimeSpan("10675199.02:48:05.4775807"), TimeSpan::max());
    for (const char* bad :
         {"", "-", "1:2:3", "00:60:00", "24:00:00", "1.2.3", "00:00:00.", "99999999999.00:00:00", "00:00:00x",
          "10675199.02:48:05.4775808", "10675199.23:59:59"})
        EXPECT_FALSE(engine::json::ParseTimeSpan(bad)) << bad;
}

TEST(DateTimeText, ReadsAsUtcAndWritesIso) {
    const DateTime noon = Utc(2024, 5, 1, 12);
    struct Case {
        const char* text;
        DateTime value;
    };
    // An offset is removed to reach UTC: 07:30 at -04:30 is 12:00. Nine fraction digits are cut to
    // seven, so .123456789 gives 1,234,567 units.
    const Case cases[] = {
        {"2024-05-01T12:00:00Z", noon},
        {"2024-05-01T12:00:00", noon},  // no zone: UTC
        {"2024-05-01 12:00:00", noon},
        {"2024-05-01T14:00:00+02:00", noon},
        {"2024-05-01T07:30:00-0430", noon},
        {"2024-05-01T12:00:00.1234567Z", noon + TimeSpan(1'234'567)},
        {"2024-05-01T12:00:00.123456789Z", noon + TimeSpan(1'234'567)},
        {"2024-05-01T12:00", noon},
        {"2024-05-01", Utc(2024, 5, 1)},
        {"0001-01-01T00:00:00", Utc(1, 1, 1)},
        {"2024-02-29T00:00:00Z", Utc(2024, 2, 29)},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::json::ParseDateTime(c.text), c.value) << c.text;
    EXPECT_EQ(engine::json::FormatDateTime(noon), "2024-05-01T12:00:00Z");
    EXPECT_EQ(engine::json::FormatDateTime(Utc(1, 1, 1)), "0001-01-01T00:00:00Z");
    // This moment is half a second before 1970, a negative count. Splitting it into date and time
    // must round down; rounding toward zero would land on 1 January 1970.
    EXPECT_EQ(engine::json::FormatDateTime(Utc(1969, 12, 31, 23, 59, 59) + TimeSpan(5'000'000)),
              "1969-12-31T23:59:59.5Z");
    // The last two texts are valid until the offset is applied: one moves back before year 1, the
    // other forward into year 10000.
    for (const char* bad : {"", "2024", "2024-13-01", "2023-02-29", "2024-05-01T25:00:00", "2024-05-01X12:00",
                            "2024-05-01T12:00:00+2", "2024-05-01T12:00:00Zjunk", "0001-01-01T00:00:00+01:00",
                            "9999-12-31T23:00:00-02:00"})
        EXPECT_FALSE(engine::json::ParseDateTime(bad)) << bad;
}

}  // namespace
