/*
 * Loads a level onto the game's own board and camera so each cell centre can be projected to
 * fractions of the 800 x 600 back buffer, and turns a stored solution's "x y steps" lines into
 * scripted drags. A BoardView must be built before Cell is called, because Cell projects through
 * the camera state that the constructor leaves set.
 */
#include "support/e2e_board.h"

#include <sstream>

#include "core/config.h"
#include "graphics/camera.h"
#include "graphics/device.h"
#include "puzzle/board.h"
#include "puzzle/level.h"
#include "puzzle/view_board.h"

namespace e2e {

BoardView::BoardView(const std::string& levelId) {
  const std::string text = ReadText(Manifest()["LEV_" + levelId]);
  GRID_Init();
  // ok() reports whether this parse succeeded; the camera below is set up either way.
  ok_ = GRID_ParseLevel(text.data(), (u32)text.size());
  g_Display.width = 800;
  g_Display.height = 600;
  DEV_SetViewport(800, 600);
  GRID_Play.levelFade = 0;
  GRID_Play.lightFade = 0;
  GRID_SetBoardCamera();
  CAM_Update();
}

Point BoardView::Cell(int x, int y) const {
  // The 0.5 offsets reach a cell's centre: cell (2, 3) projects the world point (2.5, 3.5, 0).
  Vec3 in{x + 0.5f, y + 0.5f, 0.0f}, out;
  CAM_Project(&in, &out);
  return {out.x / 800.0f, out.y / 600.0f};
}

std::string StoredMoves(const std::string& levelId) {
  return ReadText(fs::path(ZB_SOURCE_DIR) / "content/levels" / (levelId + ".moves"));
}

std::string FirstMove(const std::string& levelId) {
  std::string first;
  std::getline(std::istringstream(StoredMoves(levelId)), first);
  return first;
}

void Drag(Script& s, const BoardView& board, int x, int y, const std::string& steps) {
  s.Move(board.Cell(x, y), s.Frame());
  s.Line(s.Frame() + 3, "down left");
  s.Wait(5);
  for (char c : steps) {
    // From (1, 1), the steps "RRU" lead through (2, 1) and (3, 1) to (3, 2); any other letter
    // leaves the position unchanged but still moves and waits.
    x += c == 'R' ? 1 : c == 'L' ? -1 : 0;
    y += c == 'U' ? 1 : c == 'D' ? -1 : 0;
    s.Move(board.Cell(x, y), s.Frame());
    s.Wait(12);  // a cell's slide takes a seventh of a second
  }
  s.Line(s.Frame(), "up left");
  s.Wait(24);  // the board settles and the move is counted
}

void Play(Script& s, const BoardView& board, const std::string& moves) {
  std::istringstream lines(moves);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    int x, y;
    std::string steps;
    // A line that does not read as two integers and a word is skipped.
    if (in >> x >> y >> steps) Drag(s, board, x, y, steps);
  }
}

}  // namespace e2e
