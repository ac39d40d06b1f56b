// Level tool: checks, solves, replays and shows levels, and writes the expert-goal
// table, all through the game's own puzzle rules.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "puzzle/board.h"
#include "puzzle/boardtext.h"
#include "puzzle/complete.h"
#include "puzzle/level.h"
#include "puzzle/solver.h"

namespace {

// Cap on solver states that solve uses unless --max-states gives another; it goes to SOLVE_RunWith
// as maxStates.
const u64 kDefaultMaxStates = 20000000;

// Reads the whole file as bytes into text. Returns false if the file cannot be opened, or if the
// text is not shorter than GRID_LEVEL_TEXT_MAX; text is still filled in that case. Every caller
// reports either failure as "cannot read".
bool ReadFile(const char* path, std::string* text) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream ss;
  ss << f.rdbuf();
  *text = ss.str();
  return text->size() < GRID_LEVEL_TEXT_MAX;
}

// Loads a level text or an ASCII board; prints the fault and returns false.
bool Load(const char* path) {
  std::string text, error;
  if (!ReadFile(path, &text)) {
    std::printf("%s: cannot read\n", path);
    return false;
  }
  // Every load starts from GRID_Init, as CheckFile and Goals do too, so that a parse never builds
  // on a level loaded before it.
  GRID_Init();
  // ASCII boards go through BTXT_Read, which returns its own error text. Any other text is taken
  // as a level and goes through GRID_ParseLevel.
  if (BTXT_IsAscii(text.c_str())) {
    if (BTXT_Read(text.c_str(), &error)) return true;
    std::printf("%s: %s\n", path, error.c_str());
    return false;
  }
  if (GRID_ParseLevel(text.data(), (u32)text.size())) return true;
  std::printf("%s: %s\n", path, GRID_LevelError());
  return false;
}

// Returns the number of faults found, or 1 if the file is unreadable. A word scan runs before the
// real parse, so that format faults are still listed when the parser refuses the text.
i32 CheckFile(const char* path) {
  std::string text;
  if (!ReadFile(path, &text)) {
    std::printf("%s: cannot read\n", path);
    return 1;
  }
  i32 faults = 0;
  auto fault = [&](const std::string& what) {
    std::printf("%s: %s\n", path, what.c_str());
    faults++;
  };
  std::istringstream words(text);
  std::string w;
  std::set<std::string> seen;
  std::set<i32> decalNumbers;
  i32 decals = 0;
  while (words >> w) {
    // Keywords are matched on their first three letters: "DETAIL" counts as DET and "MOVES" as
    // MOV.
    std::string k = w.substr(0, 3);
    seen.insert(k);
    if (k == "END") break;
    if (k == "DIM") {
      i32 n = 0;
      // If no number follows, n stays 0, which is reported as outside 8..20.
      words >> n;
      if (n < 8 || n > 20) fault("DIM " + std::to_string(n) + " outside 8..20");
    } else if (k == "DET") {
      // A DETAIL line takes eleven words, and the fifth is the decal number. atoi turns a word
      // that is not a number into 0, which passes the range test.
      std::string a[11];
      for (auto& s : a) words >> s;
      decals++;
      i32 n = std::atoi(a[4].c_str());
      if (n < 0 || n > 6) fault("decal number " + a[4] + " outside 0..6");
      decalNumbers.insert(n);
    }
  }
  if (!seen.count("END")) fault("no END");
  if (decals > 20) fault("more than 20 DETAIL lines");
  if (decalNumbers.size() > 3) fault("more than 3 distinct decal numbers");
  // "MOV" is reported under its full name, MOVES.
  for (const char* k : {"GND", "SKY", "MOV"})
    if (!seen.count(k)) fault(std::string(k == std::string("MOV") ? "MOVES" : k) + " missing");
  GRID_Init();
  // A parse failure ends the check here, because the shape and completeness checks below need the
  // parsed board.
  if (!GRID_ParseLevel(text.data(), (u32)text.size())) {
    fault(GRID_LevelError());
    return faults;
  }
  // The game leaves these out and plays the rest; an author wants to hear of them.
  if (GRID_LevelSkipped()[0]) fault(std::string("left out: ") + GRID_LevelSkipped());
  // Each shape is counted once, through the record that is its own leader. Records of type 0 are
  // skipped.
  i32 shapes[CT_COUNT] = {0};
  for (i32 i = 0; i < GRID_Board.poolEnd; i++) {
    const CellRecord& r = GRID_Board.records[i];
    if (r.type != 0 && r.leader == i) shapes[r.type]++;
  }
  for (i32 c = CT_RED; c <= CT_PURPLE; c++)
    if (shapes[c] == 1) fault(std::string("a single ") + GRID_CubeTypes[c].name + " shape");
  if (GRID_IsBoardComplete()) fault("complete at the start");
  return faults;
}

int Check(int argc, char** argv) {
  i32 faults = 0;
  // Checks every file, even after a fault, and exits 1 if any file had a fault.
  for (int i = 0; i < argc; i++) faults += CheckFile(argv[i]);
  return faults ? 1 : 0;
}

// Progress callback for the solver. It prints nothing in the first two seconds, so short searches
// stay quiet.
void SolveProgressLine(const SolveProgress& p, void*) {
  // Only the searches long enough to watch report each layer.
  if (p.seconds < 2) return;
  std::fprintf(stderr, "depth %d: %llu states, %.1f s\n", p.depth, (unsigned long long)p.states, p.seconds);
}

