/*
 * Pins the results of the stateless animation helpers: each takes an ease and a progress t and
 * returns or writes the value for that moment. Numbers, markup strings, transforms and colours are
 * checked in turn, followed by the Bezier functions. The markup cases count characters rather than
 * UTF-8 bytes, and the expected values include progress outside 0 to 1.
 */
#include "ui_toolkit/animation_functions.h"

#include <gtest/gtest.h>

#include "engine/render/graphic.h"
#include "engine/scene/scene.h"
#include "engine/services/log.h"
#include "engine/ui/image.h"
#include "engine/scene/scene_object.h"
#include "ui_toolkit/beziers.h"

namespace tiralo {
namespace {

// Linear progress of 0.25 gives 10 + 10 * 0.25 = 12.5. Both back curves leave the 0 to 1 range, so
// the clamp has to work on the eased value, not just on t.
TEST(AnimationFunctions, LerpFloatClampsTheEasedProgress) {
  EXPECT_FLOAT_EQ(AnimationFunctions::LerpFloatValue(10, 20, Ease::LINEAR, 0.25f), 12.5f);
  // OUT_BACK overshoots past 1 at t=0.5; the helper stops at the end value.
  EXPECT_FLOAT_EQ(AnimationFunctions::LerpFloatValue(10, 20, Ease::OUT_BACK, 0.5f), 20.0f);
  // IN_BACK dips to about -0.08 here, which would give 9.2 without the clamp.
  EXPECT_FLOAT_EQ(AnimationFunctions::LerpFloatValue(10, 20, Ease::IN_BACK, 0.3f), 10.0f);
}

TEST(AnimationFunctions, TagByLineGrowsOverTheText) {
  struct Case {
    const char* text;
    const char* tag;
    float t;
    const char* expected;
  } cases[] = {
      {"abcd", "<s>", 0.0f, "<s></s>abcd"},
      {"abcd", "<s>", 0.5f, "<s>ab</s>cd"},
      {"abcd", "<s>", 1.0f, "<s>abcd</s>"},
      {"abcd", "<s>", 0.74f, "<s>ab</s>cd"},
      {"äöüß", "<s>", 0.5f, "<s>äö</s>üß"},
      {"", "<u>", 0.5f, "<u></u>"},
      {"abcd", "<color=red>", 0.5f, "<color=red>ab</color=red>cd"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AnimationFunctions::AnimateTextWithTagByLine(c.text, c.tag, Ease::LINEAR, c.t),
              c.expected)
        << c.text << " " << c.t;
  }
}

// The index is e * (n + 3) rounded down: for four characters 0.3 * 7 = 2.1 picks c. For the three
// Japanese characters 0.2 * 6 = 1.2 picks the second, whatever its byte length.
TEST(AnimationFunctions, TagWaveWrapsOneCharacter) {
  EXPECT_EQ(AnimationFunctions::AnimateTextWithTagWave("abcd", "<b>", Ease::LINEAR, 0.0f), "<b>a</b>bcd");
  EXPECT_EQ(AnimationFunctions::AnimateTextWithTagWave("abcd", "<b>", Ease::LINEAR, 0.3f), "ab<b>c</b>d");
  // Past the end (e*(n+3) > n-1) it stays on the last character.
  EXPECT_EQ(AnimationFunctions::AnimateTextWithTagWave("abcd", "<b>", Ease::LINEAR, 1.0f), "abc<b>d</b>");
  EXPECT_EQ(AnimationFunctions::AnimateTextWithTagWave("日本語", "<b>", Ease::LINEAR, 0.2f), "日<b>本</b>語");
  // Unlike the line form, empty text gives no tags at all.
  EXPECT_EQ(AnimationFunctions::AnimateTextWithTagWave("", "<b>", Ease::LINEAR, 0.5f), "");
}

// For eight characters the wave starts at index 3, is at 5 halfway and ends at 8, past the last
// character, where the pair wraps nothing. Text shorter than three characters starts at its own
// end. Sizes are printed without trailing zeros, as 40 and 1.5.
TEST(AnimationFunctions, SizeWaveStaysInsideTheText) {
  EXPECT_EQ(AnimationFunctions::AnimateTextSizeWave("abcdefgh", 40, Ease::LINEAR, 0.0f),
            "abc<size=40>d</size>efgh");
  EXPECT_EQ(AnimationFunctions::AnimateTextSizeWave("abcdefgh", 40, Ease::LINEAR, 0.5f),
            "abcde<size=40>f</size>gh");
  EXPECT_EQ(AnimationFunctions::AnimateTextSizeWave("abcdefgh", 1.5f, Ease::LINEAR, 1.0f),
            "abcdefgh<size=1.5></size>");
  EXPECT_EQ(AnimationFunctions::AnimateTextSizeWave("ab", 40, Ease::LINEAR, 0.0f), "ab<size=40></size>");
}

TEST(AnimationFunctions, RandomKeepsLengthAndUsesTheAlphabet) {
  const std::string alphabet = "$%#@!*abcdefghijklmnopqrstuvwxyz1234567890?;:ABCDEFGHIJKLMNOPQRSTUVWXYZ^&";
  // Guards the copy of the alphabet above against a slip in typing before it is used to judge the
  // output.
  ASSERT_EQ(alphabet.size(), 73u);
  const std::string out = AnimationFunctions::AnimateTextWithRandom("Grüße, 世界!");
  // The input has 10 characters in 16 bytes. The alphabet is single-byte, so the size of the
  // output equals its character count.
  EXPECT_EQ(out.size(), 10u);  // characters, not bytes
  for (char c : out) EXPECT_NE(alphabet.find(c), std::string::npos) << c;
}

TEST(AnimationFunctions, TransformHelpersWriteTheClampedEasedValue) {
  engine::Scene scene;
  auto& rt = engine::SceneObject::Create("E")->transform();
  AnimationFunctions::LerpPosition(rt, engine::Vector3(0, 0, 5), engine::Vector3(100, 40, 9), Ease::LINEAR, 0.5f);
  EXPECT_EQ(rt.localPosition(), engine::Vector3(50, 20, 0));  // z is ignored
  AnimationFunctions::LerpAnchoredPosition(rt, {0, 0}, {10, 10}, Ease::OUT_BACK, 0.5f);
  EXPECT_EQ(rt.anchoredPosition(), engine::Vector2(10, 10));
  // IN_QUAD turns 0.5 into 0.25, hence 1 + 0.25 on each axis.
  AnimationFunctions::LerpScale(rt, {1, 1, 1}, {2, 2, 2}, Ease::IN_QUAD, 0.5f);
  EXPECT_EQ(rt.localScale(), engine::Vector3(1.25f, 1.25f, 1.25f));
  AnimationFunctions::LerpSizeDelta(rt, {0, 0}, {200, 100}, Ease::LINEAR, 2.0f);
  EXPECT_EQ(rt.sizeDelta(), engine::Vector2(200, 100));
  EXPECT_EQ(AnimationFunctions::LerpColor({0, 0, 0, 0}, {1, 1, 1, 1}, Ease::LINEAR, 0.25f),
            engine::Color(0.25f, 0.25f, 0.25f, 0.25f));

  auto* group = rt.gameObject().AddComponent<engine::CanvasGroup>();
  AnimationFunctions::LerpAlpha(*group, 1, 0, Ease::LINEAR, 0.75f);
  EXPECT_FLOAT_EQ(group->alpha, 0.25f);
  // The image form starts from the image's current colour each call, so it converges.
  auto* image = rt.gameObject().AddComponent<engine::Image>();
  image->SetColor({0, 0, 0, 1});
  engine::LogCapture logs;
  // The first call goes halfway from 0 to 1, the second halfway from 0.5 to 1, hence 0.75 below.
  // Each call also logs one line.
  AnimationFunctions::LerpColor(*image, {1, 1, 1, 1}, Ease::LINEAR, 0.5f);
  AnimationFunctions::LerpColor(*image, {1, 1, 1, 1}, Ease::LINEAR, 0.5f);
  EXPECT_EQ(image->color(), engine::Color(0.75f, 0.75f, 0.75f, 1));
  EXPECT_EQ(logs.Lines(), (std::vector<std::string>{"Lerping", "Lerping"}));
}

TEST(Beziers, PolynomialAndClampedFormsAgreeInsideTheRange) {
  const engine::Vector2 t0{0.3f, 0.9f}, t1{0.7f, 0.1f};
  // The step 0.125 is exact in binary, so the loop really reaches t = 1 and the end point is
  // compared too.
  for (float t = 0; t <= 1.0f; t += 0.125f) {
    const auto poly = Beziers::CubicBezierCurve(t0, t1, t);
    const auto lerped = Beziers::MyCubicBezier(t0, t1, t);
    EXPECT_NEAR(poly.x, lerped.x, 1e-5);
    EXPECT_NEAR(poly.y, lerped.y, 1e-5);
  }
  // Only the lerped form stops at the ends.
  EXPECT_EQ(Beziers::MyCubicBezier(t0, t1, 1.5f), engine::Vector2(1, 1));
  // The polynomial runs on past its end point, to about (1.35, 4.05) at t = 1.5.
  EXPECT_NE(Beziers::CubicBezierCurve(t0, t1, 1.5f), engine::Vector2(1, 1));
  // With y controls 0 and 1 the curve is 3t² - 2t³: 0.1875 - 0.03125 = 0.15625.
  EXPECT_FLOAT_EQ(Beziers::CubicBezier({0.4f, 0}, {0.2f, 1}).Evaluate(0.25f), 0.15625f);
  EXPECT_EQ(Extensions::ToV3({1, 2}, 3), engine::Vector3(1, 2, 3));
}

}  // namespace
}  // namespace tiralo
