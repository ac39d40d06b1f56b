// "Log.txt" in the data folder: lines stamped with the game clock, fatal lines between
// banners, CR LF line ends.
#include "core/log.h"

#include <sys/utsname.h>

#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/error.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/timing.h"
#include "core/version.h"
#include "platform/desktop.h"
#include "platform/files.h"

namespace {

FILE* g_Log = nullptr;
char g_Message[512];

const char kRule[] = "//---------------------------------------------";

// Writes text with every "\n" stored as CR LF.
void Put(const char* s) {
  for (const char* p = s; *p; ++p) {
    if (*p == '\n') fputc('\r', g_Log);
    fputc(*p, g_Log);
  }
}

// Each entry reaches the file at once: after a hang or a crash the log must show how far
// the run got.
void Flush() { fflush(g_Log); }

void Banner(const char* title) {
  Put("\n");
  Put(kRule);
  Put("\n// ");
  Put(title);
  Put("\n");
  Put(kRule);
  Put("\n\n");
  Flush();
}

void Stamp() {
  // Rounded to hundredths before the split, so that a clock a moment short of a whole
  // minute reads as that minute, never as "60" seconds.
  const long long hundredths = std::llround(static_cast<double>(g_Time.gameClock) * 100.0);
  char stamp[64];
  snprintf(stamp, sizeof stamp, "%02lld.%02lld.%02lld : ", hundredths / 6000, hundredths / 100 % 60,
           hundredths % 100);
  Put(stamp);
}

bool OpenLog(const char* mode) {
  g_Log = FILE_Open(mode, APP_DataDir(), u"Log.txt");
  return g_Log != nullptr;
}

// The report names the file, so that whoever reads it knows where to look.
void CannotOpen() {
  ERROR_Fatal("Can't open the log file : LG0 : \"%s\"", PLAT_ToUtf8(PATH_Join(APP_DataDir(), u"Log.txt"), true).c_str());
}

}  // namespace

bool LOG_IsOpen() { return g_Log != nullptr; }

void LOG_Create() {
  if (!g_Log && !OpenLog("w")) CannotOpen();
  if (g_Log) Banner("Log Created");
  LOG_Print("%s v%s", APP_ProgramName(), APP_VERSION);
  struct utsname u;
  if (uname(&u) == 0) LOG_Print("Operating System : %s, Version %s, %s", u.sysname, u.release, u.version);
}

void LOG_Print(const char* format, ...) {
  if (!g_Log) return;
  va_list args;
  va_start(args, format);
  vsnprintf(g_Message, sizeof g_Message, format, args);
  va_end(args);
  Stamp();
  Put(g_Message);
  Put("\n");
  Flush();
}

void LOG_Fatal(const char* format, ...) {
  if (!g_Log) return;
  va_list args;
  va_start(args, format);
  vsnprintf(g_Message, sizeof g_Message, format, args);
  va_end(args);
  Stamp();
  Put("\n*************************** \\/ FATAL \\/ ***************************\n");
  Put(g_Message);
  Put("\n*************************** /\\ FATAL /\\ ***************************\n");
  Flush();
}

void LOG_NewLine() {
  if (!g_Log) return;
  Put("\n");
  Flush();
}

void LOG_Close(bool banner) {
  if (!g_Log) return;
  if (banner) Banner("Closing Log");
  fclose(g_Log);
  g_Log = nullptr;
}

void LOG_Continue() {
  if (!g_Log && !OpenLog("a")) {
    CannotOpen();
    return;
  }
  Banner("Log Continued");
}

bool LOG_CopyToClipboard() {
  LOG_Close(false);
  u32 size = 0;
  u8* text = FILE_ReadAll(APP_DataDir(), u"Log.txt", &size);
  if (!text) {
    LOG_Continue();
    LOG_Print("Couldn't open log file");
    return false;
  }
  const char* failure = nullptr;
  if (!PLAT_ClipboardReady()) {
    failure = "Couldn't open clipboard";
  } else if (!PLAT_SetClipboardText(reinterpret_cast<const char*>(text))) {
    failure = "Couldn't copy log to clipboard";
  }
  MEM_Free(text, nullptr);
  if (failure) {
    LOG_Continue();
    LOG_Print("%s", failure);
    return false;
  }
  return true;
}
