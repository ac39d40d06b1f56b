/*
 * Picks a texture tile for each floor cell from which of its eight neighbours are not floor, and
 * stores every board cell's texture rectangle in floorTiles. GRID_BuildFloorTiles builds each
 * floor cell's neighbour mask, looks it up in the rule table and writes u0, v0, u1, v1.
 */
#include "puzzle/floortiles.h"

#include "puzzle/board.h"

const FloorTileRule GRID_FloorTileRules[] = {
    {4, 4, 0x5A, 0x5A}, {3, 4, 0xA5, 0xFF}, {3, 0, 0xA2, 0xFA}, {3, 1, 0x45, 0x5F}, {3, 2, 0x31, 0x7B},
    {3, 3, 0x8C, 0xDE}, {2, 3, 0x1A, 0x5A}, {2, 4, 0x58, 0x5A}, {0, 4, 0x4A, 0x5A}, {1, 4, 0x52, 0x5A},
    {4, 1, 0x88, 0xDA}, {7, 1, 0x30, 0x7A}, {4, 2, 0x0C, 0x5E}, {7, 2, 0x11, 0x5B}, {5, 0, 0x82, 0xDA},
    {6, 0, 0x22, 0x7A}, {5, 3, 0x44, 0x5E}, {6, 3, 0x41, 0x5B}, {4, 0, 0x8A, 0xDA}, {7, 0, 0x32, 0x7A},
    {4, 3, 0x4C, 0x5E}, {7, 3, 0x51, 0x5B}, {0, 3, 0x18, 0x18}, {1, 3, 0x42, 0x42}, {0, 5, 0x25, 0xFF},
    {1, 5, 0x85, 0xFF}, {0, 6, 0xA1, 0xFF}, {1, 6, 0xA4, 0xFF}, {2, 5, 0x24, 0xFF}, {3, 5, 0x81, 0xFF},
    {5, 4, 0xA0, 0xFF}, {5, 5, 0x05, 0xFF}, {6, 4, 0x84, 0xFF}, {7, 4, 0x21, 0xFF}, {0, 0, 0x0A, 0x5A},
    {2, 0, 0x12, 0x5A}, {0, 2, 0x48, 0x5A}, {2, 2, 0x50, 0x5A}, {1, 0, 0x02, 0}, {1, 2, 0x40, 0},
    {0, 1, 0x08, 0}, {2, 1, 0x10, 0}, {6, 2, 0x01, 0}, {5, 2, 0x04, 0}, {6, 1, 0x20, 0},
    {5, 1, 0x80, 0}, {-1, -1, -1, -1},
};

i32 GRID_FloorWallMask(i32 x, i32 y) {
  // Bit i is set when neighbour i is not floor, off-board included; a cell on the top edge has
  // bits 0, 1 and 2 set, mask 0x07.
  static const i32 kNeighbours[8][2] = {{-1, 1}, {0, 1}, {1, 1}, {-1, 0}, {1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  i32 mask = 0;
  for (i32 i = 0; i < 8; i++)
    if (!GRID_IsFloor(x + kNeighbours[i][0], y + kNeighbours[i][1])) mask |= 1 << i;
  return mask;
}

// Tries the rules in table order and the first match wins; with no match the result is column 1,
// row 1.
void GRID_FloorTileCell(i32 mask, i32* column, i32* row) {
  for (const FloorTileRule* r = GRID_FloorTileRules; r->column >= 0; r++) {
    // With care 0 the required bits need only be present; otherwise the bits under care must equal
    // required exactly.
    bool match = r->care == 0 ? (mask & r->required) == r->required : (mask & r->care) == r->required;
    if (match) {
      *column = r->column;
      *row = r->row;
      return;
    }
  }
  *column = 1;
  *row = 1;
}

void GRID_BuildFloorTiles() {
  BoardState& b = GRID_Board;
  for (i32 x = 0; x < b.width; x++) {
    for (i32 y = 0; y < b.height; y++) {
      f32* t = b.floorTiles[y * b.width + x];
      if (!GRID_IsFloor(x, y)) {
        // Wall cells take a quarter-unit square by position, with v negated, so the wall texture
        // runs on across neighbouring wall cells.
        t[0] = x * 0.25f, t[1] = -(y + 1) * 0.25f, t[2] = (x + 1) * 0.25f, t[3] = -y * 0.25f;
        continue;
      }
      i32 c, r;
      GRID_FloorTileCell(GRID_FloorWallMask(x, y), &c, &r);
      // A floor tile is one cell of an 8×8 grid: column 3, row 4 gives u 0.375 to 0.5 and v 0.5 to
      // 0.625.
      t[0] = c * 0.125f, t[1] = r * 0.125f, t[2] = (c + 1) * 0.125f, t[3] = (r + 1) * 0.125f;
    }
  }
}
