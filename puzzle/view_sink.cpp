/*
 * Carries each puzzle event to the engine call that does it: sample playback, a loop channel, a
 * particle effect, a flash, music, a temporary texture or a completion page. Every kind returns 0
 * except the completion page, which returns what PAG_Run gives. PEV_InstallGameSink registers the
 * sink with a null user pointer.
 */
#include "puzzle/view_sink.h"

#include "audio/music.h"
#include "audio/sound.h"
#include "core/archive.h"
#include "core/text16.h"
#include "graphics/particles.h"
#include "graphics/screenfx.h"
#include "puzzle/events.h"
#include "ui/page.h"
#include "ui/page_draw.h"

namespace {
// The UTF-8 text is converted into the page item's 16-bit buffer, bounded by PAG_TEXT_LENGTH; an
// item missing from the page is ignored.
void SetPageText(const char* item, const char* text, i32 slot) {
  if (!text || !text[0]) return;  // an empty title keeps the page's own
  PageTextItem* t = PAG_FindText(item, slot);
  if (t) STR16_FromUtf8(t->text, PAG_TEXT_LENGTH, text);
}

// ev.value is the page slot, and ev.texts[0..3] fill title, moves, time and expert in that order.
i32 CompletePage(const PuzzleEvent& ev) {
  i32 slot = ev.value;
  PAG_Load(ev.name, slot, true);
  static const char* const kItems[4] = {"title", "moves", "time", "expert"};
  for (i32 i = 0; i < 4; i++) SetPageText(kItems[i], ev.texts[i], slot);
  return PAG_Run(slot);
}
}  // namespace

i32 PEV_GameSink(const PuzzleEvent& ev, void*) {
  switch (ev.kind) {
    case PEV_SOUND: SND_Play(SND_FindSample(ev.name), false, ev.rate, ev.volume, 0); return 0;
    case PEV_LOOP_ON: SND_SetLoopOn(ev.value, true); return 0;
    case PEV_EFFECT: {
      Vec3 p = {ev.x, ev.y, ev.z}, dir = {0, 1, 0}, up = {0, 0, -1};
      // A slot of 0 or less counts as not found. The effect points along +Y with -Z as its up.
      i32 slot = PFX_Find(ev.name);
      if (slot > 0) PFX_StartSlot(slot, &p, &dir, &up);
      return 0;
    }
    case PEV_FLASH: FX_StartFlash(ev.value); return 0;
    case PEV_FLOOR_CHANGED: return 0;  // the tiles were rebuilt with the floor
    case PEV_MUSIC: MUSIC_Play(ev.name, ev.value != 0); return 0;
    case PEV_TEXTURE: LMO_LoadTempTexture(ev.value, ev.name); return 0;
    case PEV_COMPLETE_PAGE: return CompletePage(ev);
  }
  return 0;
}

void PEV_InstallGameSink() { PEV_SetSink(&PEV_GameSink, nullptr); }
