// The how-to-play demonstrations: scripted gems and a mouse icon on three clocks,
// and the rune stones of the second page. Nothing of the board is used.
#pragma once
#include "core/types.h"

struct HowtoClocks {
  f32 spinPhase;
  f32 demoTime1;
  f32 demoTime2;
};
extern HowtoClocks HOWTO_Clocks;

// Where the scripted pieces stand at a clock time (pure: tests read them).
struct HowtoDemo1 {
  f32 alpha, gemX, mouseX;
  u8 held;
};
struct HowtoDemo2 {
  f32 alpha, gemA, gemB, mouse;  // left edges
  u8 held;
};
// Demonstration 1: alpha from the time before the step, positions after it.
HowtoDemo1 HOWTO_Demo1(f32 before, f32 after);
HowtoDemo2 HOWTO_Demo2(f32 before, f32 after);
// Advances a clock by dt with its loop: from above `top` back to `start`.
f32 HOWTO_Step(f32 t, f32 dt, f32 top, f32 start);

void HOWTO_Reset();
void HOWTO_Animate();
void HOWTO_DrawMouse(f32 x, f32 y, u8 pressed);
void HOWTO_DrawRune(f32 x, f32 y, i32 icon);
