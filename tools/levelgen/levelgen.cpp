// levelgen: a designer's aid for levels. Makes random boards of rooms and corridors
// with the asked-for shapes, proves each one's optimum with the level tool's search and
// keeps those whose optimum is long for their size and whose runes all take part in
// the solution. Every kept board is a candidate for a designer to look at, not a level.
//
//   levelgen KEY=VALUE...   (see kUsage)
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "puzzle/board.h"
#include "puzzle/complete.h"
#include "puzzle/level.h"
#include "puzzle/solver.h"

namespace {

const char kUsage[] =
    "usage: levelgen w=W floor=N colours=RGBYP shapes=2 big=0.3 metal=N bigmetal=0.3\n"
    "                runes=+-*rgbyp limits=N min=A max=B states=N tries=N keep=N\n"
    "                empty=K seed=S out=DIR\n";

struct Params {
  i32 w = 8, floor = 28, shapes = 2, metal = 6, limits = 0, empty = -1, minOpt = 8, maxOpt = 99, tries = 1000, keep = 1;
  double big = 0.3, bigMetal = 0.3;
  std::string colours = "RG", runes, out = ".";
  u64 states = 2000000, seed = 1;
};

struct Piece {
  i32 type, x, y, w, h, limit;
};

i32 TypeOfLetter(char c) {
  const char* letters = "?MRGBYP+-*rgbyp";
  const char* p = std::strchr(letters, c);
  return p && c ? (i32)(p - letters) : 0;
}

struct Board {
  i32 w, h;
  std::vector<u8> floor;  // 1 floor
  std::vector<i32> used;  // shape cover
  std::vector<Piece> pieces;
  bool Free(i32 x, i32 y, i32 pw, i32 ph) const {
    for (i32 cx = x; cx < x + pw; cx++)
      for (i32 cy = y; cy < y + ph; cy++)
        if (cx < 0 || cy < 0 || cx >= w || cy >= h || !floor[cy * w + cx] || used[cy * w + cx]) return false;
    return true;
  }
  void Put(const Piece& p) {
    for (i32 cx = p.x; cx < p.x + p.w; cx++)
      for (i32 cy = p.y; cy < p.y + p.h; cy++) used[cy * w + cx] = 1;
    pieces.push_back(p);
  }
};

std::mt19937_64 g_rng;
i32 Rand(i32 lo, i32 hi) { return std::uniform_int_distribution<i32>(lo, hi)(g_rng); }
bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(g_rng) < p; }

// Rooms joined by one-cell corridors until the floor reaches its size.
void Carve(Board& b, i32 target) {
  b.floor.assign(b.w * b.h, 0);
  i32 count = 0, px = -1, py = -1;
  auto dig = [&](i32 x, i32 y) {
    if (x < 0 || y < 0 || x >= b.w || y >= b.h || b.floor[y * b.w + x]) return;
    b.floor[y * b.w + x] = 1;
    count++;
  };
  while (count < target) {
    i32 rw = Rand(2, std::min(6, b.w - 1)), rh = Rand(2, std::min(4, b.h - 1));
    i32 rx = Rand(0, b.w - rw), ry = Rand(0, b.h - rh);
    for (i32 x = rx; x < rx + rw; x++)
      for (i32 y = ry; y < ry + rh; y++) dig(x, y);
    i32 cx = Rand(rx, rx + rw - 1), cy = Rand(ry, ry + rh - 1);
    if (px >= 0) {
      i32 x = px, y = py;
      bool xFirst = Chance(0.5);
      for (i32 leg = 0; leg < 2; leg++) {
        if (xFirst == (leg == 0))
          while (x != cx) dig(x += (cx > x ? 1 : -1), y);
        else
          while (y != cy) dig(x, y += (cy > y ? 1 : -1));
      }
    }
    px = cx;
    py = cy;
  }
}

bool PlaceOne(Board& b, i32 type, i32 pw, i32 ph, i32 limit) {
  for (i32 t = 0; t < 4 * b.w * b.h; t++) {
    i32 x = Rand(0, b.w - pw), y = Rand(0, b.h - ph);
    if (!b.Free(x, y, pw, ph)) continue;
    // Gems of one colour start apart.
    bool touches = false;
    if (type >= CT_RED && type <= CT_PURPLE)
      for (const Piece& p : b.pieces)
        if (p.type == type && x <= p.x + p.w && p.x <= x + pw && y <= p.y + p.h && p.y <= y + ph &&
            !((x == p.x + p.w || p.x == x + pw) && (y == p.y + p.h || p.y == y + ph)))
          touches = true;
    if (touches) continue;
    b.Put({type, x, y, pw, ph, limit});
    return true;
  }
  return false;
}

