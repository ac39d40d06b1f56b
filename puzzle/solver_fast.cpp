#include "puzzle/solver_fast.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "puzzle/solver.h"

namespace {

const i32 kDx[4] = {-1, 1, 0, 0};
const i32 kDy[4] = {0, 0, 1, -1};
const char kLetter[] = "LRUD";
const u16 kNone = SFAST_NO_SHAPE;

bool IsGem(i32 t) { return t >= CT_RED && t <= CT_PURPLE; }
bool IsRune(i32 t) { return t >= CT_R_ADD && t <= CT_R_PURPLE; }

struct Member {
  u16 idx;
  u8 x, y;
  i8 cm;
};

// The group being dragged: the members where they stand now (the grabbed shape
// first). Every other shape stands where the board before the drag has it.
struct DragState {
  i32 count;
  Member m[SFAST_MAX_MEMBERS];
};

struct Node {
  i32 parent;
  i32 dir;
  u32 first;  // into the member pool
  i32 count;
  bool undoable;  // the step back leads to the parent exactly (no limits, no rune, no merge)
};

}  // namespace

struct SFastScratch {
  i32 keyBytes;
  u32 stamp = 0;
  u32 memMark[GRID_MAX_CELLS];
  u32 fromMark[GRID_MAX_CELLS];  // members of the state a step starts from
  u32 posSeen[GRID_MAX_CELLS];   // cells a lone unlimited shape has stood on in this drag search
  u32 dragStamp = 0;
  u32 fromStamp = 0;
  u8 memSlot[GRID_MAX_CELLS];
  u32 cellMark[GRID_MAX_CELLS];
  i32 colourCount[CT_COUNT];  // shapes of each type on the board a drag starts from
  u16 cls[GRID_MAX_CELLS];  // class of each shape of the board being expanded
  u32 entries[GRID_MAX_CELLS];
  SFastBoard term;  // the board a rune left at the end of a drag
  DragState cur, next, stats;
  std::vector<u8> key;
  // One drag search: its nodes, their members and a set of (key, grab cell).
  std::vector<Node> nodes;
  std::vector<Member> pool;
  std::vector<u8> innerKeys;
  std::vector<u64> slots;  // generation << 32 | entry + 1; older generations are empty
  std::vector<u64> hashes;
  u32 generation = 1;
  u32 outer[GRID_MAX_CELLS];  // entries of the board being expanded, in shape order
  // The board being expanded in key form, for the keys of drags that move one shape: its
  // leader bits, class run and wall bits, and the same without the shape `loneIdx`.
  u64 leaders[GRID_MAX_CELLS / 64], loneLeaders[GRID_MAX_CELLS / 64];
  unsigned __int128 classes, loneClasses;
  u64 walls[GRID_MAX_CELLS / 64];
  i32 loneIdx = -1;

  u32 NextStamp() {
    if (++stamp == 0) {
      std::memset(memMark, 0, sizeof memMark);
      std::memset(fromMark, 0, sizeof fromMark);
      std::memset(cellMark, 0, sizeof cellMark);
      stamp = 1;
    }
    return stamp;
  }
};

namespace {

u16 ClassOf(const SFastLevel& L, i32 size, i32 type, i32 cm) {
  return L.classOf[((size_t)size * CT_COUNT + (size_t)type) * (size_t)L.cmSpan + (size_t)(cm + 1)];
}

class BitReader {
 public:
  explicit BitReader(const u8* in) : in_(in) {}
  u32 Get(i32 bits) {
    while (n_ < bits) {
      acc_ |= (u64)*in_++ << n_;
      n_ += 8;
    }
    u32 v = (u32)(acc_ & ((1ull << bits) - 1));
    acc_ >>= bits;
    n_ -= bits;
    return v;
  }

 private:
  const u8* in_;
  u64 acc_ = 0;
  i32 n_ = 0;
};

// A key as a run of bits, written whole words at a time (the buffer has 8 bytes to spare).
class KeyWriter {
 public:
  explicit KeyWriter(u8* out) : out_(out) {}
  // Whole words, while no bits wait.
  void Word(u64 v) {
    std::memcpy(out_, &v, 8);
    out_ += 8;
  }
  void Put(u64 v, i32 width) {  // 1 to 64 bits, none above width set
    acc_ |= v << bits_;
    bits_ += width;
    if (bits_ >= 64) {
      std::memcpy(out_, &acc_, 8);
      out_ += 8;
      bits_ -= 64;
      acc_ = bits_ ? v >> (width - bits_) : 0;
    }
  }
  void Put128(unsigned __int128 v, i32 width) {
    if (width > 64) {
      Put((u64)v, 64);
      Put((u64)(v >> 64), width - 64);
    } else if (width > 0) {
      Put((u64)v, width);
    }
  }
  // The last bits, and zeros up to the key's end (fewer shapes leave the tail empty).
  void Finish(u8* end) {
    std::memcpy(out_, &acc_, 8);
    for (out_ += 8; out_ < end; out_++) *out_ = 0;
  }

