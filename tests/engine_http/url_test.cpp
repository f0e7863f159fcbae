/*
 * Checks URL and form encoding against fixed strings, and by decoding the result again to see that
 * values come back unchanged.
 */
#include "engine/http/url.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(PercentEncode, EscapesAllButUnreserved) {
    struct Case {
        std::string in, percent, form;
    };
    const Case cases[] = {
        {"abcXYZ019-_.~", "abcXYZ019-_.~", "abcXYZ019-_.~"},
        {"a b", "a%20b", "a+b"},
        {"a&language=x", "a%26language%3Dx", "a%26language%3Dx"},
        {"50%+?#/", "50%25%2B%3F%23%2F", "50%25%2B%3F%23%2F"},
        {"Grüße", "Gr%C3%BC%C3%9Fe", "Gr%C3%BC%C3%9Fe"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PercentEncode(c.in), c.percent) << c.in;
        EXPECT_EQ(FormEncode(c.in), c.form) << c.in;
        EXPECT_EQ(PercentDecode(c.percent), c.in) << c.in;
        // One decoder serves both encodings, so "+" decodes to a space and a literal plus has to
        // travel as "%2B".
        EXPECT_EQ(PercentDecode(c.form), c.in) << c.in;
    }
    EXPECT_EQ(PercentDecode("100%"), "100%");  // a broken escape stays as it is
    // Covers an escape with non-hex digits and one cut short after a single digit.
    EXPECT_EQ(PercentDecode("%zz%4"), "%zz%4");
}

TEST(BuildUri, ValuesCannotAddParameters) {
    std::string uri =
        BuildUri("http://h/api/gamestate/g", {{"challengeCode", "a&language=x"}, {"language", "En"}});
    // The "&" and "=" inside the value are escaped, so parsing finds two parameters and not a
    // second language.
    EXPECT_EQ(uri, "http://h/api/gamestate/g?challengeCode=a%26language%3Dx&language=En");
    auto parsed = ParseFormEncoded(uri.substr(uri.find('?') + 1));
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed[0], (std::pair<std::string, std::string>{"challengeCode", "a&language=x"}));
    EXPECT_EQ(parsed[1], (std::pair<std::string, std::string>{"language", "En"}));

    // A base that already has a query is extended with "&", and an empty list adds no "?".
    EXPECT_EQ(BuildUri("http://h/x?a=1", {{"b", "2"}}), "http://h/x?a=1&b=2");
    EXPECT_EQ(BuildUri("http://h/x", {}), "http://h/x");
}

TEST(WWWForm, KeepsOrderAndRepeats) {
    WWWForm form;
    form.AddField("b", "1 2");
    form.AddField("a", "x=y&z");
    form.AddField("b", "");
    // The two "b" fields stay apart on either side of "a", and the empty one keeps its "=".
    EXPECT_EQ(form.Encode(), "b=1+2&a=x%3Dy%26z&b=");
    auto back = ParseFormEncoded(form.Encode());
    EXPECT_EQ(back, form.Fields());
}

}  // namespace
}  // namespace engine
