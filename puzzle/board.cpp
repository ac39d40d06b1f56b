/*
 * Owns the one board, the play values and the cube type table, and builds shapes on the board. A
 * shape of w×h cells takes one pool record per cell, and each record names the pool index of its
 * leader. The leader is the record of the shape's bottom-left cell, and its own leader field holds
 * its own index. The cell map holds, for each resting cell, the index of the record on it, so
 * placing, removing and rebuilding keep records and map in step.
 */
#include "puzzle/board.h"

#include <cstring>
#include <strings.h>

#include <utility>

#include "core/log.h"
#include "core/random.h"
#include "graphics/texture.h"
#include "puzzle/events.h"
#include "puzzle/grid.h"

BoardState GRID_Board;
PlayState GRID_Play;

// id, name, texture, flags, r g b, atlas step, frames/icon, flash, link material, gone, complete
CubeType GRID_CubeTypes[CT_COUNT + 1] = {
    {0, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, 0, 0, 0, 0},
    {1, "Metal", "TEX_METAL01", 0x06, 0.5f, 0.5f, 0.5f, 1.0f, 1, 2, "MTL_PFX_SPRINKLE", "PFX_GONE_RED", "PFX_COMP_RED", 0, 0, 0, 0},
    {2, "Red", "TEX_GEM_RED", 0x0D, 0.5f, 0.1f, 0.1f, 0.125f, 8, 2, "MTL_PFX_RED", "PFX_GONE_RED", "PFX_COMP_RED", 0, 0, 0, 0},
    {3, "Green", "TEX_GEM_GREEN", 0x0D, 0.1f, 0.5f, 0.1f, 0.125f, 8, 3, "MTL_PFX_GREEN", "PFX_GONE_GREEN", "PFX_COMP_GREEN", 0, 0, 0, 0},
    {4, "Blue", "TEX_GEM_BLUE", 0x0D, 0.1f, 0.2f, 0.5f, 0.125f, 8, 4, "MTL_PFX_BLUE", "PFX_GONE_BLUE", "PFX_COMP_BLUE", 0, 0, 0, 0},
    {5, "Yellow", "TEX_GEM_YELLOW", 0x0D, 0.3f, 0.3f, 0.0f, 0.125f, 8, 6, "MTL_PFX_YELLOW", "PFX_GONE_YELLOW", "PFX_COMP_YELLOW", 0, 0, 0, 0},
    {6, "Purple", "TEX_GEM_PURPLE", 0x0D, 0.4f, 0.1f, 0.4f, 0.125f, 8, 5, "MTL_PFX_PURPLE", "PFX_GONE_PURPLE", "PFX_COMP_PURPLE", 0, 0, 0, 0},
    {7, "R_Add", nullptr, 0x14, 0.6f, 0.6f, 0.6f, 0.25f, 0, 0, "MTL_PFX_SPRINKLE", nullptr, nullptr, 0, 0, 0, 0},
    {8, "R_Remove", nullptr, 0x14, 0.6f, 0.6f, 0.6f, 0.25f, 1, 0, "MTL_PFX_SPRINKLE", nullptr, nullptr, 0, 0, 0, 0},
    {9, "R_Bomb", nullptr, 0x14, 0.6f, 0.6f, 0.6f, 0.25f, 2, 0, "MTL_PFX_SPRINKLE", nullptr, nullptr, 0, 0, 0, 0},
    {10, "R_Red", nullptr, 0x14, 0.7f, 0.5f, 0.5f, 0.25f, 3, 0, "MTL_PFX_SPRINKLE", nullptr, nullptr, 0, 0, 0, 0},
    {11, "R_Green", nullptr, 0x14, 0.5f, 0.65f, 0.5f, 0.25f, 4, 0, "MTL_PFX_SPRINKLE", nullptr, nullptr, 0, 0, 0, 0},
    {12, "R_Blue", nullptr, 0x14, 0.5f, 0.55f, 0.7f, 0.25f, 5, 0, "MTL_PFX_SPRINKLE", nullptr, nullptr, 0, 0, 0, 0},
    {13, "R_Yellow", nullptr, 0x14, 0.8f, 0.8f, 0.5f, 0.25f, 6, 0, "MTL_PFX_SPRINKLE", nullptr, nullptr, 0, 0, 0, 0},
    {14, "R_Purple", nullptr, 0x14, 0.7f, 0.5f, 0.7f, 0.25f, 7, 0, "MTL_PFX_SPRINKLE", nullptr, nullptr, 0, 0, 0, 0},
    {0, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, 0, 0, 0, 0},
};

