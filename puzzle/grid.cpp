/*
 * Runs the board's per-frame play logic. It tracks the cell under the pointer and collects the
 * group of joined shapes that would move with the hovered or grabbed shape. It steps that group
 * toward the pointer one cell at a time, advances slide offsets, rebuilds the cell map and plays
 * the count, lock and bump sounds. The moving set, link pairs and single-shape id in GRID_State
 * are shared by collection, the step test and link drawing. Previous and fading copies let old
 * links fade out while new ones fade in. Records are named by index, with GRID_NONE for none.
 */
#include "puzzle/grid.h"

#include <cmath>
#include <cstring>

#include "puzzle/complete.h"
#include "puzzle/events.h"
#include "puzzle/runes.h"
#include "puzzle/undo.h"

GridState GRID_State;
GridInput GRID_Input;
static const GridView* s_view = nullptr;

void GRID_SetView(const GridView* view) { s_view = view; }
const GridView* GRID_GetView() { return s_view; }

// A slide offset grows by dt*7, so one cell step takes about 1/7 second. Links fade in over 0.15 s
// (1/6.666667) and fade out over 0.35 s (1/2.857143).
static const f32 kSlideSpeed = 7.0f;
static const f32 kLinkIn = 6.666667f;
static const f32 kLinkOut = 2.857143f;

// Links are unordered, so a pair already listed in either order is skipped. Nothing is added once
// GRID_SET_LIMIT pairs exist.
void GRID_AddLinkPair(CellRecord* a, CellRecord* b) {
  GridState& s = GRID_State;
  if (s.pairCount >= GRID_SET_LIMIT) return;
  i32 ia = GRID_Index(a), ib = GRID_Index(b);
  for (i32 i = 0; i < s.pairCount; i++)
    if ((s.pairs[i].a == ia && s.pairs[i].b == ib) || (s.pairs[i].a == ib && s.pairs[i].b == ia)) return;
  s.pairs[s.pairCount++] = {ia, ib};
}

// Depth-first walk. The leader of r joins the set once per stamp. If its type has CF_JOINS, every
// cell touching its rectangle on the four sides is visited. A neighbour of a different type from
// the shape it was reached from is neither linked nor collected, so a group holds one type only.
void GRID_CollectMovingSet(CellRecord* r, CellRecord* from) {
  GridState& s = GRID_State;
  const BoardState& b = GRID_Board;
  if (s.movingCount >= GRID_SET_LIMIT || !r) return;
  r = GRID_LeaderOf(r);
  if (from) {
    if (r == from || r->type != from->type) return;
    GRID_AddLinkPair(r, from);
  }
  // The stamp marks shapes already visited in this collection. A shape still sliding is linked for
  // drawing but never added to the set.
  if (r->stamp == b.stamp || r->slideX != 0 || r->slideY != 0) return;
  s.movingSet[s.movingCount++] = GRID_Index(r);
  r->stamp = b.stamp;
  if (!(GRID_CubeTypes[r->type].flags & CF_JOINS)) return;
  i32 x = r->x, y = r->y, w = r->w, h = r->h;
  for (i32 cx = x; cx < x + w; cx++) {
    if (y + h < b.height) GRID_CollectMovingSet(GRID_CellContent(cx, y + h), r);
    if (y - 1 >= 0) GRID_CollectMovingSet(GRID_CellContent(cx, y - 1), r);
  }
  for (i32 cy = y; cy < y + h; cy++) {
    if (x + w < b.width) GRID_CollectMovingSet(GRID_CellContent(x + w, cy), r);
    if (x - 1 >= 0) GRID_CollectMovingSet(GRID_CellContent(x - 1, cy), r);
  }
}

// The stamp must advance before the walk, or marks from the last collection would keep shapes out.
void GRID_CollectFrom(CellRecord* shape) {
  GRID_NextStamp();
  GRID_State.movingCount = 0;
  GRID_State.pairCount = 0;
  GRID_CollectMovingSet(shape, nullptr);
}

static bool InMovingSet(i32 leader) {
  for (i32 i = 0; i < GRID_State.movingCount; i++)
    if (GRID_State.movingSet[i] == leader) return true;
  return false;
}

// Only content outside the moving set blocks, so members of one group may step into each other's
// cells. An empty cell never blocks.
bool GRID_IsBlocking(CellRecord* content) {
  if (!content) return false;
  return !InMovingSet(GRID_Index(GRID_LeaderOf(content)));
}

