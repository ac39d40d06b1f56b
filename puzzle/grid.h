// Groups, moves and dragging: the moving set, the step test, slides, move limits,
// hover, grab and drag, and the frame logic of the board.
#pragma once
#include "core/types.h"
#include "puzzle/board.h"

enum { GRID_SET_CAPACITY = 100, GRID_SET_LIMIT = 91 };

struct LinkPair {
  i32 a, b;  // leader indices
};

// What the board reads of the frame: the pointer's board point (from the play control),
// the left button, the scaled frame time and whether the game is paused.
struct GridInput {
  f32 pointX, pointY;
  u8 held, pressed;
  f32 frameSeconds;
  u8 paused;
};

struct GridState {
  i32 movingSet[GRID_SET_CAPACITY];
  i32 movingCount;
  LinkPair pairs[GRID_SET_CAPACITY];
  i32 pairCount;
  i32 single;
  i32 prevSet[GRID_SET_CAPACITY];
  i32 prevCount;
  LinkPair prevPairs[GRID_SET_CAPACITY];
  i32 prevPairCount;
  i32 prevSingle;
  f32 linkAlpha, fadingAlpha;
  LinkPair fadingPairs[GRID_SET_CAPACITY];
  i32 fadingPairCount;
  i32 fadingSingle;
  u8 hovered;
  i32 hoverX, hoverY;
  i32 hoverContent, hoverShape;
  i32 grabbedShape, grabbedContent;
  i32 grabOffsetX, grabOffsetY;
  u8 stepFlag;
  u8 slidingFlag;
  u8 moveStarted;
  i32 lockCount, lockShape, bumpShape, moveDx, moveDy;
  i32 runeQueue[GRID_MAX_CELLS];
  i32 runeCount;
  f32 countTimer, lockTimer;
  f32 gemClock;
  i32 frameIndex;
  u8 stepFrame;
  u8 petrify;  // blocks grab and drag while rows turn to metal (editor only)
  i32 petrifyRow;
  f32 petrifyTimer;
};

// Drawing beside the rules. With no view installed (the default) a frame runs the
// rules only; a view never writes the board.
struct GridView {
  void (*beforeRules)();  // lens flare and board camera
  void (*board)();        // board passes, after the hover test and before the slides advance
  void (*links)(i32 single, const LinkPair* pairs, i32 count, f32 alpha);
  void (*levelStart)();   // view state cleared by GRID_StartLevel
};
void GRID_SetView(const GridView* view);
const GridView* GRID_GetView();

extern GridState GRID_State;
extern GridInput GRID_Input;

void GRID_CollectMovingSet(CellRecord* record, CellRecord* from);
void GRID_AddLinkPair(CellRecord* a, CellRecord* b);
bool GRID_IsBlocking(CellRecord* content);
bool GRID_CanCubeMove(CellRecord* shape, i32 dx, i32 dy);
void GRID_StartSlide(CellRecord* leader, i32 dx, i32 dy);
void GRID_MoveSet(i32 dx, i32 dy);
void GRID_UpdateHoverGroup();
void GRID_Update();

// Empties the moving set and pairs, advances the stamp and collects from `shape`.
void GRID_CollectFrom(CellRecord* shape);
// Steps 9 to 12 of the frame: slides advance by dt, the cell map is rebuilt, move
// limits count, the lock and bump checks run in a step frame and the runes act.
void GRID_AdvanceSlides(f32 dt);
// Resets the lists, stamp, flags, rune queue, remembered move and timers at level start.
void GRID_ResetPlay();
// Drops the hover and the grab when they name this record or this leader.
void GRID_DropShapeRefs(i32 record, i32 leader);
// Releases the grab and forgets the hovered and collected shapes.
void GRID_DropGrab();
// The undo stack (see undo.h), reset by GRID_Init.
void UNDO_Reset();
