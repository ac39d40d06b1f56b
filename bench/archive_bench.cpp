// Reading every entry of a 50 MB archive of mixed entry sizes through LMO_LoadCID,
// against reading the same bytes from loose files; prints the ratio (goal: 1.2 or less).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/archive.h"
#include "core/archive_write.h"
#include "core/memory.h"

namespace {

std::string g_Dir;
std::vector<std::string> g_Ids;

// Sizes from 64 bytes to 2 MB, many small and a few large, about 50 MB in all.
void MakeFixture() {
  char name[] = "/tmp/zbbenchXXXXXX";
  g_Dir = mkdtemp(name);
  mkdir((g_Dir + "/loose").c_str(), 0755);
  std::vector<LmoSource> entries;
  entries.push_back(LMOW_FromText("TXT_GAMEID", "#GAMEID ZEMB"));
  u32 seed = 1;
  size_t total = 0;
  for (int i = 0; total < 50u * 1024 * 1024; ++i) {
    seed = seed * 214013u + 2531011u;
    u32 r = (seed >> 16) & 0x7FFF;
    size_t size = i % 50 == 0 ? 1024 * 1024 + r * 32 : i % 5 == 0 ? 64 * 1024 + r : 64 + r / 2;
    std::vector<u8> bytes(size);
    for (size_t k = 0; k < size; ++k) bytes[k] = static_cast<u8>(k * 31 + i);
    std::string id = "TEX_" + std::to_string(i);
    entries.push_back(LMOW_FromBytes(id, bytes.data(), bytes.size()));
    FILE* f = fopen((g_Dir + "/loose/" + id).c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    g_Ids.push_back(id);
    total += size;
  }
  std::string error;
  if (!LMOW_Write((g_Dir + "/Bench.lmo").c_str(), entries, &error)) {
    fprintf(stderr, "cannot write the archive: %s\n", error.c_str());
    exit(1);
  }
  if (chdir(g_Dir.c_str()) != 0 || !LMO_FindArchives("ZEMB") || LMO_ArchiveCount() != 1) {
    fprintf(stderr, "cannot register the archive\n");
    exit(1);
  }
}

void BM_ArchiveEntries(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& id : g_Ids) {
      u8* data = LMO_LoadCID(id.c_str(), false);
      benchmark::DoNotOptimize(data);
      bytes += g_Content.size;
    }
    LMO_ResetCurrent();
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_ArchiveEntries)->Unit(benchmark::kMillisecond);

// The same bytes the plain way: open, size, allocate, read, close.
void BM_LooseFiles(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& id : g_Ids) {
      std::string path = "loose/" + id;
      int fd = open(path.c_str(), O_RDONLY);
      struct stat st;
      fstat(fd, &st);
      u8* data = static_cast<u8*>(malloc(static_cast<size_t>(st.st_size) + 1));
      ssize_t got = read(fd, data, static_cast<size_t>(st.st_size));
      close(fd);
      data[got > 0 ? got : 0] = 0;
      benchmark::DoNotOptimize(data);
      free(data);
      bytes += static_cast<size_t>(st.st_size);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_LooseFiles)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> times;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

void RemoveFixture() {
  for (const std::string& id : g_Ids) unlink((g_Dir + "/loose/" + id).c_str());
  rmdir((g_Dir + "/loose").c_str());
  unlink((g_Dir + "/Bench.lmo").c_str());
  rmdir(g_Dir.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  MakeFixture();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double archive = reporter.times["BM_ArchiveEntries"];
  double loose = reporter.times["BM_LooseFiles"];
  if (archive > 0 && loose > 0) {
    printf("archive / loose files: %.3f (goal: 1.2 or less), %zu entries\n", archive / loose, g_Ids.size());
  }
  RemoveFixture();
  return 0;
}
