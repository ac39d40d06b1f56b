/*
 * Tests for the seeded random generator and the fade and curve helpers. RAND_Seed fixes the
 * sequence that RAND_Draw, RAND_Int, RAND_Float and RAND_Chance draw from. The fades step by
 * g_Time.gameSeconds, so they freeze when it is zero.
 */
#include <gtest/gtest.h>

#include "core/random.h"
#include "core/timing.h"

namespace {

TEST(Random, SeedOneGivesTheRuntimeSequence) {
  RAND_Seed(1);
  const i32 expected[] = {41, 18467, 6334, 26500, 19169};
  for (i32 e : expected) EXPECT_EQ(RAND_Draw(), e);
}

TEST(Random, IntRanges) {
  RAND_Seed(1);
  // A range of zero or less returns the base without drawing, as the next Draw still gives the
  // seed's first value.
  EXPECT_EQ(RAND_Int(5, 0), 5);
  EXPECT_EQ(RAND_Int(5, -3), 5);
  EXPECT_EQ(RAND_Draw(), 41);  // neither call drew
  for (int i = 0; i < 2000; ++i) {
    EXPECT_EQ(RAND_Int(9, 1), 9);
    // Even with a range of 100000, results stay within base plus 4095, so the range is capped at
    // 4096 values.
    i32 v = RAND_Int(10, 100000);
    EXPECT_GE(v, 10);
    EXPECT_LE(v, 10 + 4095);
    // The second argument is a span: (1, 2) gives values from 1 to 3.
    f32 f = RAND_Float(1.0f, 2.0f);
    EXPECT_GE(f, 1.0f);
    EXPECT_LE(f, 3.0f + 1e-6f);
  }
}

TEST(Random, ChanceEnds) {
  RAND_Seed(12345);
  int hundredMisses = 0;
  for (int i = 0; i < 20000; ++i) {
    EXPECT_FALSE(RAND_Chance(0.0f));
    if (!RAND_Chance(100.0f)) ++hundredMisses;
  }
  EXPECT_LT(hundredMisses, 20);  // about one in 4096
}

// Each step is gameSeconds times the rate: 0.1 moves 0.5 down to 0.4. True comes only on the call
// that reaches the end, which clamps the level to it. Later calls, and any call while paused,
// return false.
TEST(Fades, StepReachEndAndPause) {
  g_Time.gameSeconds = 0.1f;
  f32 level = 0.95f;
  EXPECT_TRUE(UTIL_FadeUp(&level, 1.0f));
  EXPECT_EQ(level, 1.0f);
  EXPECT_FALSE(UTIL_FadeUp(&level, 1.0f));
  EXPECT_EQ(level, 1.0f);

  level = 0.5f;
  EXPECT_FALSE(UTIL_FadeDown(&level, 1.0f));
  EXPECT_FLOAT_EQ(level, 0.4f);
  level = 0.05f;
  EXPECT_TRUE(UTIL_FadeDown(&level, 1.0f));
  EXPECT_EQ(level, 0.0f);
  EXPECT_FALSE(UTIL_FadeDown(&level, 1.0f));

  g_Time.gameSeconds = 0.0f;  // paused
  level = 0.5f;
  EXPECT_FALSE(UTIL_FadeUp(&level, 1.0f));
  EXPECT_FALSE(UTIL_FadeDown(&level, 1.0f));
  EXPECT_EQ(level, 0.5f);
}

// Envelope(t, 1, 2, 3, 4) is 0 until t = 1, rises linearly to 1 at t = 2, holds until t = 3, then
// falls to 0 at t = 4.
TEST(Curves, EnvelopeAndEasing) {
  struct Case {
    f32 t, expected;
  } cases[] = {{0, 0}, {1, 0}, {1.5f, 0.5f}, {2, 1}, {2.5f, 1}, {3, 1}, {3.5f, 0.5f}, {4, 0}, {5, 0}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(UTIL_Envelope(c.t, 1, 2, 3, 4), c.expected) << c.t;
  EXPECT_NEAR(UTIL_EaseCos(0), 0, 1e-6);
  EXPECT_NEAR(UTIL_EaseCos(1), 1, 1e-6);
  EXPECT_NEAR(UTIL_EaseCos(0.5f), 0.5f, 1e-6);
  EXPECT_NEAR(UTIL_EaseOutCos(1), 1, 1e-6);
  EXPECT_NEAR(UTIL_EaseSin(1), 1, 1e-6);
  EXPECT_NEAR(UTIL_EaseSin(0), 0, 1e-6);
}

}  // namespace
