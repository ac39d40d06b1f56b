// Page store: pages read from the archives into five slots, with the style and
// tooltip tables that page items refer to by name.
#pragma once
#include "core/types.h"

enum {
    PAG_SLOT_COUNT = 5,
    PAG_MAX_TEXTS = 70,
    PAG_MAX_PICTURES = 30,
    PAG_MAX_STYLES = 20,
    PAG_TOOLTIP_TABLE = 100,  // entry 0 stays empty, so 99 tooltips
    PAG_TEXT_LENGTH = 200,
    PAG_BINDINGS = 10,
};

// Roles by buttonId.
enum {
    PAG_ROLE_SLIDER = -1,
    PAG_ROLE_EDITBOX = -2,
    PAG_ROLE_CHECKBOX = -3,
    PAG_ROLE_MAKERPAGE = -5,
};

struct PageTextItem {
    char name[32];
    char16_t text[PAG_TEXT_LENGTH];
    f32 x, y;
    f32 halfW, halfH;
    f32 angle;
    f32 r, g, b;
    f32 alpha;
    i32 mode;
    f32 sizeX, sizeY;
    i32 blend;
    i32 align;
    i32 valueSlot;
    i32 buttonId;
    i32 font;
    u8 hidden;
    u8 spare;
    u8 inactive;
    u8 inactive2;
    i32 tooltipIndex;
    i32 caseMode;
};

struct PagePictureItem {
    char name[16];
    i32 texture;
    f32 x, y, halfW, halfH;
    f32 uStart, vStart, uEnd, vEnd;
    f32 r, g, b, alpha;
    i32 blend;
    f32 angle;
    i32 layer;
    i32 effect;
    f32 spinSpeed;
    i32 buttonId;
    f32 glow;
    u8 hidden;
};

struct PageRecord {
    char name[32];
    PageTextItem texts[PAG_MAX_TEXTS];
    i32 textCount;
    PagePictureItem pictures[PAG_MAX_PICTURES];
    i32 pictureCount;
    u8 emptied;  // lists emptied under the kept name: the next load of it reads the page again
};

// A bounded view of a page's bytes; readers never look past size.
struct PageReader {
    const char* data;
    u32 size;
    u32 pos;
};

bool PAG_Load(const char* name, i32 slot, bool applyStyles);
void PAG_Select(i32 slot);
PageTextItem* PAG_FindText(const char* name, i32 slot);
PagePictureItem* PAG_FindPicture(const char* name, i32 slot);
void PAG_AddText();
void PAG_AddPicture();
// Read one quoted operand; the result is cut to fit capacity (units including the zero).
void PAG_ReadQuotedW(PageReader* file, char16_t* dest, u32 capacity);
void PAG_ReadQuoted(PageReader* file, char* dest, u32 capacity);
void PAG_ApplyStyles();
void PAG_ApplyTooltips();
void PAG_LoadStyles();
void PAG_LoadTooltips();
PageTextItem* PAG_FindStyle(const char* name);
PageTextItem* PAG_FindTooltip(const char* name);
void PAG_ShowTooltip(i32 index);
void PAG_SetAlpha(f32 a);
void PAG_AdvanceClock();

// Reads page text from a size-bounded block into the current slot's (already emptied) lists.
void PAG_Parse(const char* data, u32 size);

// The current page (null before the first selection), and the run-time values drawing uses.
PageRecord* PAG_Current();
i32 PAG_CurrentSlot();
PageRecord* PAG_Slot(i32 slot);
f32 PAG_GetAlpha();
f32 PAG_GetClock();
i32 PAG_TooltipCount();
PageTextItem* PAG_Tooltip(i32 index);
i32 PAG_StyleCount();
// Empties every slot, both tables and the current selection (start-up and tests).
void PAG_ResetAll();
