// The story screen.
#include "screens/story.h"
#include "audio/music.h"
#include "audio/sound.h"
#include "core/archive.h"
#include "core/text16.h"
#include "core/timing.h"
#include "graphics/quad.h"
#include "graphics/render.h"
#include "graphics/font.h"
#include "graphics/texture.h"
#include "screens/map.h"
#include "screens/state.h"
#include "ui/page.h"
#include "ui/page_draw.h"
#include "ui/widget.h"
#include <algorithm>
#include <cstdio>

// The three intro lines come first, then the ending's three; STORY_Reset's firstLine selects the
// block.
const char* const STORY_Lines[STORY_LINE_COUNT] = {
#include "screens/story_lines.inc"
};

StoryState g_Story;

namespace {

// Loaded on enter and released on leave. All five page pictures draw from this one texture, each
// through its own UV rectangle.
constexpr i32 kPictureSlot = 22;
// kLineTime is how long a text step lasts on the story clock. kHoldAt is where a speaking voice
// pins that clock. kHoldMax caps the pinning at about ten seconds of game time.
constexpr f32 kLineTime = 7.0f;
constexpr f32 kHoldAt = 6.5f;
constexpr f32 kHoldMax = 10.0f;

const char* PageName(i32 story) { return story == 2 ? "PAG_STORY02" : "PAG_STORY01"; }
const char* PictureName(i32 story) { return story == 2 ? "TEX_STORY02" : "TEX_STORY01"; }

// The timeline: each step's text fade (1 in, -1 out), how long it lasts on the story
// clock and the line that starts when it ends. Step n (1..5) fades in picture n.
struct StepRow {
  i32 text;
  f32 until;
  i32 nextLine;
};
const StepRow kSteps[7] = {
    {0, 0.8f, 0}, {1, kLineTime, -1}, {-1, 1.5f, 1}, {1, kLineTime, -1},
    {-1, 1.5f, 2}, {1, kLineTime, -1}, {-1, 1.0f, -1},
};

f32 FadeIn(f32 t) { return std::min(t, 1.0f); }
f32 FadeOut(f32 t) { return std::max(1.0f - t, 0.0f); }

void ShowLine(i32 line) {
  PageTextItem* text = PAG_FindText("text", 0);
  if (!text) return;
  STR16_FromUtf8(text->text, PAG_TEXT_LENGTH, STORY_Lines[g_Story.firstLine + line]);
}

void PlayVoice(i32 story, i32 line) {
  char name[16];
  std::snprintf(name, sizeof name, "SND_VOICE%d%c", story, 'A' + line);
  SampleId sample = SND_FindSample(name);
  g_Story.voice = sample ? SND_Play(sample, false, -1.0f, 1.0f, 0.0f) : 0;
  if (g_Story.voice) SND_BindHandle(&g_Story.voice);
}

}  // namespace

i32 STORY_Number(i32 storyNumber) { return storyNumber == 2 ? 2 : 1; }

void STORY_Reset(StoryState* s, i32 storyNumber) {
  *s = StoryState{};
  // Gives firstLine 0 for the intro and 3 for story 2.
  s->firstLine = (STORY_Number(storyNumber) - 1) * 3;
}

StoryFrame STORY_Advance(StoryState* s, f32 dt, bool voicePlaying) {
  StoryFrame f{};
  f.startLine = -1;
  // The clock runs 1.2 times faster than game time, so a 7-unit step takes about 5.8 seconds.
  s->clock += dt * 1.2f;
  if (s->step == 1 || s->step == 3 || s->step == 5) {
    // Only the text-showing steps hold. While the voice plays, the clock is pinned at 6.5, short
    // of the step's end at 7, until hold reaches 10. Any other step clears hold.
    if (voicePlaying && s->clock > kHoldAt && s->hold < kHoldMax) {
      s->clock = kHoldAt;
      s->hold += dt;
    }
  } else {
    s->hold = 0.0f;
  }
  const f32 t = s->clock;
  const i32 step = std::clamp(s->step, 0, 6);
  const StepRow& row = kSteps[step];
  if (row.text > 0) f.textAlpha = FadeIn(t);
  if (row.text < 0) f.textAlpha = FadeOut(t);
  if (step >= 1 && step <= 5) {
    // Pictures of earlier steps stay fully shown, and step n fades in picture n at index n-1.
    for (i32 i = 0; i < step - 1; i++) f.pictureAlpha[i] = 1.0f;
    f.pictureAlpha[step - 1] = FadeIn(t);
  } else if (step == 6) {
    for (f32& a : f.pictureAlpha) a = FadeOut(t);
  }
  if (t > row.until) {
    // Step 6 never advances, so finished is set again on each later frame.
    if (step == 6) {
      s->finished = 1;
    } else {
      f.startLine = row.nextLine;
      s->clock = 0;
      s->step = step + 1;
    }
  }
  return f;
}

