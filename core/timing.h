// Frame timing: one measurement at the start of each frame.
#pragma once
#include "core/types.h"

struct TimeState {
  u64 lastCounter;         // counter at the previous update; 0 = none yet
  u32 lastMilliseconds;    // millisecond clock at the previous update (no counter); 0 = none yet
  f64 fixedStepMs;         // when not 0, every update takes this frame time
  f64 secondAccumulator;   // game seconds not yet counted as whole seconds
  f64 rawMs;               // this frame's measured time, clamped to 1..200
  f32 smoothedMs;
  f32 fps;                 // refreshed at each whole game second
  f32 gameClock;           // sum of gameSeconds; stamps the log
  f32 realClock;           // sum of frameSeconds; never reset
  f32 gameSeconds;         // frameSeconds x timeScale: game logic
  f32 frameSeconds;        // smoothedMs / 1000: interface, sound, input
  i32 warmUpFrames;        // frames still taken unsmoothed
  f32 timeScale;           // 0 while the game screen is paused
  i32 fpsLogCountdown;     // whole game seconds until the next FPS line
};

extern TimeState g_Time;

void TIME_Update();
void TIME_SetFixedStep(bool on);
void TIME_SkipSmoothing();
void TIME_Reset();
