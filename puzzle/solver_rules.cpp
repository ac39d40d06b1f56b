// The search through the game's own rule frame: slow, and the reference the fast
// generator is held to.
#include "puzzle/solver.h"

#include <algorithm>
#include <cstring>
#include <memory>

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

// Byte k of kSpread[v] is bit k of v: eight floor cells from one key byte.
struct SpreadTable {
  u64 v[256];
  SpreadTable() {
    for (i32 i = 0; i < 256; i++) {
      u8 bytes[8];
      for (i32 k = 0; k < 8; k++) bytes[k] = (u8)((i >> k) & 1);
      std::memcpy(&v[i], bytes, 8);
    }
  }
  const u64& operator[](u8 i) const { return v[i]; }
};
const SpreadTable kSpread;

// Key layout: floor bits, then per shape type x y w h (sorted by leader cell), then
// per shape its move limit. The part before the limits decides whether a drag moved.
void Encode(std::string& key, i32* limitsAt) {
  const BoardState& b = GRID_Board;
  const i32 cells = b.width * b.height;
  const i32 floorBytes = (cells + 7) / 8;
  ShapeKey shapes[GRID_MAX_CELLS];
  i32 n = 0;
  for (i32 i = 0; i < b.poolEnd; i++) {
    const CellRecord& r = b.records[i];
    if (r.type == 0 || r.leader != i) continue;
    // Leaders mostly come in cell order already: insertion sort is cheap.
    ShapeKey k = {r.y * b.width + r.x, (u8)r.type, (u8)r.x, (u8)r.y, (u8)r.w, (u8)r.h, (i8)r.cmoves};
    i32 j = n++;
    for (; j > 0 && shapes[j - 1].pos > k.pos; j--) shapes[j] = shapes[j - 1];
    shapes[j] = k;
  }
  key.resize(floorBytes + 6 * n);
  char* p = &key[0];
  for (i32 j = 0; j < floorBytes; j++) {
    const u8* f = b.floor + j * 8;
    const i32 count = cells - j * 8 < 8 ? cells - j * 8 : 8;
    u32 bits = 0;
    if (count == 8) {
      // Each byte folded to its lowest bit, then the eight bits gathered by one multiply.
      u64 v;
      std::memcpy(&v, f, 8);
      v |= v >> 4;
      v |= v >> 2;
      v |= v >> 1;
      v &= 0x0101010101010101ull;
      bits = (u32)((v * 0x0102040810204080ull) >> 56);
    } else {
      for (i32 k = 0; k < count; k++) bits |= (u32)(f[k] != 0) << k;
    }
    p[j] = (char)bits;
  }
  char* s = p + floorBytes;
  char* lim = s + 5 * n;
  for (i32 i = 0; i < n; i++) {
    s[0] = (char)shapes[i].type;
    s[1] = (char)shapes[i].x;
    s[2] = (char)shapes[i].y;
    s[3] = (char)shapes[i].w;
    s[4] = (char)shapes[i].h;
    s += 5;
    lim[i] = (char)shapes[i].cmoves;
  }
  if (limitsAt) *limitsAt = floorBytes + 5 * n;
}

// The rules' free-area test, inlined: every cell on the board, floor and empty.
bool AreaFree(i32 x, i32 y, i32 w, i32 h) {
  const BoardState& b = GRID_Board;
  for (i32 cy = y; cy < y + h; cy++) {
    for (i32 cx = x; cx < x + w; cx++) {
      if (cx < 0 || cy < 0 || cx >= b.width || cy >= b.height) return false;
      const i32 c = cy * b.width + cx;
      if (!b.floor[c] || (b.cellMap[c] >= 0 && b.cellMap[c] < GRID_MAX_CELLS)) return false;
    }
  }
  return true;
}

