// The how-to demonstrations as a pure function of their clocks.
#include <gtest/gtest.h>

#include <cmath>

#include "core/timing.h"
#include "puzzle/view_howto.h"
#include "view_fixture.h"

namespace {

TEST(Howto, SecondDemonstrationFollowsItsSchedule) {
  struct Case {
    f32 t, gemA, gemB, mouse;
    bool held;
  } cases[] = {
      {0.0f, 0.2f, 0.4f, 0.2f, false}, {0.6f, 0.2f, 0.4f, 0.2f, true},   {1.2f, 0.25f, 0.4f, 0.25f, true},
      {1.6f, 0.3f, 0.4f, 0.3f, true},  {1.9f, 0.3f, 0.4f, 0.3f, false},  {2.55f, 0.3f, 0.4f, 0.35f, false},
      {3.0f, 0.3f, 0.4f, 0.4f, false}, {3.5f, 0.3f, 0.4f, 0.4f, true},   {4.2f, 0.45f, 0.55f, 0.55f, true},
      {4.8f, 0.6f, 0.7f, 0.7f, true},  {5.1f, 0.6f, 0.7f, 0.7f, false},  {6.2f, 0.6f, 0.7f, 0.45f, false},
      {7.0f, 0.6f, 0.7f, 0.2f, false}, {8.9f, 0.6f, 0.7f, 0.2f, false},
  };
  for (const Case& c : cases) {
    // The same time is passed as both clock arguments, so each row pins the whole demonstration at
    // one moment; for example, between 3.5 and 4.8 seconds the button is held and both gems move
    // right by 0.3 while keeping their 0.1 gap, with the mouse on gem B.
    HowtoDemo2 d = HOWTO_Demo2(c.t, c.t);
    EXPECT_NEAR(d.gemA, c.gemA, 1e-4f) << c.t;
    EXPECT_NEAR(d.gemB, c.gemB, 1e-4f) << c.t;
    EXPECT_NEAR(d.mouse, c.mouse, 1e-4f) << c.t;
    EXPECT_EQ(d.held != 0, c.held) << c.t;
  }
}

// The alpha ramps show fades of half a second: 0 at -1.0 and 0.5 at -0.75, then 0.5 at 3.75 and 0
// at 4.0. The gem at 0.5 at 1.625 lies halfway along its 0.3 drag.
TEST(Howto, FirstDemonstrationFadesInDragsAndLeaves) {
  struct Case {
    f32 t, alpha, gemX;
    bool held;
  } cases[] = {
      {-1.5f, 0, 0.35f, false}, {-1.0f, 0, 0.35f, false}, {-0.75f, 0.5f, 0.35f, false}, {0.7f, 1, 0.35f, true},
      {1.625f, 1, 0.5f, true},  {2.25f, 1, 0.65f, true},  {2.7f, 1, 0.65f, false},      {3.75f, 0.5f, 0.65f, false},
      {4.0f, 0, 0.65f, false},
  };
  for (const Case& c : cases) {
    HowtoDemo1 d = HOWTO_Demo1(c.t, c.t);
    EXPECT_NEAR(d.alpha, c.alpha, 1e-4f) << c.t;
    EXPECT_NEAR(d.gemX, c.gemX, 1e-4f) << c.t;
    EXPECT_EQ(d.held != 0, c.held) << c.t;
  }
  EXPECT_NEAR(HOWTO_Demo1(0, 0).mouseX, 0.5f, 1e-4f);      // comes in from the right
  EXPECT_NEAR(HOWTO_Demo1(3.5f, 3.5f).mouseX, 0.5f, 1e-4f);  // and leaves to the left
}

// Frames through the game's own clock step; the clocks are put back afterwards.
class HowtoClock : public ::testing::Test {
 protected:
  // HOWTO_Reset and HOWTO_Advance change the global clocks, so they are copied here and put back
  // in TearDown, and later tests see them as before.
  void SetUp() override { kept = HOWTO_Clocks; }
  void TearDown() override { HOWTO_Clocks = kept; }
  HowtoClocks kept{};
};

// Three thousand steps of 0.01 s cover about 30 seconds, which is several loops of each
// demonstration. A period is the frame count between the last two wraps; for example, 650 frames
// times 0.01 gives 6.5 s. The 0.02 tolerance allows two frames of drift from summing dt.
TEST_F(HowtoClock, DemonstrationsLoopEverySixAndAHalfAndNineAndAHalfSeconds) {
  HOWTO_Reset();
  const f32 dt = 0.01f;
  i32 wrap1 = -1, wrap2 = -1, period1 = 0, period2 = 0;
  f32 firstSeen = -1;
  for (i32 i = 1; i < 3000; i++) {
    const f32 t1 = HOWTO_Clocks.demoTime1, t2 = HOWTO_Clocks.demoTime2;
    const HowtoFrame f = HOWTO_Advance(dt);
    if (firstSeen < 0 && f.demo1.alpha > 0) firstSeen = i * dt;
    // A clock lower than it was before the step has wrapped to the start of its loop.
    if (HOWTO_Clocks.demoTime1 < t1) {
      // The first wrap only records its frame, because a period needs two wraps.
      if (wrap1 >= 0) period1 = i - wrap1;
      wrap1 = i;
      EXPECT_EQ(f.demo1.alpha, 0.0f) << "the last frame of a loop is drawn faded out";
    }
    if (HOWTO_Clocks.demoTime2 < t2) {
      if (wrap2 >= 0) period2 = i - wrap2;
      wrap2 = i;
    }
  }
  EXPECT_NEAR(period1 * dt, 6.5f, 0.02f);
  EXPECT_NEAR(period2 * dt, 9.5f, 0.02f);
  EXPECT_NEAR(firstSeen, 0.5f, 0.02f) << "the first demonstration is hidden for half a second";
}

// The demonstrations drawn on the recording device: screen rectangles of each quad.
class HowtoDrawing : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    kept = HOWTO_Clocks;
    keptSeconds = g_Time.gameSeconds;
  }
  void TearDown() override {
    HOWTO_Clocks = kept;
    g_Time.gameSeconds = keptSeconds;
    ViewTest::TearDown();
  }
  // Keeps each DrawPrimitiveUP call that carries exactly four ScreenVertex, that is one screen
  // quad, in draw order; a quad's index here is its position in that order.
  std::vector<std::vector<ScreenVertex>> Quads() const {
    std::vector<std::vector<ScreenVertex>> out;
    for (const RecordedCall& c : dev.calls) {
      if (c.name != "DrawPrimitiveUP" || c.data.size() != 4 * sizeof(ScreenVertex)) continue;
      const ScreenVertex* q = reinterpret_cast<const ScreenVertex*>(c.data.data());
      out.emplace_back(q, q + 4);
    }
    return out;
  }
  HowtoClocks kept{};
  f32 keptSeconds = 0;
};

