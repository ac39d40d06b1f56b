// Reports: non-fatal, fatal (boxes, log on the clipboard, support page, quit flag),
// invalid resources; and opening a web page.
#pragma once
#include "core/log.h"
#include "core/types.h"

bool ERROR_Report(const char* context, const char* format, ...) ZB_PRINTF(2, 3);
bool ERROR_Fatal(const char* format, ...) ZB_PRINTF(1, 2);
void ERROR_BadResources(const char* caption);
const char* ERROR_DXText(i32 result);
void APP_OpenURL(const char* format, ...) ZB_PRINTF(1, 2);
void APP_LogSupport();
// The support page's address for a fatal message: each query value has its blanks
// turned into "-" and is then percent-encoded.
void ERROR_ReportURL(const char* message, char* out, u32 size);
// The first fatal report of the run has been shown (or is being shown).
bool ERROR_FatalShown();
// A fatal or bad-resources report was made in this run: the process must not end as
// a success.
bool ERROR_RunFailed();
// Back to the start of a run: no fatal report shown, no context kept.
void ERROR_Reset();
// Says why the program cannot start, on standard error, in the log when it is open, and
// in a box when one can be shown; it sets nothing.
void ERROR_Notice(const char* text);
