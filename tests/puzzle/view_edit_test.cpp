// The level editor on a live board: level keys, typed move limits, cut and paste,
// flips, saving and swapping level files, all inside a scratch data folder.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/files.h"
#include "core/log.h"
#include "core/timing.h"
#include "graphics/font.h"
#include "platform/files.h"

#include "core/input.h"
#include "puzzle/view_edit.h"
#include "screens/game.h"
#include "screens/state.h"
#include "ui/widget.h"
#include "view_fixture.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

// Caps the size of every file this process writes while it lives (a write past it
// fails instead of raising SIGXFSZ).
class FileSizeCap {
 public:
  explicit FileSizeCap(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit cap = old_;
    cap.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &cap);
  }
  ~FileSizeCap() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldSignal_);
  }

 private:
  rlimit old_;
  void (*oldSignal_)(int);
};

class Editor : public ViewTest {
 protected:
  char dir[64] = "/tmp/zb_edit_XXXXXX";
  std::string old, oldDataHome, levels;
  EditorState oldEditor;
  WidgetState oldWidgets;
  MouseState oldMouse;
  KeyboardState oldKeys;
  i32 oldScreenState = 0;
  GridScreenHooks oldHooks{};
  void SetUp() override {
    ViewTest::SetUp();
    oldEditor = EDIT_State;
    oldWidgets = g_widgets;
    oldMouse = g_Mouse;
    oldKeys = g_Keys;
    oldScreenState = g_Screen.state;
    oldHooks = GRID_ScreenHooks();
    char cwd[1024];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    old = cwd;
    ASSERT_NE(mkdtemp(dir), nullptr);
    ASSERT_EQ(chdir(dir), 0);
    // The data folder (levels and log) inside the scratch folder, whatever ran before.
    const char* home = std::getenv("XDG_DATA_HOME");
    oldDataHome = home ? home : "";
    setenv("XDG_DATA_HOME", dir, 1);
    ASSERT_TRUE(APP_InitPaths("Zembricks"));
    levels = PLAT_ToUtf8(GRID_LevelFolder());  // makes the Levels folder
    GRID_Play.editorFlag = 1;
    std::memset(&g_Keys, 0, sizeof g_Keys);
    std::memset(&g_Mouse, 0, sizeof g_Mouse);
    Board("R1R1....\n"
          "........\n"
          "G2....B3\n");
    Settle();
  }
  void TearDown() override {
    TXT_FreeFont(TXT_Font(0));  // a test's font goes with it
    LOG_Close(false);
    EDIT_State = oldEditor;
    g_widgets = oldWidgets;
    g_Mouse = oldMouse;
    g_Keys = oldKeys;
    g_Screen.state = oldScreenState;
    GRID_SetScreenHooks(oldHooks);
    if (oldDataHome.empty()) unsetenv("XDG_DATA_HOME");
    else setenv("XDG_DATA_HOME", oldDataHome.c_str(), 1);
    EXPECT_EQ(chdir(old.c_str()), 0);
    std::string cmd = std::string("rm -rf ") + dir;  // our own mkdtemp folder
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    GRID_Play.editorFlag = 0;
    GRID_State.petrify = 0;
    GRID_State.petrifyRow = 0;
    GRID_State.petrifyTimer = 0;
    ViewTest::TearDown();
  }
  void Key(i32 vk, i32 modifiers = 0) {
    std::memset(g_Keys.pressed, 0, sizeof g_Keys.pressed);
    g_Keys.pressed[vk] = 1;
    g_Keys.modifiers = modifiers;
  }
  void HoverCell(i32 x, i32 y) { Frame(x + 0.5f, y + 0.5f, false, false); }
  std::string Level(const char* id) { return ReadFile(levels + "/" + id + ".lev"); }
  std::string Log() {
    LOG_Close(false);
    return ReadFile(PLAT_ToUtf8(APP_DataDir()) + "/Log.txt");
  }
  // The editor's panel in game, on the LEVEL tab (whose buttons all sit on the right).
  static void OpenPanel() {
    g_Screen.state = STATE_GAME;
    GAME_InstallPuzzleHooks();
    EDIT_State.tab = EDIT_LEVEL;
    UI_ResetFrameState();
  }
  // One panel frame with the pointer at (x, y) of the screen, the left button held or not.
  void PanelFrame(f32 x, f32 y, bool left) {
    g_Mouse.x = x, g_Mouse.y = y;
    g_Mouse.leftPressed = left && !g_Mouse.leftDown;
    g_Mouse.leftDown = left;
    UI_BeginFrame();
    EDIT_Update();
  }
  void Click(f32 x, f32 y) {
    PanelFrame(x, y, true);
    PanelFrame(x, y, false);
  }
  void ClickSave() { Click(0.1f, 0.42f); }
  void ClickLoad() { Click(0.1f, 0.38f); }
  // Every letter of the save notices, so a drawn notice reads back whole.
  static constexpr const char* kNoticeChars = " ?NOTSAVED:HPFLRIWBM";
  // The texts one idle panel frame draws (read with kNoticeChars).
  std::vector<std::string> PanelTexts() {
    dev.ClearLog();
    PanelFrame(0.5f, 0.9f, false);
    return ReadableFont::Read(dev, kNoticeChars);
  }
  // Whether `text` was drawn, on one line or on lines in a row; spaces draw nothing, so
  // they are not compared.
  static bool Has(const std::vector<std::string>& texts, std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    for (size_t first = 0; first < texts.size(); first++) {
      std::string lines;
      for (size_t i = first; i < texts.size() && lines.size() < text.size(); i++) lines += texts[i];
      if (lines == text) return true;
    }
    return false;
  }
  // Twenty decals make a long level text.
  static void AddDecals() {
    for (i32 i = 0; i < GRID_MAX_DECALS; i++) GRID_Board.decals[i] = DecalRecord{1.5f, 1.0f, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0};
    GRID_Board.decalCount = GRID_MAX_DECALS;
  }
};

