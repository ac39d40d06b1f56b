// Tooltips: staged by a widget's caller, timed while the mouse rests, drawn once a frame.
#include "ui/tooltip.h"

#include <cmath>

#include "core/input.h"
#include "core/text16.h"
#include "core/timing.h"
#include "graphics/font.h"
#include "ui/page.h"
#include "ui/widget.h"

namespace {

// How far, in screen units on each axis, the mouse may stray from the point where a tooltip was
// armed and still count as resting.
constexpr f32 kRest = 0.015f;

// Compares two zero-terminated UTF-16 strings unit by unit. They are equal only if both end at the
// same place.
bool Equal16(const char16_t* a, const char16_t* b) {
    for (;; ++a, ++b) {
        if (*a != *b) return false;
        if (*a == 0) return true;
    }
}

}  // namespace

// Clears the staged text first, so null, or a 't:' key missing from the tooltip table, leaves
// nothing staged. Only the low byte of each key character is kept, and the key is cut to 63
// characters.
void TOOLTIP_Set(const char16_t* text) {
    WidgetState& w = g_widgets;
    w.tooltipStaged[0] = 0;
    if (!text) return;
    if (text[0] == u't' && text[1] == u':') {
        // A tooltip named by key; an unknown key stages nothing.
        char key[64];
        u32 n = 0;
        for (const char16_t* c = text + 2; *c && n + 1 < sizeof key; ++c) key[n++] = char(*c & 0xff);
        key[n] = 0;
        const PageTextItem* entry = PAG_FindTooltip(key);
        if (!entry) return;
        text = entry->text;
    }
    // The copy is cut to UI_TOOLTIP_LENGTH. EndWidget clears it after the next widget, so it
    // applies to that one widget only.
    STR16_Copy(w.tooltipStaged, UI_TOOLTIP_LENGTH, text);
}

void TOOLTIP_Timer() {
    WidgetState& w = g_widgets;
    if (w.tooltipDismissed || w.tooltipStaged[0] == 0) return;
    // For the same text with the mouse within kRest, the timer grows to a cap of 1 second, and
    // idle is cleared so TOOLTIP_Draw does not fade it. Otherwise new text is armed at the mouse
    // only once the timer is back at 0.
    if (Equal16(w.tooltipStaged, w.tooltipArmed) && std::fabs(g_Mouse.x - w.tooltipX) <= kRest &&
        std::fabs(g_Mouse.y - w.tooltipY) <= kRest) {
        w.tooltipTimer += g_Time.frameSeconds;
        if (w.tooltipTimer > 1.0f) w.tooltipTimer = 1.0f;
        w.tooltipIdle = 0;
    } else if (w.tooltipTimer == 0.0f) {
        STR16_Copy(w.tooltipArmed, UI_TOOLTIP_LENGTH, w.tooltipStaged);
        w.tooltipX = g_Mouse.x;
        w.tooltipY = g_Mouse.y;
    }
}

void TOOLTIP_Draw() {
    WidgetState& w = g_widgets;
    const MouseState& m = g_Mouse;
    // Any mouse button dismisses the tooltip. It then fades out and stays dismissed until the
    // timer reaches 0.
    if (m.leftPressed || m.leftDown || m.rightPressed || m.rightDown) w.tooltipDismissed = 1;
    if (w.tooltipIdle || w.tooltipDismissed) {
        // Falls 3.3333 times faster than it rises, so a full timer empties in 0.3 seconds.
        // TOOLTIP_Timer clears idle on each resting frame and this line's branch sets it again, so
        // a frame with no Timer call starts the fade.
        w.tooltipTimer -= g_Time.frameSeconds * 3.3333f;
        if (w.tooltipTimer <= 0.0f) {
            w.tooltipTimer = 0.0f;
            w.tooltipDismissed = 0;
        }
    } else {
        w.tooltipIdle = 1;
    }
    if (w.tooltipArmed[0] == 0) return;
    // Visible only while the timer is above 0.8. Alpha rises from 0 at 0.8 to 1 at the cap; timer
    // 0.9 gives alpha 0.5.
    f32 a = (w.tooltipTimer - 0.8f) * 5.0f;
    if (a < 0.0f) return;

    // The "ToolTip" style gives the layout, and its box the wrap width.
    const PageTextItem* style = PAG_FindStyle("ToolTip");
    TXT_SetBox(0.0f, 0.0f, style ? style->halfW * 2.0f : 1.0f, 1.0f);
    TXT_SetBoxItem("ToolTip");
    f32 width = 0.0f, height = 0.0f;
    TXT_Measure(w.tooltipArmed, 0.5f, 0.5f, &width, &height, nullptr);
    f32 hw = width * 0.5f, hh = height * 0.5f;
    // Placed below and to the right of the armed point. If it would pass 0.99 on the right it is
    // pulled left, and if it would pass 0.99 at the bottom it flips above the point.
    f32 cx = w.tooltipX + hw + 0.03f;
    if (cx + hw > 0.99f) cx = 0.99f - hw;
    f32 cy = w.tooltipY + hh + 0.065f;
    if (cy + hh > 0.99f) cy = w.tooltipY - hh - 0.02f;
    hw += 0.005f;
    hh += 0.0066667f;
    TXT_SetBox(cx - hw, cy - hh, cx + hw, cy + hh);
    TXT_DrawBoxFrame(a, 2);
    TXT_Print(w.tooltipArmed, a, 0.5f, 0.5f, 'C');
}
