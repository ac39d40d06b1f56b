// Screens run frame by frame over an archive of the shipped pages in a temporary
// folder. Clicks go where the page the screen loaded puts its items. The state
// machine, pages, input, clock, play state, profiles and music are put back after
// each test.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/mp3.h"
#include "audio/music.h"
#include "core/app.h"
#include "core/archive.h"
#include "core/archive_format.h"
#include "core/archive_write.h"
#include "core/files.h"
#include "core/input.h"
#include "core/maths.h"
#include "core/memory.h"
#include "core/timing.h"
#include "graphics/mesh.h"
#include "graphics/particles.h"
#include "graphics/quad.h"
#include "graphics/screenfx.h"
#include "scene/leech.h"
#include "scene/object.h"
#include "scene/puppet.h"
#include "scene/script.h"
#include "puzzle/board.h"
#include "puzzle/grid.h"
#include "puzzle/level.h"
#include "screens/codes.h"
#include "screens/game.h"
#include "screens/pause.h"
#include "screens/profile.h"
#include "screens/profile_pages.h"
#include "screens/state.h"
#include "ui/page.h"
#include "ui/widget.h"
#include "../core/core_test_util.h"

class ScreenTest : public testing::Test {
 protected:
  void SetUp() override {
    savedScreen = g_Screen;
    savedTime = g_Time;
    savedApp = g_App;
    savedPlay = GRID_Play;
    savedMp3 = *MP3_State();
    savedGame = g_GameScreen;
    memset(&g_Screen, 0, sizeof g_Screen);
    memset(&g_Mouse, 0, sizeof g_Mouse);
    memset(&g_Keys, 0, sizeof g_Keys);
    g_Time.frameSeconds = g_Time.gameSeconds = 1.0f / 60.0f;
    g_Time.timeScale = 1.0f;
    g_App.quit = 0;
    g_App.hasFocus = 1;
    MP3_State()->playing = 0;
    MUSIC_Reset();
    PLR_ResetAll();
    PLR_ResetPages();
    PAUSE_Reset();
    PAG_ResetAll();
    UI_ResetFrameState();
    GAME_InstallPuzzleHooks();
    cwd = new ScopedCwd(folder.path());
    // Streams open archives in the install folder, which another test may have moved:
    // here it is the current folder.
    APP_FindInstallDir();
  }
  void TearDown() override {
    if (sceneStarted) {
      SCRIPT_Reset();
      OBJ_Reset();
      MESH_Reset();
      PFX_Clear();
      LEECH_Init();
      PAN_Clear();
      FX_ResetAll();
    }
    MP3_Stop();
    MUSIC_Reset();
    LMO_ResetCurrent();
    delete cwd;
    PLR_ResetPages();
    PLR_ResetAll();
    PAUSE_Reset();
    PAG_ResetAll();
    GRID_SetScreenHooks(GridScreenHooks{});
    memset(&g_Mouse, 0, sizeof g_Mouse);
    memset(&g_Keys, 0, sizeof g_Keys);
    g_Screen = savedScreen;
    g_Time = savedTime;
    g_App = savedApp;
    GRID_Play = savedPlay;
    *MP3_State() = savedMp3;
    g_GameScreen = savedGame;
  }

  // A page text as the tests compare it (the pages' texts are plain ASCII).
  static std::string Narrow(const char16_t* s) {
    std::string out;
    for (; *s; ++s) out += (char)*s;
    return out;
  }
  static std::string SourceText(const std::string& relative) {
    return ReadFile(std::string(ZB_SOURCE_DIR) + "/content/" + relative);
  }
  // The archive of the test: the named shipped pages and any other entries.
  void MakeArchive(const std::vector<std::string>& pages, std::vector<LmoSource> extra = {}) {
    extra.insert(extra.begin(), LMOW_FromText(LMO_GAMEID_CID, "#GAMEID ZEMB\n"));
    for (const std::string& page : pages) extra.push_back(LMOW_FromText(page, SourceText("pages/" + page + ".Pag")));
    std::string error;
    ASSERT_TRUE(LMOW_Write((folder / "Screens.lmo").c_str(), extra, &error)) << error;
    ASSERT_TRUE(LMO_FindArchives("ZEMB"));
  }
  // The scene modules a level runs on, as the start-up makes them (without a device).
  void StartScene() {
    MEM_F_Restart();  // fresh scratch, the old chain freed
    SCRIPT_Init();
    MESH_Init();
    PAN_Reset();
    OBJ_InitLists();
    PFX_Init();
    LEECH_Init();
    QUAD_Reset();
    FX_Init();
    MATRIX_InitIdentity();
    sceneStarted = true;
  }
  // A player profile with a file in a fresh profile folder, made current.
  PlayerProfile* MakeProfile(const char16_t* name) {
    if (players.empty()) {
      players = folder / "Players";
      mkdir(players.c_str(), 0755);
      std::u16string path(players.begin(), players.end());
      PLR_LoadFolder(path.c_str());
    }
    PlayerProfile* p = PLR_Add();
    if (!p) return nullptr;
    std::u16string n(name);
    memcpy(p->name, n.c_str(), (n.size() + 1) * sizeof(char16_t));
    PLR_SetCurrent(p);
    PLR_WriteFile(p);
    return p;
  }

  // One frame of the frame pass, with the mouse and keys as the test left them.
  void Frame() { FRAME_Render(); }
  void Frames(int n) {
    for (int i = 0; i < n; i++) Frame();
  }
  // Presses and lets go of the left button over a point, a frame each, as a player does.
  void ClickAt(f32 x, f32 y) {
    g_Mouse.x = x;
    g_Mouse.y = y;
    g_Mouse.leftDown = g_Mouse.leftPressed = 1;
    Frame();
    g_Mouse.leftDown = g_Mouse.leftPressed = 0;
    Frame();
  }
  // Clicks a page item by name, where the page loaded in that slot shows it.
  void Click(i32 slot, const char* item) {
    const PageTextItem* t = PAG_FindText(item, slot);
    const PagePictureItem* p = t ? nullptr : PAG_FindPicture(item, slot);
    ASSERT_TRUE(t || p) << "no item " << item << " in slot " << slot;
    ClickAt(t ? t->x : p->x, t ? t->y : p->y);
  }
  // Clicks the page's button with that id (arrows have no names).
  void ClickButton(i32 slot, i32 id) {
    const PageRecord* page = PAG_Slot(slot);
    for (i32 i = 0; page && i < page->textCount; i++) {
      if (page->texts[i].buttonId != id) continue;
      ClickAt(page->texts[i].x, page->texts[i].y);
      return;
    }
    FAIL() << "no button " << id << " in slot " << slot;
  }
  void PressKey(i32 vk) {
    g_Keys.pressed[vk] = 1;
    g_Keys.lastKey = vk;
    Frame();
    g_Keys.pressed[vk] = 0;
    g_Keys.lastKey = 0;
  }

  bool sceneStarted = false;
  TempDir folder;
  std::string players;
  ScopedCwd* cwd = nullptr;
  ScreenState savedScreen;
  TimeState savedTime;
  AppState savedApp;
  PlayState savedPlay;
  Mp3PlayerState savedMp3;
  GameScreenState savedGame;
};
