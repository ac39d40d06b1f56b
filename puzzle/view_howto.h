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
// One frame of the demonstrations: every clock advanced by dt with its loop, and where
// the pieces of the first two stand. HOWTO_Animate draws what it returns.
struct HowtoFrame {
  HowtoDemo1 demo1;
  HowtoDemo2 demo2;
};
HowtoFrame HOWTO_Advance(f32 dt);

void HOWTO_Reset();
void HOWTO_Animate();
void HOWTO_DrawMouse(f32 x, f32 y, u8 pressed);
void HOWTO_DrawRune(f32 x, f32 y, i32 icon);
