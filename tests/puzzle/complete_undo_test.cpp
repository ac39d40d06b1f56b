// Completion, the completion page and undo with the move count.
#include <cstring>

#include "puzzle_fixture.h"
#include "puzzle/solver.h"

namespace {

using Completion = PuzzleTest;
using Undo = PuzzleTest;

// Each call stands in for one frame's completion check, with no movement between calls.
void Tests(i32 n) {
  for (i32 i = 0; i < n; i++) GRID_UpdateComplete();
}

TEST_F(Completion, TableOfBoards) {
  struct Case {
    const char* name;
    const char* board;
    bool complete;
  } cases[] = {
      {"touching pair, others absent", "........\nR1R2....\n........\n", true},
      {"single 3 x 2 shape", "R1R1R1..\nR1R1R1..\n........\n", false},
      {"two groups of one colour", "R1..R2..\nR3..R4..\n........\n", false},
      {"two colours each joined", "R1R2G3..\n....G4..\n........\n", true},
      {"joined red, lone green", "R1R2G3..\n........\n........\n", false},
      {"metal and runes only", "M1+2....\n*3r4....\n........\n", true},
      {"no shapes at all", "........\n........\n........\n", true},
  };
  // In this table a colour passes when its shapes form one touching group of more than one shape,
  // an absent colour passes, metal and runes are not checked, and a board with no shapes is
  // complete.
  for (const Case& c : cases) {
    // Each cell is two characters, a type letter and an id; cells that share an id form one shape.
    Board(c.board);
    Tests(4);
    EXPECT_FALSE(GRID_Play.complete) << c.name;  // five passing frames are needed
    Tests(1);
    EXPECT_EQ(GRID_Play.complete != 0, c.complete) << c.name;
    // GRID_IsBoardComplete must agree with the flag set by the checks.
    EXPECT_EQ(GRID_IsBoardComplete(), c.complete) << c.name;
  }
}

TEST_F(Completion, ASlidingShapeFailsItsColourAndRestartsAtRed) {
  Board("........\nG1G2....\n........\n");
  // Red is checked first and passes here because no red shape exists.
  Tests(1);  // red passes (absent)
  CellRecord* g = ShapeAt(1, 1);
  g->slideX = 0.5f;
  Tests(1);  // green fails
  // A green shape with a nonzero slideX fails, and the check starts again from red, so five more
  // passing calls are needed once it has stopped.
  EXPECT_EQ(GRID_Complete.nextColour, CT_RED);
  g->slideX = 0;
  Tests(5);
  EXPECT_TRUE(GRID_Play.complete);
}

TEST_F(Completion, BurstsEveryGemAndKeepsMetal) {
  Board("R1R1R2M3\nR1R1+4..\n........\n");
  Tests(5);
  ASSERT_TRUE(GRID_Play.complete);
  EXPECT_TRUE(Saw(PEV_MUSIC, "MUS_COMPLETE", 1));
  // The 2 x 2 red gives four bursts and the single red R2 the fifth.
  EXPECT_EQ(Count(PEV_EFFECT, "PFX_COMP_RED"), 5);  // one a cell: 2 x 2 gives four
  EXPECT_TRUE(Saw(PEV_FLASH, "", 8));
  EXPECT_TRUE(Saw(PEV_SOUND, "SND_COMPLETEFX"));
  GRID_RebuildCellMap();
  // After the burst only the metal cube is left; the red cells and the rune are cleared.
  EXPECT_EQ(Types(), "...M\n....\n....\n");
  EXPECT_FLOAT_EQ(GRID_Play.lightFade, 0.001f);
}

TEST_F(Completion, PageShowsAfterOneSecondWithMovesTimeAndGoal) {
  Board("........\nR1R2....\n........\n");
  // The page prints levelIndex plus one, so index 4 shows as level 5.
  GRID_Play.mode = 2;
  GRID_Play.levelIndex = 4;
  GRID_Play.expertGoal = 0;
  // 125.7 s shows as 2:05: the fraction is dropped and 125 s is 2 minutes 5 seconds.
  GRID_Play.elapsedTime = 125.7f;
  UNDO_State.depth = 3;  // two moves taken
  // At 0.25 s a call, the four calls after completion reach one second with no page; the page
  // appears on the next call.
  GRID_Input.frameSeconds = 0.25f;
  std::vector<std::string> texts;
  PEV_SetSink(
      [](const PuzzleEvent& ev, void* user) -> i32 {
        if (ev.kind == PEV_COMPLETE_PAGE)
          for (const char* t : ev.texts) static_cast<std::vector<std::string>*>(user)->push_back(t);
        return 0;
      },
      &texts);
  Tests(5);
  Tests(4);  // the page waits one second
  EXPECT_TRUE(texts.empty());
  Tests(1);
  // The page carries four lines: title, moves, time and the expert goal.
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0], "CLASSIC LEVEL 5\nCOMPLETED");
  EXPECT_EQ(texts[1], "MOVES TAKEN ... 2");
  EXPECT_EQ(texts[2], "TIME TAKEN ... 2:05");
  // Two moves against a goal of 0 miss it.
  EXPECT_EQ(texts[3], "EXPERT GOAL MISSED !");
  UNDO_State.depth = 0;
}

