/*
 * Runs the level editor's panel and keys over the live board each frame, and gives the board pass
 * its editor parts. EDIT_Update draws the tab buttons, the level name box, LOAD, SAVE and the save
 * notice, then hands the frame to one tab. CUBES and BOARD paint through EDIT_CubeKeys and
 * GRID_EditToggleFloor, and DETAILS edits the decal list. Resize, shift and flip rewrite the floor
 * array, move shapes through MoveShapes, which rebuilds the cell map, and end in TestPlay, which
 * saves the board to its own file and reloads it. All of it shares EDIT_State with the board pass,
 * where EDIT_DecalBlink runs the decal pick.
 */
#include "puzzle/view_edit.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/files.h"
#include "core/input.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/random.h"
#include "core/registry.h"
#include "core/text16.h"
#include "core/timing.h"
#include "graphics/font.h"
#include "graphics/particles.h"
#include "graphics/quad3.h"
#include "graphics/render.h"
#include "puzzle/board.h"
#include "puzzle/events.h"
#include "puzzle/floortiles.h"
#include "puzzle/grid.h"
#include "puzzle/level.h"
#include "ui/widget.h"

// Starts on the CUBES tab with a red 1x1 brush, a 1x1 grey decal brush at full alpha, no selected
// or hovered decal (-1) and an empty notice.
EditorState EDIT_State = {EDIT_CUBES, 1234567, CT_RED, 1, 1, 0, 0, 1, 1, 0.5f, 0.5f, 0.5f, 1, 0, 0, 0, -1, 0, 0, 0, -1, {}};