void BigSize(i32* pw, i32* ph, bool gem) {
  static const i32 sizes[][2] = {{2, 1}, {1, 2}, {2, 1}, {1, 2}, {2, 2}, {3, 1}, {1, 3}, {3, 2}};
  i32 i = Rand(0, gem ? 7 : 5);
  *pw = sizes[i][0];
  *ph = sizes[i][1];
}

bool Populate(Board& b, const Params& p) {
  b.used.assign(b.w * b.h, 0);
  b.pieces.clear();
  for (char c : p.colours)
    for (i32 i = 0; i < p.shapes + (Chance(0.25) ? 1 : 0); i++) {
      i32 pw = 1, ph = 1;
      if (Chance(p.big)) BigSize(&pw, &ph, true);
      if (!PlaceOne(b, TypeOfLetter(c), pw, ph, 0)) return false;
    }
  for (char c : p.runes)
    if (!PlaceOne(b, TypeOfLetter(c), 1, 1, 0)) return false;
  for (i32 i = 0; i < p.metal; i++) {
    i32 pw = 1, ph = 1;
    if (Chance(p.bigMetal)) BigSize(&pw, &ph, false);
    if (!PlaceOne(b, CT_METAL, pw, ph, 0)) return false;
  }
  // Packed boards: Metal fills the floor until only a few cells stay empty.
  for (i32 t = 0; p.empty >= 0 && t < 400; t++) {
    i32 open = 0;
    for (i32 c = 0; c < b.w * b.h; c++) open += b.floor[c] && !b.used[c];
    if (open <= p.empty) break;
    i32 pw = 1, ph = 1;
    if (Chance(p.bigMetal)) BigSize(&pw, &ph, false);
    PlaceOne(b, CT_METAL, pw, ph, 0);
  }
  // Move limits on random movable shapes.
  for (i32 i = 0; i < p.limits && !b.pieces.empty(); i++) {
    Piece& q = b.pieces[Rand(0, (i32)b.pieces.size() - 1)];
    if (q.type < CT_R_ADD) q.limit = Rand(1, 3);
  }
  return true;
}

bool AllWall(const Board& b, i32 x, i32 y, i32 n) {
  for (i32 cx = x; cx < x + n; cx++)
    for (i32 cy = y; cy < y + n; cy++)
      if (cx >= b.w || cy >= b.h || b.floor[cy * b.w + cx]) return false;
  return true;
}

// Ground and sky colours by theme (the game's theme of a level numbered n is n mod 5 + 1),
// and a few decals set into solid blocks of wall, where they hide nothing of the board.
// The sky tints the theme's floor art and the ground its walls, Metal, cube frames and
// the HUD panels, so both stay light: the board is drawn through several darkening
// passes after them.
const f32 kGrounds[5][3] = {{0.72f, 0.78f, 0.68f}, {0.8f, 0.74f, 0.64f}, {0.95f, 0.85f, 0.74f},
                            {0.74f, 0.8f, 0.84f}, {0.86f, 0.82f, 0.95f}};
const f32 kSkies[5][3] = {{0.63f, 0.66f, 0.61f}, {0.61f, 0.6f, 0.56f}, {0.78f, 0.75f, 0.7f},
                          {0.61f, 0.66f, 0.7f}, {0.77f, 0.75f, 0.83f}};