 private:
  u8* out_;
  u64 acc_ = 0;
  i32 bits_ = 0;
};

void PutWalls(const SFastLevel& L, const u64* walls, KeyWriter& w) {
  for (i32 at = 0; at < L.wallBits; at += 64) w.Put(walls[at >> 6], std::min(64, L.wallBits - at));
}

// Packs a board into `out`, which must hold keyBytes + 8 bytes (whole words are written):
// one bit for each cell a shape's leader can stand on, set where one stands; the wall bits;
// then the class of each shape in cell order. The entries must be in order.
void PackInto(const SFastLevel& L, const SFastBoard& b, const u32* entries, i32 n, u8* out) {
  KeyWriter w(out);
  // The leader bits come first, word by word: the entries' cells only rise.
  const i32 full = L.leaderBits >> 6, rest = L.leaderBits & 63, classBits = L.classBits;
  u64 word = 0;
  i32 at = 0;
  for (i32 i = 0; i < n; i++) {
    const i32 bit = L.leaderBit[entries[i] >> classBits];
    for (; at < (bit >> 6); at++, word = 0) w.Word(word);
    word |= 1ull << (bit & 63);
  }
  for (; at < full; at++, word = 0) w.Word(word);
  if (rest) w.Put(word, rest);
  if (L.wallBits) {
    for (i32 c = 0; c < L.cells; c++)
      if (L.wallBit[c] >= 0) w.Put(b.floor[c] ? 1 : 0, 1);
  }
  if (classBits) {
    const u32 mask = (1u << classBits) - 1;
    for (i32 i = 0; i < n; i++) w.Put(entries[i] & mask, classBits);
  }
  w.Finish(out + L.keyBytes);
}

void PackEntries(const SFastLevel& L, const SFastBoard& b, const u32* entries, i32 n, u8* key) {
  u8 buf[GRID_MAX_CELLS * 4 + 128];
  PackInto(L, b, entries, n, buf);
  std::memcpy(key, buf, (size_t)L.keyBytes);
}

void SortEntries(u32* e, i32 n) {
  for (i32 i = 1; i < n; i++) {
    u32 v = e[i];
    i32 j = i;
    for (; j > 0 && e[j - 1] > v; j--) e[j] = e[j - 1];
    e[j] = v;
  }
}

void RebuildOwner(const SFastLevel& L, SFastBoard* b) {
  for (i32 c = 0; c < L.cells; c++) b->owner[c] = kNone;
  for (i32 i = 0; i < b->count; i++) {
    const SFastShape& s = b->shapes[i];
    for (i32 cy = s.y; cy < s.y + s.h; cy++)
      for (i32 cx = s.x; cx < s.x + s.w; cx++) b->owner[cy * L.width + cx] = (u16)i;
  }
}

void SortShapes(const SFastLevel& L, SFastBoard* b) {
  std::sort(b->shapes, b->shapes + b->count, [&](const SFastShape& a, const SFastShape& c) {
    return a.y * L.width + a.x < c.y * L.width + c.x;
  });
  RebuildOwner(L, b);
}

// Marks the members of `st` at stamp `s` (shape marks and, with cells, their cells).
void MarkMembers(const SFastLevel& L, const SFastBoard& b, SFastScratch& s, const DragState& st, u32 stamp,
                 bool cells) {
  for (i32 i = 0; i < st.count; i++) {
    const Member& m = st.m[i];
    s.memMark[m.idx] = stamp;
    s.memSlot[m.idx] = (u8)i;
    if (!cells) continue;
    const SFastShape& sh = b.shapes[m.idx];
    for (i32 cy = m.y; cy < m.y + sh.h; cy++)
      for (i32 cx = m.x; cx < m.x + sh.w; cx++) s.cellMark[cy * L.width + cx] = stamp;
  }
}

// Takes in every shape of the group's type that touches it, again and again: the
// collection the game makes from the grabbed shape after each step.
void Grow(const SFastLevel& L, const SFastBoard& b, SFastScratch& s, DragState& st) {
  const i32 type = b.shapes[st.m[0].idx].type;
  // Only gems join, and a group holding every shape of its colour has none to take.
  if (!IsGem(type) || st.count == s.colourCount[type]) return;
  const u32 stamp = s.NextStamp();
  MarkMembers(L, b, s, st, stamp, true);
  const i32 W = L.width, H = L.height;
  auto visit = [&](i32 cx, i32 cy) {
    const i32 c = cy * W + cx;
    if (s.cellMark[c] == stamp) return;
    const u16 o = b.owner[c];
    if (o == kNone || s.memMark[o] == stamp || b.shapes[o].type != type) return;
    const SFastShape& sh = b.shapes[o];
    s.memMark[o] = stamp;
    s.memSlot[o] = (u8)st.count;
    st.m[st.count++] = {o, sh.x, sh.y, sh.cmoves};
    for (i32 y = sh.y; y < sh.y + sh.h; y++)
      for (i32 x = sh.x; x < sh.x + sh.w; x++) s.cellMark[y * W + x] = stamp;
  };
  for (i32 q = 0; q < st.count; q++) {
    const Member m = st.m[q];
    const SFastShape& sh = b.shapes[m.idx];
    const i32 x = m.x, y = m.y, w = sh.w, h = sh.h;
    for (i32 cx = x; cx < x + w; cx++) {
      if (y + h < H) visit(cx, y + h);
      if (y > 0) visit(cx, y - 1);
    }
    for (i32 cy = y; cy < y + h; cy++) {
      if (x + w < W) visit(x + w, cy);
      if (x > 0) visit(x - 1, cy);
    }
  }
}

void StartGroup(const SFastLevel& L, const SFastBoard& b, SFastScratch& s, i32 idx, DragState& st) {
  const SFastShape& sh = b.shapes[idx];
  st.count = 1;
  st.m[0] = {(u16)idx, sh.x, sh.y, sh.cmoves};
  Grow(L, b, s, st);
}

// The board after a rune at (rx, ry) removed itself, as a new sorted board in s.term.
// `gone` lists further shapes removed, `recolour` those that take type `colour`.
void BuildTerm(const SFastLevel& L, const SFastBoard& b, SFastScratch& s, i32 rune, const u16* gone, i32 goneCount,
               const u16* recolour, i32 recolourCount, i32 colour, i32 addType, i32 rx, i32 ry, bool bomb) {
  SFastBoard& t = s.term;
  t.count = 0;
  for (i32 i = 0; i < b.count; i++) {
    if (i == rune) continue;
    bool skip = false;
    for (i32 j = 0; j < goneCount; j++) skip = skip || gone[j] == i;
    if (skip) continue;
    SFastShape sh = b.shapes[i];
    for (i32 j = 0; j < recolourCount; j++)
      if (recolour[j] == i) sh.type = (u8)colour;
    t.shapes[t.count++] = sh;
  }
  std::memcpy(t.floor, b.floor, (size_t)L.cells);
  if (bomb) {
    for (i32 cy = ry - 1; cy <= ry + 1; cy++)
      for (i32 cx = rx - 1; cx <= rx + 1; cx++)
        if (cx >= 0 && cy >= 0 && cx < L.width && cy < L.height) t.floor[cy * L.width + cx] = 1;
  }
  if (addType) {
    u8 size = 0;
    for (size_t k = 0; k < L.sizeW.size(); k++)
      if (L.sizeW[k] == 1 && L.sizeH[k] == 1) size = (u8)k;
    t.shapes[t.count++] = {(u8)rx, (u8)ry, 1, 1, (u8)addType, 0, size};
  }
  SortShapes(L, &t);
}

enum StepResult { STEP_BLOCKED, STEP_MOVED, STEP_ENDED };

// What a resting rune does at (rx, ry) after its step. STEP_ENDED when it acted and
// took itself away (its board is then in s.term), else STEP_MOVED.
StepResult RuneActs(const SFastLevel& L, const SFastBoard& b, SFastScratch& s, i32 rune, i32 rx, i32 ry) {
  const i32 t = b.shapes[rune].type, W = L.width, H = L.height;
  auto onBoard = [&](i32 x, i32 y) { return x >= 0 && y >= 0 && x < W && y < H; };
  if (t == CT_R_BOMB) {
    auto wall = [&](i32 x, i32 y) { return !onBoard(x, y) || !b.floor[y * W + x]; };
    if (!wall(rx - 1, ry) && !wall(rx + 1, ry) && !wall(rx, ry - 1) && !wall(rx, ry + 1)) return STEP_MOVED;
    BuildTerm(L, b, s, rune, nullptr, 0, nullptr, 0, 0, 0, rx, ry, true);
    return STEP_ENDED;
  }
  static const i32 nx[4] = {-1, 1, 0, 0}, ny[4] = {0, 0, -1, 1};
  u16 taken[4];
  i32 n = 0;
  for (i32 k = 0; k < 4; k++) {
    const i32 x = rx + nx[k], y = ry + ny[k];
    if (!onBoard(x, y)) continue;
    u16 o = b.owner[y * W + x];
    if (o == kNone || o == rune) continue;
    const i32 c = b.shapes[o].type;
    if (!IsGem(c)) continue;
    if (t >= CT_R_RED && c == t - 8) continue;
    bool dup = false;
    for (i32 j = 0; j < n; j++) dup = dup || taken[j] == o;
    if (!dup) taken[n++] = o;
  }
  if (n == 0) return STEP_MOVED;
  if (t == CT_R_ADD) {
    const i32 c = b.shapes[taken[0]].type;
    for (i32 j = 1; j < n; j++)
      if (b.shapes[taken[j]].type != c) return STEP_MOVED;
    BuildTerm(L, b, s, rune, nullptr, 0, nullptr, 0, 0, c, rx, ry, false);
  } else if (t == CT_R_REMOVE) {
    BuildTerm(L, b, s, rune, taken, n, nullptr, 0, 0, 0, rx, ry, false);
  } else {
    BuildTerm(L, b, s, rune, nullptr, 0, taken, n, t - 8, 0, rx, ry, false);
  }
  return STEP_ENDED;
}

// Marks the members of the state the next steps start from.
void MarkFrom(SFastScratch& s, const DragState& from) {
  const u32 stamp = s.NextStamp();
  s.fromStamp = stamp;
  for (i32 i = 0; i < from.count; i++) s.fromMark[from.m[i].idx] = stamp;
}

// True when one step (dx, dy) of the shape at (x, y) leaves the board or enters a
// blocked cell: only the band of cells beside its leading edge is looked at.
template <class Blocked>
bool EdgeBlocked(const SFastShape& sh, i32 x, i32 y, i32 dx, i32 dy, i32 W, i32 H, Blocked blocked) {
  if (dx != 0) {
    const i32 col = dx < 0 ? x - 1 : x + sh.w;
    if (col < 0 || col >= W) return true;
    for (i32 cy = y; cy < y + sh.h; cy++)
      if (blocked(cy * W + col)) return true;
  } else {
    const i32 row = dy < 0 ? y - 1 : y + sh.h;
    if (row < 0 || row >= H) return true;
    for (i32 cx = x; cx < x + sh.w; cx++)
      if (blocked(row * W + cx)) return true;
  }
  return false;
}

// One step of the dragged group `from` (marked by MarkFrom) in direction d, into `to`.
StepResult Step(const SFastLevel& L, const SFastBoard& b, SFastScratch& s, const DragState& from, i32 d,
                DragState& to) {
  const i32 dx = kDx[d], dy = kDy[d], W = L.width, H = L.height;
  const u32 stamp = s.fromStamp;
  auto blocked = [&](i32 c) {
    if (!b.floor[c]) return true;
    const u16 o = b.owner[c];
    return o != kNone && s.fromMark[o] != stamp;
  };
  for (i32 i = 0; i < from.count; i++) {
    const Member& m = from.m[i];
    if (m.cm == -1) return STEP_BLOCKED;
    if (EdgeBlocked(b.shapes[m.idx], m.x, m.y, dx, dy, W, H, blocked)) return STEP_BLOCKED;
  }
  to.count = from.count;
  for (i32 i = 0; i < from.count; i++) {
    const Member& m = from.m[i];
    to.m[i] = {m.idx, (u8)(m.x + dx), (u8)(m.y + dy), (i8)(m.cm > 1 ? m.cm - 1 : m.cm == 1 ? -1 : m.cm)};
  }
  const i32 type = b.shapes[to.m[0].idx].type;
  if (IsRune(type)) return RuneActs(L, b, s, to.m[0].idx, to.m[0].x, to.m[0].y);
  Grow(L, b, s, to);
  return STEP_MOVED;
}

// The step of a lone shape without a limit that is not a rune (most drags): no marks
// are needed, and a gem is collected again only when it comes to touch its colour.
StepResult LoneStep(const SFastLevel& L, const SFastBoard& b, SFastScratch& s, const DragState& from, i32 d,
                    DragState& to) {
  const Member& m = from.m[0];
  const SFastShape& sh = b.shapes[m.idx];
  const i32 dx = kDx[d], dy = kDy[d], W = L.width, H = L.height;
  auto blocked = [&](i32 c) {
    const u16 o = b.owner[c];
    return !b.floor[c] || (o != kNone && o != m.idx);
  };
  if (EdgeBlocked(sh, m.x, m.y, dx, dy, W, H, blocked)) return STEP_BLOCKED;
  to.count = 1;
  to.m[0] = {m.idx, (u8)(m.x + dx), (u8)(m.y + dy), 0};
  if (!IsGem(sh.type) || s.colourCount[sh.type] < 2) return STEP_MOVED;
  const i32 x = to.m[0].x, y = to.m[0].y;
  auto touches = [&](i32 cx, i32 cy) {
    const u16 o = b.owner[cy * W + cx];
    return o != kNone && o != m.idx && b.shapes[o].type == sh.type;
  };
  bool touch = false;
  for (i32 cx = x; cx < x + sh.w && !touch; cx++)
    touch = (y + sh.h < H && touches(cx, y + sh.h)) || (y > 0 && touches(cx, y - 1));
  for (i32 cy = y; cy < y + sh.h && !touch; cy++)
    touch = (x + sh.w < W && touches(x + sh.w, cy)) || (x > 0 && touches(x - 1, cy));
  if (touch) Grow(L, b, s, to);
  return STEP_MOVED;
}

// The key of the board with the group where `st` has it: the board's own entries
// with the members' replaced, sorted again.
void EncodeState(const SFastLevel& L, const SFastBoard& b, SFastScratch& s, const DragState& st, u8* key) {
  u32* e = s.entries;
  std::memcpy(e, s.outer, sizeof(u32) * (size_t)b.count);
  for (i32 i = 0; i < st.count; i++) {
    const Member& m = st.m[i];
    const SFastShape& sh = b.shapes[m.idx];
    e[m.idx] = ((u32)(m.y * L.width + m.x) << L.classBits) | ClassOf(L, sh.size, sh.type, m.cm);
  }
  SortEntries(e, b.count);
  PackInto(L, b, e, b.count, key);  // the scratch key has room for whole words
}

// Class runs of up to 128 bits are kept whole, so a key that moves one shape is the
// board's own bits with that shape's taken out and put in again.
bool RunFits(const SFastLevel& L) { return L.slots * L.classBits <= 128; }

// The board's key bits in s (leaders, class run, walls), from its entries (in order).
void KeepBoardBits(const SFastLevel& L, const SFastBoard& b, SFastScratch& s) {
  const i32 words = (L.leaderBits + 63) >> 6, cb = L.classBits;
  const u32 mask = (1u << cb) - 1;
  u64 word = 0;
  i32 at = 0;
  unsigned __int128 run = 0;
  for (i32 i = 0; i < b.count; i++) {
    const i32 bit = L.leaderBit[s.outer[i] >> cb];
    for (; at < (bit >> 6); at++, word = 0) s.leaders[at] = word;
    word |= 1ull << (bit & 63);
    run |= (unsigned __int128)(s.outer[i] & mask) << (i * cb);
  }
  for (; at < words; at++, word = 0) s.leaders[at] = word;
  s.classes = run;
  if (L.wallBits) {
    for (i32 k = 0; k < (L.wallBits + 63) >> 6; k++) s.walls[k] = 0;
    for (i32 c = 0; c < L.cells; c++)
      if (L.wallBit[c] >= 0 && b.floor[c]) s.walls[L.wallBit[c] >> 6] |= 1ull << (L.wallBit[c] & 63);
  }
  s.loneIdx = -1;
}

i32 EncodeLoneBits(const SFastLevel& L, const SFastBoard& b, SFastScratch& s, i32 idx, u32 e) {
  const i32 cb = L.classBits, words = (L.leaderBits + 63) >> 6;
  if (s.loneIdx != idx) {
    // The shape is idx-th in cell order.
    const i32 bit = L.leaderBit[s.outer[idx] >> cb];
    for (i32 k = 0; k < words; k++) s.loneLeaders[k] = s.leaders[k];
    s.loneLeaders[bit >> 6] &= ~(1ull << (bit & 63));
    const i32 p = idx * cb;
    const unsigned __int128 low = p ? ((unsigned __int128)1 << p) - 1 : 0;
    s.loneClasses = (s.classes & low) | (p + cb < 128 ? (s.classes >> (p + cb)) << p : 0);
    s.loneIdx = idx;
  }
  const i32 bit = L.leaderBit[e >> cb], w = bit >> 6;
  i32 at = __builtin_popcountll(s.loneLeaders[w] & ((1ull << (bit & 63)) - 1));
  for (i32 k = 0; k < w; k++) at += __builtin_popcountll(s.loneLeaders[k]);
  const i32 p = at * cb;
  const unsigned __int128 low = p ? ((unsigned __int128)1 << p) - 1 : 0;
  const unsigned __int128 run = (s.loneClasses & low) | ((unsigned __int128)(e & ((1u << cb) - 1)) << p) |
                                ((s.loneClasses & ~low) << cb);
  KeyWriter out(s.key.data());
  const i32 full = L.leaderBits >> 6, rest = L.leaderBits & 63;
  for (i32 k = 0; k < full; k++) out.Word(s.loneLeaders[k] | (k == w ? 1ull << (bit & 63) : 0));
  if (rest) out.Put(s.loneLeaders[full] | (w == full ? 1ull << (bit & 63) : 0), rest);
  PutWalls(L, s.walls, out);
  out.Put128(run, b.count * cb);
  out.Finish(s.key.data() + L.keyBytes);
  return at;
}

// The key of the board with shape `idx` alone moved to entry `e`, into the scratch key;
// returns where `e` went in the board's order. Without the kept bits, this is the board's
// entries with one taken out and `e` put in its place.
i32 EncodeLone(const SFastLevel& L, const SFastBoard& b, SFastScratch& s, i32 idx, u32 e) {
  if (RunFits(L)) return EncodeLoneBits(L, b, s, idx, e);
  u32* out = s.entries;
  const u32* in = s.outer;
  i32 j = 0, at = -1;
  for (i32 i = 0; i < b.count; i++) {
    if (i == idx) continue;
    if (at < 0 && e < in[i]) {
      at = j;
      out[j++] = e;
    }
    out[j++] = in[i];
  }
  if (at < 0) {
    at = j;
    out[j++] = e;
  }
  PackInto(L, b, out, b.count, s.key.data());
  return at;
}

void ApplyState(const SFastLevel& L, SFastBoard* b, const DragState& st) {
  for (i32 i = 0; i < st.count; i++) {
    SFastShape& sh = b->shapes[st.m[i].idx];
    sh.x = st.m[i].x;
    sh.y = st.m[i].y;
    sh.cmoves = st.m[i].cm;
  }
  SortShapes(L, b);
}

}  // namespace

