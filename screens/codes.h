// Typed toggle codes: a secret word typed anywhere switches a flag of the game and a
// short notice shows it.
#pragma once
#include "core/types.h"

// The level map opens every mode while this is set; the code switches it.
extern u8 g_MapOpenAllModes;

void CODES_Load();
void CODES_Save();
void CODES_Update();
// The notice being shown (empty when none) and its timer (tests).
const char* CODES_Notice();
f32 CODES_NoticeTimer();
// The word of the first code, unscrambled (tests type it key by key).
const char* CODES_Word(i32 row);
void CODES_Reset();