// theme 0..4, or -1 for one drawn from the seed.
std::string Dressing(const Board& b, u64 seed, i32 knownTheme) {
  std::mt19937_64 rng(seed);
  auto pick = [&](i32 n) { return (i32)(rng() % (u64)n); };
  const i32 drawn = pick(5);  // drawn even when known, so the decals stay the same
  const i32 theme = knownTheme >= 0 && knownTheme < 5 ? knownTheme : drawn;
  std::string t;
  char line[160];
  std::vector<u8> taken(b.w * b.h, 0);
  const i32 numbers[2] = {pick(7), pick(7)};
  i32 decals = 0;
  for (i32 n : {3, 2})
    for (i32 tries = 0; tries < 200 && decals < 3; tries++) {
      const i32 x = pick(b.w), y = pick(b.h);
      if (!AllWall(b, x, y, n)) continue;
      bool free = true;
      for (i32 cx = x; cx < x + n; cx++)
        for (i32 cy = y; cy < y + n; cy++) free = free && !taken[cy * b.w + cx];
      if (!free) continue;
      for (i32 cx = x; cx < x + n; cx++)
        for (i32 cy = y; cy < y + n; cy++) taken[cy * b.w + cx] = 1;
      const f32 half = n == 3 ? 1.0f : 0.65f;
      std::snprintf(line, sizeof line, "DETAIL %f %f %f %f %d %f %f %f %f %f %d\n", x + n * 0.5f, y + n * 0.5f, half,
                    half, numbers[pick(2)], 1.0f, 1.0f, 1.0f, 0.8f, pick(628) / 100.0f, pick(2));
      t += line;
      decals++;
    }
  std::snprintf(line, sizeof line, "GND 0 %f %f %f\nSKY 0 %f %f %f 0 0.000000 0.000000\n", kGrounds[theme][0],
                kGrounds[theme][1], kGrounds[theme][2], kSkies[theme][0], kSkies[theme][1], kSkies[theme][2]);
  t += line;
  return t;
}

std::string LevelText(const Board& b, u64 seed, i32 moves, bool dress = false, i32 theme = -1) {
  std::string t;
  char line[128];
  std::snprintf(line, sizeof line, "SEED %d\nDIM %d\n", (i32)(seed % 9000000), b.w);
  t += line;
  for (i32 x = 0; x < b.w; x++)
    for (i32 y = 0; y < b.h; y++)
      if (!b.floor[y * b.w + x]) {
        std::snprintf(line, sizeof line, "GRID %d %d\n", x, y);
        t += line;
      }
  for (const Piece& q : b.pieces) {
    std::snprintf(line, sizeof line, "CUBE %s %d %d %d %d\n", GRID_CubeTypes[q.type].name, q.x, q.y, q.w, q.h);
    t += line;
    if (q.limit) {
      std::snprintf(line, sizeof line, "CMOVES %d\n", q.limit);
      t += line;
    }
  }
  if (dress) t += Dressing(b, seed, theme);
  std::snprintf(line, sizeof line, "TIME 0\nMOVES %d\nEND\n", moves);
  t += line;
  return t;
}

i32 Runes() {
  i32 n = 0;
  for (i32 i = 0; i < GRID_Board.poolEnd; i++) {
    const CellRecord& r = GRID_Board.records[i];
    if (r.type >= CT_R_ADD && r.leader == i) n++;
  }
  return n;
}

bool Load(const std::string& text) {
  GRID_Init();
  return GRID_ParseLevel(text.data(), (u32)text.size());
}

// Rebuilds the cover map from the pieces.
void Recover(Board& b) {
  b.used.assign(b.w * b.h, 0);
  for (const Piece& q : b.pieces)
    for (i32 cx = q.x; cx < q.x + q.w; cx++)
      for (i32 cy = q.y; cy < q.y + q.h; cy++) b.used[cy * b.w + cx] = 1;
}

// One small random change: a shape moved, resized or recoloured, a wall cell
// opened or closed, a metal block added or taken away.
bool Mutate(Board& b, const Params& p) {
  const i32 kind = Rand(0, 9);
  if (b.pieces.empty()) return false;
  const i32 i = Rand(0, (i32)b.pieces.size() - 1);
  Piece q = b.pieces[i];
  if (kind <= 3) {  // move
    b.pieces.erase(b.pieces.begin() + i);
    Recover(b);
    if (!PlaceOne(b, q.type, q.w, q.h, q.limit)) return false;
    return true;
  }
  if (kind == 4) {  // resize a gem or metal block
    if (q.type >= CT_R_ADD) return false;
    b.pieces.erase(b.pieces.begin() + i);
    Recover(b);
    i32 pw = 1, ph = 1;
    if (Chance(q.type == CT_METAL ? p.bigMetal : p.big)) BigSize(&pw, &ph, q.type != CT_METAL);
    if (b.Free(q.x, q.y, pw, ph)) {
      b.Put({q.type, q.x, q.y, pw, ph, q.limit});
      return true;
    }
    return PlaceOne(b, q.type, pw, ph, q.limit);
  }
  if (kind <= 6) {  // toggle a wall cell that no shape covers
    i32 x = Rand(0, b.w - 1), y = Rand(0, b.h - 1);
    if (b.used[y * b.w + x]) return false;
    b.floor[y * b.w + x] ^= 1;
    return true;
  }
  if (kind == 7) {  // swap the places of two shapes of the same size
    const i32 j = Rand(0, (i32)b.pieces.size() - 1);
    Piece& r = b.pieces[j];
    if (r.w != q.w || r.h != q.h || r.type == q.type) return false;
    std::swap(b.pieces[i].type, r.type);
    std::swap(b.pieces[i].limit, r.limit);
    return true;
  }
  if (kind == 8) {  // one more metal block
    i32 pw = 1, ph = 1;
    if (Chance(p.bigMetal)) BigSize(&pw, &ph, false);
    return PlaceOne(b, CT_METAL, pw, ph, 0);
  }
  if (q.type != CT_METAL) return false;  // one metal block fewer
  b.pieces.erase(b.pieces.begin() + i);
  Recover(b);
  return true;
}