namespace {
constexpr f32 kPi = 3.1415927f, kTwoPi = 6.2831853f;
constexpr i32 KEY_INSERT = 0x2D, KEY_DELETE = 0x2E, KEY_F11 = 0x7A, KEY_F12 = 0x7B;

bool CtrlOnly() { return g_Keys.modifiers == KEYMOD_CTRL; }
// Codes outside 0..255 read as not pressed, so the key table is never indexed out of range.
bool Pressed(i32 vk) { return vk >= 0 && vk < 256 && g_Keys.pressed[vk]; }
bool OverWidget() { return g_widgets.hoveredLastFrame != 0; }

CellRecord* Hovered() {
  const GridState& s = GRID_State;
  return s.hovered ? GRID_Record(s.hoverShape) : nullptr;
}

// Moves every shape by the offset its leader is given, keeping its records, looks and
// move limit. A shape that ends up off the board or on walls keeps its place all the
// same, so a later resize or shift brings it back whole; only its cells on the board
// enter the cell map (and the level text refuses it until it stands on floor again).
void MoveShapes(void (*offset)(const CellRecord& leader, i32* dx, i32* dy)) {
  // Offsets are worked out for leaders, and for records with no leader, before anything moves.
  // Every record then moves by its leader's offset, so a shape stays whole. A leader index outside
  // the pool makes a record use its own offset.
  BoardState& b = GRID_Board;
  GRID_DropGrab();
  static i32 dx[GRID_MAX_CELLS], dy[GRID_MAX_CELLS];
  for (i32 i = 0; i < b.poolEnd; i++) {
    dx[i] = dy[i] = 0;
    const CellRecord& r = b.records[i];
    if (r.type != 0 && (r.leader == i || r.leader == GRID_NONE)) offset(r, &dx[i], &dy[i]);
  }
  for (i32 i = 0; i < b.poolEnd; i++) {
    CellRecord& r = b.records[i];
    if (r.type == 0) continue;
    const i32 l = r.leader >= 0 && r.leader < b.poolEnd ? r.leader : i;
    r.x += dx[l], r.y += dy[l];
  }
  // The whole map is emptied first so no entry from the old places or the old row length survives
  // the rebuild.
  for (i32 i = 0; i < GRID_MAX_CELLS; i++) b.cellMap[i] = GRID_NONE;
  GRID_RebuildCellMap();
}

void Unmoved(const CellRecord&, i32*, i32*) {}

// The notice under SAVE for a refused save; its kinds are those GRID_SaveLevel tells.
const char* SaveNotice(GridSaveResult result) {
  switch (result) {
    case GRID_SAVED: return "";
    case GRID_SAVE_BAD_ID: return "NOT SAVED : BAD LEVEL NAME";
    case GRID_SAVE_PART: return "NOT SAVED : SHAPE OFF THE FLOOR";
    case GRID_SAVE_WRITE_FAILED: return "NOT SAVED : FILE NOT WRITTEN";
    case GRID_SAVE_BAD_TEXT: break;
  }
  return "NOT SAVED";
}

// Every level file the editor writes carries the editor's seed. A refused save, SAVE's or
// test play's, shows why; only a good save of the level itself clears that, since a test
// play writes its own file and leaves the level unsaved.
bool SaveBoard(const char* id, bool theLevel) {
  // Written before GRID_SaveLevel so the file carries the seed the LEVEL tab shows.
  GRID_Board.seed = EDIT_State.seed;
  const bool saved = GRID_SaveLevel(id);
  // A good test-play save leaves the notice alone; a good SAVE sets it to the empty text of
  // GRID_SAVED.
  if (!saved || theLevel)
    std::snprintf(EDIT_State.saveNotice, sizeof EDIT_State.saveNotice, "%s", SaveNotice(GRID_LastSaveResult()));
  return saved;
}

// A level loaded from its file is a saved board: the notice goes.
bool LoadBoard(const char* id) {
  const bool loaded = GRID_LoadLevel(id);
  if (loaded) EDIT_State.saveNotice[0] = 0;
  return loaded;
}

// Plays the edited board from its saved file. When the save fails, the board stays in
// the editor as it is rather than an older TestPlay file being played.
void TestPlay() {
  BoardState& b = GRID_Board;
  GRID_BuildFloorTiles();
  if (!SaveBoard("TestPlay", false)) {
    LOG_Print("Editor : the board could not be saved for test play; it stays in the editor");
    return;
  }
  // The map is emptied before the reload so that cells of the edited board do not linger in it.
  for (i32 i = 0; i < GRID_MAX_CELLS; i++) b.cellMap[i] = GRID_NONE;
  GRID_LoadLevel("TestPlay");
  GRID_StartLevel(1);
  // Particle instances from the edited board are dropped once the level restarts.
  PFX_FreeInstances();
}

// Rebuilds the floor by pulling each cell from the source cell `from` names in the old copy. A
// source off the board, or a false return, leaves the cell empty. The board's width and height
// stay as they are.
void RemapFloor(bool (*from)(i32 x, i32 y, i32 w, i32 h, i32* sx, i32* sy)) {
  BoardState& b = GRID_Board;
  u8 old[GRID_MAX_CELLS];
  std::memcpy(old, b.floor, sizeof old);
  for (i32 y = 0; y < b.height; y++)
    for (i32 x = 0; x < b.width; x++) {
      i32 sx, sy;
      bool on = from(x, y, b.width, b.height, &sx, &sy) && sx >= 0 && sy >= 0 && sx < b.width && sy < b.height;
      b.floor[y * b.width + x] = on ? old[sy * b.width + sx] : 0;
    }
}

// One wrap each way, so this holds only for angles within one turn of the range 0..2π, such as the
// results of the flips below.
f32 WrapAngle(f32 a) {
  if (a < 0) a += kTwoPi;
  if (a > kTwoPi) a -= kTwoPi;
  return a;
}

// Swaps the two level files. The larger text goes first, so a folder that runs out of
// room fails before anything changed; when the second write still fails, the first
// file gets its own text back.
bool SwapLevelFiles(const char16_t* folder, const char16_t* nameA, const u8* a, u32 sizeA,
                    const char16_t* nameB, const u8* b, u32 sizeB) {
  // Example: A 200 bytes and B 300 bytes gives aFirst true, so A's file takes B's 300 bytes first.
  // If that write fails, neither file has changed.
  const bool aFirst = sizeB >= sizeA;  // A's file takes B's text first
  const char16_t* first = aFirst ? nameA : nameB;
  const char16_t* second = aFirst ? nameB : nameA;
  const u8* firstOld = aFirst ? a : b;
  const u8* firstNew = aFirst ? b : a;
  const u32 firstOldSize = aFirst ? sizeA : sizeB, firstNewSize = aFirst ? sizeB : sizeA;
  if (!FILE_WriteAll(folder, first, firstNew, firstNewSize)) {
    LOG_Print("Editor : the level files were not swapped");
    return false;
  }
  if (FILE_WriteAll(folder, second, firstOld, firstOldSize)) return true;
  // The second write failed, so the first file is written back with its own old text.
  const bool restored = FILE_WriteAll(folder, first, firstOld, firstOldSize);
  LOG_Print(restored ? "Editor : the level files were not swapped" :
                       "Editor : the level files were not swapped, and one could not be put back");
  return false;
}

constexpr f32 kNoticeScale = 0.6f;  // capitals about 12 pixels tall at 800x600

// Width and line height of the first `length` characters of `text` as the notice prints
// them (a label's sizes at the notice's scale), on one line whatever the length.
f32 NoticeWidth(const char* text, i32 length, f32* height) {
  // The prefix is copied into a buffer as large as the notice, which bounds `length` in practice
  // to the notice's own text.
  char part[sizeof EDIT_State.saveNotice];
  std::snprintf(part, sizeof part, "%.*s", length, text);
  f32 width = 0;
  // A box two units wide keeps the measured text on one line, so the width is that of the whole
  // prefix.
  TXT_SetBox(-1.0f, 0.0f, 2.0f, 1.0f);
  TXT_Measure8(part, kNoticeScale * 1.04f, kNoticeScale * 1.28f, &width, height, nullptr);
  return width;
}

// Where the notice's line from `text` ends: "NOT SAVED :" alone, then whole words up to
// the panel's column width, broken where the lines come out most even.
i32 NoticeLineEnd(const char* text, f32 column) {
  // Any text with a colon ends its line just after the colon. The rest is laid out from the next
  // call, once DrawSaveNotice has skipped the spaces.
  const char* colon = std::strchr(text, ':');
  if (colon) return (i32)(colon - text) + 1;
  const i32 all = (i32)std::strlen(text);
  f32 height = 0;
  const f32 total = NoticeWidth(text, all, &height);
  // The line aims at an even share of the text. Example: total 0.30 with a column of 0.18 needs
  // ceil(1.67) = 2 lines, so the target is 0.15 a line.
  const f32 target = total / std::fmax(1.0f, std::ceil(total / column));
  i32 end = 0;
  f32 endWidth = 0;
  for (i32 at = 0; at < all;) {
    // Steps past the current character, the space before this word, then to the end of the word.
    at++;
    while (at < all && text[at] != ' ') at++;
    const f32 width = NoticeWidth(text, at, &height);
    // Stops when the next word would pass the column, or would overshoot the target by more than
    // the line now falls short of it. The end > 0 test keeps at least one word on each line, even
    // one wider than the column.
    if (end > 0 && (width > column || width - target > target - endWidth)) break;
    end = at, endWidth = width;
  }
  return end;
}

// The refused save's notice under SAVE, in red, on as many lines as the panel's column
// needs at a size that reads at 800x600. The column is the level name box's width (the
// left fifth of the screen) less a margin.
void DrawSaveNotice(const char* notice) {
  constexpr f32 kColumn = 0.18f, kX = 0.1f, kTop = 0.46f, kLineStep = 0.75f;
  UI_SetScale(kNoticeScale);
  f32 y = kTop;
  // An empty notice draws nothing. Each pass prints one line, moves down by 0.75 of its height and
  // skips the spaces that start the next line.
  for (const char* p = notice; *p;) {
    const i32 end = NoticeLineEnd(p, kColumn);
    f32 height = 0;
    NoticeWidth(p, end, &height);
    char line[sizeof EDIT_State.saveNotice + 8];
    // The colour prefix goes in front of each line so the text after it prints in the notice's
    // colour.
    std::snprintf(line, sizeof line, "~C933%.*s", end, p);
    UI_Label(line, kX, y);
    y += height * kLineStep;
    p += end;
    while (*p == ' ') p++;
  }
  // Puts back the 0.3 scale that EDIT_Update sets for the rest of the panel.
  UI_SetScale(0.3f);
}

bool Button(const char* label, f32 x, f32 y, f32 size) { return UI_TextButton(nullptr, 1, label, x, y, size, 0); }

void Stepper(const char* label, f32 y, i32* value, i32 lo, i32 hi) {
  UI_Label(label, 0.9f, y);
  if (Button("-", 0.82f, y, 0.05f) && *value > lo) (*value)--;
  if (Button("+", 0.98f, y, 0.05f) && *value < hi) (*value)++;
}

void LevelTab() {
  BoardState& b = GRID_Board;
  char text[48];
  UI_SetScale(0.2f);
  UI_Label("~C090LEVEL", 0.9f, 0.14f);
  std::snprintf(text, sizeof text, "DIM : %d", b.width);
  UI_Label(text, 0.9f, 0.164f);
  // The buttons keep the width between 8 and 20; EDIT_ResizeBoard derives the height from it.
  if (Button("-", 0.82f, 0.164f, 0.05f) && b.width > 8) EDIT_ResizeBoard(-1);
  if (Button("+", 0.98f, 0.164f, 0.05f) && b.width < 20) EDIT_ResizeBoard(1);
  // Each button passes the shift as the direction to read the floor from, so the contents move the
  // other way: L passes (1,0) and moves everything one cell left.
  if (Button("U", 0.855f, 0.188f, 0.05f)) EDIT_ShiftBoard(0, -1);
  if (Button("D", 0.885f, 0.188f, 0.05f)) EDIT_ShiftBoard(0, 1);
  if (Button("L", 0.915f, 0.188f, 0.05f)) EDIT_ShiftBoard(1, 0);
  if (Button("R", 0.945f, 0.188f, 0.05f)) EDIT_ShiftBoard(-1, 0);
  if (Button("FLIP X", 0.855f, 0.212f, 0.05f)) EDIT_FlipBoard(1);
  if (Button("FLIP Y", 0.945f, 0.212f, 0.05f)) EDIT_FlipBoard(0);
  if (Button("CLEAR", 0.9f, 0.236f, 0.25f)) GRID_NewLevel();
  UI_Label("~C090LEVEL SEED", 0.9f, 0.284f);
  std::snprintf(text, sizeof text, "%d", EDIT_State.seed);
  // The button shows the current seed; a click draws a new one, which the next save writes into
  // the file.
  if (Button(text, 0.9f, 0.308f, 0.25f)) EDIT_State.seed = RAND_Draw();
  UI_Label("~C090EXPERT GOAL", 0.9f, 0.356f);
  std::snprintf(text, sizeof text, "MOVES : %d", GRID_Play.expertGoal);
  UI_Label(text, 0.9f, 0.38f);
  // The expert goal has no bounds here; these buttons step it either way without limit.
  if (Button("-", 0.82f, 0.38f, 0.05f)) GRID_Play.expertGoal--;
  if (Button("+", 0.98f, 0.38f, 0.05f)) GRID_Play.expertGoal++;
}

void BackdropTab() {
  BoardState& b = GRID_Board;
  UI_Label("~C090BACKGROUND", 0.9f, 0.14f);
  f32* values[6] = {&b.groundR, &b.groundG, &b.groundB, &b.skyR, &b.skyG, &b.skyB};
  static const char* const kLabels[6] = {"GND R", "GND G", "GND B", "SKY R", "SKY G", "SKY B"};
  // The slider table and the label table line up index by index.
  for (i32 i = 0; i < 6; i++) UI_Slider(values[i], kLabels[i], 0.9f, 0.18f + 0.04f * i, 0.2f, 0);
  UI_Label("~C090CAREFUL NOW", 0.9f, 0.46f);
}

void CubesTab() {
  EditorState& e = EDIT_State;
  // Runs the shape keys before the click, so a Ctrl key over a shape acts before any brush is
  // placed.
  EDIT_CubeKeys();
  if (!CtrlOnly() && g_Mouse.leftPressed && !OverWidget() && GRID_State.hovered)
    GRID_AddCube(GRID_State.hoverX, GRID_State.hoverY, e.brushW, e.brushH, e.brushType);
  UI_Label("~C090CUBES", 0.9f, 0.14f);
  UI_Label(GRID_CubeTypes[e.brushType].name ? GRID_CubeTypes[e.brushType].name : "", 0.9f, 0.18f);
  if (Button("-", 0.82f, 0.18f, 0.05f) && e.brushType > 1) e.brushType--;
  // Stepping up stops at the first table entry with no name, so the type table must end with a
  // nameless entry.
  if (Button("+", 0.98f, 0.18f, 0.05f) && GRID_CubeTypes[e.brushType + 1].name) e.brushType++;
  char text[24];
  std::snprintf(text, sizeof text, "W : %d", e.brushW);
  // The brush footprint stays between 1 and 5 cells on each side.
  Stepper(text, 0.22f, &e.brushW, 1, 5);
  std::snprintf(text, sizeof text, "H : %d", e.brushH);
  Stepper(text, 0.26f, &e.brushH, 1, 5);
}

DecalRecord BrushDecal(f32 x, f32 y) {
  const EditorState& e = EDIT_State;
  return DecalRecord{x, y, e.detailHalfW, e.detailHalfH, e.detailNumber, 0, e.detailR, e.detailG, e.detailB, e.detailA,
                     e.detailRotation, e.detailFlipped};
}

// A 21st decal is refused.
void AppendDecal() {
  BoardState& b = GRID_Board;
  if (b.decalCount >= GRID_MAX_DECALS) {
    LOG_Print("Editor : the board holds %d decals already", GRID_MAX_DECALS);
    return;
  }
  // The new decal sits at the pointer's board point with the brush's look, and becomes the
  // selected one.
  b.decals[b.decalCount] = BrushDecal(GRID_Input.pointX, GRID_Input.pointY);
  EDIT_State.selectedDecal = b.decalCount++;
  GRID_AssignDecalTextures();
}

void DetailsTab() {
  EditorState& e = EDIT_State;
  BoardState& b = GRID_Board;
  UI_SetScale(0.2f);
  UI_Label("~C090DETAILS", 0.9f, 0.14f);
  // While a decal is selected, its values are loaded into the brush each frame. The controls below
  // edit the brush, and it is written back into the decal further down, so the panel edits the
  // selected decal live.
  DecalRecord* sel = e.selectedDecal >= 0 && e.selectedDecal < b.decalCount ? &b.decals[e.selectedDecal] : nullptr;
  if (sel) {
    e.detailHalfW = sel->halfW, e.detailHalfH = sel->halfH;
    e.detailR = sel->r, e.detailG = sel->g, e.detailB = sel->b, e.detailA = sel->a;
    e.detailRotation = sel->rotation, e.detailFlipped = sel->flipped, e.detailNumber = sel->number;
  }
  i32 number = e.detailNumber;
  // Ctrl makes the size and rotation steps finer: 0.1 instead of 0.5 for sizes, and 9 degrees
  // instead of 45 for rotation.
  f32 s = CtrlOnly() ? 0.1f : 0.5f;
  char text[32];
  std::snprintf(text, sizeof text, "Decal%02d", e.detailNumber + 1);
  UI_Label(text, 0.9f, 0.164f);
  // The number cycles through 0..6, shown from Decal01 to Decal07, and wraps at both ends.
  if (Button("-", 0.82f, 0.164f, 0.05f)) e.detailNumber = e.detailNumber - 1 < 0 ? 6 : e.detailNumber - 1;
  if (Button("+", 0.98f, 0.164f, 0.05f)) e.detailNumber = e.detailNumber + 1 > 6 ? 0 : e.detailNumber + 1;
  std::snprintf(text, sizeof text, "W : %g", e.detailHalfW);
  UI_Label(text, 0.9f, 0.188f);
  if (Button("-", 0.82f, 0.188f, 0.05f)) e.detailHalfW -= s;
  if (Button("+", 0.98f, 0.188f, 0.05f)) e.detailHalfW += s;
  std::snprintf(text, sizeof text, "H : %g", e.detailHalfH);
  UI_Label(text, 0.9f, 0.212f);
  if (Button("-", 0.82f, 0.212f, 0.05f)) e.detailHalfH -= s;
  if (Button("+", 0.98f, 0.212f, 0.05f)) e.detailHalfH += s;
  // Half sizes are held at 0.5 or more whatever the buttons did.
  e.detailHalfW = std::fmax(0.5f, e.detailHalfW);
  e.detailHalfH = std::fmax(0.5f, e.detailHalfH);
  UI_Slider(&e.detailR, "R", 0.9f, 0.236f, 0.2f, 0);
  UI_Slider(&e.detailG, "G", 0.9f, 0.26f, 0.2f, 0);
  UI_Slider(&e.detailB, "B", 0.9f, 0.284f, 0.2f, 0);
  UI_Slider(&e.detailA, "A", 0.9f, 0.308f, 0.2f, 0);
  std::snprintf(text, sizeof text, "Rot : %g", e.detailRotation * 57.29578f);
  UI_Label(text, 0.9f, 0.332f);
  if (Button("-", 0.82f, 0.332f, 0.05f)) e.detailRotation = EDIT_TurnRotation(e.detailRotation, -s * kPi / 2);
  if (Button("+", 0.98f, 0.332f, 0.05f)) e.detailRotation = EDIT_TurnRotation(e.detailRotation, s * kPi / 2);
  if (UI_TextButton(nullptr, 1, e.detailFlipped ? "X FLIPPED" : "NORMAL", 0.9f, 0.356f, 0.1f, 0))
    e.detailFlipped = !e.detailFlipped;
  if (sel) {
    *sel = BrushDecal(sel->x, sel->y);
    // Textures are reassigned only when the decal's number changed this frame.
    if (number != e.detailNumber) GRID_AssignDecalTextures();
  }
  if (Pressed(KEY_INSERT) && !OverWidget()) AppendDecal();
  if (g_Mouse.leftPressed && !OverWidget()) {
    // A click on empty board sets the selection to -1, which deselects.
    e.selectedDecal = e.hoveredDecal;
    e.dragging = e.hoveredDecal >= 0;
    if (e.dragging) {
      e.dragOffsetX = b.decals[e.selectedDecal].x - GRID_Input.pointX;
      e.dragOffsetY = b.decals[e.selectedDecal].y - GRID_Input.pointY;
    }
  }
  if (g_Mouse.leftDown && e.dragging && e.selectedDecal >= 0 && e.selectedDecal < b.decalCount) {
    DecalRecord& d = b.decals[e.selectedDecal];
    d.x = GRID_Input.pointX + e.dragOffsetX;
    d.y = GRID_Input.pointY + e.dragOffsetY;
    if (CtrlOnly()) {
      // Snaps to half units. Example: x 3.3 gives trunc(7.6) = 7, so 3.5; x 3.8 gives trunc(8.6) =
      // 8, so 4.0.
      d.x = std::trunc(2 * d.x + 1) / 2;
      d.y = std::trunc(2 * d.y + 1) / 2;
    }
  } else if (!g_Mouse.leftDown) {
    e.dragging = 0;
  }
  if (CtrlOnly()) {
    i32 h = e.hoveredDecal;
    if (h >= 0 && h < b.decalCount && (Pressed('C') || Pressed('X'))) {
      const DecalRecord& d = b.decals[h];
      e.detailHalfW = d.halfW, e.detailHalfH = d.halfH, e.detailR = d.r, e.detailG = d.g, e.detailB = d.b;
      e.detailA = d.a, e.detailRotation = d.rotation, e.detailFlipped = d.flipped, e.detailNumber = d.number;
      // Ctrl+C copies the hovered decal's look into the brush and drops the selection, so the next
      // frame does not load the selected decal over the copy.
      e.selectedDecal = -1;
      if (Pressed('X')) {
        // Ctrl+X also removes the decal by shifting the later ones down one place, which keeps the
        // list packed.
        for (i32 i = h; i + 1 < b.decalCount; i++) b.decals[i] = b.decals[i + 1];
        b.decalCount--;
        e.hoveredDecal = -1;
        GRID_AssignDecalTextures();
      }
    }
    if (Pressed('V')) AppendDecal();
  }
}

// The decal under the pointer whose centre is nearest.
void PickDecal() {
  EditorState& e = EDIT_State;
  const BoardState& b = GRID_Board;
  e.hoveredDecal = -1;
  // Outside the DETAILS tab nothing is picked and the selection is dropped.
  if (e.tab != EDIT_DETAILS) {
    e.selectedDecal = -1;
    return;
  }
  f32 px = GRID_Input.pointX, py = GRID_Input.pointY, best = 1e30f;
  for (i32 i = 0; i < b.decalCount; i++) {
    const DecalRecord& d = b.decals[i];
    f32 dx = px - d.x, dy = py - d.y;
    // A decal counts as under the pointer only within half its half sizes of its centre on each
    // axis.
    if (std::fabs(dx) >= 0.5f * d.halfW || std::fabs(dy) >= 0.5f * d.halfH) continue;
    if (dx * dx + dy * dy < best) best = dx * dx + dy * dy, e.hoveredDecal = i;
  }
}

// True in every other `period` of the game clock, so a caller blinks at that period.
bool OddPart(f32 period) { return (i32)(g_Time.gameClock / period) % 2 == 1; }
}  // namespace

