// The level reader and writer, level ids, themes and decal slots.
#include <cmath>
#include <cstring>
#include <string>

#include "core/core_test_util.h"
#include "core/files.h"
#include "core/log.h"
#include "puzzle_fixture.h"
#include "support/app_state.h"

namespace {

using Level = PuzzleTest;

// The byte length is passed so the parser reads exactly the string's bytes and no terminator.
bool Parse(const std::string& text) { return GRID_ParseLevel(text.data(), (u32)text.size()); }

TEST_F(Level, DimAndEndGiveAnEmptyFloorBoard) {
  ASSERT_TRUE(Parse("DIM 10\nEND\n"));
  EXPECT_EQ(GRID_Board.width, 10);
  // Height is three quarters of the width: 10 gives 7.
  EXPECT_EQ(GRID_Board.height, 7);
  EXPECT_EQ(GRID_Board.poolEnd, 0);
  EXPECT_EQ(GRID_Play.expertGoal, 0);
  // Every one of the 70 cells is floor, with no walls.
  for (i32 i = 0; i < 70; i++) EXPECT_EQ(GRID_Board.floor[i], 1);
}

TEST_F(Level, CubeWithLimitAndASecondLimitSkipped) {
  // CUBE takes type, x, y, w, h. The CMOVES after it sets that cube's limit, the second CMOVES is
  // skipped, and MOVES sets the expert goal.
  ASSERT_TRUE(Parse("DIM 10 CUBE Red 2 3 2 1 CMOVES 4 CMOVES 5 MOVES 7 END"));
  CellRecord* r = ShapeAt(2, 3);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->type, CT_RED);
  EXPECT_EQ(r->w, 2);
  // Both cells of the 2 x 1 cube resolve to the same record.
  EXPECT_EQ(ShapeAt(3, 3), r);
  EXPECT_EQ(r->cmoves, 4);
  EXPECT_EQ(GRID_Play.expertGoal, 7);
}

TEST_F(Level, KeywordsByTheirFirstThreeLetters) {
  ASSERT_TRUE(Parse("DIMENSIONS 12 dim 14 END GRID 0 0"));
  EXPECT_EQ(GRID_Board.width, 12);
  // The later "dim 14" does not resize the board: width stays 12 and height is 12 * 3 / 4 = 9.
  EXPECT_EQ(GRID_Board.height, 9);
  EXPECT_EQ(GRID_Board.floor[0], 1);  // after END nothing is read
  ASSERT_TRUE(Parse("DIM 8 CUBE Blue 1 1 1 1 CMOVES -7 END"));
  EXPECT_EQ(ShapeAt(1, 1)->cmoves, -1);  // below -1 reads as frozen
}

TEST_F(Level, ShapeOrderAndRuneSize) {
  // Cells of a shape are stored column by column: x = 4 for y = 1 to 3, then x = 5. All six point
  // to leader 0.
  ASSERT_TRUE(Parse("DIM 10 CUBE green 4 1 2 3 CUBE R_Bomb 0 0 3 2 END"));
  const CellRecord* rec = GRID_Board.records;
  const i32 expect[6][2] = {{4, 1}, {4, 2}, {4, 3}, {5, 1}, {5, 2}, {5, 3}};
  for (i32 i = 0; i < 6; i++) {
    EXPECT_EQ(rec[i].x, expect[i][0]);
    EXPECT_EQ(rec[i].y, expect[i][1]);
    EXPECT_EQ(rec[i].leader, 0);
  }
  EXPECT_EQ(rec[6].type, CT_R_BOMB);
  // The rune is stored as one cell, though its line gives 3 x 2.
  EXPECT_EQ(rec[6].w, 1);
  EXPECT_EQ(ShapeAt(1, 0), nullptr);
}

// Past the memory bounds (board size, word length, decal count), or without DIM or END,
// a text is refused whole and leaves an empty board.
TEST_F(Level, TextsPastTheBoundsAreRefused) {
  std::string longWord(200, 'A');
  const std::string cases[] = {
      "DIM 27 END",
      "DIM -4 END",
      "DIM 0 END",
      "DIM 99999999999 END",
      "DIM 10 CUBE Red 1 1",
      "DIM 10 " + longWord + " END",
      "DIM 10 CUBE " + longWord + " 1 1 1 1 END",
      "DIM 10",
      "CUBE Red 1 1 1 1 END",
      "",
  };
  for (const std::string& text : cases) {
    // A board with two shapes is loaded before each case, so a refused text can be seen to clear
    // it.
    ASSERT_TRUE(Parse("DIM 8 CUBE Red 0 0 1 1 CUBE Red 1 0 1 1 END"));
    EXPECT_FALSE(Parse(text)) << text.substr(0, 40);
    EXPECT_EQ(GRID_Board.poolEnd, 0) << text.substr(0, 40);  // no leftover shapes
    EXPECT_STRNE(GRID_LevelError(), "");
  }
  std::string details = "DIM 10 ";
  // Thirty DETAIL entries are more decals than the board holds. The text is refused and the count
  // stays within GRID_MAX_DECALS.
  for (i32 i = 0; i < 30; i++) details += "DETAIL 1 1 1 1 0 1 1 1 1 0 0 ";
  EXPECT_FALSE(Parse(details + "END"));
  EXPECT_LE(GRID_Board.decalCount, GRID_MAX_DECALS);
}