TEST_F(Editor, TypedDigitsMakeATwoDigitLimitAndCountFromZeroOverAFrozenShape) {
  HoverCell(0, 0);
  CellRecord* g = ShapeAt(0, 0);
  for (i32 d : {'1', '2'}) {
    Key(d);
    EDIT_CubeKeys();
  }
  EXPECT_EQ(g->cmoves, 12);
  Key('3');
  EDIT_CubeKeys();
  EXPECT_EQ(g->cmoves, 23);
  g->cmoves = -1;
  Key('4');
  EDIT_CubeKeys();
  EXPECT_EQ(g->cmoves, 4);
}

TEST_F(Editor, CtrlXThenCtrlVMovesAShape) {
  HoverCell(3, 0);
  Key('X', KEYMOD_CTRL);
  EDIT_CubeKeys();
  Settle(2.5f, 1.5f);
  Key('V', KEYMOD_CTRL);
  EDIT_CubeKeys();
  Settle();
  EXPECT_EQ(Types(), "RR..\n..B.\nG...\n");
}

TEST_F(Editor, FlippingTwiceRestoresTheBoard) {
  GRID_Board.decals[0] = DecalRecord{1.5f, 1.0f, 1, 1, 0, 0, 1, 1, 1, 1, 0.5f, 0};
  GRID_Board.decalCount = 1;
  ShapeAt(3, 0)->cmoves = 5;
  const std::string before = Types();
  EDIT_FlipBoard(1);
  Settle();
  EXPECT_EQ(Types(), "..RR\n....\nB..G\n");
  EXPECT_EQ(ShapeAt(0, 0)->cmoves, 5);
  EDIT_FlipBoard(1);
  Settle();
  EXPECT_EQ(Types(), before);
  EXPECT_EQ(ShapeAt(3, 0)->cmoves, 5);
  ASSERT_EQ(GRID_Board.decalCount, 1);
  EXPECT_FLOAT_EQ(GRID_Board.decals[0].x, 1.5f);
  EXPECT_EQ(GRID_Board.decals[0].flipped, 0);
  EXPECT_NEAR(GRID_Board.decals[0].rotation, 0.5f, 1e-5f);
}

// The type of the shape whose leader stands on (x, y), on the board or off it.
i32 LeaderTypeAt(i32 x, i32 y) {
  const BoardState& b = GRID_Board;
  for (i32 i = 0; i < b.poolEnd; i++)
    if (b.records[i].type && b.records[i].leader == i && b.records[i].x == x && b.records[i].y == y)
      return b.records[i].type;
  return 0;
}

