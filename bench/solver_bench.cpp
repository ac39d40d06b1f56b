// The level solver's speed: distinct board states a second over the shipped levels.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "puzzle/board.h"
#include "puzzle/boardtext.h"
#include "puzzle/level.h"
#include "puzzle/solver.h"

namespace {

std::vector<std::string> LevelTexts() {
  const std::string dir = std::string(ZB_SOURCE_DIR) + "/content/levels";
  std::vector<std::string> names, texts;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 4 && n.compare(n.size() - 4, 4, ".lev") == 0) names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    std::ifstream f(dir + "/" + n);
    std::stringstream ss;
    ss << f.rdbuf();
    texts.push_back(ss.str());
  }
  return texts;
}

// The search through the game's rule frame, the reference.
void BM_SolveThroughRules(benchmark::State& state) {
  const std::vector<std::string> texts = LevelTexts();
  u64 states = 0;
  for (auto _ : state) {
    for (const std::string& t : texts) {
      GRID_Init();
      if (!GRID_ParseLevel(t.data(), (u32)t.size())) continue;
      SolveResult r = SOLVE_RunRules(20000000);
      states += r.states;
      benchmark::DoNotOptimize(r.moves);
    }
  }
  state.counters["states/s"] = benchmark::Counter((double)states, benchmark::Counter::kIsRate);
  state.counters["levels"] = (double)texts.size();
}
BENCHMARK(BM_SolveThroughRules)->Unit(benchmark::kMillisecond);

// The solver as the level tool runs it, on one thread and on several. The goal is a
// million distinct states a second on one thread and at most 32 bytes a stored state:
// the keys, the hash table, and the rest of the records (parent, a byte, unused room).
void BM_SolveShippedLevels(benchmark::State& state) {
  const std::vector<std::string> texts = LevelTexts();
  u64 states = 0, bytes = 0, keyBytes = 0, tableBytes = 0;
  for (auto _ : state) {
    for (const std::string& t : texts) {
      GRID_Init();
      if (!GRID_ParseLevel(t.data(), (u32)t.size())) continue;
      SolveOptions o;
      o.threads = (i32)state.range(0);
      SolveResult r = SOLVE_RunWith(o);
      states += r.states;
      bytes += r.storeBytes;
      keyBytes += r.storeKeyBytes;
      tableBytes += r.storeTableBytes;
      benchmark::DoNotOptimize(r.moves);
    }
  }
  const double n = states ? (double)states : 1;
  state.counters["states/s"] = benchmark::Counter((double)states, benchmark::Counter::kIsRate);
  state.counters["bytes/state"] = (double)bytes / n;
  state.counters["key"] = (double)keyBytes / n;
  state.counters["table"] = (double)tableBytes / n;
  state.counters["rest"] = (double)(bytes - keyBytes - tableBytes) / n;
  state.counters["levels"] = (double)texts.size();
}
// One thread is timed by its processor time (the machine may be busy); several
// threads by the clock.
BENCHMARK(BM_SolveShippedLevels)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolveShippedLevels)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// Layers big enough to be cut across threads (about 730,000 states, three moves): 1, 2 and 4
// threads side by side, by the clock. The same answer each time.
void BM_SolveWideLayers(benchmark::State& state) {
  const char* board =
      "G8......M6..BA..\n"
      "R1..####M6......\n"
      "....M7M7M6..##..\n"
      "..........####..\n"
      "..##....M5....R2\n"
      "M3M4........BBG9\n";
  u64 states = 0;
  for (auto _ : state) {
    std::string error;
    if (!BTXT_Read(board, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    SolveOptions o;
    o.threads = (i32)state.range(0);
    SolveResult r = SOLVE_RunWith(o);
    states += r.states;
    benchmark::DoNotOptimize(r.moves);
  }
  state.counters["states/s"] = benchmark::Counter((double)states, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SolveWideLayers)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