void EDIT_CubeKeys() {
  EditorState& e = EDIT_State;
  CellRecord* h = Hovered();
  CellRecord* l = h ? GRID_LeaderOf(h) : nullptr;
  if (CtrlOnly()) {
    // Ctrl-mode floor painting also works on this tab.
    GRID_EditToggleFloor();
    // Ctrl+C takes the shape's type and size as the brush; Ctrl+X takes them and then removes the
    // shape.
    if (l && (Pressed('C') || Pressed('X'))) {
      e.brushType = l->type, e.brushW = l->w, e.brushH = l->h;
      if (Pressed('X')) GRID_RemoveCube(l);
    }
    if (Pressed('V') && GRID_State.hovered)
      GRID_AddCube(GRID_State.hoverX, GRID_State.hoverY, e.brushW, e.brushH, e.brushType);
    // Ctrl mode returns here so the plain keys below do not also act on the letters C, X and V.
    return;
  }
  if (!l) return;
  // Delete or a right click removes the whole shape through its leader.
  if (Pressed(KEY_DELETE) || g_Mouse.rightPressed) {
    GRID_RemoveCube(l);
    return;
  }
  static const struct {
    char key;
    i32 type;
  } kTypes[] = {{'R', CT_RED}, {'G', CT_GREEN}, {'B', CT_BLUE}, {'P', CT_PURPLE}, {'Y', CT_YELLOW}, {'M', CT_METAL}};
  for (const auto& k : kTypes)
    if (Pressed(k.key)) l->type = k.type;
  if (Pressed('C')) e.brushType = l->type;
  for (i32 d = 0; d <= 9; d++) {
    if (!Pressed('0' + d)) continue;
    // A frozen shape (-1) counts from 0.
    i32 moves = l->cmoves < 0 ? 0 : l->cmoves;
    // Digits type a two-digit move limit, shifting the last one left. Example: 3, then 7 gives 37,
    // then 5 gives 75.
    l->cmoves = (moves % 10) * 10 + d;
  }
}