// Shapes pushed off the board or onto walls keep their place and come back whole; the
// cells off the board never enter the cell map.
TEST_F(Editor, ResizeAndShiftKeepShapesThatLeaveTheFloor) {
  ShapeAt(3, 0)->cmoves = 4;
  EDIT_ResizeBoard(-1);  // 3 x 2: blue and the red pair lie off the board
  Settle();
  EXPECT_EQ(Types(), "...\nG..\n");
  EXPECT_EQ(LeaderTypeAt(3, 0), CT_BLUE);
  EXPECT_EQ(LeaderTypeAt(0, 2), CT_RED);
  EDIT_ResizeBoard(1);  // 4 x 3 again; the cells that came back are walls
  Settle();
  EXPECT_EQ(Types(), "####\n...#\nG..#\n");
  ASSERT_NE(ShapeAt(3, 0), nullptr);
  EXPECT_EQ(ShapeAt(3, 0)->type, CT_BLUE);
  EXPECT_EQ(ShapeAt(3, 0)->cmoves, 4);
  ASSERT_NE(ShapeAt(1, 2), nullptr);
  EXPECT_EQ(ShapeAt(1, 2), ShapeAt(0, 2));

  Board("R1R1....\n........\nG2....B3\n");
  EDIT_ShiftBoard(-1, 0);  // everything moves one cell right; the new left column is wall
  Settle();
  EXPECT_EQ(Types(), "#RR.\n#...\n#G..\n");
  EXPECT_EQ(LeaderTypeAt(4, 0), CT_BLUE);
  EDIT_ShiftBoard(1, 0);  // back again; blue now stands on the wall column
  Settle();
  EXPECT_EQ(Types(), "RR.#\n...#\nG..#\n");
  ASSERT_NE(ShapeAt(3, 0), nullptr);
  EXPECT_EQ(ShapeAt(3, 0)->type, CT_BLUE);
}

TEST_F(Editor, SavedLevelReadsBackAndRoundTrips) {
  GRID_Play.expertGoal = 7;
  ASSERT_TRUE(GRID_SaveLevel("E77"));
  const std::string text = Level("E77");
  ASSERT_FALSE(text.empty());
  ASSERT_TRUE(GRID_ParseLevel(text.data(), (u32)text.size())) << GRID_LevelError();
  EXPECT_EQ(GRID_Play.expertGoal, 7);
  char again[GRID_LEVEL_TEXT_MAX];
  i32 n = GRID_FormatLevel(again, sizeof again);
  EXPECT_EQ(std::string(again, n), text);
  EXPECT_FALSE(GRID_SaveLevel("../E77"));
  EXPECT_FALSE(GRID_SaveLevel("E77/x"));
}