TEST_F(Completion, ExpertGoalIsAchievedUpToTheGoalItself) {
  struct Case {
    i32 taken, goal;
    const char* line;
  } cases[] = {{4, 5, "EXPERT GOAL ACHIEVED !"}, {5, 5, "EXPERT GOAL ACHIEVED !"}, {6, 5, "EXPERT GOAL MISSED !"},
               {0, 5, "EXPERT GOAL ACHIEVED !"}, {0, 0, "EXPERT GOAL ACHIEVED !"}, {1, 0, "EXPERT GOAL MISSED !"}};
  std::string expert;
  for (const Case& c : cases) {
    Board("........\nR1R2....\n........\n");
    PEV_SetSink(
        [](const PuzzleEvent& ev, void* user) -> i32 {
          if (ev.kind == PEV_COMPLETE_PAGE) *static_cast<std::string*>(user) = ev.texts[3];
          return 0;
        },
        &expert);
    expert.clear();
    GRID_Play.expertGoal = c.goal;
    UNDO_State.depth = c.taken + 1;  // the start position and one snapshot a move
    GRID_Input.frameSeconds = 0.5f;
    // At 0.5 s a call, five calls complete the board and three more get past the one-second wait
    // for the page.
    Tests(5 + 3);
    EXPECT_EQ(expert, c.line) << c.taken << " moves, goal " << c.goal;
    UNDO_State.depth = 0;
  }
}

// Once complete, nothing moves and the clock stops: a Metal cube stays where it is.
TEST_F(Completion, NothingMovesAndTheClockStopsAfterCompletion) {
  Board(
      "................\n"
      "................\n"
      "................\n"
      "................\n"
      "R1R2............\n"
      "........M3......\n");
  Settle();
  for (i32 i = 0; i < 5; i++) {
    // The pointer is off the board and nothing is pressed, so only the checks run.
    Frame(-5, -5, false, false);
    GRID_UpdateComplete();
  }
  ASSERT_TRUE(GRID_Play.complete);
  Settle();
  const f32 elapsed = GRID_Play.elapsedTime;
  const i32 taken = UNDO_MovesTaken();
  // A drag of the metal cube right, right and up is ignored: it stays at (4, 0), (5, 0) stays
  // empty, the move count and clock do not change and nothing is grabbed.
  Drag(4, 0, "RRU");
  Settle();
  ASSERT_NE(ShapeAt(4, 0), nullptr);
  EXPECT_EQ(ShapeAt(4, 0)->type, CT_METAL);
  EXPECT_EQ(ShapeAt(5, 0), nullptr);
  EXPECT_EQ(UNDO_MovesTaken(), taken);
  EXPECT_EQ(GRID_Play.elapsedTime, elapsed);
  EXPECT_EQ(GRID_State.grabbedShape, GRID_NONE);
}

TEST_F(Completion, ACompletionBeforeTheFirstSnapshotShowsNoMovesTaken) {
  Board("........\nR1R2....\n........\n");
  // Before the first snapshot UNDO_MovesTaken returns -1.
  ASSERT_EQ(UNDO_MovesTaken(), -1);
  GRID_Play.expertGoal = 0;
  GRID_Input.frameSeconds = 0.5f;
  std::string lines;
  PEV_SetSink(
      [](const PuzzleEvent& ev, void* user) -> i32 {
        if (ev.kind == PEV_COMPLETE_PAGE)
          *static_cast<std::string*>(user) = std::string(ev.texts[1]) + " / " + ev.texts[3];
        return 0;
      },
      &lines);
  Tests(5 + 3);
  EXPECT_TRUE(GRID_Play.complete);
  // The -1 moves show as 0 on the page, and 0 moves meets a goal of 0.
  EXPECT_EQ(lines, "MOVES TAKEN ... 0 / EXPERT GOAL ACHIEVED !");
}