void EDIT_Update() {
  const GridScreenHooks& screens = GRID_ScreenHooks();
  // Nothing runs unless the game screen reports itself in game and the editor flag is set.
  if (!screens.inGame || !screens.inGame() || !GRID_Play.editorFlag) return;
  EditorState& e = EDIT_State;
  UI_SetScale(0.3f);
  UI_SetAlpha(1.0f);
  EDIT_LevelKeys();
  static const struct {
    const char* label;
    i32 tab;
  } kTabs[] = {{"CUBES", EDIT_CUBES}, {"BOARD", EDIT_BOARD}, {"DETAILS", EDIT_DETAILS}, {"LEVEL", EDIT_LEVEL},
               {"BACKDROP", EDIT_BACKDROP}};
  for (i32 i = 0; i < 5; i++)
    if (Button(kTabs[i].label, 0.1f, 0.06f + 0.04f * i, 0.25f)) e.tab = kTabs[i].tab;
  PlayState& p = GRID_Play;
  // Terminates the name at the 30 characters the edit box is given.
  p.levelName[30] = 0;
  UI_EditBoxNarrow(p.levelName, 30, 0.1f, 0.3f, 0.1f, 1, 1, 'c', 0, 0, 1, 0);
  if (Button("LOAD", 0.1f, 0.38f, 0.25f)) {
    // The name is stored in the registry before the load or save, whatever the outcome.
    REG_SetString("LevelName", p.levelName);
    LoadBoard(p.levelName);
  }
  if (Button("SAVE", 0.1f, 0.42f, 0.25f)) {
    REG_SetString("LevelName", p.levelName);
    SaveBoard(p.levelName, true);
  }
  DrawSaveNotice(e.saveNotice);
  switch (e.tab) {
    case EDIT_LEVEL: LevelTab(); break;
    case EDIT_BACKDROP: BackdropTab(); break;
    // The BOARD tab is floor painting alone.
    case EDIT_BOARD: GRID_EditToggleFloor(); break;
    case EDIT_CUBES: CubesTab(); break;
    case EDIT_DETAILS: DetailsTab(); break;
    default: break;
  }
}