// Rebuilds the board from a key. Shapes go into the pool in key order, record after
// record, exactly as placing them one by one on an emptied board would.
void Decode(const char* key, i32 size) {
  BoardState& b = GRID_Board;
  const i32 oldEnd = b.poolEnd;
  std::memset(b.records, 0, sizeof(CellRecord) * oldEnd);
  b.poolEnd = 0;
  const i32 W = b.width, cells = W * b.height;
  std::memset(b.cellMap, 0xFF, sizeof(i16) * cells);  // GRID_NONE in every cell
  static_assert(GRID_NONE == -1, "cell map cleared by bytes");
  const i32 whole = cells / 8;
  for (i32 j = 0; j < whole; j++) std::memcpy(b.floor + j * 8, &kSpread[(u8)key[j]], 8);
  for (i32 i = whole * 8; i < cells; i++) b.floor[i] = (u8)((key[i >> 3] >> (i & 7)) & 1);
  i32 at = (cells + 7) / 8;
  i32 n = (size - at) / 6;
  const char* lim = key + at + n * 5;
  i32 next = 0;
  for (i32 i = 0; i < n; i++) {
    const u8* s = (const u8*)key + at + i * 5;
    const i32 type = s[0], x = s[1], y = s[2];
    i32 w = s[3], h = s[4];
    if (type <= 0 || type >= CT_COUNT) continue;
    if (GRID_CubeTypes[type].flags & CF_RUNE) w = h = 1;
    if (!AreaFree(x, y, w, h)) continue;
    const i32 leader = next;
    for (i32 cx = x; cx < x + w; cx++) {
      for (i32 cy = y; cy < y + h; cy++) {
        if (next >= GRID_MAX_CELLS) continue;
        CellRecord& r = b.records[next];
        if (next >= oldEnd) std::memset(&r, 0, sizeof r);
        b.cellMap[cy * W + cx] = (i16)next;
        r.type = type;
        r.x = cx;
        r.y = cy;
        r.w = w;
        r.h = h;
        r.leader = leader;
        next++;
      }
    }
    if (next > b.poolEnd) b.poolEnd = next;
    if (leader < next) b.records[leader].cmoves = (i8)lim[i];
  }
}

// One step of the group collected from the grabbed shape; false when it cannot step.
bool StepCollected(CellRecord* g, i32 dx, i32 dy, bool* grabGone) {
  GridState& s = GRID_State;
  s.moveStarted = 0;
  GRID_MoveSet(dx, dy);
  if (!s.moveStarted) return false;
  s.grabbedShape = s.grabbedContent = GRID_Index(g);
  GRID_AdvanceSlides(1.0f);
  *grabGone = s.grabbedShape == GRID_NONE;
  s.grabbedShape = s.grabbedContent = GRID_NONE;
  return true;
}

