/*
 * Resolves the runes queued in GRID_State.runeQueue once they come to rest, in queue order, and
 * empties the queue afterwards (in the editor it is emptied unprocessed). A bomb rune touching a
 * wall or the board edge removes itself and turns the 3x3 cells around it into floor. An Add rune
 * becomes a 1x1 gem when every gem beside it shares one colour. A Remove rune deletes itself and
 * the gem shapes beside it, and a colour rune recolours them to type t - 8. Each action plays an
 * effect, a flash and a sound through the PEV_ calls.
 */
#include "puzzle/runes.h"

#include "puzzle/board.h"
#include "puzzle/events.h"
#include "puzzle/grid.h"

namespace {

enum { FLASH_BIGBOMB_A = 0, FLASH_RED = 2, FLASH_WHITE = 7 };

const char* GoneEffect(i32 colour) { return GRID_CubeTypes[colour].goneEffect; }
i32 ColourFlash(i32 colour) { return GRID_CubeTypes[colour].flash; }

void CellEffect(const char* id, i32 x, i32 y) { PEV_Effect(id, x + 0.5f, y + 0.5f, -1); }
void ShapeEffect(const char* id, const CellRecord* l) { PEV_Effect(id, l->x + l->w * 0.5f, l->y + l->h * 0.5f, -1); }

bool IsWallOrEdge(i32 x, i32 y) { return !GRID_OnBoard(x, y) || !GRID_IsFloor(x, y); }

void Bomb(CellRecord* r, i32 x, i32 y) {
  // The bomb acts only when at least one of its four neighbours is off the board or not floor.
  if (!IsWallOrEdge(x - 1, y) && !IsWallOrEdge(x + 1, y) && !IsWallOrEdge(x, y - 1) && !IsWallOrEdge(x, y + 1)) return;
  CellEffect("PFX_BADDIESEXPLO01", x, y);
  PEV_Flash(FLASH_RED);
  GRID_RemoveCube(r);
  BoardState& b = GRID_Board;
  // Cells of the 3x3 square that fall off the board are skipped.
  for (i32 cy = y - 1; cy <= y + 1; cy++)
    for (i32 cx = x - 1; cx <= x + 1; cx++)
      if (GRID_OnBoard(cx, cy)) b.floor[cy * b.width + cx] = 1;
  PEV_FloorChanged();
  PEV_Sound("SND_RUNEEXPLO");
}

}  // namespace

bool GRID_RuneActsOn(i32 t, i32 x, i32 y) {
  CellRecord* c = GRID_CellContent(x, y);
  if (!c) return false;
  i32 colour = GRID_LeaderOf(c)->type;
  // Only shapes whose leader is a gem colour count, so runes and other types never react.
  if (colour < CT_RED || colour > CT_PURPLE) return false;
  if (t == CT_R_ADD || t == CT_R_REMOVE) return true;
  // A colour rune ignores shapes that already have its colour t - 8.
  if (t >= CT_R_RED && t <= CT_R_PURPLE) return colour != t - 8;
  return false;
}

void GRID_ProcessRunes() {
  GridState& s = GRID_State;
  if (GRID_Play.editorFlag) {
    s.runeCount = 0;
    return;
  }
  for (i32 q = 0; q < s.runeCount; q++) {
    CellRecord* r = GRID_Record(s.runeQueue[q]);
    // An earlier rune in the same pass may have removed this record or reused it for a non-rune.
    if (!r || !(GRID_CubeTypes[r->type].flags & CF_RUNE)) continue;  // freed by an earlier rune
    i32 t = r->type, x = r->x, y = r->y;
    if (t == CT_R_BOMB) {
      Bomb(r, x, y);
      continue;
    }
    CellRecord* taken[4];
    i32 n = 0;
    const i32 dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
    for (i32 k = 0; k < 4; k++) {
      if (!GRID_RuneActsOn(t, x + dx[k], y + dy[k])) continue;
      CellRecord* l = GRID_LeaderOf(GRID_CellContent(x + dx[k], y + dy[k]));
      bool dup = false;
      // A shape touching the rune on two sides is taken only once.
      for (i32 j = 0; j < n; j++) dup = dup || taken[j] == l;
      if (!dup) taken[n++] = l;
    }
    if (n == 0) continue;
    if (t == CT_R_ADD) {
      i32 c = taken[0]->type, effect = c;
      // `effect` ends as the first colour that differs from the first gem's; if one differs, the
      // rune stays but still plays that colour's effect.
      for (i32 j = 1; j < n && effect == c; j++)
        if (taken[j]->type != c) effect = taken[j]->type;
      if (effect == c) {
        GRID_RemoveCube(r);
        GRID_AddCube(x, y, 1, 1, c);
      }
      CellEffect(GoneEffect(effect), x, y);
      PEV_Flash(ColourFlash(effect));
      PEV_Sound("SND_RUNEADD");
    } else if (t == CT_R_REMOVE) {
      GRID_RemoveCube(r);
      for (i32 j = 0; j < n; j++) {
        ShapeEffect("PFX_BADDIESEXPLO01", taken[j]);
        ShapeEffect(GoneEffect(taken[j]->type), taken[j]);
        GRID_RemoveCube(taken[j]);
      }
      CellEffect("PFX_BADDIESEXPLO01", x, y);
      PEV_Flash(FLASH_WHITE);
      PEV_Sound("SND_RUNEREMOVE");
    } else {
      i32 k = t - 8;
      GRID_RemoveCube(r);
      for (i32 j = 0; j < n; j++) {
        // Only the leader's type is set.
        taken[j]->type = k;
        ShapeEffect(GoneEffect(k), taken[j]);
      }
      CellEffect(GoneEffect(k), x, y);
      PEV_Flash(ColourFlash(k));
      PEV_Sound("SND_RUNECOLOR");
    }
  }
  s.runeCount = 0;
}