void EDIT_LevelKeys() {
  bool f11 = Pressed(KEY_F11), f12 = Pressed(KEY_F12);
  if (!f11 && !f12) return;
  PlayState& p = GRID_Play;
  if (!p.levelName[0]) return;
  // The number and the next one must both be an i32.
  char* end = nullptr;
  // The level name is one leading character and then a number. Example: "A07" gives 7; F12 makes
  // "A08" and F11 makes "A06".
  const long long n = std::strtoll(p.levelName + 1, &end, 10);
  if (end == p.levelName + 1 || n <= 0 || n > INT32_MAX || (f12 && n == INT32_MAX)) return;
  // F11 at 1 stays at 1, and the equality check below then refuses a Ctrl swap of a file with
  // itself.
  const i32 next = f12 ? (i32)n + 1 : (n == 1 ? 1 : (i32)n - 1);
  char other[64];
  std::snprintf(other, sizeof other, "%c%02d", p.levelName[0], next);
  // Without Ctrl the neighbouring level is loaded under its name.
  if (!CtrlOnly()) {
    std::snprintf(p.levelName, sizeof p.levelName, "%s", other);
    LoadBoard(p.levelName);
    return;
  }
  // Ctrl: the two level files change places, both through atomic writes.
  if (!GRID_IsLevelId(p.levelName) || !GRID_IsLevelId(other) || std::strcmp(p.levelName, other) == 0) return;
  const char16_t* folder = GRID_LevelFolder();
  char16_t nameA[48], nameB[48];
  GRID_LevelFileName(p.levelName, nameA, 48);
  GRID_LevelFileName(other, nameB, 48);
  // Read as the editor's load reads them: a file that does not fit a level text is refused.
  u32 sizeA = 0, sizeB = 0;
  u8* a = GRID_ReadLevelFile(p.levelName, &sizeA);
  // The second file is read only when the first was.
  u8* b = a ? GRID_ReadLevelFile(other, &sizeB) : nullptr;
  if (a && b && SwapLevelFiles(folder, nameA, a, sizeA, nameB, b, sizeB))
    std::snprintf(p.levelName, sizeof p.levelName, "%s", other);
  if (a) MEM_Free(a, "EDIT_LevelKeys");
  if (b) MEM_Free(b, "EDIT_LevelKeys");
}

