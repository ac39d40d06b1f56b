#include "puzzle/events.h"

static PuzzleEventSink s_sink = nullptr;
static void* s_user = nullptr;

void PEV_SetSink(PuzzleEventSink sink, void* user) {
  s_sink = sink;
  s_user = user;
}

i32 PEV_Send(const PuzzleEvent& ev) {
  return s_sink ? s_sink(ev, s_user) : 0;
}

static void Send(PuzzleEventKind kind, const char* name, i32 value, f32 x = 0, f32 y = 0, f32 z = 0) {
  if (!s_sink) return;
  PuzzleEvent ev = {kind, name, value, x, y, z, {nullptr, nullptr, nullptr, nullptr}};
  s_sink(ev, s_user);
}

void PEV_Sound(const char* name) { Send(PEV_SOUND, name, 0); }
void PEV_LoopOn(i32 channel) { Send(PEV_LOOP_ON, nullptr, channel); }
void PEV_Effect(const char* name, f32 x, f32 y, f32 z) { Send(PEV_EFFECT, name, 0, x, y, z); }
void PEV_Flash(i32 row) { Send(PEV_FLASH, nullptr, row); }
void PEV_FloorChanged() { Send(PEV_FLOOR_CHANGED, nullptr, 0); }
void PEV_Music(const char* name, i32 value) { Send(PEV_MUSIC, name, value); }
void PEV_Texture(i32 slot, const char* name) { Send(PEV_TEXTURE, name, slot); }
