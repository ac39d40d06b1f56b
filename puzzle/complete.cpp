/*
 * Decides when a level is complete and runs what follows. GRID_CheckComplete tests one gem colour
 * per call, going from red to purple and restarting at red on any failure, so completion needs
 * five passing calls in a row. Each test floods from one shape of the colour through touching
 * shapes of the same type, using the board stamp to mark visits. Once complete, the effects turn
 * the gems into free records and GRID_UpdateDimming fades ground and sky. GRID_UpdateComplete
 * waits about one second of frame time, then sends the completion page each frame until a button
 * is pressed.
 */
#include "puzzle/complete.h"

#include <cstdio>

#include "puzzle/events.h"
#include "puzzle/grid.h"
#include "puzzle/undo.h"

CompleteState GRID_Complete = {{0}, 0, CT_RED};

enum { FLASH_INTRO = 8 };

void GRID_CollectGroupForCheck(CellRecord* r, CellRecord* from) {
  CompleteState& c = GRID_Complete;
  // A null record or a full list ends the walk; the list length is the count ColourPasses
  // compares.
  if (c.checkCount >= GRID_SET_LIMIT || !r) return;
  r = GRID_LeaderOf(r);
  // from is the shape just left: the walk never goes back to it and only crosses into shapes of
  // its type.
  if (from && (r == from || r->type != from->type)) return;
  // A shape already stamped in this pass, or sliding, is skipped, which stops the walk looping
  // between touching shapes.
  if (r->stamp == GRID_Board.stamp || r->slideX != 0 || r->slideY != 0) return;
  c.checkList[c.checkCount++] = GRID_Index(r);
  r->stamp = GRID_Board.stamp;
  // Only types with CF_JOINS spread to neighbours; any other type is listed alone.
  if (!(GRID_CubeTypes[r->type].flags & CF_JOINS)) return;
  const BoardState& b = GRID_Board;
  i32 x = r->x, y = r->y, w = r->w, h = r->h;
  // Neighbours are the cells just above and below each column and just right and left of each row
  // of the shape.
  for (i32 cx = x; cx < x + w; cx++) {
    if (y + h < b.height) GRID_CollectGroupForCheck(GRID_CellContent(cx, y + h), r);
    if (y - 1 >= 0) GRID_CollectGroupForCheck(GRID_CellContent(cx, y - 1), r);
  }
  for (i32 cy = y; cy < y + h; cy++) {
    if (x + w < b.width) GRID_CollectGroupForCheck(GRID_CellContent(x + w, cy), r);
    if (x - 1 >= 0) GRID_CollectGroupForCheck(GRID_CellContent(x - 1, cy), r);
  }
}

// Whether colour c passes: absent, or two or more shapes all in one resting group.
static bool ColourPasses(i32 c) {
  CompleteState& cs = GRID_Complete;
  BoardState& b = GRID_Board;
  cs.checkCount = 0;
  i32 n = 0;
  for (i32 i = 0; i < b.poolEnd; i++) {
    CellRecord& r = b.records[i];
    if (r.type != c || r.leader != i) continue;
    // Only the first leader of the colour seeds a walk, with a fresh stamp; the rest are only
    // counted.
    if (n++ == 0) {
      GRID_NextStamp();
      GRID_CollectGroupForCheck(&r, nullptr);
    }
  }
  // Three red shapes, two touching and one apart, give n = 3 and checkCount = 2, which fails; one
  // red shape alone fails too, since n = 1.
  return n == 0 || (cs.checkCount == n && n != 1);
}

void GRID_CheckComplete() {
  CompleteState& cs = GRID_Complete;
  i32 c = cs.nextColour;
  // A failing colour restarts the cycle at red.
  if (!ColourPasses(c)) {
    cs.nextColour = CT_RED;
    return;
  }
  cs.nextColour = c + 1;
  if (cs.nextColour <= CT_PURPLE) return;
  PEV_Music("MUS_COMPLETE", 1);
  GRID_Play.complete = 1;
  // GRID_UpdateComplete counts the negative page timer up to 0 before the page is shown.
  GRID_Play.completePageTimer = -1;
  cs.nextColour = CT_RED;
  if (!GRID_Play.testPlay) GRID_CompleteEffects();
}

bool GRID_IsBoardComplete() {
  for (i32 c = CT_RED; c <= CT_PURPLE; c++)
    if (!ColourPasses(c)) return false;
  return true;
}

