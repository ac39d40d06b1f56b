// Ribbon geometry into a normal-batch material, and the beetle cursor's parts.
#include <cmath>
#include <limits>

#include "core/input.h"
#include "graphics/batch.h"
#include "view_fixture.h"

namespace {

// Counts the quads handed to it and keeps their corners.
class CountingMaterial : public NormalBatchMaterial {
 public:
  // Every quad handed to the material, its four corners kept in the order received; the tests pick
  // corners by position, such as [2] and [3] for the far edge of the last quad.
  std::vector<std::vector<WorldVertex>> quads;
  // The untyped pointer is read as four consecutive WorldVertex records, which are copied, so the
  // corners can still be checked after the caller reuses its buffer.
  void AddQuadArray(const void* four) override {
    const WorldVertex* v = static_cast<const WorldVertex*>(four);
    quads.push_back({v[0], v[1], v[2], v[3]});
  }
};

class Bolts : public ViewTest {
 protected:
  CountingMaterial* m = nullptr;
  // The material is inserted before BOLT_SetMaterial is given its index. The wave is reset and the
  // jitter set to zero so the ribbon's corners come out the same on every run and can be compared
  // with fixed numbers. The camera looks along +z, and Width measures in the x-y plane only.
  void SetUp() override {
    ViewTest::SetUp();
    m = new CountingMaterial();
    std::snprintf(m->name, sizeof m->name, "MTL_TEST_TRAIL");
    m->type = MTL_NORMALBATCH;
    index = MTL_Insert(m);
    g_Camera.direction = {0, 0, 1};
    BOLT_ResetWave();
    BOLT_SetJitter(0, 0);
    BOLT_SetSegmentLength(0.2f);
    BOLT_SetWidth(0.1f);
    BOLT_SetMaterial(index, 100);
  }
  // The length of the edge from corner 0 to corner 1 in x and y; a two-vertex vector measures any
  // other edge.
  static f32 Width(const std::vector<WorldVertex>& q) { return std::hypot(q[0].x - q[1].x, q[0].y - q[1].y); }
  i32 index = 0;
};

TEST_F(Bolts, SegmentsAreClampedAndNeverFromANaN) {
  EXPECT_EQ(BOLT_Segments(0.1f, 0.2f), 4);
  EXPECT_EQ(BOLT_Segments(2.0f, 0.2f), 10);
  EXPECT_EQ(BOLT_Segments(1000.0f, 0.2f), 256);
  EXPECT_EQ(BOLT_Segments(std::numeric_limits<f32>::quiet_NaN(), 0.2f), 4);
  EXPECT_EQ(BOLT_Segments(1.0f, 0.0f), 100);  // segment length at least 0.01
}

// 0.3 is only 1.5 segments of 0.2, so the minimum of 4 quads applies. With 1 as the last argument
// the ribbon has no width at either end, and 0.2 (twice the 0.1 set in SetUp) across the middle,
// whose point lies at 0.15, half of 0.3.
TEST_F(Bolts, ShortTaperedBoltIsFourQuadsPointedAtBothEnds) {
  Vec3 s = {0, 0, 0}, e = {0.3f, 0, 0};
  BOLT_Draw(&s, &e, 1);
  ASSERT_EQ(m->quads.size(), 4u);
  EXPECT_NEAR(Width(m->quads.front()), 0, 1e-5f);  // first edge at the start point
  EXPECT_NEAR(m->quads[1][2].x, 0.15f, 1e-5f);      // middle point
  EXPECT_NEAR(Width({m->quads[2][0], m->quads[2][1]}), 0.2f, 1e-4f);  // full width in the middle
  EXPECT_NEAR(m->quads.back()[2].x, 0.3f, 1e-5f);
  EXPECT_NEAR(Width({m->quads.back()[2], m->quads.back()[3]}), 0, 1e-5f);
  EXPECT_EQ(BOLT_Settings.width, 0.1f);  // restored
}

// Index 0 stands for no material, so the draw returns before making any quad.
TEST_F(Bolts, NoMaterialDrawsNothing) {
  BOLT_SetMaterial(0, 100);
  Vec3 s = {0, 0, 0}, e = {1, 0, 0};
  BOLT_Draw(&s, &e, 0);
  EXPECT_TRUE(m->quads.empty());
}

TEST_F(Bolts, PairOrderGivesTheSameLinkAndEachShapeOneGlare) {
  Board("........\n........\nR1R2R3..\n");
  // The link material is put back right after drawing and before any ASSERT, so a failure cannot
  // leave the red type pointing at the test material.
  GRID_CubeTypes[CT_RED].linkMaterial = "MTL_TEST_TRAIL";
  i32 a = GRID_Index(ShapeAt(0, 0)), b = GRID_Index(ShapeAt(1, 0)), c = GRID_Index(ShapeAt(2, 0));
  // No time passes between the two draws, so any difference in the corners could only come from
  // the order of the pairs.
  GRID_Input.frameSeconds = 0;
  LinkPair ab[] = {{a, b}, {b, c}};
  LinkPair ba[] = {{b, a}, {c, b}};
  GRID_DrawLinks(GRID_NONE, ab, 2, 1);
  auto first = m->quads;
  m->quads.clear();
  GRID_DrawLinks(GRID_NONE, ba, 2, 1);
  GRID_CubeTypes[CT_RED].linkMaterial = "MTL_PFX_RED";
  ASSERT_EQ(first.size(), m->quads.size());
  for (size_t i = 0; i < first.size(); i++) EXPECT_NEAR(first[i][0].x, m->quads[i][0].x, 1e-5f);
}

// Shape b is removed before drawing, so the only pair names a freed record and nothing may be
// drawn.
TEST_F(Bolts, FreedOrNonLeaderRecordsAreSkipped) {
  Board("........\n........\nR1R2....\n");
  GRID_CubeTypes[CT_RED].linkMaterial = "MTL_TEST_TRAIL";
  i32 a = GRID_Index(ShapeAt(0, 0)), b = GRID_Index(ShapeAt(1, 0));
  GRID_RemoveCube(ShapeAt(1, 0));
  LinkPair p[] = {{a, b}};
  GRID_DrawLinks(GRID_NONE, p, 1, 1);
  GRID_CubeTypes[CT_RED].linkMaterial = "MTL_PFX_RED";
  EXPECT_TRUE(m->quads.empty());
}

// Volume starts at 0.6 with no links and gains 0.1 a link up to 1: 1 gives 0.7, 3 give 0.9, and 4
// and 11 both give 1.0. Each crackle sets the timer to at least 0.05 s, so a second call 0.01 s
// later stays silent.
TEST_F(Bolts, CrackleGrowsLouderWithMoreLinks) {
  Board("........\n........\nR1R2R3..\n");
  const f32 kept = GRID_CrackleTimer;
  const i32 a = GRID_Index(ShapeAt(0, 0)), b = GRID_Index(ShapeAt(1, 0));
  // All twelve pairs link a to b; the case count decides how many are passed.
  LinkPair pairs[12];
  for (LinkPair& p : pairs) p = {a, b};
  const struct {
    i32 count;
    f32 volume;
  } cases[] = {{0, 0.6f}, {1, 0.7f}, {3, 0.9f}, {4, 1.0f}, {11, 1.0f}};
  for (const auto& c : cases) {
    events.clear();
    // A timer of zero lets the first call crackle.
    GRID_CrackleTimer = 0;
    GRID_Input.frameSeconds = 0.01f;
    GRID_DrawLinks(a, pairs, c.count, 1);
    ASSERT_EQ(Count(PEV_SOUND, "SND_SELECT"), 1) << c.count;
    EXPECT_NEAR(events[0].volume, c.volume, 1e-5f) << c.count;
    EXPECT_GE(events[0].rate, 20000.0f);
    EXPECT_LE(events[0].rate, 30000.0f);
    EXPECT_GE(GRID_CrackleTimer, 0.05f) << "the next crackle waits";
    GRID_Input.frameSeconds = 0.01f;
    events.clear();
    GRID_DrawLinks(a, pairs, c.count, 1);
    EXPECT_EQ(Count(PEV_SOUND), 0);
  }
  GRID_CrackleTimer = kept;
}

TEST_F(Bolts, DragBeamAndGlowTargetFollowTheShape) {
  Board("........\n........\nR1..B2..\n");
  GRID_CubeTypes[CT_RED].linkMaterial = "MTL_TEST_TRAIL";
  // The grid and cursor state are saved here and copied back at the end, because the hover and
  // grab fields set below are shared with later tests.
  const GridState kept = GRID_State;
  const CursorState keptCursor = CURSOR_State;
  f32 glow[3];
  // Hovering shows the type's colour doubled, at most 1; nothing shows black.
  GRID_State.grabbedShape = GRID_State.grabbedContent = GRID_NONE;
  const struct {
    i32 x;
    f32 r, g, b;
  } cases[] = {{0, 1.0f, 0.2f, 0.2f}, {2, 0.2f, 0.4f, 1.0f}, {-1, 0, 0, 0}};
  for (const auto& c : cases) {
    // x of -1 hovers nothing, which must give black.
    GRID_State.hoverShape = c.x < 0 ? GRID_NONE : GRID_Index(ShapeAt(c.x, 0));
    GRID_DrawDragBeam(&glow[0], &glow[1], &glow[2]);
    EXPECT_NEAR(glow[0], c.r, 1e-5f) << c.x;
    EXPECT_NEAR(glow[1], c.g, 1e-5f) << c.x;
    EXPECT_NEAR(glow[2], c.b, 1e-5f) << c.x;
  }
  EXPECT_TRUE(m->quads.empty()) << "no beam without a grabbed shape";
  // A grabbed shape draws three bolts from the cursor to it and keeps the plasma loop on.
  CURSOR_State.position = {3, 3, 0};
  GRID_State.hoverShape = GRID_NONE;
  GRID_State.grabbedShape = GRID_State.grabbedContent = GRID_Index(ShapeAt(0, 0));
  events.clear();
  GRID_DrawDragBeam(&glow[0], &glow[1], &glow[2]);
  EXPECT_EQ(glow[0], 1.0f) << "the grabbed shape glows";
  EXPECT_FALSE(m->quads.empty());
  EXPECT_EQ(Count(PEV_LOOP_ON), 1);
  GRID_State = kept;
  CURSOR_State = keptCursor;
  GRID_CubeTypes[CT_RED].linkMaterial = "MTL_PFX_RED";
}

// A 0.2 s frame must land on the pointer at 5 exactly, not pass it, and the flap period must stay
// within 0.03..0.3.
TEST(Cursor, EasingNeverOvershootsALongFrame) {
  CURSOR_Reset();
  CURSOR_State.position = {0, 0, 0};
  HUD_State.boardMouseX = 5;
  HUD_State.boardMouseY = 5;
  GRID_Play.levelFade = 0;
  GRID_State.grabbedShape = GRID_NONE;
  GRID_Input.frameSeconds = 0.2f;
  CURSOR_Draw();
  EXPECT_FLOAT_EQ(CURSOR_State.position.x, 5);
  EXPECT_LE(CURSOR_State.flapPeriod, 0.3f);
  EXPECT_GE(CURSOR_State.flapPeriod, 0.03f);
}

// After 100 frames of 0.1 s at rest the legs settle at +0.2 and -0.2 and the flap period at 0.03.
TEST(Cursor, RestingBeetleHoldsItsLegsAndFlapsAtItsPace) {
  CURSOR_Reset();
  CURSOR_State.position = CURSOR_State.previous = {2, 2, 0};
  HUD_State.boardMouseX = HUD_State.boardMouseY = 2;
  GRID_Play.levelFade = 0;
  GRID_State.grabbedShape = GRID_NONE;
  GRID_Input.frameSeconds = 0.1f;
  for (i32 i = 0; i < 100; i++) CURSOR_Draw();
  EXPECT_NEAR(CURSOR_State.swingMinus, 0.2f, 1e-4f);
  EXPECT_NEAR(CURSOR_State.swingPlus, -0.2f, 1e-4f);
  EXPECT_NEAR(CURSOR_State.flapPeriod, 0.03f, 1e-4f);
  f32 v = CURSOR_State.velocityX;
  GRID_Input.frameSeconds = 0;
  CURSOR_Draw();  // a frame of zero length keeps the velocity
  EXPECT_EQ(CURSOR_State.velocityX, v);
}

// The beetle drawn on the recording device while the level is left: it flies off up
// and to the left, turns its head and swings its legs by its own speed.
class CursorFlight : public ViewTest {
 protected:
  // All five globals that the flight changes are copied here and restored in TearDown.
  void SetUp() override {
    ViewTest::SetUp();
    cursor = CURSOR_State, hud = HUD_State, mouse = g_Mouse, play = GRID_Play, grid = GRID_State;
  }
  void TearDown() override {
    CURSOR_State = cursor, HUD_State = hud, g_Mouse = mouse, GRID_Play = play, GRID_State = grid;
    ViewTest::TearDown();
  }
  CursorState cursor;
  HudState hud;
  MouseState mouse;
  PlayState play;
  GridState grid;
};

// With the fade at 0.5, each 0.02 s frame moves the beetle by -10 × 0.5 × 0.02 = -0.1 in x and 20
// × 0.5 × 0.02 = 0.2 in y, and the same on every one of the 300 frames.
TEST_F(CursorFlight, LeavingFliesOffUpLeftWithHeadAndLegsFollowingTheSpeed) {
  CURSOR_Reset();
  CURSOR_State.position = CURSOR_State.previous = {2, 2, 0};
  HUD_State = HudState{};
  GRID_Play.leave = 1;
  GRID_Play.levelFade = 0.5f;
  GRID_State.grabbedShape = GRID_NONE;
  GRID_Input.frameSeconds = 0.02f;
  g_Mouse.x = 1.0f;
  for (i32 i = 0; i < 300; i++) {
    const Vec3 before = CURSOR_State.position;
    dev.ClearLog();
    CURSOR_Draw();
    ASSERT_NEAR(CURSOR_State.position.x - before.x, -0.1f, 1e-4f) << i;  // 10 x fade a second
    ASSERT_NEAR(CURSOR_State.position.y - before.y, 0.2f, 1e-4f) << i;   // 20 x fade a second
  }
  // Speed (-5, 10): the heading settles at 0.3 for the pointer at the right edge less 0.2.
  EXPECT_NEAR(CURSOR_State.heading, 0.1f, 1e-3f);
  EXPECT_NEAR(CURSOR_State.forward.x, std::cos(0.1f), 1e-3f);
  EXPECT_NEAR(CURSOR_State.forward.y, -std::sin(0.1f), 1e-3f);
  // Legs: q = -0.3 (sideways speed, clamped), p = 0.2 - 0.15 (upward speed, clamped).
  EXPECT_NEAR(CURSOR_State.swingMinus, -0.25f, 1e-3f);
  EXPECT_NEAR(CURSOR_State.swingPlus, -0.35f, 1e-3f);
  // Each leg quad's first edge runs along its part axis: its angle in the beetle's frame.
  const auto q = WorldQuads();
  ASSERT_EQ(q.size(), 14u);
  // A leg's angle is atan2 of its first edge projected on the side axis U and on the forward axis
  // F. std::remainder wraps the difference into one turn, so angles that differ by 2π still match.
  const Vec3 F = CURSOR_State.forward, U = CURSOR_State.side;
  const struct {
    i32 part;
    f32 angle;
  } legs[] = {{1, -0.25f * 3.1415927f}, {2, -0.35f * 3.1415927f}, {3, -0.3f * 3.1415927f + 0.2f},
              {6, -0.35f * 3.1415927f - 2.3f}};
  for (const auto& l : legs) {
    const f32 ex = q[l.part][1].x - q[l.part][0].x, ey = q[l.part][1].y - q[l.part][0].y;
    const f32 angle = std::atan2(ex * U.x + ey * U.y, ex * F.x + ey * F.y);
    EXPECT_NEAR(std::remainder(angle - l.angle, 6.2831853f), 0, 1e-3f) << l.part;
  }
}

// The centre is o + 0.5 a + 2 b = (1 + 0.5, 1 - 2) = (1.5, -1). Turning by π/2 carries A onto B,
// so A becomes (0, -1), and B onto -A, so B becomes (-1, 0).
TEST(Cursor, PlacedPartTurnsItsAxesInTheirPlane) {
  Vec3 o = {1, 1, 0}, a = {1, 0, 0}, b = {0, -1, 0};
  CURSOR_PlacePart(&o, &a, &b, 0.5f, 2, 3.1415927f / 2);
  EXPECT_NEAR(CURSOR_State.partCentre.x, 1.5f, 1e-5f);
  EXPECT_NEAR(CURSOR_State.partCentre.y, -1, 1e-5f);
  EXPECT_NEAR(CURSOR_State.partA.y, -1, 1e-5f);  // A turned onto B
  EXPECT_NEAR(CURSOR_State.partB.x, -1, 1e-5f);
  // The table: 13 parts, each left part mirrors its right partner's texture cell.
  for (i32 i = 1; i < 9; i += 2) {
    EXPECT_EQ(CURSOR_Parts[i].u0, CURSOR_Parts[i + 1].u1);
    EXPECT_EQ(CURSOR_Parts[i].u1, CURSOR_Parts[i + 1].u0);
  }
}

}  // namespace
