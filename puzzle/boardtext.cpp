/*
 * Converts between the board and its ASCII form. BTXT_Read splits the text into rows and a limits
 * line and finds the cell width from the first row's length and the row count. It then marks walls
 * and gathers each id's cells into a bounding box with a cell count. Last, it places the shapes
 * bottom-left first and applies the limits. BTXT_Write numbers the shapes in pool order and prints
 * the rows top first from the cell map, since board y grows upward and text row r of H is y =
 * H-1-r.
 */
#include "puzzle/boardtext.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <vector>

#include "puzzle/board.h"
#include "puzzle/events.h"

namespace {

// Indexed by type id; TypeOfLetter starts at 1, so '?' never reads as a type.
const char kLetters[CT_COUNT] = {'?', 'M', 'R', 'G', 'B', 'Y', 'P', '+', '-', '*', 'r', 'g', 'b', 'y', 'p'};
// 62 id characters; BTXT_Write takes the count from sizeof, less the terminator.
const char kIds[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

i32 TypeOfLetter(char c) {
  for (i32 t = 1; t < CT_COUNT; t++)
    if (kLetters[t] == c) return t;
  return 0;
}

struct Span {
  i32 type;
  i32 x0, y0, x1, y1;
  i32 cells;
};

}  // namespace

char BTXT_Letter(i32 type) { return type > 0 && type < CT_COUNT ? kLetters[type] : '?'; }

bool BTXT_IsAscii(const char* text) {
  while (*text == ' ' || *text == '\n' || *text == '\r' || *text == '\t') text++;
  // Fewer than two characters after the leading whitespace is never taken as the ASCII form.
  if (text[0] == 0 || text[1] == 0) return false;
  if ((text[0] == '.' && text[1] == '.') || (text[0] == '#' && text[1] == '#')) return true;
  // A type letter followed by two non-space characters counts as a board row, unless the text
  // starts with SEED or DIM.
  return TypeOfLetter(text[0]) != 0 && text[1] != ' ' && text[2] != ' ' && std::strncmp(text, "SEED", 4) &&
         std::strncmp(text, "DIM", 3);
}

namespace {

// The cell width of rows `size` characters long, `rows` high: 2 (one-character ids) or
// 3 (two-character ids, for boards of more shapes than one character can name). The
// height rule leaves at most one width that fits; 0 when none does.
i32 CellWidth(i32 size, i32 rows) {
  for (i32 cw = 2; cw <= 3; cw++) {
    i32 w = size / cw;
    // A 20-character row with 7 rows matches at cw 2 (W 10, 10*3/4 = 7); a 30-character row with 7
    // rows fails at cw 2 (W 15 gives 11) and matches at cw 3 (W 10).
    if (size % cw == 0 && w >= 1 && w <= 26 && rows == w * 3 / 4) return cw;
  }
  return 0;
}

}  // namespace

bool BTXT_Read(const char* text, std::string* error) {
  std::vector<std::string> rows;
  std::string limits;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    if (line.empty()) continue;
    // A line starting with limits is taken out of the rows wherever it stands, and a later one
    // replaces an earlier one.
    if (line.compare(0, 6, "limits") == 0) {
      limits = line.substr(6);
      continue;
    }
    rows.push_back(line);
  }
  if (rows.empty()) {
    *error = "no rows";
    return false;
  }
  const i32 H = (i32)rows.size();
  const i32 cw = CellWidth((i32)rows[0].size(), H);
  if (!cw) {
    *error = "board must be W cells wide and W*3/4 rows high, W at most 26";
    return false;
  }
  const i32 W = (i32)rows[0].size() / cw;
  GRID_Board.width = W;
  GRID_Board.height = H;
  // Width and height are set before GRID_NewLevel because its clear rebuilds the floor tiles for
  // that size.
  GRID_NewLevel();
  std::map<std::string, Span> shapes;
  std::vector<std::string> order;
  for (i32 r = 0; r < H; r++) {
    if (rows[r].size() != rows[0].size()) {
      *error = "row " + std::to_string(r + 1) + " has another width";
      return false;
    }
    i32 y = H - 1 - r;
    for (i32 x = 0; x < W; x++) {
      const std::string cell = rows[r].substr(cw * x, cw);
      // A cell of all dots is floor, as the clear already made it; all hashes marks a wall.
      if (cell.find_first_not_of('.') == std::string::npos) continue;
      if (cell.find_first_not_of('#') == std::string::npos) {
        GRID_Board.floor[y * W + x] = 0;
        continue;
      }
      i32 t = TypeOfLetter(cell[0]);
      // The id is everything after the letter: one or two characters, by the cell width.
      const std::string id = cell.substr(1);
      if (!t) {
        *error = "unknown cell " + cell;
        return false;
      }
      auto it = shapes.find(id);
      if (it == shapes.end()) {
        // The first sight of an id starts a one-cell span and records the id's place in reading
        // order.
        shapes[id] = Span{t, x, y, x, y, 1};
        order.push_back(id);
        continue;
      }
      Span& s = it->second;
      if (s.type != t) {
        *error = "id " + id + " names two types";
        return false;
      }
      if (x < s.x0) s.x0 = x;
      if (x > s.x1) s.x1 = x;
      if (y < s.y0) s.y0 = y;
      if (y > s.y1) s.y1 = y;
      s.cells++;
    }
  }
  std::map<std::string, CellRecord*> placed;
  // Bottom-left first, as a level file lists its shapes.
  std::vector<std::pair<i32, std::string>> sorted;
  // The key y0*W + x0 sorts by lowest row, then by leftmost column.
  for (const std::string& id : order) sorted.push_back({shapes[id].y0 * W + shapes[id].x0, id});
  std::sort(sorted.begin(), sorted.end());
  for (auto& [key, id] : sorted) {
    const Span& s = shapes[id];
    i32 w = s.x1 - s.x0 + 1, h = s.y1 - s.y0 + 1;
    // A box holding more cells than were seen has gaps: an L of three cells has a 2×2 box, and 4 ≠
    // 3. A rune must be a single cell.
    if (w * h != s.cells || ((GRID_CubeTypes[s.type].flags & CF_RUNE) && s.cells != 1)) {
      *error = "shape " + id + " is not a rectangle";
      return false;
    }
    // Placed without looks, so no random values are drawn.
    placed[id] = GRID_PlaceShape(s.x0, s.y0, w, h, s.type, false);
    if (!placed[id]) {
      *error = "shape " + id + " cannot be placed";
      return false;
    }
  }
  std::istringstream lim(limits);
  std::string item;
  while (lim >> item) {
    const size_t eq = item.find('=');
    const std::string id = eq == std::string::npos ? std::string() : item.substr(0, eq);
    // Each item must be id=value, with a non-empty id, a non-empty value and an id that was
    // placed.
    if (id.empty() || eq + 1 >= item.size() || !placed.count(id)) {
      *error = "bad limit " + item;
      return false;
    }
    // atoi gives 0, unlimited, for a value that is not a number, and anything below -1 becomes -1,
    // frozen: a=-5 sets -1, while a=3 sets 3.
    i32 n = std::atoi(item.c_str() + eq + 1);
    placed[id]->cmoves = n < -1 ? -1 : n;
  }
  // The floor tiles are rebuilt again now that the walls are marked.
  PEV_FloorChanged();
  return true;
}