// One frame at game time zero after a reset. Quads 2 and 7 are the two mice and are not checked.
// Gems are 0.1 by 0.13333 of the screen, which is 80 by 80 pixels at 800 x 600. The row tops lie
// 0.24 apart.
TEST_F(HowtoDrawing, GemsStandInTheirRowsAndTheMouseLeansAcross) {
  HOWTO_Reset();
  g_Time.gameSeconds = 0;
  HOWTO_Animate();
  const auto q = Quads();
  ASSERT_EQ(q.size(), 18u);  // five gems and a frame each, two mice, five still gems and frames
  const struct {
    i32 quad;
    f32 left, top;
  } gems[] = {{0, 0.3f, 0.19333f},  {3, 0.2f, 0.43333f},  {5, 0.4f, 0.43333f},  {8, 0.2f, 0.67333f},
              {10, 0.3f, 0.67333f}, {12, 0.5f, 0.67333f}, {14, 0.6f, 0.67333f}, {16, 0.7f, 0.67333f}};
  for (const auto& g : gems) {
    for (i32 k : {g.quad, g.quad + 1}) {  // the gem, then its frame on the same square
      // Vertex 0 is the top left corner and vertex 3 the bottom right; dividing by 800 and 600
      // turns pixels into screen fractions.
      EXPECT_NEAR(q[k][0].x / 800, g.left, 1e-3f) << k;
      EXPECT_NEAR(q[k][0].y / 600, g.top, 1e-3f) << k;
      EXPECT_NEAR(q[k][3].x / 800, g.left + 0.1f, 1e-3f) << k;
      EXPECT_NEAR(q[k][3].y / 600, g.top + 0.13333f, 1e-3f) << k;
    }
  }
  // The mouse turns by (x - 0.5) x 1.5 about its centre: upright in the middle.
  for (f32 x : {0.5f, 0.7f, 0.3f}) {
    // The log is cleared first so that the mouse is the only quad recorded.
    dev.ClearLog();
    HOWTO_DrawMouse(x, 0.5f, 0);
    const auto m = Quads();
    ASSERT_EQ(m.size(), 1u);
    // This is the angle of the mouse's top edge; for x = 0.7 it should be 0.3 radians, and for x =
    // 0.3 it should be -0.3.
    const f32 angle = std::atan2(m[0][1].y - m[0][0].y, m[0][1].x - m[0][0].x);
    EXPECT_NEAR(angle, (x - 0.5f) * 1.5f, 1e-3f) << x;
  }
}

}  // namespace
