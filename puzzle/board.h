// The board: floor and wall cells, the record pool of shapes, the cell map, the
// compiled cube types and the play values the screens share with the puzzle.
// Records name their leader by index, so a board is a plain value.
#pragma once
#include "core/types.h"

enum {
  GRID_MAX_CELLS = 512,
  GRID_MAX_DECALS = 20,
  GRID_NONE = -1,  // no record
};

enum CubeTypeId : i32 {
  CT_FREE = 0, CT_METAL = 1, CT_RED = 2, CT_GREEN = 3, CT_BLUE = 4, CT_YELLOW = 5, CT_PURPLE = 6,
  CT_R_ADD = 7, CT_R_REMOVE = 8, CT_R_BOMB = 9, CT_R_RED = 10, CT_R_GREEN = 11, CT_R_BLUE = 12,
  CT_R_YELLOW = 13, CT_R_PURPLE = 14, CT_COUNT = 15,
};

enum CubeFlags : u32 {
  CF_GEM = 1, CF_METAL = 2, CF_GRABBABLE = 4, CF_JOINS = 8, CF_RUNE = 0x10,
};

struct CellRecord {
  i32 type;          // 0 = free record
  i32 x, y;          // cell covered (the cell it left while sliding)
  f32 slideX, slideY;
  i32 stamp;
  i32 leader;        // pool index of the shape's leader; GRID_NONE when none
  i32 w, h;
  i32 phase;
  f32 uA, vA, uB, vB;
  f32 frameU, frameV;
  i32 cmoves;        // 0 unlimited, n > 0 moves left, -1 frozen
};

struct DecalRecord {
  f32 x, y, halfW, halfH;
  i32 number;
  i32 slot;
  f32 r, g, b, a;
  f32 rotation;
  i32 flipped;
};

struct BoardState {
  i32 width, height;
  u8 floor[GRID_MAX_CELLS];
  i16 cellMap[GRID_MAX_CELLS];           // record index at rest on each cell, GRID_NONE
  CellRecord records[GRID_MAX_CELLS];
  f32 floorTiles[GRID_MAX_CELLS][4];
  i32 stamp;
  DecalRecord decals[GRID_MAX_DECALS];
  i32 decalCount;
  i32 theme;
  f32 groundR, groundG, groundB;
  i32 groundUnused;
  f32 skyR, skyG, skyB;
  i32 skyUnusedA, skyUnusedB;
  f32 skyUnusedC, skyUnusedD;
  f32 savedGround[3], savedSky[3];
  i32 seed, time;
  i32 poolEnd;  // every record from here on is free
};

struct CubeType {
  i32 id;
  const char* name;
  const char* textureId;
  u32 flags;
  f32 r, g, b;
  f32 atlasStep;
  i32 frames;
  i32 flash;
  const char* linkMaterial;
  const char* goneEffect;
  const char* completeEffect;
  i32 counter;
  u8 need;
  u8 avail;
  i32 textureSlot;
};

struct PlayState {
  i32 mode;
  i32 levelIndex;
  char levelName[64];
  char infoPageName[32];
  f32 infoPageAlpha;
  u8 editorFlag;
  u8 testPlay;
  u8 complete;
  u8 leave;
  f32 completePageTimer;
  i32 expertGoal;
  f32 elapsedTime;
  f32 lightFade;
  f32 levelFade;
  f32 mapAdvanceTimer;
  i32 slideLoop, plasmaLoop;
  u8 levelLoaded;  // the last start found and read its level; a board without one never completes
};

extern BoardState GRID_Board;
extern CubeType GRID_CubeTypes[CT_COUNT + 1];
extern PlayState GRID_Play;

void GRID_Init();
void GRID_NewLevel();
void GRID_ClearBoard();
bool GRID_IsAreaFree(i32 x, i32 y, i32 w, i32 h);
CellRecord* GRID_AddCube(i32 x, i32 y, i32 w, i32 h, i32 type);
void GRID_RemoveCube(CellRecord* record);
bool GRID_IsCubeAtRest(const CellRecord* leader);
void GRID_NextStamp();
i32 GRID_TypeByName(const char* name);

// Index helpers over the one board.
inline i32 GRID_Index(const CellRecord* r) { return r ? (i32)(r - GRID_Board.records) : GRID_NONE; }
inline CellRecord* GRID_Record(i32 i) { return i >= 0 && i < GRID_MAX_CELLS ? &GRID_Board.records[i] : nullptr; }
// The record's leader, or the record itself when it has none.
inline CellRecord* GRID_LeaderOf(CellRecord* r) {
  if (!r) return nullptr;
  CellRecord* l = GRID_Record(r->leader);
  return l ? l : r;
}
inline bool GRID_OnBoard(i32 x, i32 y) {
  return x >= 0 && y >= 0 && x < GRID_Board.width && y < GRID_Board.height;
}
inline bool GRID_IsFloor(i32 x, i32 y) {
  return GRID_OnBoard(x, y) && GRID_Board.floor[y * GRID_Board.width + x] != 0;
}
// The record at rest on cell (x, y), none off the board.
inline CellRecord* GRID_CellContent(i32 x, i32 y) {
  if (!GRID_OnBoard(x, y)) return nullptr;
  return GRID_Record(GRID_Board.cellMap[y * GRID_Board.width + x]);
}
// Empties the cell map and enters every record at rest.
void GRID_RebuildCellMap();
// Places a shape without drawing random looks (the level tool's solver).
CellRecord* GRID_PlaceShape(i32 x, i32 y, i32 w, i32 h, i32 type, bool looks);