// Time spent paused is not time taken; nor is time after completion.
TEST_F(Completion, TheClockRunsOnlyWhileInPlay) {
  struct Case {
    const char* what;
    u8 paused, complete;
    f32 elapsed;
  } cases[] = {{"in play", 0, 0, 1.0f}, {"paused", 1, 0, 0.0f}, {"complete", 0, 1, 0.0f}};
  for (const Case& c : cases) {
    // One red and one green, apart, never pass, so the complete flag stays as each case sets it.
    Board("........\nR1..G2..\n........\n");  // never completes by itself
    GRID_Play.elapsedTime = 0;
    GRID_Play.complete = c.complete;
    GRID_Input.paused = c.paused;
    // Four frames of 0.25 s make the 1.0 s expected in play.
    for (i32 i = 0; i < 4; i++) Frame(-5, -5, false, false, 0.25f);
    EXPECT_FLOAT_EQ(GRID_Play.elapsedTime, c.elapsed) << c.what;
  }
  GRID_Input.paused = 0;
}

TEST_F(Completion, AClickSetsLeaveAndThePageStops) {
  Board("........\nR1R2....\n........\n");
  GRID_Input.frameSeconds = 0.5f;
  // A nonzero pageButton stands in for a click answering the page.
  pageButton = 7;
  Tests(5 + 3);
  EXPECT_TRUE(GRID_Play.leave);
  i32 pages = Count(PEV_COMPLETE_PAGE);
  Tests(3);
  // Once leave is set, later checks send no more page events.
  EXPECT_EQ(Count(PEV_COMPLETE_PAGE), pages);
}

TEST_F(Completion, AMissingLevelNeverCompletes) {
  GRID_Play.mode = 1;
  GRID_Play.levelIndex = 38;  // no such level content
  // A failed load leaves no shapes. Even so, twenty checks never set complete, though an empty
  // loaded board counts as complete in TableOfBoards.
  EXPECT_FALSE(GRID_StartLevel(0));
  EXPECT_FALSE(GRID_Play.levelLoaded);
  Tests(20);
  EXPECT_FALSE(GRID_Play.complete);
  for (i32 i = 0; i < GRID_Board.poolEnd; i++) EXPECT_EQ(GRID_Board.records[i].type, 0);
}

// Two single red cubes far apart, which never join by themselves.
const char* kRow =
    "................\n"
    "................\n"
    "................\n"
    "................\n"
    "R1..............\n"
    "..............R2\n";

TEST_F(Undo, StartPositionIsTheFirstSnapshotAfterTheSettle) {
  Board(kRow);
  EXPECT_EQ(UNDO_MovesTaken(), -1);
  // Eight frames of 0.02 s are too short for the start snapshot.
  for (i32 i = 0; i < 8; i++) Frame(-1, -1, false, false, 0.02f);
  EXPECT_EQ(UNDO_State.depth, 0);
  for (i32 i = 0; i < 4; i++) Frame(-1, -1, false, false, 0.02f);  // 0.2 s and the next frame
  EXPECT_EQ(UNDO_State.depth, 1);
  EXPECT_EQ(UNDO_MovesTaken(), 0);
}

TEST_F(Undo, OneDragIsOneMoveTakenAfterTheRelease) {
  Board(kRow);
  Settle();
  Drag(0, 1, "RRR", false);
  // The drag is held, not released, for thirty frames, and no snapshot is taken while it is held.
  for (i32 i = 0; i < 30; i++) Frame(3.5f, 1.5f, true, false);  // holding delays the snapshot
  EXPECT_EQ(UNDO_MovesTaken(), 0);
  Frame(3.5f, 1.5f, false, false, 0.1f);
  Frame(3.5f, 1.5f, false, false, 0.1f);
  EXPECT_EQ(UNDO_MovesTaken(), 0);
  // After the release, two frames of 0.1 s are not enough; the third pushes the move.
  Frame(3.5f, 1.5f, false, false, 0.1f);
  EXPECT_EQ(UNDO_MovesTaken(), 1);
}

TEST_F(Undo, ADragBackToItsStartPushesNothing) {
  Board(kRow);
  Settle();
  // Right then left ends where the drag began, so no move is pushed.
  Drag(0, 1, "RL");
  Settle();
  EXPECT_EQ(UNDO_MovesTaken(), 0);
}

