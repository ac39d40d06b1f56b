// Desktop services: message boxes, the clipboard and opening a web address.
#pragma once
#include <string>

enum PF_BoxButtons { PF_BOX_OK = 0, PF_BOX_OKCANCEL = 1 };
enum PF_BoxIcon { PF_ICON_WARNING = 0, PF_ICON_INFORMATION = 1, PF_ICON_ERROR = 2 };
enum PF_BoxResult { PF_RESULT_OK = 1, PF_RESULT_CANCEL = 2, PF_RESULT_NO_DISPLAY = 0 };

// Shows a modal box; PF_RESULT_NO_DISPLAY when no box can be shown (the caller logs
// the text and treats it as Cancel).
PF_BoxResult PF_MessageBox(const char* title, const char* text, PF_BoxButtons buttons, PF_BoxIcon icon);
bool PF_SetClipboardText(const char* text);
// Percent-encodes everything but unreserved characters (A-Z a-z 0-9 - _ . ~).
std::string PF_PercentEncode(const char* s);
// Starts xdg-open with the address as one argument (no shell); false when it cannot start.
bool PF_OpenURL(const char* url);
