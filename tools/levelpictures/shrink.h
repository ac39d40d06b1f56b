// The level picture cut from a frame of the board and shrunk to its size.
#pragma once
#include <vector>

#include "core/types.h"

constexpr i32 SHRINK_SIZE = 128;

// A rectangle on the frame, in pixels, x0 < x1 and y0 < y1 (top row first).
struct ShrinkRect {
  f32 x0, y0, x1, y1;
};

// SHRINK_SIZE x SHRINK_SIZE pixels of R, G, B, A (opaque) from the w x h frame: the board
// with a narrow margin fills the upper nine tenths, the only part the level map shows,
// and the lower tenth goes on below it. The map shows that part at 4:3, so it is cut at
// 4:3 from the frame; each picture pixel is the mean of the frame pixels it covers.
std::vector<u8> SHRINK_BoardPicture(const u8* rgba, i32 w, i32 h, const ShrinkRect& board);
