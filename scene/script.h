// The object script language: readers, argument slots, command lookup, the routine
// pool stepped every frame, labels, timers, events and tags. Every reader stops at a
// NUL and at line ends where the language says so, and never reads past the text.
#pragma once
#include "core/types.h"

struct SceneObject;

constexpr i32 SCRIPT_ROUTINES = 512;
constexpr i32 SCRIPT_NAME_SIZE = 32;
constexpr i32 SCRIPT_WORD_SIZE = 512;
constexpr i32 SCRIPT_STRING_SIZE = 2048;
constexpr i32 SCRIPT_COMMAND_SIZE = 256;
constexpr i32 SCRIPT_EVENTS = 100;
constexpr i32 SCRIPT_TAGS = 32;

enum : i32 {
  SCRIPT_RUNNING = 0, SCRIPT_WAIT_PUPPET = 1, SCRIPT_WAIT_CALL = 2, SCRIPT_SLEEP = 5,
  SCRIPT_WAIT_SECONDS = 6, SCRIPT_FADE_COLOUR = 7, SCRIPT_FADE_SCALE = 8,
};

struct ScriptRoutine {
  u32 active;
  char name[SCRIPT_NAME_SIZE];
  SceneObject* owner;
  SceneObject* object;
  u8 suspended;  // nothing sets it; a suspended record is skipped
  const char* position;
  const char* start;
  i32 depth;
  i32 sleep;
  i32 state;
  i32 pendingWait;
  i32 colourTarget[3];  // R, G, B
  i32 colourStep;
  f32 scaleTarget;
  f32 scaleStep;
  f32 seconds;
  ScriptRoutine* caller;
};

struct ScriptArgs {
  char c[3];                               // slots 1..3
  char w[3][SCRIPT_WORD_SIZE];             // slots 4..6
  char s[3][SCRIPT_STRING_SIZE];           // slots 7..9
  i32 i[4];                                // slots 10..13
  f32 f[4];                                // slots 14..17
  char rest[SCRIPT_WORD_SIZE];             // slot 18
};

struct ScriptCommand {
  u32 code;
  void (*handler)();
  const char* name;
  u8 slots[15];
  u8 nameLength;
};

struct ScriptEvent {
  char name[SCRIPT_NAME_SIZE];
  const char* text;
  SceneObject* object;
};

struct ScriptTag {
  SceneObject* object;
  char name[SCRIPT_NAME_SIZE];
};

// What the parser filled and the handlers read.
extern ScriptArgs g_ScriptArgs;
extern ScriptRoutine* g_CurrentRoutine;
extern f32 g_ScriptTimers[10];

void SCRIPT_Init();
void SCRIPT_Reset();
void SCRIPT_Update();
void SCRIPT_Step();
void SCRIPT_RunNow(const char* text);
ScriptRoutine* SCRIPT_AllocRoutine(const char* text, const char* name, SceneObject* object);
ScriptRoutine* SCRIPT_StartRoutine(const char* name, SceneObject* object, const char* text);
void SCRIPT_KillRoutines(SceneObject* object, const char* name);
void SCRIPT_KillObjectRoutines(SceneObject* object);
const char* SCRIPT_Command(const char* position);
const char* SCRIPT_Lookup(const char* word, const char* position);
const char* SCRIPT_ReadSlot(i32 slot, const char* position);
const char* SCRIPT_FindKeyword(const char* text, const char* keyword, i32 s0 = 0, i32 s1 = 0,
                               i32 s2 = 0, i32 s3 = 0, i32 s4 = 0, i32 s5 = 0, i32 s6 = 0);
const char* SCRIPT_SkipStatement(const char* position);
const char* SCRIPT_FindLabel(const char* label);
void SCRIPT_RaiseEvent(const char* name);
void SCRIPT_AddTag(SceneObject* object, const char* name);
void SCRIPT_RemoveTags(SceneObject* object);
SceneObject* SCRIPT_FindTag(const char* name);
bool SCRIPT_TestFails(f32 a, f32 b, i32 op);
bool SCRIPT_RoutineRunning(const char* name, const ScriptRoutine* leaveOut);

// Readers: each returns the position where reading stopped.
const char* SCRIPT_SkipBlanks(const char* p);
const char* SCRIPT_SkipSeparators(const char* p);
const char* SCRIPT_ReadWord(const char* p, char* out, i32 size, bool nested);
const char* SCRIPT_ReadString(const char* p, char* out, i32 size);
const char* SCRIPT_ReadChar(const char* p, char* out);
const char* SCRIPT_ReadInt(const char* p, i32* out);
const char* SCRIPT_ReadFloat(const char* p, f32* out);
const char* SCRIPT_ReadRest(const char* p, char* out, i32 size);
void SCRIPT_ResetSlot(i32 slot);

// The routine pool (tests and the per-frame pass).
ScriptRoutine* SCRIPT_Routine(i32 index);
ScriptRoutine* SCRIPT_LastAllocated();
// Statement flags set by handlers.
void SCRIPT_Pause();
void SCRIPT_End();
// Where reading goes on after the running handler; handlers that jump move it.
const char* SCRIPT_NextPosition();
void SCRIPT_SetNextPosition(const char* p);
const ScriptCommand* SCRIPT_Commands();