bool SFAST_IsComplete(const SFastBoard& b) {
  // Adjacency from the shapes' rectangles: this runs only on boards a rune changed.
  i32 count[CT_COUNT] = {0};
  for (i32 i = 0; i < b.count; i++) count[b.shapes[i].type]++;
  for (i32 c = CT_RED; c <= CT_PURPLE; c++) {
    if (count[c] == 0) continue;
    if (count[c] == 1) return false;
    // Flood from the first shape of colour c over touching shapes of colour c.
    u8 in[GRID_MAX_CELLS] = {0};
    i32 stack[GRID_MAX_CELLS], top = 0, seen = 0;
    for (i32 i = 0; i < b.count && top == 0; i++)
      if (b.shapes[i].type == c) {
        in[i] = 1;
        stack[top++] = i;
      }
    while (top > 0) {
      const SFastShape& a = b.shapes[stack[--top]];
      seen++;
      for (i32 j = 0; j < b.count; j++) {
        const SFastShape& o = b.shapes[j];
        if (in[j] || o.type != c) continue;
        const bool sideX = (o.x == a.x + a.w || a.x == o.x + o.w) && o.y < a.y + a.h && a.y < o.y + o.h;
        const bool sideY = (o.y == a.y + a.h || a.y == o.y + o.h) && o.x < a.x + a.w && a.x < o.x + o.w;
        if (sideX || sideY) {
          in[j] = 1;
          stack[top++] = j;
        }
      }
    }
    if (seen != count[c]) return false;
  }
  return true;
}

