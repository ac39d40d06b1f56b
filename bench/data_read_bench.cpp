// Reading the player's settings file at start-up when a damaged or hostile copy of it is
// huge (256 MiB, sparse, its real text at the front): read whole, as every other file
// is, against read up to the data limit, side by side in one run, with a real-sized file
// beside them. Goal: the huge file read up to the limit costs no more than a few
// milliseconds, like the real one, whatever its size.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/files.h"
#include "core/memory.h"
#include "platform/files.h"

namespace {

std::string g_Dir;
std::u16string g_Huge, g_Real;

void MakeFixture() {
  char name[] = "/tmp/zbbenchXXXXXX";
  g_Dir = mkdtemp(name);
  const char text[] = "#WINDOWED(0)\r\n#WIDTH(800)\r\n#HEIGHT(600)\r\n";
  for (const char* file : {"/Huge.txt", "/Settings.txt"}) {
    FILE* f = fopen((g_Dir + file).c_str(), "wb");
    fwrite(text, 1, sizeof text - 1, f);
    fclose(f);
  }
  if (truncate((g_Dir + "/Huge.txt").c_str(), 256 << 20) != 0) {
    fprintf(stderr, "cannot make the huge file\n");
    exit(1);
  }
  g_Huge = PLAT_ToUtf16((g_Dir + "/Huge.txt").c_str());
  g_Real = PLAT_ToUtf16((g_Dir + "/Settings.txt").c_str());
}

void Read(benchmark::State& state, const std::u16string& path, bool capped) {
  for (auto _ : state) {
    u32 size = 0;
    u8* block = capped ? FILE_ReadCapped(path.c_str(), nullptr, FILE_DATA_READ_LIMIT, &size)
                       : FILE_ReadAll(path.c_str(), nullptr, &size);
    benchmark::DoNotOptimize(block);
    MEM_Free(block, nullptr);
    state.counters["bytes"] = size;
  }
}

void BM_HugeSettingsReadWhole(benchmark::State& state) { Read(state, g_Huge, false); }
void BM_HugeSettingsReadUpToTheLimit(benchmark::State& state) { Read(state, g_Huge, true); }
void BM_RealSettingsReadUpToTheLimit(benchmark::State& state) { Read(state, g_Real, true); }

BENCHMARK(BM_HugeSettingsReadWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HugeSettingsReadUpToTheLimit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RealSettingsReadUpToTheLimit)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  MakeFixture();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(g_Dir, ec);
  return 0;
}
