// Floor tiles: each cell's rectangle in the tile atlas (floor) or in the repeating
// wall texture (wall), chosen from its eight neighbours. Board data, no drawing.
#pragma once
#include "core/types.h"

struct FloorTileRule {
  i32 column, row;  // cell of the 8 x 8 atlas
  i32 required;     // neighbour bits that must be walls
  i32 care;         // bits compared; 0 = the required bits need only be set
};

// The rules in the order they are tried, ended by a row of -1.
extern const FloorTileRule GRID_FloorTileRules[];

// The wall mask of a floor cell: 1 (x-1,y+1), 2 (x,y+1), 4 (x+1,y+1), 8 (x-1,y),
// 16 (x+1,y), 32 (x-1,y-1), 64 (x,y-1), 128 (x+1,y-1); off the board counts as wall.
i32 GRID_FloorWallMask(i32 x, i32 y);
// The atlas cell of a mask; (1, 1) when no rule matches.
void GRID_FloorTileCell(i32 mask, i32* column, i32* row);
// Recomputes every cell's rectangle (called on every floor change).
void GRID_BuildFloorTiles();