f32 EDIT_TurnRotation(f32 rotation, f32 step) {
  f32 r = rotation + step;
  if (r < 0) return kTwoPi;
  if (r > kTwoPi) return 0;
  return r;
}

void EDIT_ResizeBoard(i32 delta) {
  BoardState& b = GRID_Board;
  // The height is three quarters of the width, rounded down. Example: 16 gives 12 and 9 gives 6.
  i32 w2 = b.width + delta, h2 = w2 * 3 / 4;
  if (w2 < 1 || w2 * h2 > GRID_MAX_CELLS) return;
  u8 old[GRID_MAX_CELLS];
  std::memcpy(old, b.floor, sizeof old);
  std::memset(b.floor, 0, sizeof b.floor);
  for (i32 y = 0; y < b.height && y < h2; y++)
    for (i32 x = 0; x < b.width && x < w2; x++) b.floor[y * w2 + x] = old[y * b.width + x];
  b.width = w2;
  b.height = h2;
  MoveShapes(Unmoved);  // the cell map follows the new row length
  TestPlay();
}

void EDIT_ShiftBoard(i32 dx, i32 dy) {
  // The lambdas below capture nothing so they convert to function pointers; the shift reaches them
  // through these statics.
  static i32 sdx, sdy;
  sdx = dx, sdy = dy;
  RemapFloor([](i32 x, i32 y, i32, i32, i32* sx, i32* sy) {
    *sx = x + sdx, *sy = y + sdy;
    return true;
  });
  // Shapes and decals move by the negated shift, matching the floor, which reads from (x+dx,
  // y+dy).
  MoveShapes([](const CellRecord&, i32* mx, i32* my) { *mx = -sdx, *my = -sdy; });
  BoardState& b = GRID_Board;
  for (i32 i = 0; i < b.decalCount; i++) b.decals[i].x -= dx, b.decals[i].y -= dy;
  TestPlay();
}

