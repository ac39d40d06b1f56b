// "Config.txt" and "Settings.txt".
#include "core/config.h"

#include <cstdio>

#include "core/error.h"
#include "core/files.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/token.h"
#include "platform/files.h"

// Defaults before any file is read: full screen, 800 x 600, no offsets.
DisplaySettings g_Display = {0, 800, 600, 0, 0};
ConfigSwitches g_Config = {0, 0, 0};

namespace {

// A back buffer outside 640x480 .. 8192x8192 falls back to the default size.
void CheckSize(DisplaySettings* d) {
  // Width and height are reset together; 1024 x 400 fails on the height and becomes 800 x 600.
  if (d->width < 640 || d->height < 480 || d->width > 8192 || d->height > 8192) {
    LOG_Print("Display size %d x %d out of range : using 800 x 600", d->width, d->height);
    d->width = 800;
    d->height = 600;
  }
}

// A missing key leaves *out as it was, so the default or earlier value stands.
bool ReadInt(const char* text, const char* key, i32* out) {
  if (!TOK_FindKeyword(text, key)) return false;
  *out = TOK_Int();
  return true;
}

// A switch is on by its presence alone; any value after it is ignored.
bool HasKey(const char* text, const char* key) { return TOK_FindKeyword(text, key); }

bool WriteSettings(const DisplaySettings& d) {
  char text[128];
  // Three i32 values of at most 11 characters each plus 33 characters of text keep this well under
  // 128 bytes, so n is the length written.
  int n = snprintf(text, sizeof text, "#WINDOWED(%d)\r\n#WIDTH(%d)\r\n#HEIGHT(%d)\r\n", d.windowed, d.width,
                   d.height);
  return FILE_WriteAll(APP_DataDir(), u"Settings.txt", text, static_cast<u32>(n));
}

}  // namespace

void CFG_ReadConfig() {
  // Without "Config.txt" all defaults stay and the size check is skipped.
  u8* text = FILE_ReadAll(APP_InstallDir(), u"Config.txt", nullptr);
  if (!text) return;
  const char* t = reinterpret_cast<const char*>(text);
  ReadInt(t, "WIDTH", &g_Display.width);
  ReadInt(t, "HEIGHT", &g_Display.height);
  if (HasKey(t, "WINDOWED")) g_Display.windowed = 1;
  if (HasKey(t, "TESTFORHOLES")) g_Config.testForHoles = 1;
  if (HasKey(t, "MUTE")) g_Config.mute = 1;
  ReadInt(t, "XOFFSET", &g_Display.xOffset);
  ReadInt(t, "YOFFSET", &g_Display.yOffset);
  if (HasKey(t, "LOGMEM")) g_Config.logMem = 1;
  TOK_Close();
  MEM_Free(text, nullptr);
  // Checked once after every key is read, so a bad width or height resets both.
  CheckSize(&g_Display);
}

bool CFG_ReadSettings() { return CFG_ReadSettingsInto(&g_Display); }

bool CFG_ReadSettingsInto(DisplaySettings* d) {
  u8* text = FILE_ReadCapped(APP_DataDir(), u"Settings.txt", FILE_DATA_READ_LIMIT, nullptr);
  if (!text) return false;
  const char* t = reinterpret_cast<const char*>(text);
  ReadInt(t, "WINDOWED", &d->windowed);
  ReadInt(t, "WIDTH", &d->width);
  ReadInt(t, "HEIGHT", &d->height);
  TOK_Close();
  MEM_Free(text, nullptr);
  CheckSize(d);
  return true;
}

bool CFG_WriteSettings() { return WriteSettings(g_Display); }

void CFG_SaveSettings() { CFG_SaveSettingsOf(g_Display); }

// d starts from the mode in use, the file's values go over it, then the choices; with 1280 x 720
// in the file, CFG_SaveChoice(0, 0, 0) saves full screen at 1280 x 720.
void CFG_SaveChoice(i32 windowed, i32 width, i32 height) {
  DisplaySettings d = g_Display;
  CFG_ReadSettingsInto(&d);
  if (windowed >= 0) d.windowed = windowed;
  // A height is taken only together with a width; width 0 means no size was chosen.
  if (width > 0) {
    d.width = width;
    d.height = height;
  }
  CFG_SaveSettingsOf(d);
}

void CFG_SaveSettingsOf(const DisplaySettings& d) {
  if (!WriteSettings(d)) {
    // Failing to save is fatal, and the report names the full path of the file.
    ERROR_Fatal("Unable To Save Settings : ST1 : \"%s\"",
                PLAT_ToUtf8(PATH_Join(APP_DataDir(), u"Settings.txt"), true).c_str());
  }
}