bool SFAST_Prepare(SFastLevel* level) {
  SFastLevel& L = *level;
  const BoardState& g = GRID_Board;
  L.width = g.width;
  L.height = g.height;
  L.cells = g.width * g.height;
  if (g.width <= 0 || g.height <= 0 || g.width > 255 || g.height > 255 || L.cells > GRID_MAX_CELLS) return false;
  std::memcpy(L.floor, g.floor, (size_t)L.cells);
  std::vector<SFastShape> shapes;
  bool present[CT_COUNT] = {false};
  i32 gems = 0, maxCm = 0;
  for (i32 i = 0; i < g.poolEnd; i++) {
    const CellRecord& r = g.records[i];
    if (r.type == 0 || r.leader != i) continue;
    if (r.type < 0 || r.type >= CT_COUNT) return false;
    if (r.cmoves < -1 || r.cmoves > 120) return false;
    shapes.push_back({(u8)r.x, (u8)r.y, (u8)r.w, (u8)r.h, (u8)r.type, (i8)r.cmoves, 0});
    present[r.type] = true;
    if (IsGem(r.type) || r.type == CT_R_ADD) gems++;
    maxCm = std::max(maxCm, r.cmoves);
  }
  // A group of 91 or more would meet the game's list limits, which this model leaves out.
  if (gems >= SFAST_MAX_MEMBERS) return false;
  L.slots = (i32)shapes.size();
  L.wallBits = 0;
  for (i32 c = 0; c < L.cells; c++) L.wallBit[c] = -1;
  if (present[CT_R_BOMB]) {
    for (i32 c = 0; c < L.cells; c++)
      if (!L.floor[c]) L.wallBit[c] = (i16)L.wallBits++;
  }
  // Sizes, then every class a shape can come to: its own type or a colour rune's
  // colour, each move limit down to frozen, and the 1 x 1 gems an Add rune makes.
  std::vector<std::pair<u8, u8>> sizes;
  for (const SFastShape& s : shapes) sizes.push_back({s.w, s.h});
  if (present[CT_R_ADD]) sizes.push_back({1, 1});
  std::sort(sizes.begin(), sizes.end());
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  L.sizeW.clear();
  L.sizeH.clear();
  for (auto& z : sizes) {
    L.sizeW.push_back(z.first);
    L.sizeH.push_back(z.second);
  }
  auto sizeOf = [&](u8 w, u8 h) {
    return (u8)(std::lower_bound(sizes.begin(), sizes.end(), std::make_pair(w, h)) - sizes.begin());
  };
  std::vector<i32> recolours;
  for (i32 t = CT_R_RED; t <= CT_R_PURPLE; t++)
    if (present[t]) recolours.push_back(t - 8);
  std::vector<std::tuple<u8, u8, i8>> found;  // size, type, cmoves
  for (SFastShape& s : shapes) {
    s.size = sizeOf(s.w, s.h);
    std::vector<i8> cms{s.cmoves};
    if (s.cmoves > 0) {
      for (i32 c = s.cmoves - 1; c >= 1; c--) cms.push_back((i8)c);
      cms.push_back(-1);
    }
    std::vector<i32> types{s.type};
    if (IsGem(s.type)) types.insert(types.end(), recolours.begin(), recolours.end());
    for (i32 t : types)
      for (i8 cm : cms) found.push_back(std::make_tuple(s.size, (u8)t, cm));
  }
  if (present[CT_R_ADD]) {
    for (i32 c = CT_RED; c <= CT_PURPLE; c++) {
      bool possible = present[c] || std::find(recolours.begin(), recolours.end(), c) != recolours.end();
      if (possible) found.push_back(std::make_tuple(sizeOf(1, 1), (u8)c, (i8)0));
    }
  }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  L.cmSpan = maxCm + 2;
  L.classOf.assign(sizes.size() * CT_COUNT * (size_t)L.cmSpan, 0xFFFF);
  L.classes.clear();
  for (auto& f : found) {
    const u8 size = std::get<0>(f), type = std::get<1>(f);
    const i8 cm = std::get<2>(f);
    L.classOf[((size_t)size * CT_COUNT + type) * (size_t)L.cmSpan + (size_t)(cm + 1)] = (u16)L.classes.size();
    L.classes.push_back({0, 0, sizes[size].first, sizes[size].second, type, cm, size});
  }
  L.classBits = 0;
  while ((1u << L.classBits) < L.classes.size()) L.classBits++;
  // The cells a leader can come to: where a shape of some size has room on cells that are
  // floor, may become floor, or lie under a shape at the start (a shape keeps its cells).
  std::vector<u8> open(L.cells, 0);
  for (i32 c = 0; c < L.cells; c++) open[c] = L.floor[c] || L.wallBit[c] >= 0;
  for (const SFastShape& s : shapes)
    for (i32 cy = s.y; cy < s.y + s.h; cy++)
      for (i32 cx = s.x; cx < s.x + s.w; cx++) open[cy * L.width + cx] = 1;
  L.leaderBits = 0;
  for (i32 c = 0; c < L.cells; c++) {
    const i32 x = c % L.width, y = c / L.width;
    bool room = false;
    for (size_t k = 0; k < sizes.size() && !room; k++) {
      const i32 w = sizes[k].first, h = sizes[k].second;
      room = x + w <= L.width && y + h <= L.height;
      for (i32 cy = y; cy < y + h && room; cy++)
        for (i32 cx = x; cx < x + w && room; cx++) room = open[cy * L.width + cx] != 0;
    }
    L.leaderBit[c] = room ? (i16)L.leaderBits : (i16)-1;
    if (room) L.leaderCell[L.leaderBits++] = (u16)c;
  }
  const i32 bits = L.leaderBits + L.wallBits + L.slots * L.classBits;
  L.keyBytes = std::max(1, (bits + 7) / 8);
  return true;
}

