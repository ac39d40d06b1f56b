// Immediate-mode widgets: called every frame, told apart by their call order.
#pragma once
#include "core/types.h"
#include "ui/tooltip.h"

// Declares the one global g_widgets record, the setters for frame, style and sound state, and the
// widget and drawing entry points. Each widget call takes its own position and size, while the
// record holds what must last between calls or frames: hover sizes, active, drag and focus ids,
// the text cursor and the tooltip buffers.
enum {
    UI_MAX_WIDGETS = 100,  // ids 1..99 in a frame
    UI_TOOLTIP_LENGTH = 512,
};

struct WidgetState {
    // Holds one entry for each of the UI_MAX_WIDGETS id slots, so that constant limits how many
    // widgets one frame can tell apart.
    f32 hoverScale[UI_MAX_WIDGETS];
    i32 hoverSample, selectSample;
    u32 nextId;
    f32 angle;
    f32 scale;
    f32 alpha;
    u8 inactive, inactive2;
    i32 clickedValue;
    u8 hoveredNow, hoveredLastFrame;
    u8 disabled;
    i32 activeId, previousActiveId;
    i32 dragId;
    i32 focusId, cursor;
    u32 editBoxCount;
    f32 caretBlink;
    f32 depth;
    // Each tooltip buffer holds UI_TOOLTIP_LENGTH UTF-16 code units, so a terminated string fits
    // at most 511 characters.
    char16_t tooltipStaged[UI_TOOLTIP_LENGTH];
    char16_t tooltipArmed[UI_TOOLTIP_LENGTH];
    f32 tooltipX, tooltipY;
    f32 tooltipTimer;
    u8 tooltipDismissed, tooltipIdle;
};

extern WidgetState g_widgets;

void UI_BeginFrame();
void UI_ResetFrameState();
void UI_InitSounds(const char* hoverCid, const char* selectCid);
// Gives the text printer the pages' named styles and the panels its boxes are framed with.
void UI_InstallTextHooks();
void UI_SetAlpha(f32 a);
void UI_SetAngle(f32 a);
void UI_SetScale(f32 s);
void UI_SetDisabled(u8 b);
void UI_SetInactive(u8 inactive, u8 inactive2);
void UI_PlayHover();
void UI_PlaySelect();

// Both button calls take a result pointer and a value to write there, as well as returning a bool.
bool UI_TextButton(i32* result, i32 value, const char* label, f32 x, f32 y, f32 width, i32 hotkey);
bool UI_ImageButton(i32* result, i32 value, i32 normalTexture, i32 hoverTexture, f32 x, f32 y,
                    f32 width, f32 height, i32 hotkey, u8 mirror, u8 quarterTurn);
void UI_CheckBox(i32* value, f32 x, f32 y, f32 size);
// Takes the same layout and option arguments as the narrow version below; only the text buffer's
// element type differs.
bool UI_EditBox(char16_t* text, u32 maxLength, f32 x, f32 y, f32 halfW, f32 sizeX, f32 sizeY,
                i32 align, u8 password, u8 anyCharacter, u8 framed, i32 caseMode);
bool UI_EditBoxNarrow(char* text, u32 maxLength, f32 x, f32 y, f32 halfW, f32 sizeX, f32 sizeY,
                      i32 align, u8 password, u8 anyCharacter, u8 framed, i32 caseMode);
bool UI_EditText(char16_t* text, u32 maxLength, u8 acceptReturn, u8 anyCharacter, i32* cursor,
                 i32 caseMode);
void UI_Slider(f32* value, const char* label, f32 x, f32 y, f32 halfW, i32 arrows);
u32 UI_Label(const char* text, f32 x, f32 y);
void UI_Panel(i32 style, f32 x0, f32 y0, f32 x1, f32 y1, f32 alpha);
void UI_DrawWindowPanel(f32 cx, f32 cy, f32 halfW, f32 halfH, f32 alpha);
void UI_DrawBar(i32 kind, u32 id, f32 x, f32 y, f32 halfW, f32 halfH, f32 angle, u8 hovered,
                u8 selected, u8 inactive, u8 hasVariable);
