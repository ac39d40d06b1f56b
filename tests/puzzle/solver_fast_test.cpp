// The solver's own move generator against the game's rules: random boards of every
// shape kind, rune, move limit and wall layout, each drag played both through the
// board's frame update and through the generator; and whole searches compared.
#include <cstring>
#include <fstream>
#include <sstream>
#include <memory>
#include <random>

#include "puzzle/solver.h"
#include "puzzle/solver_fast.h"
#include "puzzle_fixture.h"

#include "support/sanitized.h"

namespace {

#ifdef ZB_SANITIZED
const i32 kBoards = 2000;
const i32 kSolveBoards = 30;
#else
const i32 kBoards = 10000;
const i32 kSolveBoards = 100;
#endif

const char kLetters[] = "LRUD";
const u64 kBound = 3000;

class FastMoves : public PuzzleTest {
 protected:
  std::mt19937 rng{20261214};

  static i32 ShapesOf(i32 type) {
    i32 n = 0;
    for (i32 i = 0; i < GRID_Board.poolEnd; i++)
      n += GRID_Board.records[i].type == type && GRID_Board.records[i].leader == i;
    return n;
  }

  i32 Rand(i32 lo, i32 hi) { return std::uniform_int_distribution<i32>(lo, hi)(rng); }

  // A random board: size, one of four wall layouts, then shapes of random kinds.
  void RandomBoard(i32 minW, i32 maxW, i32 minShapes, i32 maxShapes) {
    UNDO_Clear();  // the last board's snapshots
    GRID_Init();
    BoardState& b = GRID_Board;
    b.width = Rand(minW, maxW);
    b.height = std::max(3, b.width * 3 / 4);
    const i32 W = b.width, H = b.height;
    const i32 layout = Rand(0, 3);
    for (i32 y = 0; y < H; y++) {
      for (i32 x = 0; x < W; x++) {
        bool wall = false;
        if (layout == 1) wall = x == 0 || y == 0 || x == W - 1 || y == H - 1;
        if (layout == 3) wall = Rand(0, 5) == 0;
        b.floor[y * W + x] = wall ? 0 : 1;
      }
    }
    if (layout == 2) {  // a wall across with one gap: two rooms
      const i32 col = Rand(1, W - 2), gap = Rand(0, H - 1);
      for (i32 y = 0; y < H; y++)
        if (y != gap) b.floor[y * W + col] = 0;
    }
    static const i32 kSizes[][2] = {{1, 1}, {1, 1}, {1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 1}, {1, 3}};
    const i32 shapes = Rand(minShapes, maxShapes);
    for (i32 n = 0, tries = 0; n < shapes && tries < 200; tries++) {
      const i32 kind = Rand(0, 9);
      const i32 type = kind < 2 ? CT_METAL : kind < 7 ? Rand(CT_RED, CT_PURPLE) : Rand(CT_R_ADD, CT_R_PURPLE);
      const i32* size = kSizes[Rand(0, 7)];
      CellRecord* r = GRID_PlaceShape(Rand(0, W - 1), Rand(0, H - 1), size[0], size[1], type, false);
      if (!r) continue;
      const i32 limit = Rand(0, 11);
      r->cmoves = limit < 3 ? limit + 1 : limit == 3 ? -1 : 0;
      n++;
    }
    GRID_ResetPlay();
    UNDO_Clear();
    GRID_Play.complete = 0;
  }