void SFAST_Encode(const SFastLevel& L, const SFastBoard& b, u8* key) {
  u32 e[GRID_MAX_CELLS];
  for (i32 i = 0; i < b.count; i++) {
    const SFastShape& sh = b.shapes[i];
    e[i] = ((u32)(sh.y * L.width + sh.x) << L.classBits) | ClassOf(L, sh.size, sh.type, sh.cmoves);
  }
  SortEntries(e, b.count);
  PackEntries(L, b, e, b.count, key);
}

void SFAST_Decode(const SFastLevel& L, const u8* key, SFastBoard* b) {
  BitReader r(key);
  u16 at[GRID_MAX_CELLS];
  i32 n = 0;
  for (i32 base = 0; base < L.leaderBits; base += 32) {
    const i32 width = std::min(32, L.leaderBits - base);
    for (u32 m = r.Get(width); m; m &= m - 1) at[n++] = L.leaderCell[base + __builtin_ctz(m)];
  }
  std::memcpy(b->floor, L.floor, (size_t)L.cells);
  if (L.wallBits) {
    for (i32 c = 0; c < L.cells; c++)
      if (L.wallBit[c] >= 0) b->floor[c] = (u8)r.Get(1);
  }
  for (i32 c = 0; c < L.cells; c++) b->owner[c] = kNone;
  b->count = n;
  for (i32 i = 0; i < n; i++) {
    SFastShape sh = L.classes[L.classBits ? r.Get(L.classBits) : 0];
    sh.x = (u8)(at[i] % L.width);
    sh.y = (u8)(at[i] / L.width);
    b->shapes[i] = sh;
    for (i32 cy = sh.y; cy < sh.y + sh.h; cy++)
      for (i32 cx = sh.x; cx < sh.x + sh.w; cx++) b->owner[cy * L.width + cx] = (u16)i;
  }
}

