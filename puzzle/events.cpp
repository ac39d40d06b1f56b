#include "puzzle/events.h"

#include "puzzle/floortiles.h"

static PuzzleEventSink s_sink = nullptr;
static void* s_user = nullptr;

void PEV_SetSink(PuzzleEventSink sink, void* user) {
  s_sink = sink;
  s_user = user;
}

i32 PEV_Send(const PuzzleEvent& ev) {
  return s_sink ? s_sink(ev, s_user) : 0;
}

static void Send(PuzzleEventKind kind, const char* name, i32 value, f32 x = 0, f32 y = 0, f32 z = 0,
                 f32 rate = -1, f32 volume = 1) {
  if (!s_sink) return;
  PuzzleEvent ev = {kind, name, value, x, y, z, {nullptr, nullptr, nullptr, nullptr}, rate, volume};
  s_sink(ev, s_user);
}

void PEV_Sound(const char* name) { Send(PEV_SOUND, name, 0); }
void PEV_SoundTuned(const char* name, f32 rate, f32 volume) { Send(PEV_SOUND, name, 0, 0, 0, 0, rate, volume); }
void PEV_LoopOn(i32 channel) { Send(PEV_LOOP_ON, nullptr, channel); }
void PEV_Effect(const char* name, f32 x, f32 y, f32 z) { Send(PEV_EFFECT, name, 0, x, y, z); }
void PEV_Flash(i32 row) { Send(PEV_FLASH, nullptr, row); }
// The tiles are board data: every floor change rebuilds them here, with or without a
// sink, so the level start, runes, undo, the board text and the editor all keep them.
void PEV_FloorChanged() {
  GRID_BuildFloorTiles();
  Send(PEV_FLOOR_CHANGED, nullptr, 0);
}
void PEV_Music(const char* name, i32 value) { Send(PEV_MUSIC, name, value); }
void PEV_Texture(i32 slot, const char* name) { Send(PEV_TEXTURE, name, slot); }
