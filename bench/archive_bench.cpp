// Reading every entry of an archive of about 4,000 entries of mixed sizes (about 80 MB)
// through LMO_LoadCID, against reading the same bytes from loose files. The figure is
// the median of 15 ratios, each of one pass of both ways run back to back (which way
// goes first alternates), so a busy machine moves both sides of a ratio alike.
// Goal: 1.2 or less.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/archive.h"
#include "core/archive_write.h"
#include "core/memory.h"

namespace {

std::string g_Dir;
std::vector<std::string> g_Ids;

// Sizes from 64 bytes to 1.5 MB: many small, some of tens of kilobytes, a few large.
void MakeFixture() {
  char name[] = "/tmp/zbbenchXXXXXX";
  g_Dir = mkdtemp(name);
  mkdir((g_Dir + "/loose").c_str(), 0755);
  std::vector<LmoSource> entries;
  entries.push_back(LMOW_FromText("TXT_GAMEID", "#GAMEID ZEMB"));
  u32 seed = 1;
  size_t total = 0;
  for (int i = 0; i < 4000; ++i) {
    seed = seed * 214013u + 2531011u;
    u32 r = (seed >> 16) & 0x7FFF;
    size_t size = i % 100 == 0 ? 1024 * 1024 + r * 16 : i % 10 == 0 ? 32 * 1024 + r : 64 + r / 4;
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

size_t ArchivePass() {
  size_t bytes = 0;
  for (const std::string& id : g_Ids) {
    u8* data = LMO_LoadCID(id.c_str(), false);
    benchmark::DoNotOptimize(data);
    bytes += g_Content.size;
  }
  LMO_ResetCurrent();
  return bytes;
}

// The same bytes the plain way: open, size, allocate, read, close.
size_t LoosePass() {
  size_t bytes = 0;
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
  return bytes;
}

void BM_ArchiveEntries(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) bytes += ArchivePass();
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_ArchiveEntries)->Unit(benchmark::kMillisecond);

void BM_LooseFiles(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) bytes += LoosePass();
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_LooseFiles)->Unit(benchmark::kMillisecond);

// Only the directory lookups of an archive pass.
size_t LookupPass() {
  size_t found = 0;
  for (const std::string& id : g_Ids) found += LMO_CIDExists(id.c_str());
  return found;
}

double Seconds(size_t (*pass)()) {
  auto start = std::chrono::steady_clock::now();
  pass();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The median of 15 ratios of back-to-back passes.
double MedianRatio() {
  ArchivePass();  // both ways warm before the first ratio
  LoosePass();
  std::vector<double> ratios;
  for (int k = 0; k < 15; ++k) {
    double archive, loose;
    if (k % 2) {
      loose = Seconds(LoosePass);
      archive = Seconds(ArchivePass);
    } else {
      archive = Seconds(ArchivePass);
      loose = Seconds(LoosePass);
    }
    ratios.push_back(archive / loose);
  }
  std::sort(ratios.begin(), ratios.end());
  return ratios[ratios.size() / 2];
}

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
  benchmark::RunSpecifiedBenchmarks();
  printf("archive / loose files: %.3f, the median of 15 back-to-back ratios (goal: 1.2 or less), %zu entries\n",
         MedianRatio(), g_Ids.size());
  // Where the archive's extra time goes: the lookups by id, against a whole pass.
  std::vector<double> lookups, passes;
  for (int k = 0; k < 5; ++k) {
    lookups.push_back(Seconds(LookupPass));
    passes.push_back(Seconds(ArchivePass));
  }
  std::sort(lookups.begin(), lookups.end());
  std::sort(passes.begin(), passes.end());
  printf("of an archive pass (%.1f ms), finding the ids takes %.1f ms\n", passes[2] * 1000, lookups[2] * 1000);
  RemoveFixture();
  return 0;
}
