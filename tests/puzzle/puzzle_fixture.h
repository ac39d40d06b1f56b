// Shared set-up of the puzzle tests: a fresh board from the ASCII form, recorded
// events, and frames driven through the board's update with a pointer.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "puzzle/board.h"
#include "puzzle/boardtext.h"
#include "puzzle/complete.h"
#include "puzzle/events.h"
#include "puzzle/grid.h"
#include "puzzle/level.h"
#include "puzzle/undo.h"

struct Recorded {
  PuzzleEventKind kind;
  std::string name;
  i32 value;
  f32 x, y;
  f32 rate, volume;  // sounds
};

class PuzzleTest : public ::testing::Test {
 protected:
  std::vector<Recorded> events;
  i32 pageButton = 0;

  static i32 Sink(const PuzzleEvent& ev, void* user) {
    PuzzleTest* t = static_cast<PuzzleTest*>(user);
    t->events.push_back({ev.kind, ev.name ? ev.name : "", ev.value, ev.x, ev.y, ev.rate, ev.volume});
    return ev.kind == PEV_COMPLETE_PAGE ? t->pageButton : 0;
  }

  void SetUp() override {
    GRID_Init();
    GRID_Play = PlayState{};
    GRID_Play.levelLoaded = 1;
    GRID_Input = GridInput{};
    PEV_SetSink(&Sink, this);
  }

  void TearDown() override {
    UNDO_Clear();
    PEV_SetSink(nullptr, nullptr);
  }

  // Loads an ASCII board (rows top first) and starts play on it.
  void Board(const std::string& ascii) {
    std::string error;
    ASSERT_TRUE(BTXT_Read(ascii.c_str(), &error)) << error;
    GRID_ResetPlay();
    UNDO_Clear();
    GRID_Play.complete = 0;
    GRID_Play.leave = 0;
    GRID_Play.lightFade = 0;
    GRID_Complete.nextColour = CT_RED;
    events.clear();
  }

  // One character a cell, top row first: the shape's letter, '.' floor, '#' wall.
  static std::string Types() {
    const BoardState& b = GRID_Board;
    std::string out;
    for (i32 y = b.height - 1; y >= 0; y--) {
      for (i32 x = 0; x < b.width; x++) {
        CellRecord* c = GRID_CellContent(x, y);
        out += !b.floor[y * b.width + x] ? '#' : c ? BTXT_Letter(GRID_LeaderOf(c)->type) : '.';
      }
      out += "\n";
    }
    return out;
  }

  static CellRecord* ShapeAt(i32 x, i32 y) { return GRID_LeaderOf(GRID_CellContent(x, y)); }

  bool Saw(PuzzleEventKind kind, const std::string& name = "", i32 value = -999) const {
    for (const Recorded& e : events)
      if (e.kind == kind && (name.empty() || e.name == name) && (value == -999 || e.value == value)) return true;
    return false;
  }

  i32 Count(PuzzleEventKind kind, const std::string& name = "") const {
    i32 n = 0;
    for (const Recorded& e : events) n += e.kind == kind && (name.empty() || e.name == name);
    return n;
  }

  void Frame(f32 px, f32 py, bool held, bool pressed, f32 dt = 1.0f / 50) {
    GRID_Input.pointX = px;
    GRID_Input.pointY = py;
    GRID_Input.held = held;
    GRID_Input.pressed = pressed;
    GRID_Input.frameSeconds = dt;
    GRID_Update();
  }

  // Frames with the button up until the board has settled and any snapshot is taken.
  void Settle(f32 px = -5, f32 py = -5) {
    for (i32 i = 0; i < 30; i++) Frame(px, py, false, false);
  }

  // Drags with the pointer: press on the centre of cell (x, y), then move the pointer
  // to each next cell centre of the path until that step has finished; then release.
  void Drag(i32 x, i32 y, const std::string& path, bool release = true) {
    f32 px = x + 0.5f, py = y + 0.5f;
    Frame(px, py, false, false);
    Frame(px, py, true, true);
    for (char c : path) {
      px += c == 'R' ? 1 : c == 'L' ? -1 : 0;
      py += c == 'U' ? 1 : c == 'D' ? -1 : 0;
      for (i32 i = 0; i < 12; i++) Frame(px, py, true, false);
    }
    if (release) Frame(px, py, false, false);
  }
};
