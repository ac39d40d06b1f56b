// The level tool's search: the fewest moves (drags) that complete the board, by
// breadth-first search over canonical board states. One move is one drag: the
// grabbed group steps cell by cell along any path, collected again after each step,
// until release; a rune that removes the grabbed shape ends the drag.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "core/types.h"

// The hash of a board's key (any byte string): eight bytes at a time, then a final mix so
// that the low and the high bits both spread well (tables take both).
inline u64 SOLVE_HashKey(const void* key, i32 n) {
  const u8* p = static_cast<const u8*>(key);
  u64 h = 0x9E3779B97F4A7C15ull ^ (u64)n;
  i32 i = 0;
  for (; i + 8 <= n; i += 8) {
    u64 v;
    std::memcpy(&v, p + i, 8);
    h = (h ^ v) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
  }
  u64 v = 0;
  std::memcpy(&v, p + i, (size_t)(n - i));
  h = (h ^ v) * 0x94D049BB133111EBull;
  h ^= h >> 32;
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 29);
}

struct SolveMove {
  i32 x, y;           // the grabbed cell
  std::string steps;  // L R U D (U towards larger y)
};

struct SolveResult {
  bool found = false;
  bool boundReached = false;
  i32 moves = 0;
  i32 depthReached = 0;  // every board within this many moves was searched
  std::vector<SolveMove> path;
  u64 states = 0;      // distinct board states reached
  f64 seconds = 0;
  u64 storeBytes = 0;  // memory of the stored states at the end
  u64 storeKeyBytes = 0, storeTableBytes = 0;  // of which their keys, and the hash table
  i32 threads = 1;
  bool rules = false;  // searched through the game's rule frame (a board the fast generator leaves out)
};

struct SolveProgress {
  i32 depth;  // the layer just searched
  u64 states;
  f64 seconds;
};

struct SolveOptions {
  u64 maxStates = 20000000;
  i32 threads = 1;  // 0: one a core; big layers are split across them
  u32 parallelLayer = 4096;  // smaller layers stay on one thread
  void (*progress)(const SolveProgress& p, void* user) = nullptr;
  void* user = nullptr;
};

// Searches from the board as it stands (GRID_Board is left as it was). The answer
// does not depend on the number of threads.
SolveResult SOLVE_RunWith(const SolveOptions& options);
// One thread, no progress reports.
SolveResult SOLVE_Run(u64 maxStates);
// The same search through the game's own frame logic: the reference for the fast one.
SolveResult SOLVE_RunRules(u64 maxStates);

// Plays one drag on the board through the rules: grab the shape on cell (x, y) and
// step it by the letters. Returns false when no shape is there or a letter is not one
// of L R U D. `stepsTaken` counts the steps made (a step that cannot be taken, or a
// rune that ends the drag, stops the move).
bool SOLVE_PlayMove(i32 x, i32 y, const char* steps, i32* stepsTaken);

// A canonical key of the board's floor and shapes (with or without move limits).
std::string SOLVE_Key(bool withLimits);
