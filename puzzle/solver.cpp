#include "puzzle/solver.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "puzzle/board.h"
#include "puzzle/complete.h"
#include "puzzle/grid.h"

namespace {

struct ShapeKey {
  i32 pos;
  u8 type, x, y, w, h;
  i8 cmoves;
};

const i32 kDx[4] = {-1, 1, 0, 0};
const i32 kDy[4] = {0, 0, 1, -1};
const char kLetter[] = "LRUD";

// Key layout: floor bits, then per shape type x y w h (sorted by leader cell), then
// per shape its move limit. The part before the limits decides whether a drag moved.
void Encode(std::string& key, i32* limitsAt) {
  const BoardState& b = GRID_Board;
  i32 cells = b.width * b.height;
  key.assign((cells + 7) / 8, '\0');
  for (i32 i = 0; i < cells; i++)
    if (b.floor[i]) key[i >> 3] = (char)(key[i >> 3] | (1 << (i & 7)));
  ShapeKey shapes[GRID_MAX_CELLS];
  i32 n = 0;
  for (i32 i = 0; i < b.poolEnd; i++) {
    const CellRecord& r = b.records[i];
    if (r.type == 0 || r.leader != i) continue;
    shapes[n++] = {r.y * b.width + r.x, (u8)r.type, (u8)r.x, (u8)r.y, (u8)r.w, (u8)r.h, (i8)r.cmoves};
  }
  std::sort(shapes, shapes + n, [](const ShapeKey& a, const ShapeKey& c) { return a.pos < c.pos; });
  for (i32 i = 0; i < n; i++) {
    const char s[5] = {(char)shapes[i].type, (char)shapes[i].x, (char)shapes[i].y, (char)shapes[i].w,
                       (char)shapes[i].h};
    key.append(s, 5);
  }
  if (limitsAt) *limitsAt = (i32)key.size();
  for (i32 i = 0; i < n; i++) key.push_back((char)shapes[i].cmoves);
}

void Decode(const char* key, i32 size) {
  BoardState& b = GRID_Board;
  std::memset(b.records, 0, sizeof(CellRecord) * b.poolEnd);
  b.poolEnd = 0;
  i32 cells = b.width * b.height;
  for (i32 i = 0; i < cells; i++) {
    b.cellMap[i] = GRID_NONE;
    b.floor[i] = (u8)((key[i >> 3] >> (i & 7)) & 1);
  }
  i32 at = (cells + 7) / 8;
  i32 n = (size - at) / 6;
  const char* lim = key + at + n * 5;
  for (i32 i = 0; i < n; i++) {
    const u8* s = (const u8*)key + at + i * 5;
    CellRecord* l = GRID_PlaceShape(s[1], s[2], s[3], s[4], s[0], false);
    if (l) l->cmoves = (i8)lim[i];
  }
}

// One step of the grabbed shape's group; false when it cannot step.
bool Step(CellRecord* g, i32 dx, i32 dy, bool* grabGone) {
  GridState& s = GRID_State;
  GRID_CollectFrom(g);
  s.moveStarted = 0;
  GRID_MoveSet(dx, dy);
  if (!s.moveStarted) return false;
  s.grabbedShape = s.grabbedContent = GRID_Index(g);
  GRID_AdvanceSlides(1.0f);
  *grabGone = s.grabbedShape == GRID_NONE;
  s.grabbedShape = s.grabbedContent = GRID_NONE;
  return true;
}

// A copy of the parts of the board a step changes, to try the next direction.
struct Snapshot {
  i32 poolEnd;
  u8 floor[GRID_MAX_CELLS];
  i16 cellMap[GRID_MAX_CELLS];
  CellRecord records[GRID_MAX_CELLS];

  void Save() {
    const BoardState& b = GRID_Board;
    i32 cells = b.width * b.height;
    poolEnd = b.poolEnd;
    std::memcpy(floor, b.floor, cells);
    std::memcpy(cellMap, b.cellMap, sizeof(i16) * cells);
    std::memcpy(records, b.records, sizeof(CellRecord) * poolEnd);
  }

  void Restore() const {
    BoardState& b = GRID_Board;
    i32 cells = b.width * b.height;
    if (b.poolEnd > poolEnd) std::memset(b.records + poolEnd, 0, sizeof(CellRecord) * (b.poolEnd - poolEnd));
    b.poolEnd = poolEnd;
    std::memcpy(b.floor, floor, cells);
    std::memcpy(b.cellMap, cellMap, sizeof(i16) * cells);
    std::memcpy(b.records, records, sizeof(CellRecord) * poolEnd);
  }
};

struct Node {
  i32 parent;
  SolveMove move;
};

}  // namespace

std::string SOLVE_Key(bool withLimits) {
  std::string key;
  i32 at;
  Encode(key, &at);
  if (!withLimits) key.resize(at);
  return key;
}

