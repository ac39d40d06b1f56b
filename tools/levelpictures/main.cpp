// levelpictures: the level map's picture of each level, "TEX_<ID>", drawn by the game's
// own board view on an offscreen device from the built archives: the board as it
// stands at the level's start, at rest (no fade, no HUD, no pointer).
//
//   levelpictures <out folder> <main archive> <art archive> <level file>...
//
// The archives are named relative to the working folder (or absolutely, in under 64
// characters): the main one with the board pieces, materials and fonts, the other with
// the themes' floors, walls, atmospheres and the decals. Each level file <ID>.lev gives
// <out folder>/TEX_<ID>.png, 128 x 128.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/archive.h"
#include "core/config.h"
#include "core/maths.h"
#include "core/memory.h"
#include "core/random.h"
#include "core/timing.h"
#include "graphics/camera.h"
#include "graphics/device.h"
#include "graphics/font.h"
#include "graphics/material.h"
#include "graphics/quad.h"
#include "graphics/render.h"
#include "graphics/screenfx.h"
#include "graphics/texture.h"
#include "platform/d3d/png.h"
#include "puzzle/board.h"
#include "puzzle/grid.h"
#include "puzzle/level.h"
#include "puzzle/view_board.h"
#include "puzzle/view_hud.h"
#include "puzzle/view_sink.h"
#include "screens/app.h"
#include "screens/game.h"
#include "screens/state.h"
#include "tools/levelpictures/shrink.h"

namespace {

// The pictures are the same on every build.
const u32 kSeed = 1;
// Drawn at the game's own 4:3 size, then shrunk: about five screen pixels to a picture pixel.
const i32 kScreenW = 800, kScreenH = 600;

bool ReadFile(const std::string& path, std::string* text) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream ss;
  ss << f.rdbuf();
  *text = ss.str();
  return text->size() < GRID_LEVEL_TEXT_MAX;
}

// "content/levels/E07.lev" -> "E07".
std::string LevelId(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// The device, the archives and the content the board view draws with, as the game's
// start-up makes them.
bool StartGame(const char* mainArchive, const char* artArchive) {
  TIME_Reset();
  MEM_F_Init();
  RND_ResetCache();
  MTL_ResetTable();
  QUAD_Reset();
  FX_Init();
  MATRIX_InitIdentity();
  TEX_Reset();
  g_Display = {1, kScreenW, kScreenH, 0, 0};
  if (D3D_Failed(DEV_GameInit()) || !DEV_Device()) {
    std::printf("levelpictures: no graphics device\n");
    return false;
  }
  DEV_ModeChange(true);
  APP_InstallHooks();
  // A tool shows no loading screen.
  g_AppHooks.loadingInit = nullptr;
  g_AppHooks.loadingDraw = nullptr;
  GAME_NameFixedTextures();
  for (const char* a : {mainArchive, artArchive}) {
    const i32 before = LMO_ArchiveCount();
    if (!LMO_AddArchive(a, "ZEMB") || LMO_ArchiveCount() != before + 1) {
      std::printf("%s: not a readable archive (or its name is 64 characters or more)\n", a);
      return false;
    }
  }
  // The main archive is preloaded whatever its file is called.
  LMO_Archive(0)->isMain = 1;
  if (!LMO_PreloadType("TEX", LMO_LoadTEX, false) || !LMO_PreloadType("MTL", LMO_LoadMTL, true)) {
    std::printf("%s: the preload failed\n", mainArchive);
    return false;
  }
  MTL_ParseAll();
  TXT_Init();
  GRID_Init();
  PEV_InstallGameSink();
  GAME_InstallPuzzleHooks();
  GRID_SetDrawing(true);
  return true;
}

// Reads, parses and starts the level as the game does, its theme's and decals'
// textures loaded, and leaves it at rest: no fade, nothing under the pointer.
bool StartLevel(const std::string& path) {
  std::string text;
  if (!ReadFile(path, &text)) {
    std::printf("%s: cannot read\n", path.c_str());
    return false;
  }
  RAND_Seed(kSeed);
  GRID_ViewState = BoardViewState{0, 0, 0, 0, 1};
  g_Time.gameClock = 0;
  g_Time.gameSeconds = g_Time.frameSeconds = 0;
  GRID_Input = GridInput{};
  GRID_Input.pointX = GRID_Input.pointY = -5;
  if (!GRID_LoadLevelText(LevelId(path).c_str(), text.data(), (u32)text.size())) {
    std::printf("%s: %s\n", path.c_str(), GRID_LevelError());
    return false;
  }
  GRID_StartLevel(1);  // the board just read, not the archive's
  GRID_Play.testPlay = 0;
  GRID_Play.levelFade = 0;
  GRID_Play.lightFade = 0;
  return true;
}

// The board's passes of a game frame, read back from the device.
bool DrawBoard(std::vector<u8>* rgba) {
  D3dDevice* device = DEV_Device();
  MEM_F_Reset();
  if (D3D_Failed(device->BeginScene())) return false;
  DEV_SetViewport(-1, -1);
  DEV_Clear(true, 0, 0, 0);
  RND_SetDefaults();
  HUD_SetCamera();
  CAM_Update();
  GRID_DrawFloor();
  GRID_DrawBoard();
  MTL_RenderAll(false);
  GRID_DrawAtmosphere();
  device->EndScene();
  u32 w = 0, h = 0;
  device->GetBackBufferSize(&w, &h);
  if ((i32)w != kScreenW || (i32)h != kScreenH) return false;
  rgba->resize((size_t)w * h * 4);
  bool read = device->ReadBackBuffer(rgba->data());
  DEV_Present();
  return read;
}

// The board's rectangle on the screen, in pixels.
ShrinkRect BoardOnScreen() {
  const BoardState& b = GRID_Board;
  Vec3 topLeft = {0, (f32)b.height, 0}, bottomRight = {(f32)b.width, 0, 0}, a, c;
  CAM_Project(&topLeft, &a);
  CAM_Project(&bottomRight, &c);
  return {a.x, a.y, c.x, c.y};
}

int Picture(const std::string& level, const std::string& outFolder) {
  if (!StartLevel(level)) return 1;
  static std::vector<u8> screen;
  if (!DrawBoard(&screen)) {
    std::printf("%s: the board could not be drawn\n", level.c_str());
    return 1;
  }
  std::vector<u8> picture = SHRINK_BoardPicture(screen.data(), kScreenW, kScreenH, BoardOnScreen());
  const std::string out = outFolder + "/TEX_" + LevelId(level) + ".png";
  if (!D3D_WritePng(out.c_str(), picture.data(), SHRINK_SIZE, SHRINK_SIZE)) {
    std::printf("%s: cannot write\n", out.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::printf("usage: levelpictures OUT_FOLDER MAIN.lmo ART.lmo LEVEL.lev...\n");
    return 2;
  }
  // Never a window: the pictures are drawn offscreen whatever the desktop.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  if (!StartGame(argv[2], argv[3])) return 1;
  // The levels of one theme in a row: its textures stay loaded from one to the next.
  std::vector<std::string> levels(argv + 4, argv + argc);
  std::stable_sort(levels.begin(), levels.end(), [](const std::string& a, const std::string& b) {
    return std::atoi(LevelId(a).c_str() + 1) % 5 < std::atoi(LevelId(b).c_str() + 1) % 5;
  });
  int faults = 0;
  for (const std::string& level : levels) faults += Picture(level, argv[1]);
  return faults ? 1 : 0;
}
