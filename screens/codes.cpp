// Typed toggle codes and their notice.
#include "screens/codes.h"
#include "core/input.h"
#include "core/random.h"
#include "core/registry.h"
#include "core/timing.h"
#include "graphics/font.h"
#include "graphics/quad.h"
#include "graphics/render.h"
#include "graphics/texture.h"
#include <cstdio>

u8 g_MapOpenAllModes = 0;

namespace {

struct ToggleCode {
  u32 sequence[100];  // key codes in typing order, scrambled by position; 0 ends
  i32 progress;
  u8* flag;
  u8 toggles;
  const char* valueName;
};

// Each key is kept as its virtual-key code plus an offset that grows with its place.
constexpr u32 Scramble(u32 key, i32 position) { return key + 0x1F3u + 0x2Du * (u32)position; }
constexpr u32 Unscramble(u32 stored, i32 position) { return stored - 0x1F3u - 0x2Du * (u32)position; }

// Every loop here stops at the entry whose first key is 0. The first entry has no value name, so
// its flag is neither read from nor written to the registry.
ToggleCode s_codes[] = {
    {{0x242, 0x270, 0x292, 0x2C8, 0x2FC, 0x324, 0}, 0, &g_MapOpenAllModes, 1, nullptr},
    {{0}, 0, nullptr, 0, nullptr},
};

char s_notice[128];
f32 s_noticeTimer = 0.0f;
char s_word[101];

// Undoes Scramble at each position to give back the typed characters. Output is cut short so that
// it and its terminator fit in cap.
void MakeWord(const ToggleCode& code, char* out, u32 cap) {
  u32 n = 0;
  for (i32 i = 0; code.sequence[i] && n + 1 < cap; i++) out[n++] = (char)Unscramble(code.sequence[i], i);
  out[n] = 0;
}

}  // namespace

void CODES_Load() {
  for (ToggleCode* c = s_codes; c->sequence[0]; c++) {
    if (!c->valueName) continue;
    bool value = *c->flag != 0;
    // The flag changes only when REG_GetBool reports success; otherwise it keeps its current
    // value.
    if (REG_GetBool(c->valueName, &value)) *c->flag = value ? 1 : 0;
  }
}

void CODES_Save() {
  for (ToggleCode* c = s_codes; c->sequence[0]; c++)
    if (c->valueName) REG_SetBool(c->valueName, *c->flag != 0);
}

void CODES_Update() {
  if (g_Keys.lastKey != 0) {
    for (ToggleCode* c = s_codes; c->sequence[0]; c++) {
      // Each code keeps its own progress, so a single key press can advance several codes at once.
      if (Scramble((u32)g_Keys.lastKey, c->progress) != c->sequence[c->progress]) {
        c->progress = 0;  // the wrong key does not start a new attempt
        continue;
      }
      // A code is complete when the next stored key is the terminating 0. A toggling code flips
      // its flag, and any other code sets it to 1.
      if (c->sequence[++c->progress] != 0) continue;
      *c->flag = c->toggles ? !*c->flag : 1;
      c->progress = 0;
      char word[101];
      MakeWord(*c, word, sizeof word);
      if (c->toggles) snprintf(s_notice, sizeof s_notice, "%s : %s", word, *c->flag ? "ON" : "OFF");
      else snprintf(s_notice, sizeof s_notice, "%s", word);
      s_noticeTimer = 1.0f;
      if (c->valueName) CODES_Save();
    }
  }
  // The dimmed backdrop and the notice are drawn, and the timer faded, only while the timer is not
  // zero.
  if (s_noticeTimer == 0.0f) return;
  // The backdrop uses 0.7 of the notice's opacity, so the screen behind never goes fully black.
  const f32 a = UTIL_EaseCos(UTIL_Envelope(s_noticeTimer, 0.0f, 0.2f, 0.8f, 1.0f));
  QUAD_SetRect(0.0f, 0.0f, 1.0f, 1.0f);
  QUAD_SetUV(0.0f, 0.0f, 1.0f, 1.0f);
  QUAD_SetColour(0.0f, 0.0f, 0.0f, 0.7f * a);
  RND_SetBlend(-1);
  RND_SetTexture(TEX_Find("TEX_FX_WHITE"), 0);
  QUAD_Draw();
  TXT_SetBox(0.0f, 0.45f, 1.0f, 0.55f);
  TXT_Print8(s_notice, a, 0.8f, 1.2f, 'C');
  UTIL_FadeDown(&s_noticeTimer, 1.5f);
}

const char* CODES_Notice() { return s_noticeTimer > 0.0f ? s_notice : ""; }
f32 CODES_NoticeTimer() { return s_noticeTimer; }

// A row outside the table gives an empty string. s_word is shared, so each call overwrites the
// word from the last one.
const char* CODES_Word(i32 row) {
  s_word[0] = 0;
  i32 count = 0;
  while (s_codes[count].sequence[0]) count++;
  if (row >= 0 && row < count) MakeWord(s_codes[row], s_word, sizeof s_word);
  return s_word;
}

void CODES_Reset() {
  // Clears each flag and the progress in memory; values already in the registry stay as they are.
  for (ToggleCode* c = s_codes; c->sequence[0]; c++) {
    c->progress = 0;
    if (c->flag) *c->flag = 0;
  }
  s_noticeTimer = 0.0f;
  s_notice[0] = 0;
}