// A flip mirrors each shape's place and keeps its leader on the shape's first cell.
void EDIT_FlipBoard(u8 flipX) {
  BoardState& b = GRID_Board;
  if (flipX) {
    RemapFloor([](i32 x, i32 y, i32 w, i32, i32* sx, i32* sy) {
      *sx = w - 1 - x, *sy = y;
      return true;
    });
    // Gives the offset that puts the shape at width - x - w. Example: width 10, x 2, w 3 moves it
    // to 5, which keeps its leader on the first cell.
    MoveShapes([](const CellRecord& l, i32* mx, i32*) { *mx = GRID_Board.width - l.x - l.w - l.x; });
  } else {
    RemapFloor([](i32 x, i32 y, i32, i32 h, i32* sx, i32* sy) {
      *sx = x, *sy = h - 1 - y;
      return true;
    });
    MoveShapes([](const CellRecord& l, i32*, i32* my) { *my = GRID_Board.height - l.y - l.h - l.y; });
  }
  for (i32 i = 0; i < b.decalCount; i++) {
    DecalRecord& d = b.decals[i];
    // A decal's centre mirrors about the board edge; its rotation is mirrored and brought back
    // into 0..2π.
    if (flipX) d.x = b.width - d.x, d.rotation = -d.rotation;
    else d.y = b.height - d.y, d.rotation = kPi - d.rotation;
    d.flipped = !d.flipped;
    d.rotation = WrapAngle(d.rotation);
  }
  TestPlay();
}

