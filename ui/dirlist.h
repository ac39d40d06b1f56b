// The directory list (drives or one folder of the file system) and the list box that
// shows it through a page's own items.
#pragma once
#include "core/types.h"

enum {
    LIST_MAX_ENTRIES = 100,
    LIST_NAME_LENGTH = 128,
};

struct DirEntry {
    char16_t name[LIST_NAME_LENGTH];
    char icon[16];
    u8 selectable;
};

struct DirList {
    DirEntry entries[LIST_MAX_ENTRIES];
    i32 count;
    i32 top;
    char16_t selectedName[LIST_NAME_LENGTH];
    char selectedIcon[32];
    i32 visibleRows;
    u8 dragging;
    f32 thumbY;
    f32 rowHalfHeight;
    f32 listLeft, listRight;
};

extern DirList g_DirList;

bool LIST_Add(const char16_t* name, const char* icon, u8 selectable);
void LIST_Sort(i32 first, i32 last);
i32 LIST_ReadFolder(char16_t* path, const char* extension, const char* fileIcon);
// Drives stand for the home folder and the file-system root.
void LIST_ReadDrives();
void LIST_Reset(i32 slot);
bool UI_ListBox(i32 slot, bool layout);

// The folder that a drive entry of LIST_ReadDrives stands for, by the entry's name;
// null when the name is no drive entry of the last LIST_ReadDrives.
const char16_t* LIST_DriveRoot(const char16_t* name);
