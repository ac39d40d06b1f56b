// Groups, steps, move limits, drags and runes.
#include "puzzle_fixture.h"
#include "puzzle/runes.h"
#include "puzzle/solver.h"

namespace {

using Rules = PuzzleTest;

// Eight cells wide, six high; rows top first.
const char* kGroups =
    "................\n"
    "................\n"
    "..R2........G5..\n"
    "..R1R1G3..R6....\n"
    "........R7......\n"
    "................\n";

// The board is eight cells wide and six high; each coloured shape reads as a letter and a digit,
// and cells that share a digit are one shape, so "R1R1" is a 2 x 1 red. Each case starts a
// collection from one shape and checks how far the group reaches.
TEST_F(Rules, GroupsJoinOnlyTouchingSidesOfOneColour) {
  Board(kGroups);
  struct Case {
    i32 x, y;
    i32 members, pairs;
  } cases[] = {
      {1, 3, 2, 1},  // the red 1 x 1 above the 2 x 1 red
      {2, 2, 2, 1},  // the 2 x 1 red itself: the green beside it is not taken
      {3, 2, 1, 0},  // the green: alone
      {5, 2, 1, 0},  // touches the red at (4,1) only at a corner
      {6, 3, 1, 0},  // a green apart from the other green
  };
  // Collecting again for each case leaves only that case's group in GRID_State, so the cases need
  // no reset between them.
  for (const Case& c : cases) {
    GRID_CollectFrom(ShapeAt(c.x, c.y));
    EXPECT_EQ(GRID_State.movingCount, c.members) << c.x << "," << c.y;
    EXPECT_EQ(GRID_State.pairCount, c.pairs) << c.x << "," << c.y;
    // The shape the collection started from is expected in the first slot of the moving set.
    EXPECT_EQ(GRID_State.movingSet[0], GRID_Index(ShapeAt(c.x, c.y)));
  }
}

// The two reds touch only at the corner between (1,1) and (2,2), so the group from (1,1) holds
// just itself.
TEST_F(Rules, CornerContactMakesTwoGroups) {
  Board(
      "................\n"
      "................\n"
      "................\n"
      "....R2..........\n"
      "..R1............\n"
      "................\n");
  // Collecting from the lower red must leave the upper red out, which gives the count of one.
  GRID_CollectFrom(ShapeAt(1, 1));
  EXPECT_EQ(GRID_State.movingCount, 1);
}

// Boards are four cells wide and three high; "limits 2=-1" marks shape 2 as frozen, and "limits
// 2=3" gives it three moves. The case grabs the shape at (x, y), collects its group and tries one
// step of (dx, dy).
TEST_F(Rules, StepTestAgainstEdgesWallsMembersAndFrozenShapes) {
  struct Case {
    const char* name;
    const char* board;
    i32 x, y;
    i32 dx, dy;
    bool moves;
  } cases[] = {
      {"free floor", "........\n..R1....\n........\n", 1, 1, 1, 0, true},
      {"edge member not grabbed", "........\nR1R2....\n........\n", 1, 1, -1, 0, false},
      {"top edge", "..R1....\n........\n........\n", 1, 2, 0, 1, false},
      {"wall", "........\n##R1....\n........\n", 1, 1, -1, 0, false},
      {"member in the way", "........\nR1R2....\n........\n", 0, 1, 1, 0, true},
      {"other shape", "........\nR1G2....\n........\n", 0, 1, 1, 0, false},
      {"metal moves alone", "........\nM1M2....\n........\n", 0, 1, 1, 0, false},
      {"frozen member", "........\nR1R2....\n........\nlimits 2=-1\n", 0, 1, 0, 1, false},
      {"limited member", "........\nR1R2....\n........\nlimits 2=3\n", 0, 1, 0, 1, true},
      {"wide shape blocked by one cell", "G3......\nR1R1....\n........\n", 0, 1, 0, 1, false},
  };
  for (const Case& c : cases) {
    Board(c.board);
    GRID_CollectFrom(ShapeAt(c.x, c.y));
    // Cleared first, so a nonzero value can only come from this MoveSet call.
    GRID_State.moveStarted = 0;
    GRID_MoveSet(c.dx, c.dy);
    EXPECT_EQ(GRID_State.moveStarted != 0, c.moves) << c.name;
  }
}

// The red has a limit of one move; the second red far below keeps the board from being a single
// group.
TEST_F(Rules, DragStepsCellByCellAndCountsDownTheLimit) {
  Board(
      "................\n"
      "................\n"
      "................\n"
      "................\n"
      "..R1............\n"
      "..........R2....\n"
      "limits 1=1\n");
  // The button stays held so the later frames keep the same grab.
  Drag(1, 1, "R", false);
  // Each row of Types() is eight cells and a newline, nine characters, so offset 4 * 9 is the
  // fifth row from the top, y = 1.
  EXPECT_EQ(Types().substr(4 * 9, 8), "..R.....");
  CellRecord* r = ShapeAt(2, 1);
  ASSERT_NE(r, nullptr);
  // With a limit of 1, the one step counts it down to -1, the same value that the limits line uses
  // for a frozen shape.
  EXPECT_EQ(r->cmoves, -1);
  // Frozen: the pointer one cell further right moves nothing.
  for (i32 i = 0; i < 12; i++) Frame(3.5f, 1.5f, true, false);
  EXPECT_EQ(ShapeAt(2, 1), r);
  EXPECT_TRUE(Saw(PEV_SOUND, "SND_NUMBERCOUNT"));
  EXPECT_TRUE(Saw(PEV_SOUND, "SND_NUMBERLOCK"));
}

// The step sounds for a limit are timed from the end of the step, not from its start.
TEST_F(Rules, LimitSoundsPlayOneTenthOfASecondAfterTheStep) {
  Board("........\nR1......\n........\nlimits 1=1\n");
  GRID_CollectFrom(ShapeAt(0, 1));
  GRID_MoveSet(1, 0);
  Frame(-1, -1, false, false, 0.2f);  // the step ends in this frame
  EXPECT_FALSE(Saw(PEV_SOUND, "SND_NUMBERCOUNT"));
  // Only 0.05 s have passed since the step ended, under the tenth.
  Frame(-1, -1, false, false, 0.05f);
  EXPECT_FALSE(Saw(PEV_SOUND, "SND_NUMBERCOUNT"));
  // Another 0.06 s makes 0.11 s, so both sounds are out by the end of this frame.
  Frame(-1, -1, false, false, 0.06f);
  EXPECT_TRUE(Saw(PEV_SOUND, "SND_NUMBERCOUNT"));
  EXPECT_TRUE(Saw(PEV_SOUND, "SND_NUMBERLOCK"));
}

// Half a second in one frame would cover several steps if time carried over; the shape stops at x
// = 1 with no slide left.
TEST_F(Rules, AStepNeverCoversMoreThanOneCellInAFrame) {
  Board("........\nR1......\n........\n");
  GRID_CollectFrom(ShapeAt(0, 1));
  GRID_MoveSet(1, 0);
  Frame(-1, -1, false, false, 0.5f);
  EXPECT_EQ(ShapeAt(1, 1)->x, 1);
  EXPECT_EQ(ShapeAt(1, 1)->slideX, 0);
}

// The two reds move as a group; after two steps right they fill x = 2 and 3, next to the third red
// at x = 4.
TEST_F(Rules, DraggedGroupTakesInGemsItComesToTouchAndPlaysLockAndBump) {
  Board(
      "................\n"
      "................\n"
      "................\n"
      "................\n"
      "R1R2....R3......\n"
      "................\n");
  Drag(1, 1, "RR", false);
  EXPECT_TRUE(Saw(PEV_SOUND, "SND_LOCKED"));
  EXPECT_FALSE(Saw(PEV_SOUND, "SND_BUMP"));
  // The third gem is now a member: the whole row moves on together.
  for (i32 i = 0; i < 12; i++) Frame(4.5f, 1.5f, true, false);
  EXPECT_EQ(Types().substr(4 * 9, 8), "...RRR..");
}

// The first step takes the red to x = 1; the second meets the wall at x = 2 and plays the bump
// once.
TEST_F(Rules, BumpPlaysWhenTheGroupCannotGoOn) {
  Board("........\nR1..##..\n........\n");
  Drag(0, 1, "RR");
  EXPECT_EQ(Types(), "....\n.R#.\n....\n");
  EXPECT_EQ(Count(PEV_SOUND, "SND_BUMP"), 1);
}

// The press takes the shape under its own frame's pointer, not the one hovered in the frame
// before.
TEST_F(Rules, PressGrabsTheShapeUnderThePointerNow) {
  Board("........\nR1..G2..\n........\n");
  Frame(0.5f, 1.5f, false, false);  // hovering the red
  Frame(2.5f, 1.5f, true, true);    // pressing over the green in the next frame
  EXPECT_EQ(GRID_State.grabbedShape, GRID_Index(ShapeAt(2, 1)));
  ASSERT_EQ(GRID_State.movingCount, 1);
  EXPECT_EQ(GRID_State.movingSet[0], GRID_Index(ShapeAt(2, 1)));
}

// x = 1.0 lies exactly between cells 0 and 1, so no cell is under the pointer.
TEST_F(Rules, PointerOnAGridLineHoversAndGrabsNothing) {
  Board("........\nR1......\n........\n");
  Frame(1.0f, 1.5f, false, false);
  Frame(1.0f, 1.5f, true, true);
  EXPECT_EQ(GRID_State.hoverShape, GRID_NONE);
  EXPECT_EQ(GRID_State.grabbedShape, GRID_NONE);
}

// The pointer moves by the same amount up and right, a tie between the two directions.
TEST_F(Rules, DiagonalTieTriesVerticalFirstThenHorizontal) {
  Board("........\n........\nR1......\n");
  Frame(0.5f, 0.5f, false, false);
  Frame(0.5f, 0.5f, true, true);
  Frame(1.0f, 1.0f, true, false);  // ex = ey = 1: up first
  CellRecord* red = GRID_Record(GRID_State.grabbedShape);
  ASSERT_NE(red, nullptr);
  EXPECT_GT(red->slideY, 0);
  EXPECT_EQ(red->slideX, 0);
  // Blocked above: the horizontal step is taken in the same frame.
  Board("........\nG2......\nR1......\n");
  Frame(0.5f, 0.5f, false, false);
  Frame(0.5f, 0.5f, true, true);
  Frame(1.0f, 1.0f, true, false);
  red = GRID_Record(GRID_State.grabbedShape);
  ASSERT_NE(red, nullptr);
  EXPECT_GT(red->slideX, 0);
}

// One held frame far to the right starts a single step; the twenty released frames must let it end
// at x = 1 and go no further.
TEST_F(Rules, ReleasingMidSlideLetsTheStepFinishAndStartsNoOther) {
  Board("................\n................\n................\n................\nR1..............\n................\n");
  Frame(0.5f, 1.5f, false, false);
  Frame(0.5f, 1.5f, true, true);
  Frame(5.5f, 1.5f, true, false);  // starts a step to the right
  for (i32 i = 0; i < 20; i++) Frame(5.5f, 1.5f, false, false);
  EXPECT_NE(ShapeAt(1, 1), nullptr);
  EXPECT_EQ(ShapeAt(2, 1), nullptr);
}

// One table row: the rune is grabbed at (x, y), played with the step string, and the board and
// sounds are checked afterwards.
struct RuneCase {
  const char* name;
  const char* board;  // the rune is grabbed at (x, y) and stepped once
  i32 x, y;
  const char* step;
  const char* after;  // Types() of the result
  const char* sound;  // expected sound, "" none
};

class Runes : public PuzzleTest, public ::testing::WithParamInterface<RuneCase> {};

// SOLVE_PlayMove plays the move and reports how many steps were taken; each row expects exactly
// one.
TEST_P(Runes, ActWhenTheyComeToRest) {
  const RuneCase& c = GetParam();
  Board(c.board);
  i32 taken = 0;
  ASSERT_TRUE(SOLVE_PlayMove(c.x, c.y, c.step, &taken));
  EXPECT_EQ(taken, 1);
  EXPECT_EQ(Types(), c.after);
  // An empty sound means none of the four rune sounds may appear.
  if (*c.sound) {
    EXPECT_TRUE(Saw(PEV_SOUND, c.sound));
  } else {
    for (const char* rune : {"SND_RUNEADD", "SND_RUNEREMOVE", "SND_RUNECOLOR", "SND_RUNEEXPLO"}) {
      EXPECT_FALSE(Saw(PEV_SOUND, rune)) << rune;
    }
  }
}

// The add rune turns into the colour beside it and stays put when two colours touch it; the remove
// rune clears two colours but not metal; the colour rune recolours other colours and leaves its
// own. A bomb that rests beside a wall clears the walls in the 3 x 3 square around it and
// disappears.
INSTANTIATE_TEST_SUITE_P(
    Table, Runes,
    ::testing::Values(
        RuneCase{"AddBesideBlue", "........\n+1..B2..\n........\n", 0, 1, "R", "....\n.BB.\n....\n", "SND_RUNEADD"},
        RuneCase{"AddMixedStays", "..R3....\n+1..B2..\n........\n", 0, 1, "R", ".R..\n.+B.\n....\n", "SND_RUNEADD"},
        RuneCase{"RemoveTwoColours", "..R3....\n-1..B2..\n........\n", 0, 1, "R", "....\n....\n....\n",
                 "SND_RUNEREMOVE"},
        RuneCase{"RemoveBesideMetal", "........\n-1..M2..\n........\n", 0, 1, "R", "....\n.-M.\n....\n", ""},
        RuneCase{"ColourRuneSparesItsOwn", "..R3....\nr1..G2..\n........\n", 0, 1, "R", ".R..\n..R.\n....\n",
                 "SND_RUNECOLOR"},
        RuneCase{"BombMidFloorStays",
                 "................\n................\n................\n..*1............\n"
                 "................\n................\n",
                 1, 2, "R", "........\n........\n........\n..*.....\n........\n........\n", ""},
        RuneCase{"BombAtEdgeOpensWalls",
                 "................\n########........\n................\n..*1............\n"
                 "................\n................\n",
                 1, 2, "U", "........\n...#....\n........\n........\n........\n........\n", "SND_RUNEEXPLO"},
        RuneCase{"BombInCorner",
                 "................\n................\n................\n................\n"
                 "######..........\n..*1............\n",
                 1, 0, "L", "........\n........\n........\n........\n..#.....\n........\n", "SND_RUNEEXPLO"}),
    [](const ::testing::TestParamInfo<RuneCase>& i) { return std::string(i.param.name); });

// A bomb goes off when it comes to rest beside a wall or a board edge on any side,
// and opens the floor around it; in open floor it stays.
TEST_F(Rules, BombGoesOffAgainstEachWallSideAndEachBoardEdge) {
  // e is one empty row, eight cells wide; each case ends with the bomb beside a wall or on a board
  // edge.
  const char* e = "................\n";
  struct Case {
    const char* name;
    std::string board;
    i32 bombX, bombY;
    const char* step;
  } cases[] = {
      {"wall left", std::string(e) + e + e + "..##..*1........\n" + e + e, 3, 2, "L"},
      {"wall right", std::string(e) + e + e + "..*1..##........\n" + e + e, 1, 2, "R"},
      {"wall above", std::string(e) + e + "....##..........\n" + "..*1............\n" + e + e, 1, 2, "R"},
      {"wall below", std::string(e) + e + e + "..*1............\n" + "....##..........\n" + e, 1, 2, "R"},
      {"top edge", std::string("..*1............\n") + e + e + e + e + e, 1, 5, "R"},
      {"right edge", std::string(e) + e + e + "............*1..\n" + e + e, 6, 2, "R"},
  };
  for (const Case& c : cases) {
    Board(c.board);
    i32 taken = 0;
    ASSERT_TRUE(SOLVE_PlayMove(c.bombX, c.bombY, c.step, &taken)) << c.name;
    EXPECT_EQ(taken, 1) << c.name;
    EXPECT_TRUE(Saw(PEV_SOUND, "SND_RUNEEXPLO")) << c.name;
    // Types() must show neither the bomb nor any wall, so every wall cell beside the resting bomb
    // was cleared.
    EXPECT_EQ(Types().find('*'), std::string::npos) << c.name;  // the bomb is gone
    EXPECT_EQ(Types().find('#'), std::string::npos) << c.name;  // and the wall beside it
  }
  // The same bomb in open floor, as the control: no explosion, and it stays on the board.
  Board(std::string(e) + e + e + "..*1............\n" + e + e);
  i32 taken = 0;
  ASSERT_TRUE(SOLVE_PlayMove(1, 2, "R", &taken));
  EXPECT_FALSE(Saw(PEV_SOUND, "SND_RUNEEXPLO"));
  EXPECT_NE(Types().find('*'), std::string::npos);
}

// The lock sound marks a group that took in a new member; a group that only steps
// stays silent, whatever its size.
TEST_F(Rules, LockSoundOnlyWhenTheGroupGainsAMember) {
  // Each case grabs (x, y) and steps one cell right, then checks only whether the lock sound
  // played.
  struct Case {
    const char* name;
    const char* board;
    i32 x, y;
    bool locked;
  } cases[] = {
      {"single steps", "........\n..R1....\n........\n", 1, 1, false},
      {"pair steps", "........\n........\nR1R2....\n", 1, 0, false},
      {"three in an L step", "........\nR3......\nR1R2....\n", 1, 0, false},
      {"pair meets a third", "........\n........\nR1R2..R3\n", 1, 0, true},
      {"single meets one", "........\n........\nR1..R2..\n", 0, 0, true},
  };
  // In the L case the group of three moves whole and meets nothing new, so it stays silent despite
  // its size.
  for (const Case& c : cases) {
    Board(c.board);
    Drag(c.x, c.y, "R");
    // Frames at rest after the drag, so that the check runs after the board has settled.
    Settle();
    EXPECT_EQ(Saw(PEV_SOUND, "SND_LOCKED"), c.locked) << c.name;
  }
}

TEST_F(Rules, AddOnMixedColoursShowsTheFirstDifferingColour) {
  // After one step right the rune sits at (1,1), with the blue to its right and the red above it.
  Board("..R3....\n+1..B2..\n........\n");
  i32 taken;
  SOLVE_PlayMove(0, 1, "R", &taken);
  // Right (blue) is taken before above (red): red is the first that differs.
  EXPECT_TRUE(Saw(PEV_EFFECT, "PFX_GONE_RED"));
  // The flash is recorded with the value 2 and never with 4.
  EXPECT_TRUE(Saw(PEV_FLASH, "", 2));
  EXPECT_FALSE(Saw(PEV_FLASH, "", 4));
}

// The 2 x 2 green is one record, so recolouring it changes all four cells; as red it then joins
// the red at (3,2).
TEST_F(Rules, RecolouredWideGemChangesAsAWholeAndLocks) {
  Board(
      "................\n"
      "................\n"
      "................\n"
      "..G1G1R3........\n"
      "..G1G1..........\n"
      "r2..............\n");
  i32 taken;
  // The colour rune steps up to (0,1), right beside the green at (1,1).
  SOLVE_PlayMove(0, 0, "U", &taken);
  EXPECT_EQ(ShapeAt(1, 1)->type, CT_RED);
  GRID_CollectFrom(ShapeAt(1, 1));
  EXPECT_EQ(GRID_State.movingCount, 2);
  EXPECT_TRUE(Saw(PEV_SOUND, "SND_RUNECOLOR"));
}

// After the first step the rune has nothing beside it and waits; the second step brings it next to
// the blue, and it acts then.
TEST_F(Rules, RuneWithNothingBesideItActsAfterALaterStep) {
  Board("........\n+1....B2\n........\n");
  i32 taken;
  SOLVE_PlayMove(0, 1, "R", &taken);
  EXPECT_EQ(Types(), "....\n.+.B\n....\n");
  SOLVE_PlayMove(1, 1, "R", &taken);
  EXPECT_EQ(Types(), "....\n..BB\n....\n");
}

// The top row holds red, green, blue and yellow; the row below holds purple, metal, an add rune
// and an empty cell. Each case asks whether a rune of the given kind would act on the cell (x, y):
// not on its own colour, on metal, on another rune, off the board or on an empty cell, and a bomb
// acts on no cell here.
TEST_F(Rules, RuneActsOnTable) {
  Board("R1G2B3Y4\nP5M6+7..\n........\n");
  struct Case {
    i32 rune;
    i32 x, y;
    bool acts;
  } cases[] = {
      {CT_R_ADD, 0, 2, true},     {CT_R_REMOVE, 3, 2, true},  {CT_R_RED, 0, 2, false},
      {CT_R_RED, 1, 2, true},     {CT_R_PURPLE, 0, 1, false}, {CT_R_BLUE, 1, 1, false},
      {CT_R_ADD, 2, 1, false},    {CT_R_BOMB, 0, 2, false},   {CT_R_ADD, -1, 2, false},
      {CT_R_ADD, 3, 0, false},
  };
  for (const auto& c : cases) EXPECT_EQ(GRID_RuneActsOn(c.rune, c.x, c.y), c.acts) << c.rune << " " << c.x << c.y;
}

}  // namespace
