// Reports and the support page. Nothing here ends the process: fatal reports set the
// quit flag and every caller unwinds to the main loop.
#include "core/error.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/app.h"
#include "core/files.h"
#include "core/input.h"
#include "core/version.h"
#include "platform/d3d/d3d8.h"
#include "platform/desktop.h"
#include "platform/dsound/dsound.h"
#include "platform/files.h"

namespace {

// The first context given to ERROR_Report; kept until ERROR_Reset and appended to the fatal
// message.
char g_Context[64] = "";
// Only the first fatal report of a run is shown.
bool g_FatalShown = false;
bool g_Failed = false;  // a fatal or bad-resources report ended the run

// A box, or with no display the text in the log and the answer Cancel.
bool ShowBox(const char* title, const char* text, PLAT_BoxButtons buttons, PLAT_BoxIcon icon) {
  // With no display the answer is false, which callers read as Cancel.
  PLAT_BoxResult r = PLAT_MessageBox(title, text, buttons, icon);
  if (r == PLAT_RESULT_NO_DISPLAY) {
    LOG_Print("Message box not shown (no display) : %s : %s", title, text);
    return false;
  }
  return r == PLAT_RESULT_OK;
}

void Title(char* out, size_t size) { snprintf(out, size, "%s Report", APP_ProgramName()); }

// Also on standard error: without a display, or with the log itself failing, no box and
// no log line would reach anyone.
void ToStderr(const char* title, const char* text) {
  fprintf(stderr, "%s : %s\n", title, text);
  fflush(stderr);
}

// Blanks become "-" (as the support page expects), then the value is percent-encoded.
std::string QueryValue(const char* s) {
  // "Out of memory" becomes "Out-of-memory" before it is encoded.
  std::string v(s);
  for (char& c : v) {
    if (c == ' ') c = '-';
  }
  return PLAT_PercentEncode(v.c_str());
}

struct DxName {
  i32 code;
  const char* name;
};
// The device layer's results under the names it gives them; sound results are named by
// the sound layer itself (DS_ResultName), so the two can never disagree.
const DxName kDxNames[] = {
    {D3D_OK, "D3D_OK"},
    {E_FAIL, "E_FAIL"},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
    {static_cast<i32>(0x80070057u), "E_INVALIDARG"},
    {static_cast<i32>(0x80004001u), "E_NOTIMPL"},
    {D3DERR_DEVICELOST, "D3DERR_DEVICELOST"},
    {D3DERR_DEVICENOTRESET, "D3DERR_DEVICENOTRESET"},
    {D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE"},
    {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL"},
    {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY"},
    {D3DXERR_INVALIDDATA, "D3DXERR_INVALIDDATA"},
    {static_cast<i32>(0x88760866u), "D3DERR_NOTFOUND"},
    {static_cast<i32>(0x88760867u), "D3DERR_MOREDATA"},
    {static_cast<i32>(0x8876086Bu), "D3DERR_INVALIDDEVICE"},
    {static_cast<i32>(0x8876086Du), "D3DERR_DRIVERINVALIDCALL"},
};
// Text returned by ERROR_DXText; each call overwrites it.
char g_DxText[64];

}  // namespace

bool ERROR_FatalShown() { return g_FatalShown; }
bool ERROR_RunFailed() { return g_Failed; }

// Clears the once-only fatal state, the failure flag and the kept context, so the next fatal
// report is shown again.
void ERROR_Reset() {
  g_FatalShown = false;
  g_Failed = false;
  g_Context[0] = 0;
}

void ERROR_Notice(const char* text) {
  char title[64];
  Title(title, sizeof title);
  ToStderr(title, text);
  LOG_Print("%s : %s", title, text);
  // The box's answer is ignored, and neither the quit nor the failure flag is set.
  PLAT_MessageBox(title, text, PLAT_BOX_OK, PLAT_ICON_ERROR);
}

// Each value goes through QueryValue, so blanks turn to "-"; the card name is empty when no hook
// is installed, and snprintf cuts the address to size.
void ERROR_ReportURL(const char* message, char* out, u32 size) {
  std::string query;
  query.append("Game=").append(QueryValue(APP_ProgramName()));
  query.append("&Version=").append(QueryValue(APP_VERSION));
  query.append("&Error=").append(QueryValue(message));
  query.append("&Card=").append(QueryValue(g_AppHooks.cardName ? g_AppHooks.cardName() : ""));
  snprintf(out, size, "%s/Support/Report.htm?%s", APP_SUPPORT_HOST, query.c_str());
}

bool ERROR_Report(const char* context, const char* format, ...) {
  // Only the first context is kept; later ones are ignored until ERROR_Reset. The report only logs
  // and returns false, so callers can write return ERROR_Report(...).
  if (!g_Context[0] && context) snprintf(g_Context, sizeof g_Context, "%s", context);
  char message[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(message, sizeof message, format, args);
  va_end(args);
  char title[64];
  Title(title, sizeof title);
  LOG_Print("%s : %s", title, message);
  return false;
}

bool ERROR_Fatal(const char* format, ...) {
  if (g_FatalShown) return false;
  // Marked first, so that a failure inside the report (log, clipboard) cannot recurse.
  g_FatalShown = true;
  g_Failed = true;
  char message[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(message, sizeof message, format, args);
  va_end(args);
  // "Bad file" with the context "Loading level" becomes "Bad file (Continued : Loading level)";
  // the suffix is written after the message and cut to the 1024-byte buffer.
  if (g_Context[0]) {
    size_t len = strlen(message);
    snprintf(message + len, sizeof message - len, " (Continued : %s)", g_Context);
  }
  char title[64];
  Title(title, sizeof title);
  LOG_Print("%s : %s", title, message);
  ToStderr(title, message);
  // Switches to windowed through the hook when one is installed and shows the mouse before the
  // boxes appear.
  if (g_AppHooks.toWindowed) g_AppHooks.toWindowed();
  MOUSE_Show(true);

  char text[1400];
  snprintf(text, sizeof text, "%s has encountered the following problem :    \n\"%s\"    ", APP_ProgramName(),
           message);
  ShowBox(title, text, PLAT_BOX_OK, PLAT_ICON_WARNING);
  LOG_CopyToClipboard();
  snprintf(text, sizeof text,
           "We are sorry that %s was unable to run correctly.\n\nPlease help us to resolve this problem via our "
           "online report page.   \nClick 'OK' to continue to our support page or 'Cancel' to close the game.    "
           "\n\nThank you,\n%s",
           APP_ProgramName(), APP_SUPPORT_EMAIL);
  // OK opens the support page; Cancel or no display skips it, and either way the quit flag is set.
  if (ShowBox(title, text, PLAT_BOX_OKCANCEL, PLAT_ICON_INFORMATION)) {
    char address[512];
    ERROR_ReportURL(message, address, sizeof address);
    APP_OpenURL("%s", address);
  }
  g_App.quit = 1;
  return false;
}

void ERROR_BadResources(const char* caption) {
  // Does nothing once quitting, for instance after a fatal report has already been shown.
  if (g_App.quit) return;
  g_Failed = true;
  LOG_Fatal("Get Latest Version : %s", caption);
  char text[1024];
  snprintf(text, sizeof text,
           "%s has detected invalid resources in the installation path.\nPlease download the lastest version from "
           "%s and reinstall.",
           APP_ProgramName(), APP_SUPPORT_HOST);
  char line[1400];
  snprintf(line, sizeof line, "%s : invalid resources in \"%s\"", caption, PLAT_ToUtf8(APP_InstallDir()).c_str());
  ToStderr("Get Latest Version", line);
  ShowBox(caption, text, PLAT_BOX_OK, PLAT_ICON_ERROR);
  g_App.quit = 1;
}

const char* ERROR_DXText(i32 result) {
  const char* name = nullptr;
  // Scans the whole table, so the last match wins; when none matches, the sound layer's name is
  // used unless it is "Unknown", and 0x12345678 with no name becomes "Unknown (0x12345678)".
  for (const DxName& n : kDxNames) {
    if (n.code == result) name = n.name;
  }
  if (!name && strcmp(DS_ResultName(result), "Unknown") != 0) name = DS_ResultName(result);
  if (name) {
    snprintf(g_DxText, sizeof g_DxText, "%s", name);
  } else {
    snprintf(g_DxText, sizeof g_DxText, "Unknown (0x%08X)", static_cast<u32>(result));
  }
  return g_DxText;
}

void APP_OpenURL(const char* format, ...) {
  char address[512];
  va_list args;
  va_start(args, format);
  vsnprintf(address, sizeof address, format, args);
  va_end(args);
  // Blanks in the address become "-", as in the report page's query values.
  for (char* p = address; *p; ++p) {
    if (*p == ' ') *p = '-';
  }
  LOG_Print("Opening URL = \"%s\"", address);
  if (g_AppHooks.toWindowed) g_AppHooks.toWindowed();
  if (!PLAT_OpenURL(address)) LOG_Print("Could not start the web browser");
}

void APP_LogSupport() {
  LOG_Print("Support Site : %s", APP_SUPPORT_HOST);
  LOG_Print("Support Email : %s", APP_SUPPORT_EMAIL);
}