TEST_F(Undo, UndoRestoresRunesFloorAndLimitsAndIsRefusedWhileSettling) {
  Board(
      "................\n"
      "########........\n"
      "................\n"
      "..*1....G3......\n"
      "..R2R5..G4......\n"
      "................\n"
      "limits 2=2\n");
  Settle();
  Drag(1, 2, "U");
  Settle();
  EXPECT_EQ(UNDO_MovesTaken(), 1);
  // Types() gives 9 characters a row with the newline, so this is text row 1, the wall row. After
  // the move three of its four walls are gone.
  EXPECT_EQ(Types().substr(9, 8), "...#....");
  Drag(1, 1, "D");  // the limited red steps once: 2 becomes 1
  UNDO_Undo();      // still settling: nothing
  EXPECT_EQ(UNDO_MovesTaken(), 1);
  Settle();
  EXPECT_EQ(UNDO_MovesTaken(), 2);
  // The red cube is now at y = 0 with one step of its limit used.
  EXPECT_EQ(ShapeAt(1, 0)->cmoves, 1);
  UNDO_Undo();
  EXPECT_EQ(UNDO_MovesTaken(), 1);
  // Undo puts the cube back at (1, 1) with its limit of 2.
  EXPECT_EQ(ShapeAt(1, 1)->cmoves, 2);
  UNDO_Undo();
  EXPECT_EQ(UNDO_MovesTaken(), 0);
  // The second undo restores the full wall row.
  EXPECT_EQ(Types().substr(9, 8), "####....");
  // Offset 27 is text row 3: the rune and the green are back where they started.
  EXPECT_EQ(Types().substr(27, 8), ".*..G...");
  EXPECT_TRUE(Saw(PEV_SOUND, "SND_UNDO"));
  UNDO_Undo();  // the start position cannot be undone
  EXPECT_EQ(UNDO_MovesTaken(), 0);
}

TEST_F(Undo, UndoDropsTheGrabAndRebuildsTheCellMapAtOnce) {
  Board(kRow);
  Settle();
  Drag(0, 1, "R");
  Settle(1.5f, 1.5f);
  // A press at (1.5, 1.5) grabs the moved cube; held is then cleared by hand before the undo.
  Frame(1.5f, 1.5f, true, true);
  GRID_Input.held = 0;
  UNDO_Undo();
  EXPECT_EQ(GRID_State.grabbedShape, GRID_NONE);
  // The cell map already shows the cube back at x = 0 without a further frame.
  EXPECT_NE(GRID_CellContent(0, 1), nullptr);
  EXPECT_EQ(GRID_CellContent(1, 1), nullptr);
}

TEST_F(Undo, ARuneLeavesAHoleInThePoolAndAReturnStillPushesNothing) {
  Board("........\nr1..G2R3\n........\n");
  Settle();
  Drag(0, 1, "R");  // the rune recolours the green and frees its own record
  Settle();
  ASSERT_EQ(UNDO_MovesTaken(), 1);
  // Record 0, the rune's, is now empty in the middle of the pool.
  EXPECT_EQ(GRID_Board.records[0].type, 0);
  Drag(2, 1, "UD");  // up and back down in one drag
  Settle();
  EXPECT_EQ(UNDO_MovesTaken(), 1);
}

TEST_F(Undo, FullDepthKeepsNinetyNineMovesAndFreesEachBufferOnce) {
  Board(kRow);
  Settle();
  // The cube steps between x = 0 and x = 1, 120 times in all.
  for (i32 i = 0; i < 120; i++) {
    Drag(i % 2 ? 1 : 0, 1, i % 2 ? "L" : "R");
    Settle();
  }
  // Depth stops at 100 entries, the start position and 99 moves, even after 120 moves.
  EXPECT_EQ(UNDO_State.depth, 100);
  EXPECT_EQ(UNDO_MovesTaken(), 99);
  UNDO_Undo();
  EXPECT_EQ(UNDO_MovesTaken(), 98);
  // The undo frees the top entry's floor copy and sets it to null, while the entry below keeps its
  // own.
  EXPECT_EQ(UNDO_State.entries[99].floorCopy, nullptr);
  EXPECT_NE(UNDO_State.entries[98].floorCopy, nullptr);
  Drag(1, 1, "L");
  Settle();
  i32 undos = 0;
  // The limit of 200 ends the loop even if undo stops lowering the count.
  while (UNDO_MovesTaken() > 0 && undos < 200) {
    UNDO_Undo();
    undos++;
  }
  EXPECT_EQ(undos, 99);
  UNDO_Clear();  // under AddressSanitizer: no buffer freed twice
  EXPECT_EQ(UNDO_State.depth, 0);
}

}  // namespace
