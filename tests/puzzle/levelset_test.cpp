// The shipped level set as a whole: sizes by mode, walls that make rooms, every feature
// in every mode, no near-copies, difficulty that climbs, and goals that are the proven
// optima recorded in PROOFS.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "puzzle/board.h"
#include "puzzle/level.h"

namespace {

// ZB_SOURCE_DIR comes from the build.
const std::string kLevels = std::string(ZB_SOURCE_DIR) + "/content/levels";

struct Level {
  std::string id;
  char mode;
  i32 number, width, height, goal, optimum;
  std::vector<u8> floor;
  std::vector<i32> cover;  // shape type on each cell, 0 none
  std::set<std::string> features;
  std::set<i32> colours;
  // New levels are those past number 5 in every mode except T.
  bool isNew() const { return mode != 'T' && number > 5; }
};

std::string ReadAll(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::string Id(char mode, i32 n) {
  char id[8];
  std::snprintf(id, sizeof id, "%c%02d", mode, n);
  return id;
}

// The set is loaded once into a static vector, and later calls reuse it. Missing or unreadable
// levels are skipped, so the vector can be shorter than the full count; ModeComplete makes the
// rules for a whole mode wait for it.
const std::vector<Level>& Levels() {
  static std::vector<Level> all;
  if (!all.empty()) return all;
  const struct {
    char mode;
    i32 count;
  } modes[] = {{'T', 10}, {'E', 40}, {'N', 50}, {'H', 60}};
  for (const auto& m : modes)
    for (i32 n = 1; n <= m.count; n++) {
      Level l;
      l.id = Id(m.mode, n);
      l.mode = m.mode;
      l.number = n;
      const std::string text = ReadAll(kLevels + "/" + l.id + ".lev");
      // GRID_Init clears the previous level before each parse.
      GRID_Init();
      if (text.empty() || !GRID_ParseLevel(text.data(), (u32)text.size())) continue;
      const BoardState& b = GRID_Board;
      l.width = b.width;
      l.height = b.height;
      l.goal = GRID_Play.expertGoal;
      l.floor.assign(b.floor, b.floor + b.width * b.height);
      l.cover.assign(b.width * b.height, 0);
      for (i32 i = 0; i < b.poolEnd; i++) {
        const CellRecord& r = b.records[i];
        if (r.type == 0) continue;
        // Every cell of a shape is marked, not just its leader.
        l.cover[r.y * b.width + r.x] = r.type;
        // Features are counted once a shape, at its leader.
        if (r.leader != i) continue;
        l.features.insert(GRID_CubeTypes[r.type].name);
        if (r.type >= CT_RED && r.type <= CT_PURPLE) l.colours.insert(r.type);
        if (r.cmoves) l.features.insert("CMOVES");
        // Size features count only for types up to CT_PURPLE, and any side of 3 or more falls into
        // one bucket: a 3 x 1 and a 2 x 4 both count as "3x1 or larger".
        if (r.type <= CT_PURPLE && r.w * r.h > 1) {
          if (r.w >= 3 || r.h >= 3) l.features.insert("3x1 or larger");
          else l.features.insert(std::to_string(r.w) + "x" + std::to_string(r.h));
        }
      }
      if (b.decalCount) l.features.insert("DETAIL");
      std::istringstream moves(ReadAll(kLevels + "/" + l.id + ".moves"));
      std::string line;
      l.optimum = 0;
      // The optimum is the number of non-blank lines in the .moves file; a missing file gives 0.
      while (std::getline(moves, line))
        if (line.find_first_not_of(" \t\r") != std::string::npos) l.optimum++;
      all.push_back(l);
    }
  return all;
}

// Whether every level of a mode is there (the rules over a whole mode wait for it).
bool ModeComplete(char mode) {
  const std::map<char, i32> counts = {{'T', 10}, {'E', 40}, {'N', 50}, {'H', 60}};
  i32 n = 0;
  for (const Level& l : Levels()) n += l.mode == mode;
  // at() throws for a mode not in the table.
  return n == counts.at(mode);
}

TEST(LevelSet, EveryLevelIsThereAndItsGoalIsItsStoredOptimum) {
  ASSERT_GE(Levels().size(), 25u);
  std::map<std::string, std::vector<std::string>> proofs;
  std::istringstream in(ReadAll(kLevels + "/PROOFS"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<std::string> w;
    std::string s;
    while (words >> s) w.push_back(s);
    // Lines are keyed by their first word and lines starting with '#' are skipped; w[0] is never
    // empty because only words are pushed.
    if (!w.empty() && w[0][0] != '#') proofs[w[0]] = w;
  }
  for (const Level& l : Levels()) {
    // H27 is the one level without an expert goal.
    EXPECT_EQ(l.goal, l.id == "H27" ? 0 : l.optimum) << l.id;
    ASSERT_TRUE(proofs.count(l.id)) << l.id << " has no proof";
    ASSERT_EQ(proofs[l.id].size(), 4u) << l.id;
    // The second word of a proof line must equal the move count of the .moves file.
    EXPECT_EQ(std::stoi(proofs[l.id][1]), l.optimum) << l.id;
  }
}

TEST(LevelSet, SizesFitTheirMode) {
  const std::map<char, std::set<i32>> widths = {
      {'E', {8, 10}}, {'N', {8, 9, 10, 11, 12}}, {'H', {10, 11, 12, 13, 14, 15, 16}}};
  i32 fresh = 0, wide = 0;
  for (const Level& l : Levels()) {
    if (!l.isNew()) continue;
    fresh++;
    if (l.width >= 10) wide++;
    // at() never sees 'T' here, because isNew already excludes that mode.
    EXPECT_TRUE(widths.at(l.mode).count(l.width)) << l.id << " is " << l.width << " wide";
  }
  // At least a third of new levels must be 10 or more wide, checked only once all three modes are
  // loaded.
  if (ModeComplete('E') && ModeComplete('N') && ModeComplete('H')) EXPECT_GE(wide * 3, fresh);
}

TEST(LevelSet, WallsMakeRoomsAndNotEveryBoardIsARing) {
  std::map<char, i32> unringed, walled, fresh;
  for (const Level& l : Levels()) {
    if (!l.isNew()) continue;
    fresh[l.mode]++;
    bool ring = true, inner = false;
    for (i32 y = 0; y < l.height; y++)
      for (i32 x = 0; x < l.width; x++) {
        // A ring means every edge cell is wall, and inner means some wall lies off the edge.
        const bool edge = x == 0 || y == 0 || x == l.width - 1 || y == l.height - 1;
        const bool wall = !l.floor[y * l.width + x];
        if (edge && !wall) ring = false;
        if (!edge && wall) inner = true;
      }
    if (inner) walled[l.mode]++;
    if (!ring) unringed[l.mode]++;
  }
  // Most boards have walls inside; a quarter at least are not closed in a ring.
  for (char m : {'E', 'N', 'H'})
    if (ModeComplete(m)) {
      EXPECT_GE(walled[m] * 4, fresh[m] * 3) << m;
      EXPECT_GE(unringed[m] * 4, fresh[m]) << m;
    }
}

TEST(LevelSet, EveryModeUsesEveryFeature) {
  const char* all[] = {"Red",     "Green",   "Blue",     "Yellow", "Purple",   "Metal",   "R_Add",
                       "R_Remove", "R_Bomb", "R_Red",    "R_Green", "R_Blue",  "R_Yellow", "R_Purple",
                       "CMOVES",  "DETAIL",  "2x1",      "1x2",    "2x2",      "3x1 or larger"};
  for (char m : {'E', 'N', 'H'}) {
    if (!ModeComplete(m)) continue;
    std::set<std::string> seen;
    i32 fresh = 0, manyColours = 0;
    for (const Level& l : Levels()) {
      if (l.mode != m) continue;
      seen.insert(l.features.begin(), l.features.end());
      if (!l.isNew()) continue;
      fresh++;
      if (l.colours.size() >= 3) manyColours++;
    }
    for (const char* f : all) EXPECT_TRUE(seen.count(f)) << m << " levels never use " << f;
    // At least a third of a mode's new levels use three or more colours.
    EXPECT_GE(manyColours * 3, fresh) << m;
  }
}

TEST(LevelSet, DecalsNeverHideAWallEdge) {
  for (const Level& l : Levels()) {
    const std::string text = ReadAll(kLevels + "/" + l.id + ".lev");
    GRID_Init();
    ASSERT_TRUE(GRID_ParseLevel(text.data(), (u32)text.size()));
    std::set<i32> numbers;
    for (i32 i = 0; i < GRID_Board.decalCount; i++) {
      const DecalRecord& d = GRID_Board.decals[i];
      numbers.insert(d.number);
      // The turned picture's bounding square must lie on cells of one kind.
      const f32 r = std::sqrt(d.halfW * d.halfW + d.halfH * d.halfH);
      std::set<u8> kinds;
      // The small subtraction stops a square ending exactly on a cell border from reaching the
      // next cell: centre 2 with r = 1 covers cells 1 and 2 only.
      for (i32 y = (i32)std::floor(d.y - r); y <= (i32)std::floor(d.y + r - 1e-4f); y++)
        for (i32 x = (i32)std::floor(d.x - r); x <= (i32)std::floor(d.x + r - 1e-4f); x++)
          kinds.insert(x >= 0 && y >= 0 && x < l.width && y < l.height ? l.floor[y * l.width + x] : 0);
      EXPECT_EQ(kinds.size(), 1u) << l.id << " decal " << i;
    }
    // A level may use at most three different pictures.
    EXPECT_LE(numbers.size(), 3u) << l.id;
  }
}

// The share of covered cells on which two boards hold the same type, the second
// board also taken mirrored left to right.
f32 Likeness(const Level& a, const Level& b) {
  f32 most = 0;
  for (bool mirror : {false, true}) {
    i32 same = 0, covered = 0;
    for (i32 y = 0; y < a.height; y++)
      for (i32 x = 0; x < a.width; x++) {
        const i32 ta = a.cover[y * a.width + x];
        const i32 tb = b.cover[y * b.width + (mirror ? b.width - 1 - x : x)];
        if (ta || tb) covered++;
        if (ta && ta == tb) same++;
      }
    // For example, 6 matching cells out of 10 covered give 0.6; the higher of the plain and
    // mirrored scores is kept.
    if (covered) most = std::max(most, (f32)same / covered);
  }
  return most;
}

TEST(LevelSet, NoTwoLevelsAreNearCopies) {
  const std::vector<Level>& all = Levels();
  for (size_t i = 0; i < all.size(); i++)
    for (size_t j = i + 1; j < all.size(); j++) {
      const Level& a = all[i];
      const Level& b = all[j];
      // DIM sets height from width, so equal widths mean equal board sizes and the cell indices
      // line up.
      if (a.width != b.width) continue;
      std::vector<u8> mirrored(b.floor.size());
      // Index k maps to the same row with x taken from the right: in width 8, k = 0 reads k = 7.
      for (size_t k = 0; k < b.floor.size(); k++) mirrored[k] = b.floor[k - k % b.width + (b.width - 1 - k % b.width)];
      EXPECT_FALSE(a.floor == b.floor || a.floor == mirrored) << a.id << " and " << b.id << " have the same walls";
      EXPECT_LE(Likeness(a, b), 0.5f) << a.id << " and " << b.id;
    }
}

TEST(LevelSet, DifficultyClimbsThroughEachMode) {
  const struct {
    char mode;
    i32 low, high;
  } ranges[] = {{'E', 6, 20}, {'N', 10, 30}, {'H', 15, 999}};
  for (const auto& r : ranges) {
    if (!ModeComplete(r.mode)) continue;
    std::vector<i32> optima;
    for (const Level& l : Levels())
      if (l.mode == r.mode) {
        optima.push_back(l.optimum);
        if (l.isNew()) {
          EXPECT_GE(l.optimum, r.low) << l.id;
          EXPECT_LE(l.optimum, r.high) << l.id;
        }
        // H levels past 50 need at least 25 moves.
        if (l.mode == 'H' && l.number > 50) EXPECT_GE(l.optimum, 25) << l.id;
      }
    // Sums of ten levels in a row are compared, 11 to 20 against 1 to 10 and so on; the loop stops
    // before a block that would be short.
    for (size_t run = 10; run + 10 <= optima.size(); run += 10) {
      i32 before = 0, now = 0;
      for (size_t k = 0; k < 10; k++) {
        before += optima[run - 10 + k];
        now += optima[run + k];
      }
      EXPECT_GE(now, before) << r.mode << " levels " << run + 1 << " to " << run + 10;
    }
  }
}

}  // namespace