void GRID_Init() {
  // The size is set before the clear because the clear rebuilds the floor tiles over the current
  // width and height.
  GRID_Board.width = 10;
  GRID_Board.height = 7;
  GRID_Play.elapsedTime = 0;
  UNDO_Reset();
  // Type loops start at 1 and stop at the first entry with a null name, the table's last row.
  for (i32 t = 1; GRID_CubeTypes[t].name; t++) {
    GRID_CubeTypes[t].counter = 0;
    GRID_CubeTypes[t].need = 0;
    GRID_CubeTypes[t].avail = 0;
  }
  GRID_ClearBoard();
  for (i32 t = 1; GRID_CubeTypes[t].name; t++)
    GRID_CubeTypes[t].textureSlot = GRID_CubeTypes[t].textureId ? TEX_Find(GRID_CubeTypes[t].textureId) : 0;
  GRID_Play.testPlay = 0;
  GRID_Play.infoPageName[0] = 0;
  GRID_Play.infoPageAlpha = 0;
}

void GRID_NewLevel() {
  // Unlike GRID_Init this keeps the board size, so a caller sets width and height first, as
  // BTXT_Read does; it resets every entry below CT_COUNT, entry 0 included.
  for (i32 t = 0; t < CT_COUNT; t++) {
    GRID_CubeTypes[t].counter = 0;
    GRID_CubeTypes[t].need = 0;
    GRID_CubeTypes[t].avail = 0;
  }
  GRID_ClearBoard();
}

void GRID_ClearBoard() {
  BoardState& b = GRID_Board;
  // Every cell starts as floor; callers then mark wall cells 0, as BTXT_Read does.
  std::memset(b.floor, 1, sizeof b.floor);
  for (i32 i = 0; i < GRID_MAX_CELLS; i++) b.cellMap[i] = GRID_NONE;
  b.time = 0;
  b.decalCount = 0;
  // Zeroed records have type 0, which marks them free, and stamp 0.
  std::memset(b.records, 0, sizeof b.records);
  b.poolEnd = 0;
  PEV_FloorChanged();
}

bool GRID_IsAreaFree(i32 x, i32 y, i32 w, i32 h) {
  // An empty area is free; off-board cells fail GRID_IsFloor, so an area crossing the edge is
  // never free.
  if (w <= 0 || h <= 0) return true;
  for (i32 cy = y; cy < y + h; cy++)
    for (i32 cx = x; cx < x + w; cx++)
      if (!GRID_IsFloor(cx, cy) || GRID_CellContent(cx, cy)) return false;
  return true;
}

// Texture window and frame offsets of one record, in the order the random draws are made.
static void DrawLooks(CellRecord& r, i32 cx, i32 cy, i32 x, i32 y, i32 w, i32 h, i32 type) {
  // Each half-extent is a quarter of the side capped at 0.5: a 2×1 shape gives a = 0.5, so fu =
  // 0.5, fv = 0.5 * 1 / 2 = 0.25, a window of u 0..1 and v 0.25..0.75 before the shift.
  f32 a = (0.5f * w < 1 ? 0.5f * w : 1) * 0.5f;
  f32 b = (0.5f * h < 1 ? 0.5f * h : 1) * 0.5f;
  f32 fu, fv;
  // The longer side sets the window and the shorter one is scaled by the aspect ratio, so the
  // texture keeps its proportions.
  if (w == h) {
    fu = fv = a;
  } else if (w > h) {
    fu = a;
    fv = a * h / w;
  } else {
    fv = b;
    fu = b * w / h;
  }
  r.uA = 0.5f - fu;
  r.uB = 0.5f + fu;
  r.vA = 0.5f - fv;
  r.vB = 0.5f + fv;
  // su is the room the window leaves inside the unit square, and the random shift is drawn from
  // it; v is handled the same way.
  f32 su = 1 - (r.uB - r.uA);
  f32 du = RAND_Float(-su / 2, su);
  r.uA += du;
  r.uB += du;
  f32 sv = 1 - (r.vB - r.vA);
  f32 dv = RAND_Float(-sv / 2, sv);
  r.vA += dv;
  r.vB += dv;
  // Swapping the ends mirrors the texture on that axis.
  if (RAND_Chance(50)) std::swap(r.uA, r.uB);
  if (RAND_Chance(50)) std::swap(r.vA, r.vB);
  // Scaling by 0.125 maps the unit window onto one eighth of the texture along each axis.
  r.uA *= 0.125f;
  r.vA *= 0.125f;
  r.uB *= 0.125f;
  r.vB *= 0.125f;
  r.frameU = 0;
  r.frameV = 0;
  // Untextured types pick one of four frame quarters at random; textured ones pick offsets by
  // where the cell sits: bottom, top and middle rows, and left, right and middle columns, differ,
  // and a side of one cell keeps 0.
  if (!GRID_CubeTypes[type].textureId) {
    if (RAND_Chance(50)) r.frameU = 0.5f;
    if (RAND_Chance(50)) r.frameV = 0.5f;
  } else {
    if (h > 1) r.frameV = cy == y ? 0.666666f : cy == y + h - 1 ? 0.333333f : 0.49999946f;
    if (w > 1) r.frameU = cx == x ? 0.333333f : cx == x + w - 1 ? 0.666666f : 0.49999946f;
  }
}