void GRID_CompleteEffects() {
  // In the editor or in test play nothing changes: no effects, and the gems stay.
  if (GRID_Play.editorFlag || GRID_Play.testPlay) return;
  BoardState& b = GRID_Board;
  bool any = false;
  for (i32 i = 0; i < b.poolEnd; i++) {
    CellRecord& r = b.records[i];
    if (r.type == CT_FREE || r.type == CT_METAL) continue;
    any = true;
    CellRecord* l = GRID_Record(r.leader);
    // The leader's type is used when the leader is live, otherwise the record's own type.
    i32 t = l && l->type ? l->type : r.type;
    // The flash plays once per shape and the effect once per cell, centred on that cell.
    if (r.leader == i) PEV_Flash(GRID_CubeTypes[t].flash);
    if (GRID_CubeTypes[t].goneEffect) PEV_Effect(GRID_CubeTypes[t].completeEffect, r.x + 0.5f, r.y + 0.5f, -1);
  }
  if (any) {
    PEV_Flash(FLASH_INTRO);
    PEV_Sound("SND_COMPLETEFX");
  }
  b.savedGround[0] = b.groundR;
  b.savedGround[1] = b.groundG;
  b.savedGround[2] = b.groundB;
  b.savedSky[0] = b.skyR;
  b.savedSky[1] = b.skyG;
  b.savedSky[2] = b.skyB;
  // A non-zero lightFade starts GRID_UpdateDimming, which does nothing while it is 0.
  GRID_Play.lightFade = 0.001f;
  for (i32 i = 0; i < b.poolEnd; i++)
    if (b.records[i].type != CT_METAL) b.records[i].type = CT_FREE;
}

void GRID_UpdateDimming() {
  PlayState& p = GRID_Play;
  if (!p.complete || p.lightFade == 0) return;
  // lightFade reaches 1 after 14 seconds; the dimming stops growing at 0.75, after 10.5 seconds,
  // which leaves the colours at a quarter of the saved ones.
  p.lightFade += GRID_Input.frameSeconds / 14;
  if (p.lightFade > 1) p.lightFade = 1;
  f32 d = p.lightFade < 0.75f ? p.lightFade : 0.75f;
  BoardState& b = GRID_Board;
  b.groundR = b.savedGround[0] * (1 - d);
  b.groundG = b.savedGround[1] * (1 - d);
  b.groundB = b.savedGround[2] * (1 - d);
  b.skyR = b.savedSky[0] * (1 - d);
  b.skyG = b.savedSky[1] * (1 - d);
  b.skyB = b.savedSky[2] * (1 - d);
}

void GRID_UpdateComplete() {
  PlayState& p = GRID_Play;
  if (!p.complete) {
    // A start that found no level leaves an empty board, which must never complete.
    if (p.levelLoaded || p.testPlay) GRID_CheckComplete();
    return;
  }
  // Test play ends at completion, with no page.
  if (p.testPlay) return;
  if (p.completePageTimer < 0) {
    p.completePageTimer += GRID_Input.frameSeconds;
    return;
  }
  // Once a button has been pressed, the page is no longer sent.
  if (p.leave) return;
  p.completePageTimer += GRID_Input.frameSeconds;
  static const char* const kTitles[4] = {"TUTORIAL LEVEL %d\nCOMPLETED", "EASY LEVEL %d\nCOMPLETED",
                                         "CLASSIC LEVEL %d\nCOMPLETED", "TRICKY LEVEL %d\nCOMPLETED"};
  char title[64] = "", moves[64], time[64];
  // Level numbers show 1-based; a mode outside 0..3 leaves the title empty.
  if (p.mode >= 0 && p.mode < 4) std::snprintf(title, sizeof title, kTitles[p.mode], p.levelIndex + 1);
  // A completion before the start position's snapshot has taken no moves, not -1.
  i32 taken = UNDO_MovesTaken() < 0 ? 0 : UNDO_MovesTaken();
  std::snprintf(moves, sizeof moves, "MOVES TAKEN ... %d", taken);
  i32 secs = (i32)p.elapsedTime;
  // 125 seconds prints as 2:05.
  std::snprintf(time, sizeof time, "TIME TAKEN ... %d:%02d", secs / 60, secs % 60);
  const char* expert = taken <= p.expertGoal ? "EXPERT GOAL ACHIEVED !" : "EXPERT GOAL MISSED !";
  PuzzleEvent ev = {PEV_COMPLETE_PAGE, "PAG_COMPLETE", 3, 0, 0, 0, {title, moves, time, expert}, -1, 1};
  // The page is sent again every frame, and a non-zero button id sets leave.
  if (PEV_Send(ev) != 0) p.leave = 1;
}
