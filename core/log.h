// The log file "Log.txt" in the data folder.
#pragma once
#include "core/types.h"

#define ZB_PRINTF(a, b) __attribute__((format(printf, a, b)))

void LOG_Create();
void LOG_Print(const char* format, ...) ZB_PRINTF(1, 2);
// A line between two FATAL banners; the program goes on.
void LOG_Fatal(const char* format, ...) ZB_PRINTF(1, 2);
void LOG_NewLine();
void LOG_Close(bool banner);
void LOG_Continue();
bool LOG_CopyToClipboard();
bool LOG_IsOpen();