void STATE_Story(i32 phase, f32) {
  const i32 story = STORY_Number(g_Screen.storyNumber);
  // The page is loaded on every phase call, not only on enter.
  PAG_Load(PageName(story), 0, true);
  if (phase == PHASE_ENTER) {
    STORY_Reset(&g_Story, story);
    g_Screen.levelMusicTimer = 0;
    LMO_LoadTempTexture(kPictureSlot, PictureName(story));
    if (PageTextItem* text = PAG_FindText("text", 0)) {
      text->text[0] = u' ';
      text->text[1] = 0;
    }
    MUSIC_Play("MUS_STORY", true);
    return;
  }
  if (phase == PHASE_LEAVE) {
    // Handle 0 would mean the latest play (the select sound): no voice, no fade.
    if (g_Story.voice) SND_FadeTo(0.0f, 0.5f, g_Story.voice);
    TEX_Release(kPictureSlot);
    return;
  }
  if (phase != PHASE_UPDATE) return;

  MAP_DrawBackdrop("TEX_STORYBG");
  // The backdrop picture item is hidden because MAP_DrawBackdrop has already drawn the background
  // texture.
  if (PagePictureItem* back = PAG_FindPicture("backdrop", 0)) back->hidden = 1;
  StoryFrame f = STORY_Advance(&g_Story, g_Time.gameSeconds, g_Story.voice != 0);
  if (f.startLine >= 0) {
    ShowLine(f.startLine);
    PlayVoice(story, f.startLine);
  }
  if (PageTextItem* text = PAG_FindText("text", 0)) {
    text->sizeX = 0.24f;
    text->sizeY = 0.4f;
    text->font = TXT_STORY_FONT;  // falls back to the game font when it is missing
    // The text goes from black up to a 0.3 grey as its alpha rises.
    text->r = text->g = text->b = 0.3f * f.textAlpha;
  }
  const bool havePicture = TEX_SlotHolds(kPictureSlot, PictureName(story));
  for (i32 i = 0; i < STORY_PICTURES; i++) {
    char name[8];
    std::snprintf(name, sizeof name, "pic%d", i + 1);
    PagePictureItem* p = PAG_FindPicture(name, 0);
    if (!p) continue;
    // The page's picture items never draw themselves. Quads are drawn in their place at the same
    // rectangle and UVs, with a grey that scales with each picture's alpha.
    p->hidden = 1;
    if (!havePicture) continue;  // never the previous story's picture
    RND_SetBlend(3);
    RND_SetTexture(kPictureSlot, 0);
    QUAD_SetRect(p->x - p->halfW, p->y - p->halfH, p->x + p->halfW, p->y + p->halfH);
    QUAD_SetDepth(0.0003f);
    QUAD_SetUV(p->uStart, p->vStart, p->uEnd, p->vEnd);
    const f32 grey = 0.55f * f.pictureAlpha[i];
    QUAD_SetColour(grey, grey, grey, 1.0f);
    QUAD_Draw();
  }
  PAG_Run(0);
  UI_SetScale(0.3f);
  const bool clicked = UI_TextButton(nullptr, 1, "CONTINUE", STORY_CONTINUE_X, STORY_CONTINUE_Y, 0.15f, 0);
  if (clicked) g_widgets.clickedValue = 0;  // taken here, not by the next page
  UI_SetScale(1.0f);
  // The map opens either on a click or when the timeline finishes, with no fade.
  if (clicked || g_Story.finished) STATE_Set(STATE_MAP, false, false);
}