// What cannot be used is left out and the rest loads: each text gives the board of its
// clean form. Numbers scan as the C formats do, from the front of a word.
TEST_F(Level, WhatCannotBeUsedIsLeftOutAndTheRestLoads) {
  const struct {
    const char *text, *clean;
  } cases[] = {
      {"DIM 10 CUBE NoSuchType 0 0 1 1 CMOVES 4 CUBE Blue 5 5 1 1 END", "DIM 10 CUBE Blue 5 5 1 1 END"},
      {"DIM 10 CUBE Red 1 1 1 1 CUBE Blue 1 1 1 1 CMOVES 3 END", "DIM 10 CUBE Red 1 1 1 1 END"},
      {"DIM 10 GRID 3 3 CUBE Red 3 3 1 1 CUBE R_Add 3 3 1 1 END", "DIM 10 GRID 3 3 END"},
      {"DIM 10 CUBE Red 9 6 2 1 CUBE Red -1 0 1 1 CUBE Red 2147483647 0 1 1 CUBE Red 1 1 2147483647 1 "
       "CUBE Red 1 -2147483648 1 1 CUBE Red 1 1 -3 2 CUBE R_Bomb 10 0 1 1 END",
       "DIM 10 END"},
      {"DIM 10 GRID 10 0 GRID 0 -1 GRID 2 2 END", "DIM 10 GRID 2 2 END"},
      {"GRID 1 1 CUBE Red 2 2 1 1 CMOVES 2 DETAIL 1 1 1 1 0 1 1 1 1 0 0 DIM 10 END", "DIM 10 END"},
      {"DIM 12x MOVES 12abc TIME +7 SEED 3.9 CUBE Red 1 1 1 1.5 END", "DIM 12 MOVES 12 TIME 7 SEED 3 CUBE Red 1 1 1 1 END"},
      {"DIM x DIM 10 MOVES y 5 CUBE Red 1 1 1 z CUBE Blue 2 2 1 1 CMOVES q END", "DIM 10 CUBE Blue 2 2 1 1 END"},
      {"DIM 10 DETAIL 1 1 1 1 0 1 1 1 x 0 0 DETAIL 2 2 1 1 3 1 1 1 1 0 0 END",
       "DIM 10 DETAIL 2 2 1 1 3 1 1 1 1 0 0 END"},
  };
  char got[4096], want[4096];
  // Each text is compared with its clean form through the written output, so boards built in
  // different ways compare equal. Dropped here: overlaps, cubes on wall cells or off the board,
  // commands before DIM, and commands with a word that does not start with a number.
  for (const auto& c : cases) {
    ASSERT_TRUE(Parse(c.clean)) << c.clean;
    ASSERT_GT(GRID_FormatLevel(want, sizeof want), 0);
    ASSERT_TRUE(Parse(c.text)) << c.text << ": " << GRID_LevelError();
    ASSERT_GT(GRID_FormatLevel(got, sizeof got), 0);
    EXPECT_STREQ(got, want) << c.text;
  }
  ASSERT_TRUE(Parse(cases[0].text));
  // The skipped part is kept as a reason, and a clean read clears it.
  EXPECT_STREQ(GRID_LevelSkipped(), "unknown type (NoSuchType)");
  ASSERT_TRUE(Parse(cases[0].clean));
  EXPECT_STREQ(GRID_LevelSkipped(), "");
}

TEST_F(Level, ReadsOnlyTheGivenSize) {
  const char text[] = "DIM 10 END GRID";
  EXPECT_FALSE(GRID_ParseLevel(text, 8));  // "DIM 10 E": no END inside the block
  EXPECT_TRUE(GRID_ParseLevel(text, 10));
}

TEST_F(Level, WrittenLevelReadsBackTheSame) {
  const std::string text =
      "SEED 42\nDIM 12\nDETAIL 1.500000 2.000000 0.500000 0.500000 3 1.000000 0.500000 0.250000 1.000000 0.100000 1\n"
      "NEED Red\nAVAIL Blue\nGRID 0 0\nGRID 11 8\nCUBE Red 2 3 2 1\nCMOVES 4\nCUBE R_Add 5 5 1 1\nCUBE Metal 7 1 1 2\n"
      "CMOVES -1\nGND 3 0.100000 0.200000 0.300000\nSKY 1 0.400000 0.500000 0.600000 2 0.700000 0.800000\n"
      "TIME 9\nMOVES 11\nEND\n";
  ASSERT_TRUE(Parse(text));
  char out[4096];
  // The writer puts one command per line and floats with six decimals, so the text it writes is
  // itself a valid level.
  i32 n = GRID_FormatLevel(out, sizeof out);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(out, n), text);
  // 16 bytes cannot hold the level, so the result is -1.
  EXPECT_EQ(GRID_FormatLevel(out, 16), -1);  // never past the buffer
}

