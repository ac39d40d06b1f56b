// Converting a 60 s stereo 44.1 kHz Ogg Vorbis sample into the sound cache, against
// `oggdec -R` on the same file, side by side in one run. Prints the time ratio (goal:
// 1.2 or less) and checks that both give the same PCM bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "audio/soundcache.h"
#include "platform/files.h"
#include "support/audio_fixtures.h"


namespace {

// Set by main to its own TempDir before any benchmark runs. The three path helpers dereference it,
// so they must not be called earlier.
fixtures::TempDir* g_dir = nullptr;
std::string OggPath() { return g_dir->path + "/music.ogg"; }
std::string DatPath() { return g_dir->path + "/music.dat"; }
std::string RawPath() { return g_dir->path + "/music.raw"; }

// Each iteration rewrites music.dat, so the file that main compares afterwards comes from the last
// of the five runs.
void BM_CacheConversion(benchmark::State& state) {
  const std::u16string in = PLAT_ToUtf16(OggPath().c_str());
  const std::u16string out = PLAT_ToUtf16(DatPath().c_str());
  for (auto _ : state)
    if (!SND_Ogg2Wav_File(in.c_str(), out.c_str())) state.SkipWithError("conversion failed");
}

void BM_Oggdec(benchmark::State& state) {
  // -R asks oggdec for raw PCM with no header and -Q silences its progress output.
  const std::string cmd = "oggdec -Q -R -o '" + RawPath() + "' '" + OggPath() + "'";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("oggdec failed");
}

// Iterations(5) also appends "/iterations:5" to each reported name, which is the key main looks up
// later.
BENCHMARK(BM_CacheConversion)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Oggdec)->Unit(benchmark::kMillisecond)->Iterations(5);

struct Collect : benchmark::ConsoleReporter {
  std::map<std::string, double> times;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  fixtures::TempDir dir;
  g_dir = &dir;
  std::printf("Encoding a 60 s stereo 44.1 kHz Ogg Vorbis fixture...\n");
  if (!fixtures::WriteFile(OggPath(), fixtures::MakeOgg(60 * 44100, 44100, 2, 440.0f))) return 1;
  benchmark::Initialize(&argc, argv);
  Collect reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // For a benchmark that was filtered out, operator[] yields 0. A zero oggdec time skips the ratio
  // rather than dividing by it.
  const double ours = reporter.times["BM_CacheConversion/iterations:5"];
  const double theirs = reporter.times["BM_Oggdec/iterations:5"];
  if (theirs > 0) std::printf("cache conversion / oggdec -R = %.3f (goal 1.2 or less)\n", ours / theirs);

  const std::vector<u8> dat = fixtures::ReadFile(DatPath());
  const std::vector<u8> raw = fixtures::ReadFile(RawPath());
  // The .dat must be the raw samples behind a 44-byte header: a 1,000-byte raw file needs a
  // 1,044-byte .dat whose bytes from offset 44 match. The size test runs first, so std::equal
  // never reads past dat.
  const bool same = dat.size() == raw.size() + 44 && std::equal(raw.begin(), raw.end(), dat.begin() + 44);
  std::printf("PCM %s (%zu bytes of samples)\n", same ? "byte-identical" : "DIFFERS", raw.size());
  return same ? 0 : 1;
}