TEST_F(Editor, SavedShippedLevelPassesTheLevelToolCheck) {
  const std::string src = ReadFile(std::string(ZB_SOURCE_DIR) + "/content/levels/E01.lev");
  ASSERT_TRUE(GRID_ParseLevel(src.data(), (u32)src.size())) << GRID_LevelError();
  ASSERT_TRUE(GRID_SaveLevel("E99"));
  const std::string cmd = std::string(ZB_BINARY_DIR) + "/tools/leveltool check " + levels + "/E99.lev > /dev/null";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST_F(Editor, F12LoadsTheNextLevelAndCtrlF12SwapsTheFiles) {
  ASSERT_TRUE(GRID_SaveLevel("T09"));
  Board("........\n........\nR1R2R3R4\n");
  ASSERT_TRUE(GRID_SaveLevel("T10"));
  const std::string t09 = Level("T09"), t10 = Level("T10");
  std::snprintf(GRID_Play.levelName, sizeof GRID_Play.levelName, "T09");
  Key(0x7B);
  EDIT_LevelKeys();
  EXPECT_STREQ(GRID_Play.levelName, "T10");
  Settle();
  EXPECT_EQ(Types(), "....\n....\nRRRR\n");
  Key(0x7A, KEYMOD_CTRL);  // Ctrl+F11: T10 and T09 change places
  EDIT_LevelKeys();
  EXPECT_STREQ(GRID_Play.levelName, "T09");
  EXPECT_EQ(Level("T09"), t10);
  EXPECT_EQ(Level("T10"), t09);
  Key(0x7A);  // F11 on number 1 stays on 1
  std::snprintf(GRID_Play.levelName, sizeof GRID_Play.levelName, "T01");
  EDIT_LevelKeys();
  EXPECT_STREQ(GRID_Play.levelName, "T01");
}

TEST_F(Editor, TwentyFirstDecalIsRefused) {
  GRID_Board.decalCount = GRID_MAX_DECALS;
  EDIT_State.tab = EDIT_DETAILS;
  g_Screen.state = STATE_GAME;
  GAME_InstallPuzzleHooks();
  Key(0x2D);  // Insert
  HoverCell(1, 1);
  EDIT_Update();
  EXPECT_EQ(GRID_Board.decalCount, GRID_MAX_DECALS);
}

TEST_F(Editor, LevelKeysLeaveNumbersThatDoNotFit) {
  const struct {
    const char* name;
    i32 key;
    const char* after;
  } cases[] = {
      {"T2147483647", 0x7B, "T2147483647"},  // F12: the next number would not fit
      {"T2147483647", 0x7A, "T2147483646"},  // F11 still counts down
      {"T99999999999", 0x7B, "T99999999999"},
      {"T99999999999", 0x7A, "T99999999999"},
      {"T5", 0x7B, "T06"},
      {"Tx", 0x7B, "Tx"},
  };
  for (const auto& c : cases) {
    std::snprintf(GRID_Play.levelName, sizeof GRID_Play.levelName, "%s", c.name);
    Key(c.key);
    EDIT_LevelKeys();
    EXPECT_STREQ(GRID_Play.levelName, c.after) << c.name;
  }
}

TEST_F(Editor, RotationButtonsSnapAtTheEnds) {
  const f32 kPi = 3.1415927f, kTwoPi = 6.2831853f;
  const struct {
    f32 from, step, to;
  } cases[] = {
      {0, -kPi / 4, kTwoPi},           // below 0 becomes 2π
      {kPi / 8, -kPi / 4, kTwoPi},
      {kTwoPi - 0.1f, kPi / 4, 0},     // above 2π becomes 0
      {kTwoPi, kPi / 20, 0},
      {kPi, kPi / 4, 1.25f * kPi},     // inside, a plain step
      {kTwoPi, -kPi / 4, 1.75f * kPi},
  };
  for (const auto& c : cases) EXPECT_NEAR(EDIT_TurnRotation(c.from, c.step), c.to, 1e-5f) << c.from << " " << c.step;
}

// While rows petrify, the hovered group is not collected, so nothing can be grabbed.
TEST_F(Editor, PetrifyCollectsNoGroup) {
  GRID_Play.editorFlag = 0;
  HoverCell(0, 0);
  EXPECT_EQ(GRID_State.movingCount, 1);
  GRID_State.petrify = 1;
  GRID_State.petrifyRow = -1;  // no row left to turn
  HoverCell(3, 0);
  EXPECT_EQ(GRID_State.movingCount, 0);
  Frame(3.5f, 0.5f, true, true);
  EXPECT_EQ(GRID_State.grabbedShape, GRID_NONE);
}

// The hovered and the selected decal blink at their own rates; one that is both is
// dimmed by each.
TEST_F(Editor, DecalBlinkDimsForHoverAndSelection) {
  GRID_Board.decals[0] = DecalRecord{1.5f, 1.0f, 2, 2, 0, 0, 1, 1, 1, 1, 0, 0};
  GRID_Board.decalCount = 1;
  EDIT_State.tab = EDIT_DETAILS;
  GRID_Input.pointX = 1.5f, GRID_Input.pointY = 1.0f;
  const f32 oldClock = g_Time.gameClock;
  const struct {
    f32 clock;
    i32 selected;
    f32 alpha;
  } cases[] = {
      {0.275f, 0, 0.5625f},  // an odd twentieth and an odd fifth
      {0.325f, 0, 0.75f},    // an odd fifth only
      {0.275f, -1, 0.75f},   // hovered only
      {0.425f, 0, 1.0f},     // both even
  };
  for (const auto& c : cases) {
    g_Time.gameClock = c.clock;
    EDIT_State.selectedDecal = c.selected;
    EXPECT_FLOAT_EQ(EDIT_DecalBlink(0), c.alpha) << c.clock << " " << c.selected;
  }
  g_Time.gameClock = oldClock;
}

TEST_F(Editor, SavesWriteTheEditorsSeed) {
  EDIT_State.seed = 4242;
  GRID_Board.seed = 17;
  EDIT_FlipBoard(1);  // test play saves the board first
  EXPECT_EQ(Level("TestPlay").rfind("SEED 4242\n", 0), 0u) << Level("TestPlay");
  EXPECT_EQ(GRID_Board.seed, 4242);
}

// A test play whose save fails says so and leaves the edited board in the editor
// instead of playing the older TestPlay file.
TEST_F(Editor, TestPlayWithAFailedSaveStaysOnTheBoard) {
  WriteFile(levels + "/TestPlay.lev", "DIM 8 CUBE Metal 0 0 1 1 END");
  AddDecals();
  char text[GRID_LEVEL_TEXT_MAX];
  const i32 size = GRID_FormatLevel(text, sizeof text);
  ASSERT_GT(size, 1500);
  const std::string flipped = "..RR\n....\nB..G\n";
  {
    FileSizeCap cap((rlim_t)size - 100);
    EDIT_FlipBoard(1);
  }
  Settle();
  EXPECT_EQ(Types(), flipped);
  EXPECT_EQ(Level("TestPlay"), "DIM 8 CUBE Metal 0 0 1 1 END");
  EXPECT_STREQ(EDIT_State.saveNotice, "NOT SAVED : FILE NOT WRITTEN");
  EXPECT_NE(Log().find("Editor : the board could not be saved for test play"), std::string::npos) << Log();
}

// SAVE refused shows why under the button, and leaves the board and the level file as
// they were; the next good save clears the notice.
TEST_F(Editor, ARefusedSaveShowsWhyUnderSaveUntilAGoodSave) {
  const struct {
    const char* name;
    bool wallUnderBlue, writeFails;
    const char* notice;
  } cases[] = {
      {"E05", true, false, "NOT SAVED : SHAPE OFF THE FLOOR"},
      {"E/05", false, false, "NOT SAVED : BAD LEVEL NAME"},
      {"E05", false, true, "NOT SAVED : FILE NOT WRITTEN"},
  };
  ReadableFont font;
  ASSERT_TRUE(font.Load(kNoticeChars));
  OpenPanel();
  const std::string kept = "DIM 8 CUBE Metal 0 0 1 1 END";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.notice);
    Board("R1R1....\n........\nG2....B3\n");
    WriteFile(levels + "/E05.lev", kept);
    if (c.wallUnderBlue) GRID_Board.floor[3] = 0;
    const std::string board = Types();
    std::snprintf(GRID_Play.levelName, sizeof GRID_Play.levelName, "%s", c.name);
    {
      FileSizeCap cap(c.writeFails ? 10 : RLIM_INFINITY);
      ClickSave();
    }
    EXPECT_STREQ(EDIT_State.saveNotice, c.notice);
    EXPECT_TRUE(Has(PanelTexts(), c.notice));
    EXPECT_EQ(Types(), board);
    const CellRecord* blue = ShapeAt(3, 0);
    EXPECT_TRUE(blue && blue->type == CT_BLUE);
    EXPECT_EQ(Level("E05"), kept);

    GRID_Board.floor[3] = 1;
    std::snprintf(GRID_Play.levelName, sizeof GRID_Play.levelName, "E05");
    ClickSave();
    EXPECT_STREQ(EDIT_State.saveNotice, "");
    EXPECT_FALSE(Has(PanelTexts(), c.notice));
    char text[GRID_LEVEL_TEXT_MAX];
    EXPECT_EQ(Level("E05"), std::string(text, GRID_FormatLevel(text, sizeof text)));
  }
  ReadableFont::Free();
}