void GRID_EditToggleFloor() {
  EditorState& e = EDIT_State;
  const GridState& s = GRID_State;
  // Releasing the button ends a paint stroke, even off the board.
  if (!g_Mouse.leftDown) e.painting = 0;
  if (!s.hovered) return;
  BoardState& b = GRID_Board;
  u8& cell = b.floor[s.hoverY * b.width + s.hoverX];
  if (g_Mouse.leftPressed && !OverWidget()) {
    // The first click flips the cell. The new value is then painted on each cell the held pointer
    // crosses, and tiles are rebuilt only when a cell changes.
    cell = cell ? 0 : 1;
    e.paintValue = cell;
    e.painting = 1;
    GRID_BuildFloorTiles();
  } else if (g_Mouse.leftDown && e.painting && cell != e.paintValue) {
    cell = e.paintValue;
    GRID_BuildFloorTiles();
  }
}

void EDIT_DrawBrush() {
  const EditorState& e = EDIT_State;
  const GridState& s = GRID_State;
  // Blinks with an 0.125 period, only on the CUBES tab over a hovered cell.
  if (!GRID_Play.editorFlag || e.tab != EDIT_CUBES || !s.hovered || !OddPart(0.125f)) return;
  // Shows the footprint only where the brush would fit.
  if (!GRID_IsAreaFree(s.hoverX, s.hoverY, e.brushW, e.brushH)) return;
  const BoardState& b = GRID_Board;
  for (i32 x = s.hoverX; x < s.hoverX + e.brushW; x++)
    for (i32 y = s.hoverY; y < s.hoverY + e.brushH; y++) {
      const f32* t = b.floorTiles[y * b.width + x];
      // Each brush cell is drawn with its floor tile's texture rectangle.
      QUAD3_SetRect((f32)x, y + 1.0f, x + 1.0f, (f32)y, 0);
      QUAD3_SetUV(t[0], t[1], t[2], t[3]);
      QUAD3_Draw();
    }
}

f32 EDIT_DecalBlink(i32 decal) {
  if (!GRID_Play.editorFlag) return 1.0f;
  // The pick runs only when decal 0 is asked for, so once per board pass that asks for decal 0.
  if (decal == 0) PickDecal();
  const EditorState& e = EDIT_State;
  f32 alpha = 1.0f;
  if (decal == e.hoveredDecal && OddPart(0.05f)) alpha *= 0.75f;
  // The hovered decal blinks faster than the selected one. A decal that is both can dim to 0.75 x
  // 0.75 = 0.5625.
  if (decal == e.selectedDecal && OddPart(0.2f)) alpha *= 0.75f;
  return alpha;
}

void EDIT_ClearPick() {
  EDIT_State.hoveredDecal = -1;
  EDIT_State.selectedDecal = -1;
  EDIT_State.dragging = 0;
}

void EDIT_PetrifyRows() {
  GridState& s = GRID_State;
  BoardState& b = GRID_Board;
  // A negative row means the sweep is over or was never started.
  if (!s.petrify || s.petrifyRow < 0) return;
  s.petrifyTimer -= GRID_Input.frameSeconds;
  if (s.petrifyTimer > 0) return;
  // Resets rather than adds, so each step waits 0.07 seconds from the frame that ran out.
  s.petrifyTimer = 0.07f;
  // Rows at or past the height change nothing but still count down.
  if (s.petrifyRow < b.height) {
    for (i32 x = 0; x < b.width; x++) {
      CellRecord* r = GRID_CellContent(x, s.petrifyRow);
      // Each occupied cell in the row turns to metal.
      if (r) r->type = CT_METAL;
    }
  }
  s.petrifyRow--;
}
