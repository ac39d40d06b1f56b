// Desktop services: message boxes, the clipboard and opening a web address.
#pragma once
#include <string>

enum PLAT_BoxButtons { PLAT_BOX_OK = 0, PLAT_BOX_OKCANCEL = 1 };
enum PLAT_BoxIcon { PLAT_ICON_WARNING = 0, PLAT_ICON_INFORMATION = 1, PLAT_ICON_ERROR = 2 };
enum PLAT_BoxResult { PLAT_RESULT_OK = 1, PLAT_RESULT_CANCEL = 2, PLAT_RESULT_NO_DISPLAY = 0 };

// Shows a modal box; PLAT_RESULT_NO_DISPLAY when no box can be shown (the caller logs
// the text and treats it as Cancel).
PLAT_BoxResult PLAT_MessageBox(const char* title, const char* text, PLAT_BoxButtons buttons, PLAT_BoxIcon icon);
// The clipboard can be used (the video subsystem is up).
bool PLAT_ClipboardReady();
bool PLAT_SetClipboardText(const char* text);
// Percent-encodes everything but unreserved characters (A-Z a-z 0-9 - _ . ~).
std::string PLAT_PercentEncode(const char* s);
// Starts xdg-open with the address as one argument (no shell); false when it cannot start.
bool PLAT_OpenURL(const char* url);