bool SOLVE_PlayMove(i32 x, i32 y, const char* steps, i32* stepsTaken) {
  *stepsTaken = 0;
  CellRecord* g = GRID_LeaderOf(GRID_CellContent(x, y));
  if (!g) return false;
  for (const char* p = steps; *p; p++) {
    const char* d = std::strchr(kLetter, *p);
    if (!d || !*p) return false;
  }
  for (const char* p = steps; *p; p++) {
    i32 k = (i32)(std::strchr(kLetter, *p) - kLetter);
    bool gone = false;
    if (!Step(g, kDx[k], kDy[k], &gone)) break;
    ++*stepsTaken;
    if (gone) break;
  }
  return true;
}

SolveResult SOLVE_Run(u64 maxStates) {
  SolveResult res = {false, false, 0, 0, {}, 0};
  BoardState& b = GRID_Board;
  i32 W = b.width;
  std::string start;
  i32 at;
  Encode(start, &at);
  Decode(start.data(), (i32)start.size());
  std::vector<std::string> keys{start};
  std::vector<Node> nodes{{-1, {0, 0, ""}}};
  std::unordered_map<std::string, i32> seen{{start, 0}};
  std::vector<i32> layer{0};
  std::string key, innerKey;
  std::vector<std::pair<std::string, std::string>> queue;  // inner key, steps so far
  std::unordered_set<std::string> innerSeen;
  std::unique_ptr<Snapshot> snap(new Snapshot);
  i32 goal = -1;
  for (i32 depth = 0; !layer.empty() && goal < 0; depth++) {
    res.depthReached = depth;
    std::vector<i32> next;
    for (size_t li = 0; li < layer.size() && goal < 0; li++) {
      const std::string outer = keys[layer[li]];
      i32 floorBytes = (b.width * b.height + 7) / 8;
      i32 outerAt = floorBytes + 5 * (((i32)outer.size() - floorBytes) / 6);
      Decode(outer.data(), (i32)outer.size());
      // One drag search per group: every member grabs the same group.
      u8 covered[GRID_MAX_CELLS] = {0};
      std::vector<i32> grabs;
      for (i32 i = 0; i < b.poolEnd; i++) {
        CellRecord& r = b.records[i];
        if (r.type == 0 || r.leader != i || covered[r.y * W + r.x]) continue;
        GRID_CollectFrom(&r);
        for (i32 m = 0; m < GRID_State.movingCount; m++) {
          const CellRecord* mr = GRID_Record(GRID_State.movingSet[m]);
          covered[mr->y * W + mr->x] = 1;
        }
        grabs.push_back(r.y * W + r.x);
      }
      for (i32 gpos : grabs) {
        if (goal >= 0) break;
        queue.clear();
        innerSeen.clear();
        innerKey = outer;
        innerKey.push_back((char)(gpos & 0xFF));
        innerKey.push_back((char)(gpos >> 8));
        queue.push_back({innerKey, ""});
        innerSeen.insert(innerKey);
        for (size_t qi = 0; qi < queue.size() && goal < 0; qi++) {
          {
            const std::string& ik = queue[qi].first;
            Decode(ik.data(), (i32)ik.size() - 2);
            snap->Save();
          }
          for (i32 d = 0; d < 4 && goal < 0; d++) {
            const std::string& ik = queue[qi].first;
            i32 boardSize = (i32)ik.size() - 2;
            i32 pos = (u8)ik[boardSize] | ((u8)ik[boardSize + 1] << 8);
            if (d > 0) snap->Restore();
            CellRecord* g = GRID_Record(b.cellMap[pos]);
            bool gone = false;
            if (!g || !Step(g, kDx[d], kDy[d], &gone)) continue;
            std::string path = queue[qi].second + kLetter[d];
            Encode(key, &at);
            if (at != outerAt || std::memcmp(key.data(), outer.data(), at) != 0) {
              if (seen.find(key) == seen.end()) {
                seen.emplace(key, (i32)keys.size());
                keys.push_back(key);
                nodes.push_back({layer[li], {gpos % W, gpos / W, path}});
                next.push_back((i32)keys.size() - 1);
                if (GRID_IsBoardComplete()) goal = (i32)keys.size() - 1;
                if (keys.size() >= maxStates) {
                  res.boundReached = goal < 0;
                  if (goal < 0) {
                    res.states = keys.size();
                    return res;
                  }
                }
              }
            }
            if (gone) continue;
            innerKey = key;
            i32 np = g->y * W + g->x;
            innerKey.push_back((char)(np & 0xFF));
            innerKey.push_back((char)(np >> 8));
            if (innerSeen.insert(innerKey).second) queue.push_back({innerKey, path});
          }
        }
      }
    }
    layer.swap(next);
  }
  res.states = keys.size();
  if (goal < 0) return res;
  res.found = true;
  for (i32 n = goal; nodes[n].parent >= 0; n = nodes[n].parent) res.path.push_back(nodes[n].move);
  std::reverse(res.path.begin(), res.path.end());
  res.moves = (i32)res.path.size();
  Decode(start.data(), (i32)start.size());
  return res;
}
