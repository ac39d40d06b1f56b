// Start-up: from process start to the first interactive frame of the main menu (a
// scripted run of the game that closes there, with a profile already made) against a
// bare program that opens the same window with the same OpenGL device and presents one
// frame, side by side in one run on the headless driver. Goal: at most 3 times the bare
// program. Afterwards the preload's share of the game's start-up is printed: a run that
// closes on the first loading frame tells the time before the preload.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/config.h"
#include "graphics/device.h"
#include "platform/window.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

fs::path g_root;
std::string g_self;

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Frames of one loading screen each: every entry whose type the preload walks.
int PreloadFrames() {
  static const std::multiset<std::string> kTypes = {"TEX", "PAG", "MTL", "SND", "PUP", "LVL", "TXT",
                                                    "PFX", "VSH", "PAN", "PUP", "LEV", "BFM"};
  std::istringstream in(ReadText(fs::path(ZB_BINARY_DIR) / "content" / "Zembricks.manifest"));
  std::string cid, path;
  int frames = 0;
  while (in >> cid >> path) frames += (int)kTypes.count(cid.substr(0, 3));
  return frames;
}

// Runs a program with the scripted, headless environment; seconds from spawn to exit.
double Spawn(const std::vector<std::string>& args, const std::string& script, int* status) {
  std::ofstream(g_root / "script.txt", std::ios::binary) << script;
  std::vector<std::string> env;
  for (char** e = environ; *e; e++) {
    std::string kv = *e;
    static const char* const kDrop[] = {"XDG_DATA_HOME=", "XDG_CONFIG_HOME=", "ZEMBRICKS_SCRIPT=", "DISPLAY=",
                                        "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER="};
    bool drop = false;
    for (const char* d : kDrop) drop |= kv.rfind(d, 0) == 0;
    if (!drop) env.push_back(kv);
  }
  env.push_back("XDG_DATA_HOME=" + (g_root / "data").string());
  env.push_back("XDG_CONFIG_HOME=" + (g_root / "config").string());
  env.push_back("ZEMBRICKS_SCRIPT=" + (g_root / "script.txt").string());
  env.push_back("SDL_VIDEODRIVER=offscreen");
  env.push_back("SDL_AUDIODRIVER=dummy");
  env.push_back("ALSOFT_DRIVERS=null");
  std::vector<char*> envp;
  for (std::string& s : env) envp.push_back(&s[0]);
  envp.push_back(nullptr);
  std::vector<std::string> argsCopy = args;
  std::vector<char*> argv;
  for (std::string& a : argsCopy) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string oldCwd = fs::current_path().string();
  fs::current_path(g_root / "install");
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  int st = 0;
  if (rc == 0) waitpid(pid, &st, 0);
  auto end = std::chrono::steady_clock::now();
  fs::current_path(oldCwd);
  posix_spawn_file_actions_destroy(&actions);
  *status = rc == 0 && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return std::chrono::duration<double>(end - start).count();
}

// The click that skips the logo after the full-screen delay, and the close.
std::string GameScript(int closeFrame) {
  return "130 down left\n131 up left\n" + std::to_string(closeFrame) + " close\n";
}

int MenuFrame() { return 132 + PreloadFrames() + 1; }

// Exit status 0 means the start-up ended and the main loop ran; 1 that it was closed before.
double RunGame(int closeFrame, int* status) {
  return Spawn({std::string(ZB_BINARY_DIR) + "/zembricks"}, GameScript(closeFrame), status);
}

void BM_GameToMainMenu(benchmark::State& state) {
  for (auto _ : state) {
    int status = 0;
    state.SetIterationTime(RunGame(MenuFrame(), &status));
    if (status != 0) state.SkipWithError("the game did not reach the main menu");
  }
}

void BM_BareWindowOneFrame(benchmark::State& state) {
  for (auto _ : state) {
    int status = 0;
    state.SetIterationTime(Spawn({g_self, "--bare"}, "1000 close\n", &status));
    if (status != 0) state.SkipWithError("the bare program failed");
  }
}

BENCHMARK(BM_BareWindowOneFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameToMainMenu)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

LRESULT BareWndProc(WindowHandle window, u32 message, WPARAM wParam, LPARAM lParam) {
  return PLAT_DefWindowProc(window, message, wParam, lParam);
}

// The bare program: the game's window and OpenGL device, one cleared frame presented.
int Bare() {
  g_Display = {0, 800, 600, 0, 0};
  if (!PLAT_WindowInit()) return 1;
  g_App.window = PLAT_CreateWindow("Zembricks", 0, 0, 1, 1, WS_POPUP, BareWndProc);
  if (!g_App.window) return 1;
  if (D3D_Failed(DEV_GameInit())) return 1;
  DEV_ModeChange(true);
  D3dDevice* device = DEV_Device();
  if (!device || D3D_Failed(device->BeginScene())) return 1;
  DEV_SetViewport(-1, -1);
  DEV_Clear(true, 0, 0, 0);
  device->EndScene();
  DEV_Present();
  return 0;
}

void Setup() {
  char tmpl[] = "/tmp/zb_startup_bench_XXXXXX";
  g_root = mkdtemp(tmpl);
  fs::create_directories(g_root / "install");
  fs::create_directories(g_root / "config");
  fs::create_directories(g_root / "data" / "Ostlewick" / "Zembricks" / "Players");
  for (const fs::directory_entry& e : fs::directory_iterator(ZB_BINARY_DIR))
    if (e.path().extension() == ".lmo") fs::copy_file(e.path(), g_root / "install" / e.path().filename());
  // A player exists, so the start-up goes to the main menu.
  std::ofstream(g_root / "data" / "Ostlewick" / "Zembricks" / "Players" / "Ann.Plr") << " VER 1 NAM \"\"65 110 110 \"";
}

}  // namespace

int main(int argc, char** argv) {
  setlocale(LC_ALL, "C");
  g_self = fs::canonical("/proc/self/exe").string();
  if (argc > 1 && !strcmp(argv[1], "--bare")) return Bare();
  Setup();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // Side by side once more for the ratio, and the preload's share.
  double bare = 0, game = 0, beforePreload = 0;
  const int runs = 3;
  for (int i = 0; i < runs; i++) {
    int status = 0;
    bare += Spawn({g_self, "--bare"}, "1000 close\n", &status);
    game += RunGame(MenuFrame(), &status);
    beforePreload += RunGame(133, &status);  // closes on the first loading frame
  }
  bare /= runs;
  game /= runs;
  beforePreload /= runs;
  printf("start to the main menu %.0f ms, bare window and one frame %.0f ms: %.2f times (goal 3 or less)\n",
         game * 1000, bare * 1000, game / bare);
  printf("preload (%d entries) %.0f ms: %.0f%% of the start-up\n", PreloadFrames(), (game - beforePreload) * 1000,
         100.0 * (game - beforePreload) / game);
  std::error_code ec;
  fs::remove_all(g_root, ec);
  return 0;
}
