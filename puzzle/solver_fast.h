// The solver's own successor generator: the board as a list of shapes and a cell
// map, packed into a fixed-size bit key per search, and drags played on it without
// the game's frame logic. It follows the game's rules exactly; a differential test
// holds it to them.
#pragma once
#include <string>
#include <vector>

#include "core/types.h"
#include "puzzle/board.h"

enum { SFAST_NO_SHAPE = 0xFFFF, SFAST_MAX_MEMBERS = 91 };

struct SFastShape {
  u8 x, y, w, h;
  u8 type;
  i8 cmoves;  // 0 unlimited, n > 0 moves left, -1 frozen
  u8 size;    // index into the level's shape sizes
};

struct SFastBoard {
  i32 count;  // shapes in use, sorted by leader cell
  SFastShape shapes[GRID_MAX_CELLS];
  u16 owner[GRID_MAX_CELLS];  // shape on each cell, SFAST_NO_SHAPE when none
  u8 floor[GRID_MAX_CELLS];
};

// What stays fixed during one search: the board's size and starting floor, the shape
// classes (type, size and move limit) a shape can take, and the key layout.
struct SFastLevel {
  i32 width, height, cells;
  u8 floor[GRID_MAX_CELLS];
  i16 wallBit[GRID_MAX_CELLS];  // key bit of each starting wall cell, -1 for floor
  i32 wallBits;                 // 0 when no Bomb can open a wall
  i16 leaderBit[GRID_MAX_CELLS];   // key bit of each cell a shape's leader can stand on, -1 none
  u16 leaderCell[GRID_MAX_CELLS];  // the cell of each such bit
  i32 leaderBits;
  i32 classBits, slots;            // an entry is cell << classBits | class
  i32 keyBytes;
  std::vector<u8> sizeW, sizeH;
  std::vector<SFastShape> classes;  // type, w, h, cmoves and size of each class
  std::vector<u16> classOf;         // by (size, type, cmoves + 1); 0xFFFF none
  i32 cmSpan;
};

// One successor of a board, as the expansion reports it.
struct SFastMove {
  const u8* key;   // level.keyBytes bytes
  bool complete;   // the successor completes the level
  i32 grabCell;    // leader cell of the grabbed shape before the drag
  i32 node, dir;   // for SFAST_StepsOf while the expansion runs
  u8 again;        // the dragged group's shape (successor's order) when dragging it
                   // again can only meet boards one drag from this one; 0xFF none
};

struct SFastScratch;

// Prepares a search of the board as GRID_Board holds it. False when the board is
// outside what the generator models (more gems than a group can hold, move limits
// beyond a byte): such a board is searched through the rules.
bool SFAST_Prepare(SFastLevel* level);
// Packs a board into its key and unpacks it (keys are level.keyBytes long).
void SFAST_Encode(const SFastLevel& level, const SFastBoard& board, u8* key);
void SFAST_Decode(const SFastLevel& level, const u8* key, SFastBoard* board);
// The board GRID_Board holds, in the generator's form.
void SFAST_FromGrid(const SFastLevel& level, SFastBoard* board);
// True when every gem colour is absent or two or more shapes touching as one group.
bool SFAST_IsComplete(const SFastBoard& board);

SFastScratch* SFAST_NewScratch(const SFastLevel& level);
void SFAST_FreeScratch(SFastScratch* scratch);

// Calls `emit` for every board one drag makes from `board` (each drag search's boards
// in breadth-first order, groups in shape order), leaving out the group of shape
// `skip` (a move's `again`, or -1) whose boards the search has met. A drag that ends where it began is
// not a move. The board must not be complete (a search stops at a complete one).
// `emit` returns false to stop; Expand then returns false.
typedef bool (*SFastEmit)(const SFastMove& move, void* user);
bool SFAST_Expand(const SFastLevel& level, const SFastBoard& board, i32 skip, SFastScratch* scratch,
                  SFastEmit emit, void* user);
// The steps (L R U D) of the drag that led to the move being emitted.
std::string SFAST_StepsOf(const SFastScratch* scratch, i32 node, i32 dir);

// Plays one drag: grab the shape on cell (x, y), step by the letters until a step
// cannot be taken or the grabbed shape is gone. False when no shape is there.
bool SFAST_PlayDrag(const SFastLevel& level, SFastBoard* board, SFastScratch* scratch, i32 x, i32 y,
                    const char* steps, i32* stepsTaken);
// The board in the form SOLVE_Key(true) gives, to compare with the rules.
std::string SFAST_CanonicalKey(const SFastLevel& level, const SFastBoard& board);
