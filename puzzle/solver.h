// The level tool's search: the fewest moves (drags) that complete the board, by
// breadth-first search over canonical board states. One move is one drag: the
// grabbed group steps cell by cell along any path, collected again after each step,
// until release; a rune that removes the grabbed shape ends the drag.
#pragma once
#include <string>
#include <vector>

#include "core/types.h"

struct SolveMove {
  i32 x, y;           // the grabbed cell
  std::string steps;  // L R U D (U towards larger y)
};

struct SolveResult {
  bool found;
  bool boundReached;
  i32 moves;
  i32 depthReached;
  std::vector<SolveMove> path;
  u64 states;  // distinct board states reached
};

// Searches from the board as it stands; stops after `maxStates` states.
SolveResult SOLVE_Run(u64 maxStates);

// Plays one drag on the board through the rules: grab the shape on cell (x, y) and
// step it by the letters. Returns false when no shape is there or a letter is not one
// of L R U D. `stepsTaken` counts the steps made (a step that cannot be taken, or a
// rune that ends the drag, stops the move).
bool SOLVE_PlayMove(i32 x, i32 y, const char* steps, i32* stepsTaken);

// A canonical key of the board's floor and shapes (with or without move limits).
std::string SOLVE_Key(bool withLimits);
