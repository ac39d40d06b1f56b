// Board points for end-to-end runs: where the game's own board camera shows each cell
// of a level at play, and the drags of a stored solution as scripted mouse input.
#pragma once
#include <string>

#include "support/e2e_harness.h"

namespace e2e {

// Where the game's board camera shows the centre of each cell of a level at play
// (level faded in, no completion light), on the 800 x 600 back buffer.
class BoardView {
 public:
  explicit BoardView(const std::string& levelId);
  bool ok() const { return ok_; }
  Point Cell(int x, int y) const;

 private:
  bool ok_ = false;
};

// A level's stored solution, one drag a line ("x y steps"); empty when missing.
std::string StoredMoves(const std::string& levelId);
// The first drag of it.
std::string FirstMove(const std::string& levelId);

// One drag of a stored solution: grab the shape on (x, y), then lead it cell by cell.
void Drag(Script& s, const BoardView& board, int x, int y, const std::string& steps);
// Every drag of `moves`, one a line.
void Play(Script& s, const BoardView& board, const std::string& moves);

}  // namespace e2e