// Refuses a sliding record, a leader whose move count has run out (-1), a leader not at rest, the
// board edge, or any wall or foreign shape in front. Only the cells ahead of the leading edge are
// tested. For example, a leader at x=2 with w=3 moving right gives col=4 and tests column 5 on
// each of its rows.
bool GRID_CanCubeMove(CellRecord* s, i32 dx, i32 dy) {
  if (!s || s->slideX != 0 || s->slideY != 0) return false;
  if (s->leader == GRID_Index(s) && s->cmoves == -1) return false;
  CellRecord* l = GRID_LeaderOf(s);
  if (!GRID_IsCubeAtRest(l)) return false;
  const BoardState& b = GRID_Board;
  i32 col = dx > 0 ? l->x + l->w - 1 : l->x;
  i32 row = dy > 0 ? l->y + l->h - 1 : l->y;
  if ((dx < 0 && col == 0) || (dx > 0 && col == b.width - 1)) return false;
  if ((dy < 0 && row == 0) || (dy > 0 && row == b.height - 1)) return false;
  if (dy != 0) {
    for (i32 cx = l->x; cx < l->x + l->w; cx++)
      if (!GRID_IsFloor(cx, row + dy) || GRID_IsBlocking(GRID_CellContent(cx, row + dy))) return false;
  } else {
    for (i32 cy = l->y; cy < l->y + l->h; cy++)
      if (!GRID_IsFloor(col + dx, cy) || GRID_IsBlocking(GRID_CellContent(col + dx, cy))) return false;
  }
  return true;
}

void GRID_StartSlide(CellRecord* leader, i32 dx, i32 dy) {
  // A tiny offset in the move's sign marks the record as sliding, so AdvanceAxis starts moving it
  // next frame.
  f32 sx = dx > 0 ? 0.01f : dx < 0 ? -0.01f : 0.0f;
  f32 sy = dy > 0 ? 0.01f : dy < 0 ? -0.01f : 0.0f;
  i32 li = GRID_Index(leader);
  if (leader->leader == GRID_NONE) {
    leader->slideX = sx;
    leader->slideY = sy;
    return;
  }
  BoardState& b = GRID_Board;
  // Every live record naming this index as its leader gets the same offset, so a whole shape
  // slides together.
  for (i32 i = 0; i < b.poolEnd; i++) {
    CellRecord& r = b.records[i];
    if (r.type != 0 && r.leader == li) {
      r.slideX = sx;
      r.slideY = sy;
    }
  }
}

// All or nothing: the whole set is tested before any slide starts. A started slide would make
// later members fail GRID_CanCubeMove. The first member, the size and the direction are kept for
// the lock and bump checks after the step.
void GRID_MoveSet(i32 dx, i32 dy) {
  GridState& s = GRID_State;
  for (i32 i = 0; i < s.movingCount; i++)
    if (!GRID_CanCubeMove(GRID_Record(s.movingSet[i]), dx, dy)) return;
  if (s.movingCount == 0) return;
  s.moveStarted = 1;
  for (i32 i = 0; i < s.movingCount; i++) GRID_StartSlide(GRID_Record(s.movingSet[i]), dx, dy);
  s.lockCount = s.movingCount;
  s.lockShape = s.movingSet[0];
  s.bumpShape = s.movingSet[0];
  s.moveDx = dx;
  s.moveDy = dy;
}

// Advances one slide offset; true when the record finished its step.
static bool AdvanceAxis(f32& slide, i32& pos, f32 dt) {
  // For example, slide 0.9 with dt 1/60 becomes about 1.017, so the offset resets to 0 and pos
  // advances by one.
  if (slide > 0) {
    slide += dt * kSlideSpeed;
    if (slide >= 1.0f) {
      slide = 0;
      pos += 1;
      return true;
    }
  } else if (slide < 0) {
    slide -= dt * kSlideSpeed;
    if (slide <= -1.0f) {
      slide = 0;
      pos -= 1;
      return true;
    }
  }
  return false;
}

