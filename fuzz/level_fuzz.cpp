// The level reader on arbitrary bytes: it must refuse or accept without reading past
// the block or writing outside the board. An accepted board is then played for a few
// moves through the frame logic (pointer, grab, drag, slides, runes, completion, undo),
// so hostile boards exercise the rules too. The moves come from the bytes after the
// last "END" when there are any, else from a generator seeded by the input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "puzzle/board.h"
#include "puzzle/complete.h"
#include "puzzle/grid.h"
#include "puzzle/level.h"
#include "puzzle/undo.h"

namespace {

struct MoveBytes {
  const uint8_t* data = nullptr;
  size_t size = 0, at = 0;
  uint32_t state = 0;
  uint8_t Next() {
    if (at < size) return data[at++];
    state = state * 1664525u + 1013904223u;
    return (uint8_t)(state >> 24);
  }
};

void Frame(f32 x, f32 y, bool held, bool pressed) {
  GRID_Input.pointX = x;
  GRID_Input.pointY = y;
  GRID_Input.held = held;
  GRID_Input.pressed = pressed;
  GRID_Input.frameSeconds = 1.0f / 30;
  GRID_Update();
  GRID_UpdateComplete();
}

void PlayMoves(MoveBytes& in) {
  const BoardState& b = GRID_Board;
  GRID_Play = PlayState{};
  GRID_Play.levelLoaded = 1;
  GRID_Input = GridInput{};
  GRID_ResetPlay();
  UNDO_Clear();
  GRID_Complete.nextColour = CT_RED;
  for (i32 i = 0; i < 8; i++) Frame(-1, -1, false, false);
  for (i32 move = 0; move < 4; move++) {
    const uint8_t a = in.Next(), c = in.Next(), path = in.Next();
    if (a == 0xFF) {  // now and then an undo instead of a move
      UNDO_Undo();
      continue;
    }
    // "DIM 1" reads as a board one cell wide and no rows high.
    f32 x = (f32)(a % (b.width > 0 ? b.width : 1)) + 0.5f, y = (f32)(c % (b.height > 0 ? b.height : 1)) + 0.5f;
    Frame(x, y, false, false);
    Frame(x, y, true, true);
    for (i32 step = 0; step < 1 + (path >> 6); step++) {
      const i32 d = (path >> (2 * step)) & 3;
      x += d == 0 ? 1 : d == 1 ? -1 : 0;
      y += d == 2 ? 1 : d == 3 ? -1 : 0;
      for (i32 f = 0; f < 6; f++) Frame(x, y, true, false);
    }
    for (i32 f = 0; f < 10; f++) Frame(x, y, false, false);
  }
  UNDO_Clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = false;
  if (!ready) {
    GRID_Init();
    ready = true;
  }
  // A copy of exactly the input, so any read past it is caught.
  std::vector<char> text(data, data + size);
  if (!GRID_ParseLevel(text.data(), (u32)text.size())) return 0;
  GRID_AssignDecalTextures();
  static char out[GRID_LEVEL_TEXT_MAX];
  GRID_FormatLevel(out, sizeof out);

  MoveBytes moves;
  for (size_t i = size; i >= 3; i--) {
    if (std::memcmp(data + i - 3, "END", 3) == 0) {
      moves.data = data + i;
      moves.size = size - i;
      break;
    }
  }
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < size; i++) hash = (hash ^ data[i]) * 16777619u;
  moves.state = hash;
  PlayMoves(moves);
  return 0;
}