  // One drag through the frame update: the pointer goes to the next cell from the
  // grabbed cell for each letter, until a step is not taken or the grab is gone.
  i32 RulesDrag(i32 x, i32 y, const std::string& steps) {
    const f32 dt = 0.2f;
    Frame(x + 0.5f, y + 0.5f, false, false, dt);
    Frame(x + 0.5f, y + 0.5f, true, true, dt);
    i32 taken = 0;
    for (char c : steps) {
      CellRecord* g = GRID_Record(GRID_State.grabbedShape);
      if (!g || !g->type) break;
      const i32 k = (i32)(std::strchr(kLetters, c) - kLetters);
      const i32 tx = g->x + GRID_State.grabOffsetX + (k == 0 ? -1 : k == 1 ? 1 : 0);
      const i32 ty = g->y + GRID_State.grabOffsetY + (k == 2 ? 1 : k == 3 ? -1 : 0);
      const std::string before = SOLVE_Key(true);
      for (i32 f = 0; f < 3; f++) Frame(tx + 0.5f, ty + 0.5f, true, false, dt);
      if (SOLVE_Key(true) == before) break;
      taken++;
    }
    Frame(-5, -5, false, false, dt);
    return taken;
  }
};

TEST_F(FastMoves, EveryDragOnRandomBoardsEndsAsTheRulesEndIt) {
  i32 drags = 0, runesGone[CT_COUNT] = {0}, frozen = 0, merged = 0, bombs = 0;
  for (i32 board = 0; board < kBoards; board++) {
    RandomBoard(4, 9, 3, 12);
    for (i32 d = 0; d < 3; d++) {
      // Grab a random occupied cell, drag along a random path.
      std::vector<i32> cells;
      for (i32 c = 0; c < GRID_Board.width * GRID_Board.height; c++)
        if (GRID_Board.cellMap[c] != GRID_NONE) cells.push_back(c);
      if (cells.empty()) break;
      const i32 cell = cells[(size_t)Rand(0, (i32)cells.size() - 1)];
      const i32 x = cell % GRID_Board.width, y = cell / GRID_Board.width;
      std::string steps;
      for (i32 n = Rand(1, 6); n > 0; n--) steps += kLetters[Rand(0, 3)];

      SFastLevel level;
      ASSERT_TRUE(SFAST_Prepare(&level));
      std::unique_ptr<SFastBoard> fast(new SFastBoard);
      SFAST_FromGrid(level, fast.get());
      // Through the key and back, as the search stores boards.
      std::vector<u8> key((size_t)level.keyBytes);
      SFAST_Encode(level, *fast, key.data());
      SFAST_Decode(level, key.data(), fast.get());
      ASSERT_EQ(SFAST_CanonicalKey(level, *fast), SOLVE_Key(true)) << "board " << board;
      SFastScratch* scratch = SFAST_NewScratch(level);
      i32 fastTaken = 0;
      ASSERT_TRUE(SFAST_PlayDrag(level, fast.get(), scratch, x, y, steps.c_str(), &fastTaken));
      SFAST_FreeScratch(scratch);

      const CellRecord* grabbed = ShapeAt(x, y);
      const i32 type = grabbed->type, limit = grabbed->cmoves;
      const i32 sameBefore = ShapesOf(type);
      GRID_CollectFrom(ShapeAt(x, y));
      const i32 members = GRID_State.movingCount;
      const std::string floorBefore((const char*)GRID_Board.floor, (size_t)(GRID_Board.width * GRID_Board.height));
      const i32 rulesTaken = RulesDrag(x, y, steps);
      ASSERT_EQ(SFAST_CanonicalKey(level, *fast), SOLVE_Key(true))
          << "board " << board << " drag " << d << " from " << x << "," << y << " " << steps;
      ASSERT_EQ(fastTaken, rulesTaken) << "board " << board;
      drags++;
      // What the boards went through, to show the cases are all met.
      if (type >= CT_R_ADD && ShapesOf(type) < sameBefore) runesGone[type]++;
      if (type == CT_R_BOMB &&
          floorBefore != std::string((const char*)GRID_Board.floor, (size_t)(GRID_Board.width * GRID_Board.height)))
        bombs++;
      if (limit > 0 && limit <= rulesTaken) frozen++;
      if (type >= CT_RED && type <= CT_PURPLE && rulesTaken > 0) {
        CellRecord* g = nullptr;
        for (i32 i = 0; i < GRID_Board.poolEnd && !g; i++)
          if (GRID_Board.records[i].type == type && GRID_Board.records[i].leader == i) g = &GRID_Board.records[i];
        GRID_CollectFrom(g);
        if (GRID_State.movingCount > members) merged++;
      }
    }
  }
  std::printf("%d boards, %d drags: %d merges, %d freezes, %d bombs\n", kBoards, drags, merged, frozen, bombs);
  EXPECT_GT(merged, 0);
  EXPECT_GT(frozen, 0);
  EXPECT_GT(bombs, 0);
  for (i32 t = CT_R_ADD; t <= CT_R_PURPLE; t++) {
    if (t != CT_R_BOMB) {
      EXPECT_GT(runesGone[t], 0) << GRID_CubeTypes[t].name;
    }
  }
}

// Whole searches on small random boards: the same optimum as the search through the
// rule frame, the same number of boards when none completes, and a path that the
// rules replay to completion in exactly that many moves.
TEST_F(FastMoves, SearchesAgreeWithTheRuleFrameSearch) {
  i32 solved = 0, exhausted = 0;
  for (i32 n = 0; n < kSolveBoards; n++) {
    RandomBoard(4, 5, 3, 6);
    const std::string start = BTXT_Write();
    std::string error;
    SolveResult rules = SOLVE_RunRules(kBound);
    ASSERT_TRUE(BTXT_Read(start.c_str(), &error)) << error;
    SolveOptions o;
    o.maxStates = kBound;
    SolveResult fast = SOLVE_RunWith(o);
    ASSERT_FALSE(fast.rules);
    ASSERT_EQ(fast.found, rules.found) << start;
    if (rules.boundReached) continue;
    ASSERT_FALSE(fast.boundReached) << start;
    if (!rules.found) {
      EXPECT_EQ(fast.states, rules.states) << start;
      exhausted++;
      continue;
    }
    ASSERT_EQ(fast.moves, rules.moves) << start;
    solved++;
    ASSERT_TRUE(BTXT_Read(start.c_str(), &error)) << error;
    for (const SolveMove& m : fast.path) {
      EXPECT_FALSE(GRID_IsBoardComplete()) << start;
      const std::string before = SOLVE_Key(false);
      i32 taken = 0;
      ASSERT_TRUE(SOLVE_PlayMove(m.x, m.y, m.steps.c_str(), &taken)) << start;
      EXPECT_NE(SOLVE_Key(false), before) << start;
    }
    EXPECT_TRUE(GRID_IsBoardComplete()) << start;
  }
  std::printf("%d of %d boards solved, %d searched out without a solution\n", solved, kSolveBoards, exhausted);
  EXPECT_GT(solved, kSolveBoards / 4);
  EXPECT_GT(exhausted, 0);
}

class Search : public PuzzleTest {};

TEST_F(Search, ABoardCompleteAtTheStartTakesNoMoves) {
  Board("R1R2....\n....G3G4\nM5......\n");
  SolveResult fast = SOLVE_Run(1000);
  EXPECT_TRUE(fast.found);
  EXPECT_EQ(fast.moves, 0);
  EXPECT_TRUE(fast.path.empty());
  SolveResult rules = SOLVE_RunRules(1000);
  EXPECT_TRUE(rules.found);
  EXPECT_EQ(rules.moves, 0);
}

TEST_F(Search, StopsAtTheBoundWithoutAnAnswer) {
  Board(
      "................\n"
      "R1..............\n"
      "................\n"
      "................\n"
      "..............R2\n"
      "M3M4M5..........\n");
  SolveResult r = SOLVE_Run(50);
  EXPECT_FALSE(r.found);
  EXPECT_TRUE(r.boundReached);
  EXPECT_EQ(r.states, 50u);
  EXPECT_TRUE(r.path.empty());
}

// The same states, numbered alike, so the same path whatever the thread count: an open
// board (few states a layer, many moves each), and a tight one whose deepest layer is
// cut in several batches with the goal inside the last; also when the bound stops it.
TEST_F(Search, ThreadsGiveTheSameAnswer) {
  struct Case {
    const char* board;
    u64 maxStates;
  };
  const Case cases[] = {
      {"................\n"
       "R1......M6......\n"
       "....M7M7M6..G8..\n"
       "................\n"
       "..G9....M5....R2\n"
       "M3M4............\n",
       2000000},
      {"G8..M6..BA..\n"
       "R1..M6......\n"
       "M7M7....R2..\n"
       "....BBG9M5M5\n",
       2000000},
      {"G8..M6..BA..\n"
       "R1..M6......\n"
       "M7M7....R2..\n"
       "....BBG9M5M5\n",
       30000},
  };
  for (const Case& c : cases) {
    Board(c.board);
    SolveOptions o;
    o.maxStates = c.maxStates;
    const SolveResult one = SOLVE_RunWith(o);
    EXPECT_EQ(one.boundReached, c.maxStates < 1000000) << c.board;
    for (i32 threads : {2, 3}) {
      Board(c.board);
      o.threads = threads;
      o.parallelLayer = 1;
      const SolveResult many = SOLVE_RunWith(o);
      EXPECT_EQ(many.threads, threads);
      EXPECT_EQ(many.found, one.found) << c.board;
      EXPECT_EQ(many.boundReached, one.boundReached) << c.board;
      EXPECT_EQ(many.moves, one.moves) << c.board;
      EXPECT_EQ(many.states, one.states) << c.board;
      EXPECT_EQ(many.depthReached, one.depthReached) << c.board;
      ASSERT_EQ(many.path.size(), one.path.size()) << c.board;
      for (size_t i = 0; i < one.path.size(); i++) {
        EXPECT_EQ(many.path[i].x, one.path[i].x);
        EXPECT_EQ(many.path[i].y, one.path[i].y);
        EXPECT_EQ(many.path[i].steps, one.path[i].steps);
      }
    }
  }
}

// A key's run of shape classes longer than 128 bits (24 shapes of 60 classes: long move
// limits) is packed another way: the same answer as the rule frame's search, and a path
// that plays. Three packed rows stand still behind a wall; below, the red gem is shut in
// until a Metal moves.
TEST_F(Search, ManyShapeClassesGiveTheRuleFrameAnswer) {
  const char* board =
      "MaMbMcMdMeMfMgMh\n"
      "MiMiMjMjMkMkMlMl\n"
      "MmMnMoMpMqMrMsMt\n"
      "################\n"
      "R1M2............\n"
      "M3............R4\n"
      "limits a=40 i=9 1=5\n";
  Board(board);
  SFastLevel level;
  ASSERT_TRUE(SFAST_Prepare(&level));
  EXPECT_GT(level.slots * level.classBits, 128);
  const SolveResult rules = SOLVE_RunRules(100000);
  Board(board);
  const SolveResult fast = SOLVE_Run(100000);
  ASSERT_TRUE(rules.found);
  ASSERT_TRUE(fast.found);
  EXPECT_EQ(rules.moves, 2);
  EXPECT_EQ(fast.moves, rules.moves);
  Board(board);
  for (const SolveMove& m : fast.path) {
    i32 taken = 0;
    ASSERT_TRUE(SOLVE_PlayMove(m.x, m.y, m.steps.c_str(), &taken));
  }
  EXPECT_TRUE(GRID_IsBoardComplete());
}

// The small shipped levels: the same optimum through the rule frame.
TEST_F(Search, SmallLevelsHaveTheRuleFrameOptimum) {
#ifdef ZB_SANITIZED
  const char* ids[] = {"T08", "T09"};
#else
  const char* ids[] = {"T01", "T03", "T08", "T09", "E04", "N03"};
#endif
  for (const char* id : ids) {
    std::ifstream f(std::string(ZB_SOURCE_DIR) + "/content/levels/" + id + ".lev");
    std::stringstream text;
    text << f.rdbuf();
    GRID_Init();
    ASSERT_TRUE(GRID_ParseLevel(text.str().data(), (u32)text.str().size())) << id;
    SolveResult rules = SOLVE_RunRules(100000);
    ASSERT_TRUE(rules.found) << id;
    GRID_Init();
    ASSERT_TRUE(GRID_ParseLevel(text.str().data(), (u32)text.str().size())) << id;
    SolveResult fast = SOLVE_Run(100000);
    ASSERT_TRUE(fast.found) << id;
    EXPECT_EQ(fast.moves, rules.moves) << id;
  }
}

}  // namespace
