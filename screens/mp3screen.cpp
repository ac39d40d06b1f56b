// The MP3 options screen: random order, stop, next track, and the folder browser.
#include "screens/mp3screen.h"
#include "audio/mp3.h"
#include "core/input.h"
#include "core/text16.h"
#include "platform/keys.h"
#include "screens/mainmenu.h"
#include "screens/state.h"
#include "ui/dirlist.h"
#include "ui/page.h"
#include "ui/page_draw.h"
#include "ui/widget.h"
#include <cstring>

namespace {

constexpr u32 kPathSize = 512;
u8 s_browsing = 0;
char16_t s_path[kPathSize];

// Lists the browse path, or the drives when it is empty.
void ReadList() {
  if (!s_path[0]) {
    LIST_ReadDrives();
    return;
  }
  char16_t copy[kPathSize];  // the list trims a trailing '/', which would empty "/"
  STR16_Copy(copy, kPathSize, s_path);
  LIST_ReadFolder(copy, "mp3", "icon_mp3");
}

void OptionsPage() {
  Mp3PlayerState* mp3 = MP3_State();
  PAG_Load("PAG_MP3OPTIONS", 3, true);
  static i32 random;
  random = mp3->random;
  PAG_BindInt(1, &random);
  const i32 id = PAG_Run(3);
  if (random != mp3->random) {
    mp3->random = random ? 1 : 0;
    MP3_SaveSettings();
  }
  if (g_Keys.pressed[VK_ESCAPE]) {
    UI_PlaySelect();
    g_Keys.lastKey = 0;
    g_Keys.pressed[VK_ESCAPE] = 0;
    STATE_Back(true);
    return;
  }
  switch (id) {
    case 1:
      MP3_SaveSettings();
      STATE_Back(true);
      break;
    case 2: MP3SCREEN_StartBrowsing(); break;
    case 3:
      mp3->playing = 0;
      MP3_SaveSettings();
      MP3_Restart();
      break;
    case 5:
      MP3_Stop();
      MP3_PlayNext();
      break;
    default: break;
  }
}

void Browser() {
  if (PAG_Load("PAG_MP3BROWSE", 2, true)) UI_ListBox(2, true);
  const i32 id = PAG_Run(2);
  if (id == 3) MP3SCREEN_UseFolder();
  if (id == 4) s_browsing = 0;
  if (!s_browsing) return;
  if (PageTextItem* dir = PAG_FindText("dir", 2)) STR16_Copy(dir->text, PAG_TEXT_LENGTH, s_path);
  if (UI_ListBox(2, false)) MP3SCREEN_Choose(g_DirList.selectedName, g_DirList.selectedIcon);
}

}  // namespace

const char16_t* MP3SCREEN_BrowsePath() { return s_path; }
bool MP3SCREEN_Browsing() { return s_browsing != 0; }

void MP3SCREEN_StartBrowsing() {
  const char16_t* folder = MP3_State()->folder;
  // A folder never chosen starts at the drives.
  if (!folder[0] || STR16_Equal(folder, u"Not Defined")) s_path[0] = 0;
  else STR16_Copy(s_path, kPathSize, folder);
  ReadList();
  s_browsing = 1;
}

bool MP3SCREEN_UseFolder() {
  if (!s_path[0]) return false;
  Mp3PlayerState* mp3 = MP3_State();
  STR16_Copy(mp3->folder, MP3_FOLDER_SIZE, s_path);
  mp3->playing = 1;
  MP3_SaveSettings();
  MP3_Restart();
  s_browsing = 0;
  return true;
}

void MP3SCREEN_Choose(const char16_t* name, const char* icon) {
  if (!icon || !name) return;
  if (!strcmp(icon, "icon_drive")) {
    const char16_t* root = LIST_DriveRoot(name);
    if (!root) return;
    STR16_Copy(s_path, kPathSize, root);
  } else if (!strcmp(icon, "icon_back")) {
    i32 cut = (i32)STR16_Length(s_path) - 1;
    while (cut > 0 && s_path[cut] != u'/') --cut;
    if (cut > 0) s_path[cut] = 0;
    else s_path[0] = 0;  // "/" and names without a separator go back to the drives
  } else if (!strcmp(icon, "icon_dir")) {
    const u32 length = STR16_Length(s_path);
    const bool slash = length > 0 && s_path[length - 1] == u'/';
    // A step down that would not fit is refused rather than cut into another folder.
    if (length + (slash ? 0 : 1) + STR16_Length(name) + 1 > kPathSize) return;
    if (!slash) STR16_Append(s_path, kPathSize, u"/");
    STR16_Append(s_path, kPathSize, name);
  } else {
    return;  // a file: nothing
  }
  ReadList();
}

void STATE_Mp3Options(i32 phase, f32) {
  if (phase == PHASE_ENTER) {
    s_browsing = 0;
    PAG_Load("PAG_MP3BROWSE", 2, true);
    LIST_Reset(2);
    PAG_Load("PAG_MP3OPTIONS", 3, true);
    return;
  }
  if (phase != PHASE_UPDATE) return;
  TITLE_DrawBackdrop();
  if (s_browsing) Browser();
  else OptionsPage();
}