void SFAST_FromGrid(const SFastLevel& L, SFastBoard* b) {
  const BoardState& g = GRID_Board;
  b->count = 0;
  for (i32 i = 0; i < g.poolEnd; i++) {
    const CellRecord& r = g.records[i];
    if (r.type == 0 || r.leader != i) continue;
    u8 size = 0;
    for (size_t k = 0; k < L.sizeW.size(); k++)
      if (L.sizeW[k] == r.w && L.sizeH[k] == r.h) size = (u8)k;
    b->shapes[b->count++] = {(u8)r.x, (u8)r.y, (u8)r.w, (u8)r.h, (u8)r.type, (i8)r.cmoves, size};
  }
  std::memcpy(b->floor, g.floor, (size_t)L.cells);
  SortShapes(L, b);
}

SFastScratch* SFAST_NewScratch(const SFastLevel& L) {
  SFastScratch* s = new SFastScratch;
  s->keyBytes = L.keyBytes;
  std::memset(s->memMark, 0, sizeof s->memMark);
  std::memset(s->fromMark, 0, sizeof s->fromMark);
  std::memset(s->posSeen, 0, sizeof s->posSeen);
  std::memset(s->cellMark, 0, sizeof s->cellMark);
  s->key.assign((size_t)L.keyBytes + 8, 0);
  s->slots.assign(1024, 0);
  return s;
}