// The game's font as the build baked it, in font slot 0, without an archive.
void LoadBuiltGameFont() {
  const FontTableRow* row = TXT_FontTable();
  while (row->languageKey != -1 && row->slot != 0) row++;
  ASSERT_NE(row->languageKey, -1);
  const std::string dir = std::string(ZB_CONTENT_BUILD_DIR) + "/content/fonts/";
  const std::string png = ReadFile(dir + row->texture + ".png");
  const std::string glyphs = ReadFile(dir + row->glyphFile + ".txt");
  ASSERT_FALSE(png.empty() || glyphs.empty());
  const i32 slot = TEX_Load(row->texture, reinterpret_cast<const u8*>(png.data()), (u32)png.size());
  ASSERT_NE(slot, 0);
  FontRecord* font = TXT_Font(0);
  TXT_FreeFont(font);
  ASSERT_TRUE(TXT_ParseGlyphs(glyphs.data(), (u32)glyphs.size(), TEX_Get(slot)->width, TEX_Get(slot)->height,
                              row->advanceAdd, false, font));
  font->texture = slot;
  font->scale = row->scale;
  font->lineHeight = row->lineHeight;
  TXT_SetFont(0);
}

// In the game's font at 800x600, every notice is drawn whole under SAVE inside the
// panel's column (as wide as the level name's box, the left fifth of the screen), its
// capitals at least 12 pixels tall, on lines that do not overlap.
TEST_F(Editor, TheSaveNoticeReadsInsideThePanelAt800x600) {
  ASSERT_NO_FATAL_FAILURE(LoadBuiltGameFont());
  OpenPanel();
  const f32 kPanelRight = 0.2f * 800, kSaveBottom = (0.42f + 0.3f * 0.085f) * 600;
  for (const char* notice : {"NOT SAVED : SHAPE OFF THE FLOOR", "NOT SAVED : FILE NOT WRITTEN",
                             "NOT SAVED : BAD LEVEL NAME", "NOT SAVED"}) {
    SCOPED_TRACE(notice);
    std::snprintf(EDIT_State.saveNotice, sizeof EDIT_State.saveNotice, "%s", notice);
    dev.ClearLog();
    PanelFrame(0.5f, 0.9f, false);
    // The notice's glyphs are the red quads; each line's run left to right.
    struct Glyph {
      f32 x0, y0, x1, y1;
    };
    std::vector<std::vector<Glyph>> lines;
    for (const RecordedCall& c : dev.calls) {
      if (c.name != "DrawPrimitiveUP" || c.data.size() != 4 * sizeof(ScreenVertex)) continue;
      const ScreenVertex* q = reinterpret_cast<const ScreenVertex*>(c.data.data());
      if (((q[0].diffuse >> 16) & 255) < 200 || ((q[0].diffuse >> 8) & 255) > 120) continue;
      Glyph g{q[0].x, q[0].y, q[0].x, q[0].y};
      for (i32 v = 1; v < 4; v++)
        g.x0 = std::min(g.x0, q[v].x), g.y0 = std::min(g.y0, q[v].y), g.x1 = std::max(g.x1, q[v].x),
        g.y1 = std::max(g.y1, q[v].y);
      if (lines.empty() || g.x0 < lines.back().back().x0) lines.emplace_back();
      lines.back().push_back(g);
    }
    size_t glyphs = 0;
    for (const char* p = notice; *p; p++) glyphs += *p != ' ';
    size_t drawn = 0;
    f32 above = kSaveBottom;
    for (size_t i = 0; i < lines.size(); i++) {
      SCOPED_TRACE(i);
      f32 top = 1e9f, bottom = -1e9f;
      for (const Glyph& g : lines[i]) {
        EXPECT_GE(g.x0, 0.0f);
        EXPECT_LE(g.x1, kPanelRight);
        top = std::min(top, g.y0), bottom = std::max(bottom, g.y1);
      }
      EXPECT_GE(lines[i][0].y1 - lines[i][0].y0, 12.0f);  // each line starts with a capital
      EXPECT_GE(top, above);
      above = bottom;
      drawn += lines[i].size();
    }
    EXPECT_EQ(drawn, glyphs);
  }
}