CellRecord* GRID_PlaceShape(i32 x, i32 y, i32 w, i32 h, i32 type, bool looks) {
  // A type outside the table places nothing: its records would count as free.
  if (type <= 0 || type >= CT_COUNT) return nullptr;
  // Runes are always single cells, whatever size is asked.
  if (GRID_CubeTypes[type].flags & CF_RUNE) w = h = 1;
  if (!GRID_IsAreaFree(x, y, w, h)) return nullptr;
  BoardState& b = GRID_Board;
  i32 leader = GRID_NONE;
  i32 next = 0;
  // Cells go column by column from (x, y), so the first record taken, the leader, is the
  // bottom-left cell.
  for (i32 cx = x; cx < x + w; cx++) {
    for (i32 cy = y; cy < y + h; cy++) {
      while (next < GRID_MAX_CELLS && b.records[next].type != 0) next++;
      // With the pool full a cell gets no record; if that happens on the first cell, leader stays
      // GRID_NONE and the call returns nullptr.
      if (next >= GRID_MAX_CELLS) continue;
      CellRecord& r = b.records[next];
      std::memset(&r, 0, sizeof r);
      // Without looks no random value is drawn at all, so placing for the solver leaves the random
      // sequence untouched.
      r.phase = looks ? RAND_Int(0, 64) : 0;
      b.cellMap[cy * b.width + cx] = (i16)next;
      r.type = type;
      r.x = cx;
      r.y = cy;
      r.w = w;
      r.h = h;
      r.cmoves = 0;
      if (looks) DrawLooks(r, cx, cy, x, y, w, h, type);
      if (leader == GRID_NONE) leader = next;
      // poolEnd stays one past the highest slot ever used, so pool scans can stop there; removal
      // never lowers it.
      if (next >= b.poolEnd) b.poolEnd = next + 1;
      // The leader's own record also stores its index, which is how scans such as ColourPasses
      // pick one record per shape.
      r.leader = leader;
    }
  }
  return GRID_Record(leader);
}

CellRecord* GRID_AddCube(i32 x, i32 y, i32 w, i32 h, i32 type) {
  return GRID_PlaceShape(x, y, w, h, type, true);
}

void GRID_RemoveCube(CellRecord* record) {
  if (!record) return;
  BoardState& b = GRID_Board;
  // Any record of the shape may be passed: the leader and every record naming it are freed.
  CellRecord* l = GRID_LeaderOf(record);
  i32 li = GRID_Index(l);
  // This runs while the shape's records still hold their types.
  GRID_DropShapeRefs(GRID_Index(record), li);
  for (i32 i = 0; i < b.poolEnd; i++) {
    CellRecord& r = b.records[i];
    if (r.type == 0 || (i != li && r.leader != li)) continue;
    r.type = 0;
    // Only map cells still pointing at the freed record are cleared, so a cell now held by another
    // record keeps it.
    if (GRID_OnBoard(r.x, r.y) && b.cellMap[r.y * b.width + r.x] == i) b.cellMap[r.y * b.width + r.x] = GRID_NONE;
  }
}

bool GRID_IsCubeAtRest(const CellRecord* leader) {
  // Only records whose leader field equals this index are checked, so a non-leader finds none and
  // gives true.
  i32 li = GRID_Index(leader);
  for (i32 i = 0; i < GRID_Board.poolEnd; i++) {
    const CellRecord& r = GRID_Board.records[i];
    if (r.type != 0 && r.leader == li && (r.slideX != 0 || r.slideY != 0)) return false;
  }
  return true;
}

void GRID_NextStamp() {
  // The stamp wraps from 0xFFFFFF back to 1, never 0, so records zeroed by a clear, whose stamp is
  // 0, never look visited.
  if (++GRID_Board.stamp > 0xFFFFFF) GRID_Board.stamp = 1;
}

i32 GRID_TypeByName(const char* name) {
  // Matching ignores case; a null or unknown name gives 0, the free type.
  if (!name) return 0;
  for (i32 t = 1; GRID_CubeTypes[t].name; t++)
    if (strcasecmp(GRID_CubeTypes[t].name, name) == 0) return t;
  return 0;
}

void GRID_RebuildCellMap() {
  BoardState& b = GRID_Board;
  // Only the width×height entries in use are reset; records that are sliding or off the board stay
  // out of the map.
  for (i32 i = 0; i < b.width * b.height; i++) b.cellMap[i] = GRID_NONE;
  for (i32 i = 0; i < b.poolEnd; i++) {
    const CellRecord& r = b.records[i];
    if (r.type != 0 && r.slideX == 0 && r.slideY == 0 && GRID_OnBoard(r.x, r.y))
      b.cellMap[r.y * b.width + r.x] = (i16)i;
  }
}