void SFAST_FreeScratch(SFastScratch* scratch) { delete scratch; }

namespace {

// The drag search's set of (board, grabbed cell): returns true when new.
// The board's key is in s.key; the grabbed cell goes after it.
bool InnerInsert(SFastScratch& s, i32 grabCell) {
  const i32 n = s.keyBytes + 2;
  u8* rec = &s.key[(size_t)s.keyBytes];
  rec[0] = (u8)grabCell;
  rec[1] = (u8)(grabCell >> 8);
  const u64 h = SOLVE_HashKey(s.key.data(), n);
  const u64 gen = (u64)s.generation << 32;
  size_t mask = s.slots.size() - 1;
  for (size_t at = h & mask;; at = (at + 1) & mask) {
    const u64 v = s.slots[at];
    if ((v & ~0xFFFFFFFFull) != gen) {
      s.slots[at] = gen | ((u64)s.hashes.size() + 1);
      s.innerKeys.insert(s.innerKeys.end(), s.key.data(), s.key.data() + n);
      s.hashes.push_back(h);
      if (s.hashes.size() * 2 > s.slots.size()) {
        s.slots.assign(s.slots.size() * 2, 0);
        mask = s.slots.size() - 1;
        for (size_t i = 0; i < s.hashes.size(); i++) {
          size_t a = s.hashes[i] & mask;
          while ((s.slots[a] & ~0xFFFFFFFFull) == gen) a = (a + 1) & mask;
          s.slots[a] = gen | ((u64)i + 1);
        }
      }
      return true;
    }
    const u32 i = (u32)v - 1;
    if (s.hashes[i] == h && std::memcmp(&s.innerKeys[(size_t)i * n], s.key.data(), (size_t)n) == 0) return false;
  }
}

void InnerClear(SFastScratch& s) {
  if (++s.dragStamp == 0) {
    std::memset(s.posSeen, 0, sizeof s.posSeen);
    s.dragStamp = 1;
  }
  if (++s.generation == 0) {
    std::fill(s.slots.begin(), s.slots.end(), 0);
    s.generation = 1;
  }
  s.hashes.clear();
  s.innerKeys.clear();
  s.nodes.clear();
  s.pool.clear();
}

void PushNode(SFastScratch& s, i32 parent, i32 dir, const DragState& st, bool undoable) {
  s.nodes.push_back({parent, dir, (u32)s.pool.size(), st.count, undoable});
  for (i32 i = 0; i < st.count; i++) s.pool.push_back(st.m[i]);
}

bool Moved(const SFastBoard& b, const DragState& st) {
  for (i32 i = 0; i < st.count; i++) {
    const SFastShape& sh = b.shapes[st.m[i].idx];
    if (sh.x != st.m[i].x || sh.y != st.m[i].y) return true;
  }
  return false;
}

}  // namespace

// Colour by colour, the completion test of the board as it stands: how many colours
// fail, and one that does.
void FailingColours(const SFastLevel& L, const SFastBoard& b, SFastScratch& s, const i32* count, i32* failing,
                    i32* failColour) {
  *failing = 0;
  *failColour = 0;
  u8 done[CT_COUNT] = {0};
  DragState& st = s.stats;
  for (i32 i = 0; i < b.count; i++) {
    const i32 t = b.shapes[i].type;
    if (!IsGem(t) || done[t]) continue;
    done[t] = 1;
    StartGroup(L, b, s, i, st);
    if (count[t] == 1 || st.count != count[t]) {
      ++*failing;
      *failColour = t;
    }
  }
}