// One step of the grabbed shape's group; false when it cannot step.
bool Step(CellRecord* g, i32 dx, i32 dy, bool* grabGone) {
  GRID_CollectFrom(g);
  return StepCollected(g, dx, dy, grabGone);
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

// Boards met during one drag search, end to end: the drag goes on from the board
// exactly as the step left it, with no round trip through a key.
class SnapshotList {
 public:
  void Clear() {
    data_.clear();
    at_.clear();
  }

  void Push() {
    const BoardState& b = GRID_Board;
    const size_t cells = (size_t)(b.width * b.height);
    const size_t size = sizeof(i32) + cells + sizeof(i16) * cells + sizeof(CellRecord) * (size_t)b.poolEnd;
    const size_t at = data_.size();
    at_.push_back(at);
    data_.resize(at + size);
    u8* p = data_.data() + at;
    std::memcpy(p, &b.poolEnd, sizeof(i32));
    p += sizeof(i32);
    std::memcpy(p, b.floor, cells);
    p += cells;
    std::memcpy(p, b.cellMap, sizeof(i16) * cells);
    p += sizeof(i16) * cells;
    std::memcpy(p, b.records, sizeof(CellRecord) * (size_t)b.poolEnd);
  }

  void Restore(i32 i) const {
    BoardState& b = GRID_Board;
    const size_t cells = (size_t)(b.width * b.height);
    const u8* p = data_.data() + at_[i];
    i32 poolEnd;
    std::memcpy(&poolEnd, p, sizeof(i32));
    p += sizeof(i32);
    if (b.poolEnd > poolEnd) std::memset(b.records + poolEnd, 0, sizeof(CellRecord) * (b.poolEnd - poolEnd));
    b.poolEnd = poolEnd;
    std::memcpy(b.floor, p, cells);
    p += cells;
    std::memcpy(b.cellMap, p, sizeof(i16) * cells);
    p += sizeof(i16) * cells;
    std::memcpy(b.records, p, sizeof(CellRecord) * (size_t)poolEnd);
  }

 private:
  std::vector<u8> data_;
  std::vector<size_t> at_;
};

// A set of byte strings kept end to end in one arena, with open addressing. Clear()
// is cheap: a slot counts only when it carries the current generation.
class KeySet {
 public:
  KeySet() { Grow(1 << 12); }

  void Clear() {
    arena_.clear();
    start_.assign(1, 0);
    hashes_.clear();
    if (++generation_ == 0) {
      for (Slot& slot : slots_) slot.gen = 0;
      generation_ = 1;
    }
  }

  i32 Size() const { return (i32)hashes_.size(); }
  const char* Key(i32 i) const { return arena_.data() + start_[i]; }
  i32 Len(i32 i) const { return (i32)(start_[i + 1] - start_[i]); }

  // The index of the key, inserting it when new; `added` tells which.
  i32 Insert(const char* key, i32 len, bool* added) {
    const u64 h = SOLVE_HashKey(key, len);
    const u32 tag = (u32)(h >> 32);
    const size_t mask = slots_.size() - 1;
    for (size_t at = h & mask;; at = (at + 1) & mask) {
      Slot& slot = slots_[at];
      if (slot.gen != generation_) {
        *added = true;
        i32 index = Size();
        arena_.insert(arena_.end(), key, key + len);
        start_.push_back((u32)arena_.size());
        hashes_.push_back(h);
        slot = {generation_, index, tag};
        if ((size_t)Size() * 2 > slots_.size()) Grow(slots_.size() * 2);
        return index;
      }
      if (slot.tag == tag && Len(slot.index) == len && std::memcmp(Key(slot.index), key, len) == 0) {
        *added = false;
        return slot.index;
      }
    }
  }

 private:
  // One probe reads one slot: the tag (high hash bits) rules out most keys unread.
  struct Slot {
    u32 gen;
    i32 index;
    u32 tag;
  };

  void Grow(size_t size) {
    slots_.assign(size, Slot{0, 0, 0});
    if (generation_ == 0) generation_ = 1;
    size_t mask = size - 1;
    for (i32 i = 0; i < Size(); i++) {
      size_t at = hashes_[i] & mask;
      while (slots_[at].gen == generation_) at = (at + 1) & mask;
      slots_[at] = {generation_, i, (u32)(hashes_[i] >> 32)};
    }
  }

  std::vector<char> arena_;
  std::vector<u32> start_{0};
  std::vector<u64> hashes_;
  std::vector<Slot> slots_;
  u32 generation_ = 1;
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

SolveResult SOLVE_RunRules(u64 maxStates) {
  SolveResult res;
  res.rules = true;
  BoardState& b = GRID_Board;
  const i32 W = b.width;
  const i32 floorBytes = (b.width * b.height + 7) / 8;
  std::string start, key, outer;
  i32 at;
  Encode(start, &at);
  Decode(start.data(), (i32)start.size());
  std::unique_ptr<KeySet> seen(new KeySet), inner(new KeySet);
  seen->Clear();
  bool added;
  seen->Insert(start.data(), (i32)start.size(), &added);
  if (GRID_IsBoardComplete()) {
    res.found = true;
    res.states = 1;
    return res;
  }
  std::vector<Node> nodes{{-1, {0, 0, ""}}};
  std::vector<i32> layer{0}, next;
  std::vector<i32> innerParent;
  std::vector<char> innerLetter;
  std::unique_ptr<Snapshot> snap(new Snapshot);
  SnapshotList boards;  // inner node n > 0 is board n - 1
  i32 goal = -1;
  // The steps that lead to inner node n, then `last`.
  auto pathTo = [&](i32 n, char last) {
    std::string path(1, last);
    for (; n > 0; n = innerParent[n]) path.push_back(innerLetter[n]);
    std::reverse(path.begin(), path.end());
    return path;
  };
  for (i32 depth = 0; !layer.empty() && goal < 0; depth++) {
    res.depthReached = depth;
    next.clear();
    for (size_t li = 0; li < layer.size() && goal < 0; li++) {
      outer.assign(seen->Key(layer[li]), seen->Len(layer[li]));
      const i32 outerAt = floorBytes + 5 * (((i32)outer.size() - floorBytes) / 6);
      Decode(outer.data(), (i32)outer.size());
      snap->Save();
      // One drag search per group: every member grabs the same group.
      u8 covered[GRID_MAX_CELLS] = {0};
      i32 grabs[GRID_MAX_CELLS], grabCount = 0;
      for (i32 i = 0; i < b.poolEnd; i++) {
        CellRecord& r = b.records[i];
        if (r.type == 0 || r.leader != i || covered[r.y * W + r.x]) continue;
        GRID_CollectFrom(&r);
        for (i32 m = 0; m < GRID_State.movingCount; m++) {
          const CellRecord* mr = GRID_Record(GRID_State.movingSet[m]);
          covered[mr->y * W + mr->x] = 1;
        }
        grabs[grabCount++] = r.y * W + r.x;
      }
      for (i32 gi = 0; gi < grabCount && goal < 0; gi++) {
        const i32 gpos = grabs[gi];
        inner->Clear();
        innerParent.clear();
        innerLetter.clear();
        boards.Clear();
        key = outer;
        key.push_back((char)(gpos & 0xFF));
        key.push_back((char)(gpos >> 8));
        inner->Insert(key.data(), (i32)key.size(), &added);
        innerParent.push_back(-1);
        innerLetter.push_back(0);
        for (i32 qi = 0; qi < inner->Size() && goal < 0; qi++) {
          const i32 boardSize = inner->Len(qi) - 2;
          const i32 pos = (u8)inner->Key(qi)[boardSize] | ((u8)inner->Key(qi)[boardSize + 1] << 8);
          // A step that cannot be taken leaves the board as it was (bar collect stamps,
          // which the next collect outdates), so only a step taken needs undoing.
          bool stepped = true;
          // The board is the same for every direction, so is the group: collect it once.
          i32 set[GRID_SET_CAPACITY], setCount = -1;
          for (i32 d = 0; d < 4 && goal < 0; d++) {
            if (stepped) {
              if (qi == 0) snap->Restore();
              else boards.Restore(qi - 1);
            }
            stepped = false;
            CellRecord* g = GRID_Record(b.cellMap[pos]);
            if (!g) continue;
            GridState& gs = GRID_State;
            if (setCount < 0) {
              GRID_CollectFrom(g);
              setCount = gs.movingCount;
              std::memcpy(set, gs.movingSet, sizeof(i32) * setCount);
            } else {
              std::memcpy(gs.movingSet, set, sizeof(i32) * setCount);
              gs.movingCount = setCount;
            }
            bool gone = false;
            if (!StepCollected(g, kDx[d], kDy[d], &gone)) continue;
            stepped = true;
            Encode(key, &at);
            if (at != outerAt || std::memcmp(key.data(), outer.data(), at) != 0) {
              i32 index = seen->Insert(key.data(), (i32)key.size(), &added);
              if (added) {
                nodes.push_back({layer[li], {gpos % W, gpos / W, pathTo(qi, kLetter[d])}});
                next.push_back(index);
                if (GRID_IsBoardComplete()) goal = index;
                if ((u64)seen->Size() >= maxStates && goal < 0) {
                  res.boundReached = true;
                  res.states = (u64)seen->Size();
                  return res;
                }
              }
            }
            if (gone) continue;
            i32 np = g->y * W + g->x;
            key.push_back((char)(np & 0xFF));
            key.push_back((char)(np >> 8));
            inner->Insert(key.data(), (i32)key.size(), &added);
            if (added) {
              innerParent.push_back(qi);
              innerLetter.push_back(kLetter[d]);
              boards.Push();
            }
          }
        }
      }
    }
    layer.swap(next);
  }
  res.states = (u64)seen->Size();
  if (goal < 0) return res;
  res.found = true;
  for (i32 n = goal; nodes[n].parent >= 0; n = nodes[n].parent) res.path.push_back(nodes[n].move);
  std::reverse(res.path.begin(), res.path.end());
  res.moves = (i32)res.path.size();
  Decode(start.data(), (i32)start.size());
  return res;
}