int Solve(int argc, char** argv) {
  if (argc < 1) return 2;
  SolveOptions o;
  o.maxStates = kDefaultMaxStates;
  o.threads = 0;
  o.progress = SolveProgressLine;
  // Options follow the level file. i + 1 < argc makes sure each flag has a value, so a flag given
  // last is ignored, and so is any word that is not a flag.
  for (int i = 1; i + 1 < argc; i++) {
    // strtoull returns 0 for a value that is not a number.
    if (!std::strcmp(argv[i], "--max-states")) o.maxStates = std::strtoull(argv[i + 1], nullptr, 10);
    if (!std::strcmp(argv[i], "--threads")) o.threads = std::atoi(argv[i + 1]);
  }
  if (!Load(argv[0])) return 1;
  SolveResult r = SOLVE_RunWith(o);
  // Guards the division when the solve took no measurable time.
  const f64 rate = r.seconds > 0 ? (f64)r.states / r.seconds : 0;
  auto report = [&] {
    // stdout is flushed before writing to stderr, so the report comes after the solution when both
    // go to one terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "%llu states, depth %d, %.0f states/s, %.2f s, %d threads%s\n",
                 (unsigned long long)r.states, r.depthReached, rate, r.seconds, r.threads,
                 r.rules ? ", through the rule frame" : "");
  };
  if (!r.found) {
    // boundReached tells a search stopped by the state cap apart from one that ran out of states.
    // Both exit 1.
    if (r.boundReached)
      std::printf("best none, bound reached (%llu states, depth %d)\n", (unsigned long long)r.states, r.depthReached);
    else
      std::printf("no solution (%llu states)\n", (unsigned long long)r.states);
    report();
    return 1;
  }
  std::printf("optimal %d\n", r.moves);
  // Each move is printed as "x y steps", the form that Replay reads back.
  for (const SolveMove& m : r.path) std::printf("%d %d %s\n", m.x, m.y, m.steps.c_str());
  report();
  return 0;
}

int Replay(int argc, char** argv) {
  if (argc < 2 || !Load(argv[0])) return 1;
  std::string text;
  if (!ReadFile(argv[1], &text)) {
    std::printf("%s: cannot read\n", argv[1]);
    return 1;
  }
  std::istringstream lines(text);
  std::string line;
  i32 moves = 0, lineNo = 0;
  bool complete = false;
  // Plays moves until the board is complete, so any lines after that are not read. A line whose
  // first word is not an integer, such as "optimal 7" from solve, is skipped.
  while (!complete && std::getline(lines, line)) {
    lineNo++;
    std::istringstream in(line);
    i32 x, y;
    std::string steps;
    if (!(in >> x)) continue;
    if (!(in >> y >> steps)) {
      std::printf("%s:%d: bad move\n", argv[1], lineNo);
      return 1;
    }
    std::string before = SOLVE_Key(false);
    i32 taken = 0;
    if (!SOLVE_PlayMove(x, y, steps.c_str(), &taken)) {
      std::printf("%s:%d: no shape at %d %d or bad steps\n", argv[1], lineNo, x, y);
      return 1;
    }
    // A move counts only if it changed the solver key, so a move that changes no state is not
    // counted.
    if (SOLVE_Key(false) != before) moves++;
    complete = GRID_IsBoardComplete();
  }
  std::printf("%s\nmoves %d\n%s", complete ? "complete" : "incomplete", moves, BTXT_Write().c_str());
  return complete ? 0 : 1;
}

int Show(int argc, char** argv) {
  if (argc < 1 || !Load(argv[0])) return 1;
  std::printf("%s", BTXT_Write().c_str());
  return 0;
}

// Goals takes a directory of .lev files and an output path, which defaults to puzzle/Goals. A
// level that is missing or cannot be parsed gets goal 0. Each row holds one mode's goals followed
// by -1, inside a declaration of 4 rows of 100.
int Goals(int argc, char** argv) {
  if (argc < 1) return 2;
  const char* out = argc > 1 ? argv[1] : "puzzle/Goals";
  std::string table = "int GRID_ExpertGoals[4][100] = {\n";
  for (i32 mode = 0; mode < GRID_MODES; mode++) {
    table += "  { ";
    for (i32 i = 0; i < GRID_LevelsPerMode[mode]; i++) {
      char id[16];
      GRID_LevelId(mode, i, id, sizeof id);
      std::string text, path = std::string(argv[0]) + "/" + id + ".lev";
      i32 goal = 0;
      GRID_Init();
      if (ReadFile(path.c_str(), &text) && GRID_ParseLevel(text.data(), (u32)text.size())) goal = GRID_Play.expertGoal;
      table += std::to_string(goal) + ",";
    }
    table += "-1 },\n";
  }
  table += "};";
  std::ofstream f(out, std::ios::binary);
  f << table;
  // The stream state catches both a failed open and a failed write.
  if (!f) {
    std::printf("%s: cannot write\n", out);
    return 1;
  }
  return 0;
}

void Usage() {
  std::printf(
      "usage: leveltool check FILE...\n"
      "       leveltool solve FILE [--max-states N] [--threads N]\n"
      "       leveltool replay FILE MOVES\n"
      "       leveltool show FILE\n"
      "       leveltool goals DIR [OUT]\n");
}

}  // namespace

int main(int argc, char** argv) {
  // A command needs at least one argument. Each command gets argv from its first argument on, so
  // argv[0] inside it is that argument.
  if (argc < 3) {
    Usage();
    return 2;
  }
  std::string cmd = argv[1];
  if (cmd == "check") return Check(argc - 2, argv + 2);
  if (cmd == "solve") return Solve(argc - 2, argv + 2);
  if (cmd == "replay") return Replay(argc - 2, argv + 2);
  if (cmd == "show") return Show(argc - 2, argv + 2);
  if (cmd == "goals") return Goals(argc - 2, argv + 2);
  Usage();
  return 2;
}