bool SFAST_Expand(const SFastLevel& L, const SFastBoard& b, i32 skip, SFastScratch* scratch, SFastEmit emit,
                  void* user) {
  SFastScratch& s = *scratch;
  i32* count = s.colourCount;
  for (i32 t = 0; t < CT_COUNT; t++) count[t] = 0;
  for (i32 i = 0; i < b.count; i++) {
    const SFastShape& sh = b.shapes[i];
    s.outer[i] = ((u32)(sh.y * L.width + sh.x) << L.classBits) | ClassOf(L, sh.size, sh.type, sh.cmoves);
    count[sh.type]++;
  }
  if (RunFits(L)) KeepBoardBits(L, b, s);
  i32 failing = -1, failColour = 0;  // found when a gem group first moves
  u8 covered[GRID_MAX_CELLS];
  std::memset(covered, 0, (size_t)b.count);
  SFastMove mv;
  for (i32 g = 0; g < b.count; g++) {
    if (covered[g]) continue;
    DragState& cur = s.cur;
    StartGroup(L, b, s, g, cur);
    bool skipped = false;
    for (i32 i = 0; i < cur.count; i++) {
      covered[cur.m[i].idx] = 1;
      skipped = skipped || cur.m[i].idx == skip;
    }
    // The group the last move dragged: dragging it on reaches only what that move's
    // drag search reached (its moves were one drag from the board before).
    if (skipped) continue;
    const i32 type = b.shapes[g].type;
    const i32 grabCell = cur.m[0].y * L.width + cur.m[0].x;
    InnerClear(s);
    PushNode(s, -1, -1, cur, false);
    bool startStored = false;  // the start enters the drag's set at its first step
    for (i32 qi = 0; qi < (i32)s.nodes.size(); qi++) {
      const Node nd = s.nodes[qi];
      if (qi > 0) {
        cur.count = nd.count;
        for (i32 i = 0; i < nd.count; i++) cur.m[i] = s.pool[nd.first + (u32)i];
      }
      const bool lone = cur.count == 1 && cur.m[0].cm == 0 && !IsRune(type);
      if (!lone) MarkFrom(s, cur);
      for (i32 d = 0; d < 4; d++) {
        if (nd.undoable && d == (nd.dir ^ 1)) continue;  // back to the parent: met already
        DragState& to = s.next;
        const StepResult r = lone ? LoneStep(L, b, s, cur, d, to) : Step(L, b, s, cur, d, to);
        if (r == STEP_BLOCKED) continue;
        if (!startStored) {
          startStored = true;
          if (cur.count == 1 && cur.m[0].cm == 0) {
            s.posSeen[grabCell] = s.dragStamp;
          } else {
            EncodeState(L, b, s, s.cur, s.key.data());
            InnerInsert(s, grabCell);
          }
        }
        mv.grabCell = grabCell;
        mv.node = qi;
        mv.dir = d;
        if (r == STEP_ENDED) {
          SFAST_Encode(L, s.term, s.key.data());
          mv.key = s.key.data();
          mv.complete = SFAST_IsComplete(s.term);
          mv.again = 0xFF;
          if (!emit(mv, user)) return false;
          continue;
        }
        // A board met before in this drag search was reported then. A lone shape
        // without a limit is known by its cell alone.
        const i32 cell = to.m[0].y * L.width + to.m[0].x;
        i32 againAt = -1;
        if (to.count == 1 && to.m[0].cm == 0) {
          if (s.posSeen[cell] == s.dragStamp) continue;
          s.posSeen[cell] = s.dragStamp;
          const SFastShape& gs = b.shapes[to.m[0].idx];
          againAt = EncodeLone(L, b, s, to.m[0].idx, ((u32)cell << L.classBits) | ClassOf(L, gs.size, gs.type, 0));
        } else {
          EncodeState(L, b, s, to, s.key.data());
          if (!InnerInsert(s, cell)) continue;
        }
        bool unlimited = true;
        for (i32 i = 0; i < to.count && unlimited; i++) unlimited = to.m[i].cm == 0;
        PushNode(s, qi, d, to, unlimited && !IsRune(type) && to.count == cur.count);
        if (!Moved(b, to)) continue;
        mv.key = s.key.data();
        mv.again = 0xFF;
        if (againAt >= 0 && b.count < 0xFF) {
          mv.again = (u8)againAt;
        } else if (unlimited && b.count < 0xFF) {
          // With limits, dragging on would also reach boards with fewer moves left.
          const SFastShape& gs = b.shapes[to.m[0].idx];
          const u32 e = ((u32)cell << L.classBits) | ClassOf(L, gs.size, gs.type, to.m[0].cm);
          for (i32 i = 0; i < b.count; i++)
            if (s.entries[i] == e) mv.again = (u8)i;
        }
        if (IsGem(type)) {
          if (failing < 0) FailingColours(L, b, s, count, &failing, &failColour);
          const bool othersPass = failing == 0 || (failing == 1 && failColour == type);
          mv.complete = othersPass && count[type] != 1 && to.count == count[type];
        } else {
          // Metal and runes that did not act leave every gem where it was.
          mv.complete = false;
        }
        if (!emit(mv, user)) return false;
      }
    }
  }
  return true;
}

std::string SFAST_StepsOf(const SFastScratch* scratch, i32 node, i32 dir) {
  std::string path(1, kLetter[dir]);
  for (i32 n = node; n > 0; n = scratch->nodes[n].parent) path.push_back(kLetter[scratch->nodes[n].dir]);
  std::reverse(path.begin(), path.end());
  return path;
}

bool SFAST_PlayDrag(const SFastLevel& L, SFastBoard* board, SFastScratch* scratch, i32 x, i32 y, const char* steps,
                    i32* stepsTaken) {
  *stepsTaken = 0;
  if (x < 0 || y < 0 || x >= L.width || y >= L.height) return false;
  const u16 idx = board->owner[y * L.width + x];
  if (idx == kNone) return false;
  for (const char* p = steps; *p; p++)
    if (!std::strchr(kLetter, *p)) return false;
  SFastScratch& s = *scratch;
  for (i32 t = 0; t < CT_COUNT; t++) s.colourCount[t] = 0;
  for (i32 i = 0; i < board->count; i++) s.colourCount[board->shapes[i].type]++;
  DragState& cur = s.cur;
  StartGroup(L, *board, s, idx, cur);
  for (const char* p = steps; *p; p++) {
    const i32 d = (i32)(std::strchr(kLetter, *p) - kLetter);
    // The same choice of step as the search makes.
    const bool lone = cur.count == 1 && cur.m[0].cm == 0 && !IsRune(board->shapes[cur.m[0].idx].type);
    if (!lone) MarkFrom(s, cur);
    const StepResult r = lone ? LoneStep(L, *board, s, cur, d, s.next) : Step(L, *board, s, cur, d, s.next);
    if (r == STEP_BLOCKED) break;
    ++*stepsTaken;
    if (r == STEP_ENDED) {
      SFastBoard& t = s.term;
      board->count = t.count;
      std::memcpy(board->shapes, t.shapes, sizeof(SFastShape) * (size_t)t.count);
      std::memcpy(board->floor, t.floor, (size_t)L.cells);
      RebuildOwner(L, board);
      return true;
    }
    cur = s.next;
  }
  ApplyState(L, board, cur);
  return true;
}

std::string SFAST_CanonicalKey(const SFastLevel& L, const SFastBoard& b) {
  const i32 floorBytes = (L.cells + 7) / 8;
  std::string key((size_t)floorBytes + 6 * (size_t)b.count, '\0');
  for (i32 c = 0; c < L.cells; c++)
    if (b.floor[c]) key[(size_t)(c >> 3)] = (char)(key[(size_t)(c >> 3)] | (1 << (c & 7)));
  for (i32 i = 0; i < b.count; i++) {
    const SFastShape& sh = b.shapes[i];
    char* p = &key[(size_t)floorBytes + 5 * (size_t)i];
    p[0] = (char)sh.type;
    p[1] = (char)sh.x;
    p[2] = (char)sh.y;
    p[3] = (char)sh.w;
    p[4] = (char)sh.h;
    key[(size_t)floorBytes + 5 * (size_t)b.count + (size_t)i] = (char)sh.cmoves;
  }
  return key;
}