// A rune record that has fully stopped is queued for GRID_ProcessRunes. stepFlag lets the hover
// group recollect from the grabbed shape, and stepFrame triggers the lock and bump checks. A
// limited leader counts down with a count sound after 0.1 s. At zero it becomes -1, which
// GRID_CanCubeMove treats as locked, and the lock sound follows.
static void FinishStep(i32 i, CellRecord& r) {
  GridState& s = GRID_State;
  if ((GRID_CubeTypes[r.type].flags & CF_RUNE) && r.slideX == 0 && r.slideY == 0 && s.runeCount < GRID_MAX_CELLS)
    s.runeQueue[s.runeCount++] = i;
  s.stepFlag = 1;
  s.stepFrame = 1;
  if (r.leader == i && r.cmoves > 0) {
    r.cmoves--;
    s.countTimer = 0.1f;
    if (r.cmoves == 0) {
      r.cmoves = -1;
      s.lockTimer = 0.1f;
    }
  }
}

// Recollecting from the moved shape plays the lock sound when the group now holds more than one
// shape and more than moved. Recollecting from the bump shape plays the bump sound when the group
// could not take another step the same way. Both checks are cleared so they run once per move.
static void LockAndBumpChecks() {
  GridState& s = GRID_State;
  CellRecord* lock = GRID_Record(s.lockShape);
  if (s.lockCount && lock && lock->type) {
    GRID_CollectFrom(lock);
    if (s.movingCount > 1 && s.movingCount > s.lockCount) PEV_Sound("SND_LOCKED");
  }
  s.lockCount = 0;
  s.lockShape = GRID_NONE;
  CellRecord* bump = GRID_Record(s.bumpShape);
  if (bump && bump->type) {
    GRID_CollectFrom(bump);
    for (i32 i = 0; i < s.movingCount; i++) {
      if (!GRID_CanCubeMove(GRID_Record(s.movingSet[i]), s.moveDx, s.moveDy)) {
        PEV_Sound("SND_BUMP");
        break;
      }
    }
  }
  s.bumpShape = GRID_NONE;
  s.moveDx = s.moveDy = 0;
}

void GRID_AdvanceSlides(f32 dt) {
  GridState& s = GRID_State;
  BoardState& b = GRID_Board;
  // The map is rebuilt each frame from resting records only. A sliding record holds no cell until
  // it stops, and each resting record writes just its own x,y cell.
  for (i32 i = 0; i < b.width * b.height; i++) b.cellMap[i] = GRID_NONE;
  s.slidingFlag = 0;
  s.stepFrame = 0;
  for (i32 i = 0; i < b.poolEnd; i++) {
    CellRecord& r = b.records[i];
    if (r.type == 0) continue;
    bool done = AdvanceAxis(r.slideX, r.x, dt);
    // Y advances only when X is not sliding, and not in the frame an X step finished.
    if (!done && r.slideX == 0) done = AdvanceAxis(r.slideY, r.y, dt);
    if (done) FinishStep(i, r);
    if (r.slideX == 0 && r.slideY == 0) {
      if (GRID_OnBoard(r.x, r.y)) b.cellMap[r.y * b.width + r.x] = (i16)i;
    } else {
      s.slidingFlag = 1;
    }
  }
  if (s.slidingFlag) PEV_LoopOn(GRID_Play.slideLoop);
  if (s.stepFrame) LockAndBumpChecks();
  GRID_ProcessRunes();
}

static void HandOverToFading() {
  GridState& s = GRID_State;
  // A fade already brighter than the current links is kept rather than replaced.
  if (s.linkAlpha <= s.fadingAlpha) return;
  s.fadingAlpha = s.linkAlpha;
  s.fadingSingle = s.prevSingle;
  std::memcpy(s.fadingPairs, s.prevPairs, sizeof s.fadingPairs);
  s.fadingPairCount = s.prevPairCount;
}