// A test play refused by a shape off the floor sets the notice too; a LOAD or F12 that
// brings in a saved level clears it, one that finds no level leaves it.
TEST_F(Editor, ARefusedTestPlaySetsTheNoticeUntilALevelLoads) {
  ASSERT_TRUE(GRID_SaveLevel("E05"));
  OpenPanel();
  const char* kOffTheFloor = "NOT SAVED : SHAPE OFF THE FLOOR";
  EDIT_ResizeBoard(-1);
  EXPECT_STREQ(EDIT_State.saveNotice, kOffTheFloor);
  std::snprintf(GRID_Play.levelName, sizeof GRID_Play.levelName, "Q99");
  ClickLoad();
  EXPECT_STREQ(EDIT_State.saveNotice, kOffTheFloor);
  std::snprintf(GRID_Play.levelName, sizeof GRID_Play.levelName, "E05");
  ClickLoad();
  EXPECT_STREQ(EDIT_State.saveNotice, "");
  Settle();
  EXPECT_EQ(Types(), "RR..\n....\nG..B\n");

  EDIT_ResizeBoard(-1);
  ASSERT_STREQ(EDIT_State.saveNotice, kOffTheFloor);
  std::snprintf(GRID_Play.levelName, sizeof GRID_Play.levelName, "E04");
  Key(0x7B);  // F12 loads E05
  EDIT_LevelKeys();
  EXPECT_STREQ(EDIT_State.saveNotice, "");
}

