// Frame timing on a fake clock: clamping, warm-up, smoothing, the time scale and
// the wrap of the millisecond clock.
#include "core/timing.h"
#include "platform/clock.h"
#include <gtest/gtest.h>

namespace {

const u64 kFreq = 1000000;  // counter ticks per second

class TimingTest : public testing::Test {
 protected:
  void SetUp() override {
    saved = g_Time;
    PLAT_FakeClock(true, kFreq);
    PLAT_FakeClockAdvance(kFreq * 1000, 0);  // the counter's origin lies far back
    TIME_Reset();
    g_Time.realClock = 0;
  }
  void TearDown() override {
    PLAT_FakeClock(false, 0);
    g_Time = saved;  // later tests stamp their log lines with the game clock
  }
  TimeState saved;
  void Frame(f64 ms) {
    PLAT_FakeClockAdvance((u64)(ms * kFreq / 1000.0), (u32)ms);
    TIME_Update();
  }
};

TEST_F(TimingTest, FirstUpdateAfterResetMeasuresFromTheOriginAndClamps) {
  TIME_Update();
  EXPECT_DOUBLE_EQ(g_Time.rawMs, 200.0);
  Frame(5000);  // a stall counts as 200 ms
  EXPECT_DOUBLE_EQ(g_Time.rawMs, 200.0);
  Frame(0.25);  // a very short frame counts as 1 ms
  EXPECT_DOUBLE_EQ(g_Time.rawMs, 1.0);
}

TEST_F(TimingTest, FiveWarmUpFramesThenTenPercentBlending) {
  TIME_Update();
  for (int i = 0; i < 4; i++) Frame(20);
  EXPECT_FLOAT_EQ(g_Time.smoothedMs, 20.0f);  // five unsmoothed frames
  EXPECT_EQ(g_Time.warmUpFrames, 0);
  Frame(30);
  EXPECT_NEAR(g_Time.smoothedMs, 21.0f, 1e-4);
  EXPECT_NEAR(g_Time.frameSeconds, 0.021f, 1e-6);
  EXPECT_FLOAT_EQ(g_Time.gameSeconds, g_Time.frameSeconds);
  TIME_SkipSmoothing();
  Frame(40);
  EXPECT_FLOAT_EQ(g_Time.smoothedMs, 40.0f);
}

TEST_F(TimingTest, ZeroScaleStopsTheGameClockButNotTheInterface) {
  TIME_Update();
  Frame(16);
  f32 game = g_Time.gameClock, real = g_Time.realClock;
  g_Time.timeScale = 0.0f;
  i32 countdown = g_Time.fpsLogCountdown;
  for (int i = 0; i < 200; i++) Frame(16);
  EXPECT_FLOAT_EQ(g_Time.gameClock, game);
  EXPECT_FLOAT_EQ(g_Time.gameSeconds, 0.0f);
  EXPECT_GT(g_Time.realClock, real + 3.0f);
  EXPECT_EQ(g_Time.fpsLogCountdown, countdown);  // no whole game second passed
}

TEST_F(TimingTest, WholeGameSecondsRefreshFpsAndCountDown) {
  TIME_Update();
  for (int i = 0; i < 10; i++) Frame(25);
  i32 countdown = g_Time.fpsLogCountdown;
  for (int i = 0; i < 40; i++) Frame(25);  // one second of 25 ms frames
  EXPECT_EQ(g_Time.fpsLogCountdown, countdown - 1);
  EXPECT_NEAR(g_Time.fps, 40.0f, 0.01f);
}

TEST_F(TimingTest, FixedStepRepeatsTheLastMeasuredFrame) {
  TIME_Update();
  Frame(16);
  TIME_SetFixedStep(true);
  Frame(150);  // a window drag
  EXPECT_DOUBLE_EQ(g_Time.rawMs, 16.0);
  TIME_SetFixedStep(false);
  Frame(30);
  EXPECT_DOUBLE_EQ(g_Time.rawMs, 30.0);
}

TEST_F(TimingTest, MillisecondClockWrapGivesASmallPositiveFrame) {
  PLAT_FakeClock(true, 0);  // no counter
  PLAT_FakeClockAdvance(0, 0xFFFFFFF0u);
  TIME_Reset();
  TIME_Update();
  EXPECT_EQ(g_Time.lastMilliseconds, 0xFFFFFFF0u);
  PLAT_FakeClockAdvance(0, 0x20);  // wraps to 0x10
  TIME_Update();
  EXPECT_DOUBLE_EQ(g_Time.rawMs, 32.0);
}

TEST_F(TimingTest, ResetKeepsTheRunningTotals) {
  TIME_Update();
  for (int i = 0; i < 10; i++) Frame(20);
  g_Time.timeScale = 0.5f;
  TIME_SetFixedStep(true);
  f32 real = g_Time.realClock, smoothed = g_Time.smoothedMs;
  TIME_Reset();
  EXPECT_EQ(g_Time.timeScale, 1.0f);
  EXPECT_EQ(g_Time.fixedStepMs, 0.0);
  EXPECT_EQ(g_Time.gameClock, 0.0f);
  EXPECT_EQ(g_Time.lastCounter, 0u);
  EXPECT_EQ(g_Time.warmUpFrames, 5);
  EXPECT_EQ(g_Time.realClock, real);
  EXPECT_EQ(g_Time.smoothedMs, smoothed);
}

}  // namespace
