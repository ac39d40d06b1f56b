// The profile pages: selection with the list of profiles, creation (or the first-run
// welcome) with an edit box, and the delete confirmation.
#include "screens/profile_pages.h"
#include "core/input.h"
#include "core/log.h"
#include "core/text16.h"
#include "graphics/font.h"
#include "platform/keys.h"
#include "screens/app.h"
#include "screens/mainmenu.h"
#include "screens/profile.h"
#include "ui/page.h"
#include "ui/page_draw.h"
#include "ui/widget.h"
#include <initializer_list>

namespace {

u8 s_deleteConfirm = 0;
u8 s_takenShown = 0;  // the name is a profile file's that was not loaded

constexpr f32 kLineStep = 0.075f;

}  // namespace

void PLR_BeginCreation() {
  PlayerProfile* p = PLR_Add();
  if (!p) return;
  PLR_SetCreating(p);
  PLR_SetCurrent(p);
  s_takenShown = 0;
}

void PLR_EndCreation(bool keep) {
  PlayerProfile* p = PLR_Creating();
  PLR_SetCreating(nullptr);
  s_takenShown = 0;
  if (keep || !p) return;
  PLR_Remove(p, false);  // it has no file yet; no profile is current afterwards
}

namespace {

bool CreationPage() {
  PlayerProfile* p = PLR_Creating();
  PAG_Load(PLR_WelcomeRequested() ? "PAG_PIWELCOME" : "PAG_PICREATE", 0, true);
  PageTextItem* name = PAG_FindText("Name", 0);
  PageTextItem* cancel = PAG_FindText("cancel", 0);
  PageTextItem* create = PAG_FindText("create", 0);
  PageTextItem* taken = PAG_FindText("taken", 0);
  char16_t trimmed[PLR_NAME_SIZE];
  STR16_Copy(trimmed, PLR_NAME_SIZE, p->name);
  PLR_TrimName(trimmed);
  if (name) {
    STR16_Copy(name->text, PAG_TEXT_LENGTH, p->name);
    name->caseMode = 2;
  }
  if (cancel) cancel->inactive = PLR_Count() < 2;
  if (create) create->inactive = trimmed[0] == 0;
  if (taken) taken->hidden = s_takenShown ? 0 : 1;
  i32 id = PAG_Run(0);
  if (name) {
    STR16_Copy(p->name, PLR_NAME_SIZE, name->text);
    // Another edit clears the notice that the name was taken.
    char16_t now[PLR_NAME_SIZE];
    STR16_Copy(now, PLR_NAME_SIZE, p->name);
    PLR_TrimName(now);
    if (!STR16_Equal(now, trimmed)) s_takenShown = 0;
    STR16_Copy(trimmed, PLR_NAME_SIZE, now);
  }
  if (trimmed[0] && g_Keys.pressed[VK_RETURN]) {
    id = 1;
    UI_PlaySelect();
  }
  if (id == 1) {
    UI_ResetFrameState();
    STR16_Copy(p->name, PLR_NAME_SIZE, trimmed);
    if (!p->name[0]) {
      PLR_EndCreation(false);
      return false;
    }
    if (PLR_NameInUse(p->name, p)) {
      // The name is a profile's already: that profile is chosen and the new one goes.
      bool loaded = false;
      for (i32 i = 0; i < PLR_Count(); i++) loaded |= PLR_Get(i) != p && PLR_SameName(PLR_Get(i)->name, p->name);
      if (!loaded) {
        // Its file lies beyond the profiles loaded: it is never written over, and the
        // page stays open and says so.
        s_takenShown = 1;
        return false;
      }
      char16_t taken[PLR_NAME_SIZE];
      STR16_Copy(taken, PLR_NAME_SIZE, p->name);
      PLR_EndCreation(false);
      PLR_SetCurrent(PLR_Find(taken));
      PLR_ClearWelcome();
      return true;
    }
    PLR_EndCreation(true);
    PLR_SetCurrent(p);
    if (!APP_SaveAll()) LOG_Print("PLR_ProfilePages : The new profile could not be saved.");
    PLR_ApplySettings();
    PLR_ClearWelcome();
    return true;
  }
  if (id == 2) {
    UI_ResetFrameState();
    PLR_EndCreation(false);
  }
  return false;
}

// Moves the page's items apart so the list of n profiles fits between them.
void LayOut(i32 count) {
  PageTextItem* name = PAG_FindText("name", 0);
  if (!name) return;
  const f32 s = name->sizeY * kLineStep * (f32)(count - 1) * 0.5f;
  for (const char* item : {"title", "heading", "name"})
    if (PageTextItem* t = PAG_FindText(item, 0)) t->y -= s;
  for (const char* item : {"create", "delete", "select"})
    if (PageTextItem* t = PAG_FindText(item, 0)) t->y += s;
  const f32 nameY = name->y + s;  // where the list was centred before the move
  for (const char* item : {"box1", "box2", "box3"}) {
    PagePictureItem* box = PAG_FindPicture(item, 0);
    if (!box) continue;
    if (nameY > box->y - box->halfH && nameY < box->y + box->halfH) box->halfH += s;
    else box->y += nameY <= box->y ? s : -s;
  }
  name->text[0] = 0;
}

bool SelectionPage() {
  if (PAG_Load("PAG_PISELECT", 0, true)) LayOut(PLR_Count());
  if (PageTextItem* create = PAG_FindText("create", 0)) create->inactive = PLR_Count() >= PLR_MAX_PROFILES;
  bool chosen = false;
  switch (PAG_Run(0)) {
    case 1:
      UI_ResetFrameState();
      APP_SaveAll();
      PLR_BeginCreation();
      return false;
    case 2:
      UI_ResetFrameState();
      if (PLR_Current()) s_deleteConfirm = 1;
      break;
    case 3:
      UI_ResetFrameState();
      if (PLR_Current()) chosen = true;
      break;
    default: break;
  }
  const PageTextItem* item = PAG_FindText("name", 0);
  if (!item) return chosen;
  const f32 step = item->sizeY * kLineStep;
  // The template's font is an index: 0 the game font, 1 or 2 the second font.
  const i32 font = item->font == 0 ? 0 : 2;
  for (i32 i = 0; i < PLR_Count(); i++) {
    PlayerProfile* p = PLR_Get(i);
    const f32 y = item->y + (f32)i * step;
    const f32 k = p == PLR_Current() ? 1.0f : 0.5f;
    TXT_SetFont(font);
    TXT_SetBox(0.0f, y - step * 0.1f, 1.0f, 1.0f);
    TXT_SetBlend(item->blend);
    TXT_SetColour(item->r * k, item->g * k, item->b * k);
    TXT_Print(p->name, item->alpha * PAG_GetAlpha(), item->sizeX, item->sizeY, 'c');
    TXT_SetFont(0);
    const bool over = g_Mouse.x > 0.0f && g_Mouse.x < 1.0f && g_Mouse.y > y - 0.025f && g_Mouse.y < y + 0.025f;
    if (!over) continue;
    if (g_Mouse.leftPressed && p != PLR_Current()) {
      APP_SaveAll();
      PLR_SetCurrent(p);
      UI_PlaySelect();
    }
    if (g_Mouse.doubleClick) chosen = true;
  }
  return chosen;
}

void ConfirmPage() {
  if (PAG_Load("PAG_PIDELETE", 0, true)) {
    PageTextItem* name = PAG_FindText("Name", 0);
    if (name && PLR_Current()) STR16_Copy(name->text, PAG_TEXT_LENGTH, PLR_Current()->name);
  }
  switch (PAG_Run(0)) {
    case 1:
      UI_ResetFrameState();
      PLR_Remove(PLR_Current(), true);
      s_deleteConfirm = 0;
      break;
    case 2:
      UI_ResetFrameState();
      s_deleteConfirm = 0;
      break;
    default: break;
  }
}

}  // namespace

bool PLR_DeletePending() { return s_deleteConfirm != 0; }
bool PLR_NameTakenShown() { return s_takenShown != 0; }
void PLR_ResetPages() {
  s_deleteConfirm = 0;
  s_takenShown = 0;
}

bool PLR_ProfilePages() {
  TITLE_DrawBackdrop();
  if (!PLR_HaveProfiles() && !PLR_Creating()) PLR_BeginCreation();
  bool chosen = false;
  if (PLR_Creating()) chosen = CreationPage();
  else if (s_deleteConfirm) ConfirmPage();
  else chosen = SelectionPage();
  if (!PLR_Creating() && !PLR_Current() && PLR_HaveProfiles()) PLR_SetCurrent(PLR_Get(0));
  if (!chosen) return false;
  // The click that chose does not reach the next screen.
  g_Mouse.leftPressed = g_Mouse.rightPressed = g_Mouse.doubleClick = 0;
  if (PLR_Current()) PLR_ApplySettings();
  return true;
}
