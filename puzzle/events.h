// The puzzle's calls into sound, effects, pages and the floor tiles, as events.
// The game turns each event into its module's call; tests and the level tool record them.
#pragma once
#include "core/types.h"

enum PuzzleEventKind : i32 {
  PEV_SOUND,          // play sample `name` once (no loop, own rate, volume 1, pan 0)
  PEV_LOOP_ON,        // keep loop channel `value` on this frame
  PEV_EFFECT,         // particle effect `name` at (x, y, z), direction (0,1,0), up (0,0,-1)
  PEV_FLASH,          // colour flash row `value`
  PEV_FLOOR_CHANGED,  // floor mask changed: rebuild the floor tiles
  PEV_MUSIC,          // music track `name`, argument `value`
  PEV_TEXTURE,        // temporary texture `name` into slot `value`
  PEV_COMPLETE_PAGE,  // run the completion page with texts[0..3]; returns the button id
};

struct PuzzleEvent {
  PuzzleEventKind kind;
  const char* name;
  i32 value;
  f32 x, y, z;
  const char* texts[4];  // title (empty keeps the page's own), moves, time, expert
  f32 rate, volume;      // PEV_SOUND: playback rate in Hz (-1 the sample's own) and volume
};

// Returns a value only for PEV_COMPLETE_PAGE (the clicked button id, 0 none).
typedef i32 (*PuzzleEventSink)(const PuzzleEvent& ev, void* user);

void PEV_SetSink(PuzzleEventSink sink, void* user);
i32 PEV_Send(const PuzzleEvent& ev);
void PEV_Sound(const char* name);
// A sound at its own rate and volume (the link crackle).
void PEV_SoundTuned(const char* name, f32 rate, f32 volume);
void PEV_LoopOn(i32 channel);
void PEV_Effect(const char* name, f32 x, f32 y, f32 z);
void PEV_Flash(i32 row);
void PEV_FloorChanged();
void PEV_Music(const char* name, i32 value);
void PEV_Texture(i32 slot, const char* name);