struct Outcome {
  bool ok;
  i32 moves;
  u64 states;
  std::vector<SolveMove> path;
};

// Proves the board; ok when it is solvable within the bound and every rune acts.
Outcome Evaluate(const Board& b, const Params& p) {
  Outcome o = {false, 0, 0, {}};
  std::string text = LevelText(b, 0, 0);
  if (!Load(text) || GRID_IsBoardComplete()) return o;
  for (i32 t = CT_RED; t <= CT_PURPLE; t++) {
    i32 n = 0;
    for (i32 k = 0; k < GRID_Board.poolEnd; k++)
      if (GRID_Board.records[k].type == t && GRID_Board.records[k].leader == k) n++;
    if (n == 1) return o;
  }
  const i32 runes = Runes();
  SolveResult r = SOLVE_Run(p.states);
  if (!r.found) return o;
  if (runes) {
    Load(text);
    for (const SolveMove& m : r.path) {
      i32 taken = 0;
      SOLVE_PlayMove(m.x, m.y, m.steps.c_str(), &taken);
    }
    if (Runes() != 0) return o;
  }
  o.ok = true;
  o.moves = r.moves;
  o.states = r.states;
  o.path = r.path;
  return o;
}

// Writes a level file again with its ground, sky and decals made afresh from its SEED and
// its theme.
int Redress(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 1;
  std::string text(GRID_LEVEL_TEXT_MAX, 0);
  text.resize(std::fread(&text[0], 1, text.size(), f));
  std::fclose(f);
  if (!Load(text)) return 1;
  const BoardState& g = GRID_Board;
  Board b;
  b.w = g.width;
  b.h = g.height;
  b.floor.assign(g.floor, g.floor + b.w * b.h);
  bool bomb = false;
  for (i32 i = 0; i < g.poolEnd; i++) {
    const CellRecord& r = g.records[i];
    if (r.type && r.leader == i) b.pieces.push_back({r.type, r.x, r.y, r.w, r.h, r.cmoves});
    bomb = bomb || r.type == CT_R_BOMB;
  }
  // Floor that no shape can ever reach (a walled-in pocket without shapes) becomes wall,
  // unless a Bomb could open the way to it.
  Recover(b);
  std::vector<i32> comp(b.w * b.h, -1);
  for (i32 start = 0; start < b.w * b.h && !bomb; start++) {
    if (!b.floor[start] || comp[start] >= 0) continue;
    std::vector<i32> cells = {start};
    comp[start] = start;
    bool shapes = false, empty = false;
    for (size_t k = 0; k < cells.size(); k++) {
      const i32 c = cells[k], x = c % b.w, y = c / b.w;
      shapes = shapes || b.used[c];
      empty = empty || !b.used[c];
      const i32 nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
      for (i32 d = 0; d < 4; d++) {
        if (nx[d] < 0 || ny[d] < 0 || nx[d] >= b.w || ny[d] >= b.h) continue;
        const i32 n = ny[d] * b.w + nx[d];
        if (b.floor[n] && comp[n] < 0) {
          comp[n] = start;
          cells.push_back(n);
        }
      }
    }
    // A pocket packed full with nothing but Metal never moves either.
    bool metalOnly = !empty;
    for (const Piece& q : b.pieces)
      if (comp[q.y * b.w + q.x] == start && q.type != CT_METAL) metalOnly = false;
    if (metalOnly)
      b.pieces.erase(std::remove_if(b.pieces.begin(), b.pieces.end(),
                                    [&](const Piece& q) { return comp[q.y * b.w + q.x] == start; }),
                     b.pieces.end());
    if (!shapes || metalOnly)
      for (i32 c : cells) b.floor[c] = 0;
  }
  // The theme the game gives the level: its number (E07 -> 7) mod 5.
  const size_t slash = path.find_last_of('/');
  const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  const i32 theme = name.size() > 1 && std::isdigit((unsigned char)name[1]) ? std::atoi(name.c_str() + 1) % 5 : -1;
  const std::string out = LevelText(b, (u64)g.seed, GRID_Play.expertGoal, true, theme);
  f = std::fopen(path.c_str(), "wb");
  if (!f) return 1;
  std::fputs(out.c_str(), f);
  return std::fclose(f) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Params p;
  i32 climb = 60;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i], k = a.substr(0, a.find('=')), v = a.find('=') == std::string::npos ? "" : a.substr(a.find('=') + 1);
    std::map<std::string, i32*> ints = {{"w", &p.w},         {"floor", &p.floor}, {"shapes", &p.shapes},
                                        {"metal", &p.metal}, {"limits", &p.limits}, {"min", &p.minOpt},
                                        {"max", &p.maxOpt},  {"tries", &p.tries}, {"keep", &p.keep},
                                        {"climb", &climb}, {"empty", &p.empty}};
    if (ints.count(k)) *ints[k] = std::atoi(v.c_str());
    else if (k == "big") p.big = std::atof(v.c_str());
    else if (k == "bigmetal") p.bigMetal = std::atof(v.c_str());
    else if (k == "colours") p.colours = v;
    else if (k == "runes") p.runes = v;
    else if (k == "out") p.out = v;
    else if (k == "states") p.states = std::strtoull(v.c_str(), nullptr, 10);
    else if (k == "seed") p.seed = std::strtoull(v.c_str(), nullptr, 10);
    else if (k == "dress") return Redress(v);
    else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (p.w < 8 || p.w > 20) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  g_rng.seed(p.seed);
  i32 kept = 0;
  for (i32 t = 0; t < p.tries && kept < p.keep; t++) {
    u64 seed = g_rng();
    Board b;
    b.w = p.w;
    b.h = p.w * 3 / 4;
    // A digit asks for that many colours or runes, drawn afresh for each board.
    Params q = p;
    if (!p.colours.empty() && std::isdigit((unsigned char)p.colours[0])) {
      std::string all = "RGBYP";
      std::shuffle(all.begin(), all.end(), g_rng);
      q.colours = all.substr(0, std::min<size_t>(5, std::atoi(p.colours.c_str())));
    }
    if (!p.runes.empty() && std::isdigit((unsigned char)p.runes[0])) {
      std::string all = "+-*rgbyp";
      std::shuffle(all.begin(), all.end(), g_rng);
      q.runes = all.substr(0, Rand(0, std::min<i32>(8, std::atoi(p.runes.c_str()))));
    }
    Carve(b, p.floor);
    if (!Populate(b, q)) continue;
    Outcome best = Evaluate(b, q);
    if (!best.ok) continue;
    // Climb: keep a change that makes the optimum no shorter, preferring fewer states.
    for (i32 step = 0; step < climb; step++) {
      // A board still far from the wanted length halfway up is given up.
      if (step == climb / 2 && best.moves * 3 < p.minOpt * 2) break;
      Board c = b;
      if (!Mutate(c, q)) continue;
      Outcome o = Evaluate(c, q);
      if (!o.ok || o.moves > p.maxOpt) continue;
      if (o.moves > best.moves || (o.moves == best.moves && o.states <= best.states)) {
        b = c;
        best = o;
      }
    }
    std::fprintf(stderr, "climbed to %d (%llu states)\n", best.moves, (unsigned long long)best.states);
    if (best.moves < p.minOpt) continue;
    char name[64];
    std::snprintf(name, sizeof name, "c%02d_%llu", best.moves, (unsigned long long)(seed % 100000000));
    std::string base = p.out + "/" + name;
    FILE* f = std::fopen((base + ".lev").c_str(), "w");
    if (!f) return 1;
    std::fputs(LevelText(b, seed, best.moves, true).c_str(), f);
    std::fclose(f);
    f = std::fopen((base + ".moves").c_str(), "w");
    for (const SolveMove& m : best.path) std::fprintf(f, "%d %d %s\n", m.x, m.y, m.steps.c_str());
    std::fclose(f);
    std::printf("%s w=%d opt=%d states=%llu\n", name, p.w, best.moves, (unsigned long long)best.states);
    std::fflush(stdout);
    kept++;
  }
  return 0;
}
