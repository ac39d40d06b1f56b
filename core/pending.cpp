// Placeholders for core functions whose modules have not landed yet.
#include "core/pending.h"

#include "core/archive.h"
#include "core/log.h"
#include "core/random.h"

// placeholder until the random module lands
f32 RAND_Float(f32 base, f32) { return base; }
// placeholder until the random module lands
i32 RAND_Int(i32 base, i32) { return base; }
// placeholder until the random module lands
bool RAND_Chance(f32) { return false; }
// placeholder until the log module lands
void LOG_Print(const char*, ...) {}
// placeholder until the archive module lands
CurrentContent g_Content = {"CID_NULL", nullptr, 0, 0};
// placeholder until the archive module lands
FILE* LMO_OpenCID(const char*, const char*) { return nullptr; }