// Without a held grab, or on a press or after completion, the last set is saved as prev and
// recollected from the hovered shape. While grabbed, it recollects from the grabbed shape only
// after a step finished and all slides stopped. single names the shape when exactly one was
// collected.
void GRID_UpdateHoverGroup() {
  GridState& s = GRID_State;
  const GridInput& in = GRID_Input;
  // A press collects afresh from the shape under the pointer, so the grab never takes
  // the group of the previous frame's pointer position.
  bool idle = !in.held || GRID_Play.complete || in.pressed;
  if (idle) {
    std::memcpy(s.prevSet, s.movingSet, sizeof s.prevSet);
    s.prevCount = s.movingCount;
    std::memcpy(s.prevPairs, s.pairs, sizeof s.prevPairs);
    s.prevPairCount = s.pairCount;
    s.prevSingle = s.single;
    s.movingCount = 0;
    s.pairCount = 0;
    // While rows petrify, nothing is collected, so no group can be grabbed.
    CellRecord* h = s.petrify ? nullptr : GRID_Record(s.hoverShape);
    if (h && (GRID_CubeTypes[h->type].flags & CF_GRABBABLE)) GRID_CollectFrom(h);
    s.single = s.movingCount == 1 ? s.hoverShape : GRID_NONE;
  } else if (s.stepFlag && !s.slidingFlag) {
    s.stepFlag = 0;
    s.movingCount = 0;
    s.pairCount = 0;
    CellRecord* g = s.petrify ? nullptr : GRID_Record(s.grabbedShape);
    if (g && (GRID_CubeTypes[g->type].flags & CF_GRABBABLE)) GRID_CollectFrom(g);
    s.single = s.movingCount == 1 ? s.grabbedShape : GRID_NONE;
  }
  f32 dt = in.frameSeconds;
  if (s.movingCount == 0 && s.single == GRID_NONE) {
    HandOverToFading();
    s.linkAlpha = 0;
  } else {
    if (idle) {
      bool changed = false;
      // For example, prev {3,5,7} and now {3,5} counts as unchanged, since only members missing
      // from prev count. Now {3,9} counts as changed and restarts the fade-in from zero.
      if (s.movingCount == 1 && s.prevCount == 1) {
        changed = s.single != s.prevSingle;
      } else {
        for (i32 i = 0; i < s.movingCount && !changed; i++) {
          bool found = false;
          for (i32 j = 0; j < s.prevCount; j++) found = found || s.prevSet[j] == s.movingSet[i];
          changed = !found;
        }
      }
      if (changed) {
        HandOverToFading();
        s.linkAlpha = 0;
      }
    }
    s.linkAlpha += dt * kLinkIn;
    if (s.linkAlpha > 1) s.linkAlpha = 1;
  }
  bool drawCurrent = s.movingCount != 0 || s.single != GRID_NONE;
  if (drawCurrent && s_view && s_view->links) s_view->links(s.single, s.pairs, s.pairCount, s.linkAlpha);
  // The fading links keep drawing until their alpha reaches zero.
  if (s.fadingAlpha != 0) {
    s.fadingAlpha -= dt * kLinkOut;
    if (s.fadingAlpha <= 0) s.fadingAlpha = 0;
    else if (s_view && s_view->links) s_view->links(s.fadingSingle, s.fadingPairs, s.fadingPairCount, s.fadingAlpha);
  }
}

void GRID_DropGrab() {
  GridState& s = GRID_State;
  s.grabbedShape = s.grabbedContent = GRID_NONE;
  s.hoverContent = s.hoverShape = GRID_NONE;
  s.stepFlag = 0;
  s.movingCount = 0;
  s.pairCount = 0;
  s.single = GRID_NONE;
}

void GRID_DropShapeRefs(i32 record, i32 leader) {
  GridState& s = GRID_State;
  // A match on either index clears both fields of the hover or grab pair together.
  auto hits = [&](i32 v) { return v != GRID_NONE && (v == record || v == leader); };
  if (hits(s.hoverShape) || hits(s.hoverContent)) s.hoverShape = s.hoverContent = GRID_NONE;
  if (hits(s.grabbedShape) || hits(s.grabbedContent)) s.grabbedShape = s.grabbedContent = GRID_NONE;
}

void GRID_ResetPlay() {
  GridState& s = GRID_State;
  s.movingCount = s.pairCount = s.prevCount = s.prevPairCount = s.fadingPairCount = 0;
  s.single = s.prevSingle = s.fadingSingle = GRID_NONE;
  GRID_Board.stamp = 1;
  s.stepFlag = 0;
  s.runeCount = 0;
  s.lockCount = 0;
  s.lockShape = s.bumpShape = GRID_NONE;
  s.moveDx = s.moveDy = 0;
  s.countTimer = s.lockTimer = 0;
}

