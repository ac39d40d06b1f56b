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

const char kLetters[CT_COUNT] = {'?', 'M', 'R', 'G', 'B', 'Y', 'P', '+', '-', '*', 'r', 'g', 'b', 'y', 'p'};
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
  if (text[0] == 0 || text[1] == 0) return false;
  if ((text[0] == '.' && text[1] == '.') || (text[0] == '#' && text[1] == '#')) return true;
  return TypeOfLetter(text[0]) != 0 && text[1] != ' ' && text[2] != ' ' && std::strncmp(text, "SEED", 4) &&
         std::strncmp(text, "DIM", 3);
}

bool BTXT_Read(const char* text, std::string* error) {
  std::vector<std::string> rows;
  std::string limits;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    if (line.empty()) continue;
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
  i32 w2 = (i32)rows[0].size();
  i32 W = w2 / 2, H = (i32)rows.size();
  if (w2 % 2 || W < 1 || W > 26 || H != W * 3 / 4) {
    *error = "board must be W cells wide and W*3/4 rows high, W at most 26";
    return false;
  }
  GRID_Board.width = W;
  GRID_Board.height = H;
  GRID_NewLevel();
  std::map<char, Span> shapes;
  std::vector<char> order;
  for (i32 r = 0; r < H; r++) {
    if ((i32)rows[r].size() != w2) {
      *error = "row " + std::to_string(r + 1) + " has another width";
      return false;
    }
    i32 y = H - 1 - r;
    for (i32 x = 0; x < W; x++) {
      char a = rows[r][2 * x], b = rows[r][2 * x + 1];
      if (a == '.' && b == '.') continue;
      if (a == '#' && b == '#') {
        GRID_Board.floor[y * W + x] = 0;
        continue;
      }
      i32 t = TypeOfLetter(a);
      if (!t) {
        *error = std::string("unknown cell ") + a + b;
        return false;
      }
      auto it = shapes.find(b);
      if (it == shapes.end()) {
        shapes[b] = Span{t, x, y, x, y, 1};
        order.push_back(b);
        continue;
      }
      Span& s = it->second;
      if (s.type != t) {
        *error = std::string("id ") + b + " names two types";
        return false;
      }
      if (x < s.x0) s.x0 = x;
      if (x > s.x1) s.x1 = x;
      if (y < s.y0) s.y0 = y;
      if (y > s.y1) s.y1 = y;
      s.cells++;
    }
  }
  std::map<char, CellRecord*> placed;
  // Bottom-left first, as a level file lists its shapes.
  std::vector<std::pair<i32, char>> sorted;
  for (char id : order) sorted.push_back({shapes[id].y0 * W + shapes[id].x0, id});
  std::sort(sorted.begin(), sorted.end());
  for (auto& [key, id] : sorted) {
    const Span& s = shapes[id];
    i32 w = s.x1 - s.x0 + 1, h = s.y1 - s.y0 + 1;
    if (w * h != s.cells || ((GRID_CubeTypes[s.type].flags & CF_RUNE) && s.cells != 1)) {
      *error = std::string("shape ") + id + " is not a rectangle";
      return false;
    }
    placed[id] = GRID_PlaceShape(s.x0, s.y0, w, h, s.type, false);
    if (!placed[id]) {
      *error = std::string("shape ") + id + " cannot be placed";
      return false;
    }
  }
  std::istringstream lim(limits);
  std::string item;
  while (lim >> item) {
    if (item.size() < 3 || item[1] != '=' || !placed.count(item[0])) {
      *error = "bad limit " + item;
      return false;
    }
    i32 n = std::atoi(item.c_str() + 2);
    placed[item[0]]->cmoves = n < -1 ? -1 : n;
  }
  PEV_FloorChanged();
  return true;
}

std::string BTXT_Write() {
  const BoardState& b = GRID_Board;
  std::vector<char> ids(GRID_MAX_CELLS, '?');
  std::string lim;
  i32 next = 0;
  for (i32 i = 0; i < b.poolEnd; i++) {
    const CellRecord& r = b.records[i];
    if (r.type == 0 || r.leader != i) continue;
    ids[i] = kIds[next % (sizeof kIds - 1)];
    next++;
    if (r.cmoves) lim += std::string(" ") + ids[i] + "=" + std::to_string(r.cmoves);
  }
  std::string out;
  for (i32 y = b.height - 1; y >= 0; y--) {
    for (i32 x = 0; x < b.width; x++) {
      i32 c = b.cellMap[y * b.width + x];
      if (!b.floor[y * b.width + x]) {
        out += "##";
      } else if (c == GRID_NONE) {
        out += "..";
      } else {
        const CellRecord& r = b.records[c];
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