// A test play saves only its own file, so a good one leaves the notice of a refused
// SAVE: the level itself is still unsaved.
TEST_F(Editor, AGoodTestPlayKeepsTheNoticeOfARefusedSave) {
  OpenPanel();
  std::snprintf(GRID_Play.levelName, sizeof GRID_Play.levelName, "E/05");
  ClickSave();
  ASSERT_STREQ(EDIT_State.saveNotice, "NOT SAVED : BAD LEVEL NAME");
  EDIT_FlipBoard(1);
  EXPECT_FALSE(Level("TestPlay").empty());
  EXPECT_STREQ(EDIT_State.saveNotice, "NOT SAVED : BAD LEVEL NAME");
  std::snprintf(GRID_Play.levelName, sizeof GRID_Play.levelName, "E05");
  ClickSave();
  EXPECT_STREQ(EDIT_State.saveNotice, "");
  EDIT_FlipBoard(1);
  EXPECT_STREQ(EDIT_State.saveNotice, "");
}

// Ctrl+F11/F12 whose second write fails leaves both level files as they were.
TEST_F(Editor, AFailedSwapPutsBothLevelsBack) {
  for (bool longerFirst : {true, false}) {
    SCOPED_TRACE(longerFirst);
    Board("R1R1....\n........\nG2....B3\n");
    if (longerFirst) AddDecals();
    ASSERT_TRUE(GRID_SaveLevel("T09"));
    Board("........\n........\nR1R2R3R4\n");
    if (!longerFirst) AddDecals();
    ASSERT_TRUE(GRID_SaveLevel("T10"));
    const std::string t09 = Level("T09"), t10 = Level("T10");
    std::snprintf(GRID_Play.levelName, sizeof GRID_Play.levelName, "T09");
    {
      FileSizeCap cap((t09.size() + t10.size()) / 2);  // the longer text does not fit
      Key(0x7B, KEYMOD_CTRL);
      EDIT_LevelKeys();
    }
    EXPECT_STREQ(GRID_Play.levelName, "T09");
    EXPECT_EQ(Level("T09"), t09);
    EXPECT_EQ(Level("T10"), t10);
  }
}

// Ctrl+F11/F12 refuses a level file too large for the editor to load, on either side,
// and changes neither file.
TEST_F(Editor, ASwapRefusesALevelFileLargerThanALevelText) {
  for (bool longIsCurrent : {true, false}) {
    for (u32 size : {(u32)GRID_LEVEL_TEXT_MAX, (u32)GRID_LEVEL_TEXT_MAX + 1000}) {
      SCOPED_TRACE(std::to_string(longIsCurrent) + " " + std::to_string(size));
      Board("R1R1....\n........\nG2....B3\n");
      ASSERT_TRUE(GRID_SaveLevel(longIsCurrent ? "T10" : "T09"));
      std::string big;
      char text[GRID_LEVEL_TEXT_MAX];
      big.assign(text, GRID_FormatLevel(text, sizeof text));
      big.resize(size, ' ');
      WriteFile(levels + (longIsCurrent ? "/T09.lev" : "/T10.lev"), big);
      const std::string t09 = Level("T09"), t10 = Level("T10");
      std::snprintf(GRID_Play.levelName, sizeof GRID_Play.levelName, "T09");
      Key(0x7B, KEYMOD_CTRL);
      EDIT_LevelKeys();
      EXPECT_STREQ(GRID_Play.levelName, "T09");
      EXPECT_TRUE(Level("T09") == t09) << Level("T09").size();  // the long text is not printed
      EXPECT_TRUE(Level("T10") == t10) << Level("T10").size();
    }
  }
}

}  // namespace