static void UpdateHover() {
  GridState& s = GRID_State;
  const BoardState& b = GRID_Board;
  s.hovered = 0;
  s.hoverContent = s.hoverShape = GRID_NONE;
  f32 px = GRID_Input.pointX, py = GRID_Input.pointY;
  for (i32 cy = 0; cy < b.height; cy++) {
    for (i32 cx = 0; cx < b.width; cx++) {
      // The tests are strict, so a pointer exactly on a cell border hovers no cell. A wall cell
      // sets the position but no content.
      if (!(cx < px && px < cx + 1 && cy < py && py < cy + 1)) continue;
      s.hovered = 1;
      s.hoverX = cx;
      s.hoverY = cy;
      if (b.floor[cy * b.width + cx]) {
        CellRecord* c = GRID_CellContent(cx, cy);
        s.hoverContent = GRID_Index(c);
        s.hoverShape = GRID_Index(GRID_LeaderOf(c));
      }
    }
  }
}

static void TickTimer(f32& timer, const char* sound, f32 dt) {
  // Zero means idle. A running timer plays its sound once as it reaches zero, after about six
  // frames at 60 fps for 0.1.
  if (timer == 0) return;
  timer -= dt;
  if (timer <= 0) {
    timer = 0;
    PEV_Sound(sound);
  }
}

// The grab point is the grabbed leader's position plus the offset taken at press. The axis farther
// from the pointer is tried first, and the other only if no move started. For example, grab point
// (4,2) and pointer (6.5,2.3) give ex=2.5 > ey=0.3, so MoveSet(1,0) is tried.
static void Drag() {
  GridState& s = GRID_State;
  const GridInput& in = GRID_Input;
  if (s.movingCount == 0 || s.slidingFlag || s.petrify) return;
  if (!in.held) {
    s.stepFlag = 0;
    s.grabbedShape = s.grabbedContent = GRID_NONE;
    return;
  }
  CellRecord* g = GRID_Record(s.grabbedShape);
  if (GRID_Play.complete || !g) return;
  s.moveStarted = 0;
  i32 gx = g->x + s.grabOffsetX, gy = g->y + s.grabOffsetY;
  f32 ex = std::fabs((f32)gx - in.pointX), ey = std::fabs((f32)gy - in.pointY);
  i32 tx = (i32)in.pointX, ty = (i32)in.pointY;
  auto tryY = [&] {
    if (gy < ty) GRID_MoveSet(0, 1);
    else if (gy > ty) GRID_MoveSet(0, -1);
  };
  auto tryX = [&] {
    if (gx < tx) GRID_MoveSet(1, 0);
    else if (gx > tx) GRID_MoveSet(-1, 0);
  };
  if (ex <= ey) {
    tryY();
    if (s.moveStarted) return;
    tryX();
  } else {
    tryX();
    if (s.moveStarted) return;
    tryY();
  }
}

// Slides advance before the group is recollected, so a finished step is seen the same frame. The
// grab is taken only after the press frame's group was collected from the hovered shape, and it
// needs that set to be non-empty.
void GRID_Update() {
  GridState& s = GRID_State;
  const GridInput& in = GRID_Input;
  f32 dt = in.frameSeconds;
  GRID_UpdateDimming();
  if (s_view && s_view->beforeRules) s_view->beforeRules();
  UNDO_Update();
  TickTimer(s.countTimer, "SND_NUMBERCOUNT", dt);
  TickTimer(s.lockTimer, "SND_NUMBERLOCK", dt);
  if (!in.paused && !GRID_Play.complete) GRID_Play.elapsedTime += dt;
  s.gemClock += dt * 30;
  // gemClock counts 30 per second, and frameIndex cycles 0 to 63.
  s.frameIndex = (i32)s.gemClock % 64;
  UpdateHover();
  if (s_view && s_view->board) s_view->board();
  GRID_AdvanceSlides(dt);
  if (!GRID_Play.editorFlag) {
    GRID_UpdateHoverGroup();
    CellRecord* h = GRID_Record(s.hoverShape);
    if (in.pressed && !GRID_Play.complete && !s.petrify && h && s.movingCount > 0) {
      s.grabbedShape = s.hoverShape;
      s.grabbedContent = s.hoverContent;
      // The offset is the pointer's cell relative to the leader's origin. For example, pointer x
      // 5.7 with leader x 4 gives 1.
      s.grabOffsetX = (i32)in.pointX - h->x;
      s.grabOffsetY = (i32)in.pointY - h->y;
      s.stepFlag = 0;
    }
    Drag();
  }
  if (!in.held || GRID_Play.complete) {
    s.grabbedShape = s.grabbedContent = GRID_NONE;
    s.stepFlag = 0;
  }
}
