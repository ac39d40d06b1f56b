// Screen effects drawn over the scene: colour flashes, lens flare, glares, fade to and
// from black, letterbox, the darkening quad and the ripple grid; the effects module's
// start-up and reset sequences, the script command "FX" and the colour-pattern channels.
#pragma once
#include "core/maths.h"
#include "core/types.h"

struct FX_Flash {
  const char* name;
  f32 r, g, b;
  f32 duration;
  f32 fadeTime;
  f32 timer;  // 0 = not running
};

enum { FX_FLASH_COUNT = 9 };

void FX_Init();
void FX_ResetLevel();
void FX_ResetAll();
void FX_ClearFlashes();
i32 FX_FindFlash(const char* name);
void FX_StartFlash(i32 index);
void FX_DrawFlashes();
void FX_DrawLensFlare(const Vec3* light, f32 intensity, f32 reach);
void FX_DrawGlare(const Vec3* point, i32 cell, f32 r, f32 g, f32 b, f32 size, f32 depthShift);
void FX_ResetOverlays();
void FX_SetFade(f32 from, f32 to, f32 seconds);
void FX_DrawOverlays();
void FX_DrawLetterbox();
void FX_DrawFade();
void FX_DrawWhiteQuad(f32 level, f32 depth);
void FX_SetRippleRect(f32 x0, f32 y0, f32 x1, f32 y1);
void FX_SetRippleTurn(f32 radians);
void FX_DrawRippleQuad(f32 time, f32 strength);
u32 FX_PackColour(f32 r, f32 g, f32 b);

struct SceneObject;
// The "FX" script command: the script's current object, two words and three floats.
void FX_RunCommand(SceneObject* owner, const char* verb, const char* word, f32 f0, f32 f1,
                   f32 f2);

void FX_SetLetterbox(bool on);
bool FX_Letterbox();
f32 FX_LetterboxAmount();
f32 FX_FadeLevel();
const FX_Flash* FX_Flashes();

// The scene layer's parts of the effect sequences, the strand verbs of "FX" and the
// colour-pattern writes into objects; installed by the scene layer, empty by default.
struct FxSceneHooks {
  void (*clothClearAll)();
  void (*waterInitAlphaTable)();
  void (*clothFreeAll)();
  void (*beamClearAll)();
  void (*strandClearAll)();
  void (*strandAdd)(SceneObject* owner, f32 widthFactor, f32 length, i32 material, i32 segments);
  void (*strandSetMaterial)(i32 material);
  void (*strandSetColour)(u32 argb);
  void (*strandSetFlag)(u8 taper);
  void (*strandSetSegments)(i32 n);
  void (*setColourIndex)(SceneObject* object, i32 index);  // IVAR1
  i32 (*colourOffset)(SceneObject* object);               // IVAR2
};
void FX_SetSceneHooks(const FxSceneHooks* hooks);

enum { GLOW_CHANNEL_OBJECTS = 32 };
void GLOW_Clear();
void GLOW_Reset();
void GLOW_Update();
void GLOW_SetPattern(i32 channel, i32 pattern);
// Puts an object on a channel (which becomes active); false when the channel is full.
bool GLOW_AddObject(i32 channel, SceneObject* object);
// Takes a destroyed object off every channel.
void GLOW_RemoveObject(SceneObject* object);
