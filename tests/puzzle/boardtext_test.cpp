// The ASCII board form: any board the level format allows reads back as written.
#include <algorithm>
#include <tuple>
#include <vector>

#include "puzzle_fixture.h"

namespace {

using BoardText = PuzzleTest;

// Every shape as (y, x, type, w, h, limit), and the floor, in board order.
struct Snapshot {
  // Each tuple puts y before x, so the sort in Take orders shapes by row, then column, then type,
  // size and limit, and two boards with the same shapes compare equal whatever their pool order.
  std::vector<std::tuple<i32, i32, i32, i32, i32, i32>> shapes;
  std::vector<u8> floor;
  bool operator==(const Snapshot& o) const { return shapes == o.shapes && floor == o.floor; }
};

Snapshot Take() {
  const BoardState& b = GRID_Board;
  Snapshot s;
  for (i32 i = 0; i < b.poolEnd; i++) {
    const CellRecord& r = b.records[i];
    // Only the record whose leader index is its own index counts, so a 3 x 2 shape adds one tuple,
    // not six; freed records with type 0 are skipped.
    if (r.type != 0 && r.leader == i) s.shapes.emplace_back(r.y, r.x, r.type, r.w, r.h, r.cmoves);
  }
  // Sorting removes any dependence on where in the pool a shape sits, so a read that rebuilds the
  // pool in another order still compares equal.
  std::sort(s.shapes.begin(), s.shapes.end());
  // One floor byte per cell, row by row.
  s.floor.assign(b.floor, b.floor + b.width * b.height);
  return s;
}

void EmptyBoard(i32 width) {
  GRID_Board.width = width;
  // Height is three quarters of the width, rounded down: 16 gives 12, 12 gives 9 and 26 gives 19,
  // as the case names say.
  GRID_Board.height = width * 3 / 4;
  // The size is set before GRID_NewLevel so the new board takes it.
  GRID_NewLevel();
}

TEST_F(BoardText, BoardsOfManyShapesReadBackAsWritten) {
  struct Case {
    const char* name;
    i32 width;
    void (*fill)();
    i32 shapes;
  } cases[] = {
      {"70 Metal cubes on 16 x 12", 16,
       [] {
         // Cube i goes to x = i % 16, y = i / 16, which fills rows 0 to 3 and six cells of row 4.
         for (i32 i = 0; i < 70; i++) GRID_PlaceShape(i % 16, i / 16, 1, 1, CT_METAL, false);
       },
       70},
      {"62 shapes: the last one-character id", 12,
       [] {
         for (i32 i = 0; i < 62; i++) GRID_PlaceShape(i % 12, i / 12, 1, 1, i % 2 ? CT_RED : CT_METAL, false);
       },
       62},
      {"26 x 19 with every kind, walls and limits", 26,
       [] {
         BoardState& b = GRID_Board;
         GRID_PlaceShape(0, 0, 3, 2, CT_BLUE, false);
         GRID_PlaceShape(3, 0, 1, 4, CT_METAL, false)->cmoves = 7;
         for (i32 y = 0; y < 19; y++)
           for (i32 x = 0; x < 26; x++) {
             // These cells become walls and take no shape; at x = 0, y = 0 the blue 3 x 2 already
             // covers the cell, so GRID_IsAreaFree fails and the floor stays.
             if ((x * 7 + y * 3) % 11 == 0) {
               if (GRID_IsAreaFree(x, y, 1, 1)) b.floor[y * 26 + x] = 0;
               continue;
             }
             // The type cycles through 1 to CT_COUNT - 1. GRID_PlaceShape can return null on cells
             // the first two shapes already cover, so r is checked before use.
             CellRecord* r = GRID_PlaceShape(x, y, 1, 1, 1 + (x + 2 * y) % (CT_COUNT - 1), false);
             if (r && (x + y) % 17 == 0) r->cmoves = (x + y) % 3 ? 2 : -1;
           }
       },
       -1},
  };
  for (const Case& c : cases) {
    EmptyBoard(c.width);
    c.fill();
    const Snapshot before = Take();
    // Only a positive count is checked; the third case passes -1 because how many placements
    // succeed is not fixed here.
    if (c.shapes > 0) ASSERT_EQ((i32)before.shapes.size(), c.shapes) << c.name;
    const std::string text = BTXT_Write();
    std::string error;
    ASSERT_TRUE(BTXT_Read(text.c_str(), &error)) << c.name << ": " << error;
    EXPECT_TRUE(Take() == before) << c.name;
    // Writing the read board again must give the same text.
    EXPECT_EQ(BTXT_Write(), text) << c.name;
    // Up to 62 shapes a cell stays two characters wide, as stored texts have it.
    const size_t row = text.find('\n');
    // Row length is width times cell width: 16 x 3 = 48 for 70 shapes, 12 x 2 = 24 for 62.
    EXPECT_EQ(row, (size_t)c.width * (before.shapes.size() > 62 ? 3 : 2)) << c.name;
  }
}

TEST_F(BoardText, TheWideFormIsCheckedLikeTheNarrowOne) {
  // 24 dots make 8 cells of three characters, the wide form.
  const std::string floor(3 * 8, '.');
  // Four more floor rows, so every case has six rows.
  const std::string rest = floor + "\n" + floor + "\n" + floor + "\n" + floor + "\n";
  struct Case {
    const char* name;
    std::string text;
    bool ok;
  } cases[] = {
      {"a wide pair and a limit", "R00R00..." + floor.substr(9) + "\nM01" + floor.substr(3) + "\n" + rest +
                                      "limits 01=3 00=-4\n", true},
      {"a row of another width", "R00" + floor + "\n" + floor + "\n" + rest, false},
      {"a shape that is not a rectangle", "R00...R00" + floor.substr(9) + "\n" + floor + "\n" + rest, false},
      {"an id of two types", "R00G00" + floor.substr(6) + "\n" + floor + "\n" + rest, false},
      {"a limit on no shape", "R00" + floor.substr(3) + "\n" + floor + "\n" + rest + "limits 0=3\n", false},
      {"a limit without a count", "R00" + floor.substr(3) + "\n" + floor + "\n" + rest + "limits 00=\n", false},
  };
  // Each case is read alone. Only the first is valid; each other one breaks a single rule: row
  // width, a rectangular shape, one type per id, or a limit that names a two-character id in use
  // and gives a count.
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(BTXT_Read(c.text.c_str(), &error), c.ok) << c.name << ": " << error;
  }
  std::string error;
  // The valid case is read again so the checks below see its board, not the one left by the last
  // failing case.
  ASSERT_TRUE(BTXT_Read(cases[0].text.c_str(), &error)) << error;
  EXPECT_EQ(GRID_Board.width, 8);
  // The y of ShapeAt counts from the bottom text row: the top row of six is y = 5, which holds the
  // red pair.
  EXPECT_EQ(ShapeAt(0, 5)->w, 2);
  // The limit of -4 on id 00 reads back as -1.
  EXPECT_EQ(ShapeAt(0, 5)->cmoves, -1);
  EXPECT_EQ(ShapeAt(0, 4)->type, CT_METAL);
  EXPECT_EQ(ShapeAt(0, 4)->cmoves, 3);
  EXPECT_TRUE(BTXT_IsAscii(cases[0].text.c_str()));
}

}  // namespace
