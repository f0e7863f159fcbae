// Answers assembled from text pieces must read byte for byte like Boost.JSON's serialisation.
#include "json_text.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <cmath>
#include <limits>

namespace kelvara::devserver::json_text {
namespace {

// Each piece writer appends to an empty string, and the result is compared with what
// boost::json::serialize gives for the same value. No expected text is spelled out, so the writers
// are tied to the library's choices.
TEST(JsonText, WritesWhatTheSerializerWrites) {
    // The fifth entry is built with an explicit length of 4: taken as a plain literal it would end
    // at its leading NUL and repeat the empty case.
    const std::string strings[] = {"",
                                   "plain",
                                   "quote \" and backslash \\",
                                   "\b\f\n\r\t",
                                   std::string("\x00\x01\x1f\x7f", 4),
                                   "Umlaute \xc3\xa4\xc3\xb6 und \xe4\xb8\xad\xe6\x96\x87",
                                   "\xff\xfe not UTF-8",
                                   "/slash/ <tag> &amp;"};
    for (const auto& s : strings) {
        std::string out;
        String(out, s);
        EXPECT_EQ(out, boost::json::serialize(boost::json::value(s))) << s;
    }
    // 0.0 and -0.0 compare equal as numbers, so their sign can be checked in the text alone. JSON
    // has no number form for NaN and infinity; the expected text is whatever the serialiser writes
    // for them.
    const double doubles[] = {0.0,
                              -0.0,
                              7.5,
                              0.1,
                              1.0 / 3,
                              62.5,
                              1e300,
                              -2.5e-7,
                              std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity()};
    for (double d : doubles) {
        std::string out;
        Double(out, d);
        EXPECT_EQ(out, boost::json::serialize(boost::json::value(d))) << d;
    }
    // The minimum matters because its magnitude does not fit in int64_t, so a writer that negates
    // first would overflow.
    const int64_t ints[] = {0, -1, 42, std::numeric_limits<int64_t>::min(),
                            std::numeric_limits<int64_t>::max()};
    for (int64_t i : ints) {
        std::string out;
        Int(out, i);
        EXPECT_EQ(out, boost::json::serialize(boost::json::value(i)));
    }
}

TEST(JsonText, AnObjectOfPiecesReadsLikeTheSerialisedObject) {
    std::string out;
    Object o(out);
    Int(o["Id"], 3);
    OptString(o["PhotoUrl"], std::nullopt);
    OptString(o["Text"], std::string("a\nb"));
    Bool(o["Done"], true);
    // The nested object appends to the same text as its parent, so it has to be closed before the
    // parent's next key is asked for.
    Object inner(o["Inner"]);
    Value(inner["List"], boost::json::array{1, "x", nullptr});
    inner.Close();
    Object empty(o["Empty"]);
    empty.Close();
    o.Close();
    // boost::json::object keeps insertion order, so the keys here must stand in the order they
    // were written above for the texts to match.
    const boost::json::object expected{
        {"Id", 3},
        {"PhotoUrl", nullptr},
        {"Text", "a\nb"},
        {"Done", true},
        {"Inner", boost::json::object{{"List", boost::json::array{1, "x", nullptr}}}},
        {"Empty", boost::json::object{}}};
    EXPECT_EQ(out, boost::json::serialize(expected));
}

}  // namespace
}  // namespace kelvara::devserver::json_text