TEST_F(Level, LevelIdsThemesAndDecalSlots) {
  char id[16];
  // The number is the index plus one, in two digits: index 0 gives 01 and 59 gives 60.
  EXPECT_TRUE(GRID_LevelId(1, 0, id, sizeof id));
  EXPECT_STREQ(id, "E01");
  EXPECT_TRUE(GRID_LevelId(3, 59, id, sizeof id));
  EXPECT_STREQ(id, "H60");
  EXPECT_FALSE(GRID_LevelId(4, 0, id, sizeof id));
  struct Case {
    const char* id;
    i32 theme;
  } themes[] = {{"T05", 1}, {"E12", 3}, {"H60", 1}, {"E10", 1}, {"E14", 5}, {"TestPlay", 5}};
  GRID_Board.theme = 5;
  for (const Case& c : themes) {
    GRID_LoadThemeTextures(c.id);
    EXPECT_EQ(GRID_Board.theme, c.theme) << c.id;
  }
  // The five decals use pictures 4, 2, 4, 6 and 0, which is four different pictures.
  ASSERT_TRUE(Parse("DIM 10 DETAIL 1 1 1 1 4 1 1 1 1 0 0 DETAIL 1 1 1 1 2 1 1 1 1 0 0 DETAIL 1 1 1 1 4 1 1 1 1 0 0 "
                    "DETAIL 1 1 1 1 6 1 1 1 1 0 0 DETAIL 1 1 1 1 0 1 1 1 1 0 0 END"));
  events.clear();
  {  // the missing slot is reported between FATAL banners in the log
    ScopedAppPaths appPaths;
    TempDir install, data;
    // The log goes under XDG_DATA_HOME, which points at a temporary directory here.
    setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    ScopedCwd cwd(install.path());
    ASSERT_TRUE(APP_InitPaths("Zembricks"));
    GRID_AssignDecalTextures();
    LOG_Close(false);
    const std::string log = ReadFile(data.path() + "/Ostlewick/Zembricks/Log.txt");
    EXPECT_NE(log.find("\\/ FATAL \\/ ***************************\r\nTOO MANY DECAL TEXTURES\r\n"),
              std::string::npos) << log;
  }
  // Decals with the same picture share a slot: both picture-4 decals get slot 19.
  EXPECT_EQ(GRID_Board.decals[0].slot, 19);
  EXPECT_EQ(GRID_Board.decals[1].slot, 20);
  EXPECT_EQ(GRID_Board.decals[2].slot, 19);
  EXPECT_EQ(GRID_Board.decals[3].slot, 21);
  EXPECT_EQ(GRID_Board.decals[4].slot, 0);  // a fourth picture has no slot
  // Only three textures load, one for each slot given; the picture-4 texture is the one numbered
  // 05.
  EXPECT_TRUE(Saw(PEV_TEXTURE, "TEX_D_DECAL05", 19));
  EXPECT_TRUE(Saw(PEV_TEXTURE, "TEX_D_DECAL03", 20));
  EXPECT_EQ(Count(PEV_TEXTURE), 3);
}

TEST_F(Level, RandomLooksFollowTheirDrawOrder) {
  ASSERT_TRUE(Parse("DIM 10 CUBE Red 1 1 1 1 CUBE Blue 3 3 2 2 CUBE Green 6 1 3 1 CUBE R_Add 0 5 1 1 END"));
  const CellRecord& small = *ShapeAt(1, 1);
  f32 lo = small.uA < small.uB ? small.uA : small.uB, hi = small.uA < small.uB ? small.uB : small.uA;
  // A 1 x 1 cube shows half as wide a span as the 2 x 2 below.
  EXPECT_NEAR(hi - lo, 0.5f * 0.125f, 1e-6);
  EXPECT_GE(lo, 0.0f);
  EXPECT_LE(hi, 0.125f + 1e-6);
  const CellRecord& big = *ShapeAt(3, 3);
  EXPECT_NEAR(std::fabs(big.uB - big.uA), 0.125f, 1e-6);  // a 2 x 2 shows the whole cell
  const f32 frameU[3] = {0.333333f, 0.49999946f, 0.666666f};
  for (i32 x = 0; x < 3; x++) {
    EXPECT_FLOAT_EQ(GRID_CellContent(6 + x, 1)->frameU, frameU[x]);
    EXPECT_FLOAT_EQ(GRID_CellContent(6 + x, 1)->frameV, 0);
  }
  // Names are matched without regard to case, and an unknown name gives 0.
  GRID_TypeByName("purple");
  EXPECT_EQ(GRID_TypeByName("purple"), CT_PURPLE);
  EXPECT_EQ(GRID_TypeByName("Gold"), 0);
}

TEST_F(Level, StampWrapsToOne) {
  GRID_Board.stamp = 0xFFFFFF;
  GRID_NextStamp();
  // After 0xFFFFFF the stamp skips 0 and starts again at 1.
  EXPECT_EQ(GRID_Board.stamp, 1);
}

}  // namespace