std::string BTXT_Write() {
  const BoardState& b = GRID_Board;
  const i32 idChars = sizeof kIds - 1;
  i32 count = 0;
  // Counts leaders, records whose leader field is their own index, which gives one per shape.
  for (i32 i = 0; i < b.poolEnd; i++) count += b.records[i].type != 0 && b.records[i].leader == i;
  // One character names up to 62 shapes; past that every id takes two.
  const bool wide = count > idChars;
  // Indexed by pool index; only leaders get real ids, and the rest keep the placeholder.
  std::vector<std::string> ids(GRID_MAX_CELLS, wide ? "??" : "?");
  std::string lim;
  i32 next = 0;
  for (i32 i = 0; i < b.poolEnd; i++) {
    const CellRecord& r = b.records[i];
    if (r.type == 0 || r.leader != i) continue;
    // Two-character ids count in base 62: the 64th shape, next = 63, gets kIds[1] twice, "11".
    ids[i] = wide ? std::string{kIds[next / idChars], kIds[next % idChars]} : std::string(1, kIds[next]);
    next++;
    // Only shapes with a non-zero limit are listed, in pool order.
    if (r.cmoves) lim += " " + ids[i] + "=" + std::to_string(r.cmoves);
  }
  const std::string floorCell(wide ? 3 : 2, '.'), wallCell(wide ? 3 : 2, '#');
  std::string out;
  for (i32 y = b.height - 1; y >= 0; y--) {
    for (i32 x = 0; x < b.width; x++) {
      // Cells come from the cell map, so a sliding record, which is not in the map, prints as
      // floor.
      i32 c = b.cellMap[y * b.width + x];
      if (!b.floor[y * b.width + x]) {
        out += wallCell;
      } else if (c == GRID_NONE) {
        out += floorCell;
      } else {
        const CellRecord& r = b.records[c];
        // Each cell of a shape prints the leader's letter and id.
        i32 l = r.leader >= 0 ? r.leader : c;
        out += BTXT_Letter(b.records[l].type);
        out += ids[l];
      }
    }
    out += "\n";
  }
  if (!lim.empty()) out += "limits" + lim + "\n";
  return out;
}
