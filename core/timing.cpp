// Frame timing: the counter is read once at the start of every frame.
#include "core/timing.h"
#include "core/log.h"
#include "core/random.h"
#include "platform/clock.h"

TimeState g_Time = {0, 0, 0.0, 0.0, 0.0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 5, 1.0f, 30};

void TIME_Update() {
  RAND_Draw();  // the random sequence advances once per frame

  u64 frequency = PLAT_CounterFrequency();
  // A frequency of 0 means there is no high-resolution counter, so the millisecond clock is used
  // instead.
  if (frequency != 0) {
    u64 now = PLAT_Counter();
    // Before any reading lastCounter is 0, so the first delta counts from 0 and is cut to 200
    // below.
    g_Time.rawMs = g_Time.fixedStepMs != 0.0 ? g_Time.fixedStepMs
                                             : (f64)(now - g_Time.lastCounter) * 1000.0 / (f64)frequency;
    if (g_Time.lastCounter == 0) LOG_Print("TIME_Update : Using QueryPerformanceFrequency()");
    g_Time.lastCounter = now;
  } else {
    u32 now = PLAT_Milliseconds();
    if (g_Time.fixedStepMs != 0.0) {
      g_Time.rawMs = g_Time.fixedStepMs;
    } else {
      i32 diff = (i32)(now - g_Time.lastMilliseconds);
      // A clock that wrapped past 2^32 gives a negative difference; adding 2^32 restores the
      // elapsed time.
      g_Time.rawMs = diff < 0 ? (f64)diff + 4294967296.0 : (f64)diff;
    }
    if (g_Time.lastMilliseconds == 0) LOG_Print("TIME_Update : Using timeGetTime()");
    g_Time.lastMilliseconds = now;
  }

  if (g_Time.rawMs > 200.0) g_Time.rawMs = 200.0;
  if (g_Time.rawMs < 1.0) g_Time.rawMs = 1.0;

  if (g_Time.warmUpFrames > 0) {
    g_Time.smoothedMs = (f32)g_Time.rawMs;
    g_Time.warmUpFrames--;
  } else {
    // Moves a tenth of the way to the new reading: smoothed 16 and raw 26 give 17.
    g_Time.smoothedMs = (f32)(g_Time.smoothedMs + (g_Time.rawMs - g_Time.smoothedMs) * (f64)0.1f);
  }

  g_Time.frameSeconds = g_Time.smoothedMs * 0.001f;
  g_Time.gameSeconds = g_Time.timeScale * g_Time.frameSeconds;
  g_Time.gameClock += g_Time.gameSeconds;
  g_Time.realClock += g_Time.frameSeconds;

  g_Time.secondAccumulator += g_Time.gameSeconds;
  // Loops so one long frame still counts every whole second; with timeScale 0 no second passes and
  // fps keeps its value.
  while (g_Time.secondAccumulator >= 1.0) {
    g_Time.secondAccumulator -= 1.0;
    g_Time.fps = 1000.0f / g_Time.smoothedMs;
    if (--g_Time.fpsLogCountdown <= 0) {
      LOG_Print("FPS : %0.1f", g_Time.fps);
      g_Time.fpsLogCountdown = 30;
    }
  }
}

// Freezes the last measured frame time as the fixed step.
void TIME_SetFixedStep(bool on) { g_Time.fixedStepMs = on ? g_Time.rawMs : 0.0; }

void TIME_SkipSmoothing() { g_Time.warmUpFrames = 5; }

// realClock and smoothedMs are kept; zeroing the last readings makes the next update behave as a
// first frame.
void TIME_Reset() {
  g_Time.fixedStepMs = 0.0;
  g_Time.timeScale = 1.0f;
  g_Time.gameClock = 0.0f;
  g_Time.secondAccumulator = 0.0;
  g_Time.lastMilliseconds = 0;
  g_Time.lastCounter = 0;
  g_Time.rawMs = 0.0;
  g_Time.gameSeconds = 0.0f;
  g_Time.frameSeconds = 0.0f;
  g_Time.warmUpFrames = 5;
}
