// Drawing a page and running its items as labels and widgets.
#include "ui/page_draw.h"

#include <cmath>
#include <cstdio>

#include "core/app.h"
#include "core/error.h"
#include "core/input.h"
#include "core/timing.h"
#include "graphics/language.h"
#include "graphics/quad.h"
#include "graphics/render.h"
#include "graphics/font.h"
#include "graphics/texture.h"
#include "ui/page.h"
#include "ui/widget.h"

namespace {

// Caller-owned integers that a text item reaches through its valueSlot. PAG_BindInt clears the
// float entry for the same slot, and PAG_BindFloat does the reverse, so each slot holds at most
// one kind of binding.
i32* s_intBindings[PAG_BINDINGS];
f32* s_floatBindings[PAG_BINDINGS];
// Button id taken by TakeClick during the current PAG_Run. PAG_Run zeroes it before drawing and
// copies it to s_lastClicked afterwards, so 0 means nothing was clicked in that run.
i32 s_clicked = 0;
i32 s_lastClicked = 0;
// Web page opened by the id -5 button. PAG_SetMakerPage replaces it, and snprintf cuts the new
// value to 255 characters plus the zero.
char s_makerPage[256] = "https://zembricks.example/";

// Value slots outside the tables have no binding.
i32* IntBinding(i32 n) { return (n >= 0 && n < PAG_BINDINGS) ? s_intBindings[n] : nullptr; }
f32* FloatBinding(i32 n) { return (n >= 0 && n < PAG_BINDINGS) ? s_floatBindings[n] : nullptr; }

// Copies UTF-16 text into a char buffer for the widgets that take narrow labels. Units above 255
// become '?', and copying stops one short of capacity so the zero always fits: with capacity 200,
// at most 199 characters are kept.
void Narrow(const char16_t* text, char* out, u32 capacity) {
    u32 n = 0;
    for (; text[n] && n + 1 < capacity; ++n) out[n] = text[n] < 256 ? char(text[n]) : '?';
    out[n] = 0;
}

// Strict test against the picture's unrotated rectangle. A mouse exactly on an edge counts as
// outside, and the picture's angle or spin is not taken into account.
bool MouseInside(const PagePictureItem& p) {
    return g_Mouse.x > p.x - p.halfW && g_Mouse.x < p.x + p.halfW && g_Mouse.y > p.y - p.halfH &&
           g_Mouse.y < p.y + p.halfH;
}

// Glow of a button picture: shared with the first earlier picture of the same id.
f32 UpdateGlow(PageRecord* page, i32 index) {
    PagePictureItem& p = page->pictures[index];
    // If an earlier picture has the same button id, its glow was already eased this frame. This
    // picture copies that glow and returns, so a button drawn from several pictures glows as one,
    // and only the first of them reacts to the mouse.
    for (i32 j = 0; j < index; ++j)
        if (page->pictures[j].buttonId == p.buttonId) return p.glow = page->pictures[j].glow;
    // Eases by frame time. Each frame closes frameSeconds*2.5 of the gap toward 0.4 while hovered,
    // or toward 0 otherwise. At 60 fps from glow 0, the first hovered frame adds 0.4*0.0167*2.5,
    // about 0.0167.
    f32 fs = g_Time.frameSeconds;
    if (MouseInside(p))
        p.glow += (0.4f - p.glow) * fs * 2.5f;
    else
        p.glow -= p.glow * fs * 2.5f;
    return p.glow;
}

// Prints a text item that is neither a button nor a bound value, inside its box centred on x,y and
// rotated about that centre.
void DrawLabel(const PageTextItem& t, f32 pageAlpha) {
    TXT_SetFont(t.font);
    TXT_SetBox(t.x - t.halfW, t.y - t.halfH, t.x + t.halfW, t.y + t.halfH);
    TXT_SetRotation(t.angle, t.x, t.y);
    TXT_SetEffect(t.mode, -1.0f);
    // With blend -1 the colour stays full and page alpha acts only on the print alpha. Any other
    // blend also scales the colour by page alpha, so a fading page dims the tint too.
    if (t.blend == -1) {
        TXT_SetColour(t.r, t.g, t.b);
    } else {
        TXT_SetBlend(t.blend);
        TXT_SetColour(pageAlpha * t.r, pageAlpha * t.g, pageAlpha * t.b);
    }
    TXT_Print(t.text, pageAlpha * t.alpha, t.sizeX, t.sizeY, char(t.align));
    // Leaves font 0 selected after each label, the same state that PAG_Run sets after all texts.
    TXT_SetFont(0);
}

// A button reports its id through the widgets' clicked value; id -5 opens the maker's page.
void TakeClick(const PageTextItem& t) {
    // Only the item whose id matches clickedValue takes the click. Store writes clickedValue when
    // a button has no result pointer, which is how RunWidget calls its unbound buttons.
    if (g_widgets.clickedValue != t.buttonId) return;
    if (t.buttonId == PAG_ROLE_MAKERPAGE) {
        // Opens the stored page with the suffix appended, then sets both quit and fatal on the
        // application.
        APP_OpenURL("%s?ref=game", s_makerPage);
        g_App.quit = 1;
        g_App.fatal = 1;
    } else {
        s_clicked = t.buttonId;
    }
    // Clearing the value keeps a later item with the same id from taking the same click again in
    // this frame.
    g_widgets.clickedValue = 0;
}

struct ArrowForm {
    u8 mirror, quarterTurn;
};
// Indexed by the text item's mode 1..4: 1 mirrored, 2 plain, 3 mirrored and turned a quarter, 4
// turned a quarter. Entry 0 is never read, because mode 0 draws a text button instead.
const ArrowForm kArrows[5] = {{0, 0}, {1, 0}, {0, 0}, {1, 1}, {0, 1}};

// Picks the widget from buttonId and valueSlot: -3 gives a check box, -2 an edit box, -1 with a
// non-zero slot a slider. Any other item with a slot becomes a text button bound to an integer,
// and items without a slot become text or arrow buttons whose click goes through TakeClick. Angle,
// scale, alpha and the inactive flags are set first because every widget reads them from the
// widget state.
void RunWidget(PageTextItem& t, f32 pageAlpha) {
    char label[PAG_TEXT_LENGTH];
    UI_SetAngle(t.angle);
    UI_SetScale(t.sizeX);
    UI_SetAlpha(pageAlpha);
    UI_SetInactive(t.inactive, t.inactive2);
    if (t.buttonId == PAG_ROLE_CHECKBOX) {
        // Without a bound integer the box toggles a local that is dropped at return, so no change
        // outlives the frame. The tooltip is shown only when the slot is bound.
        i32 scratch = 0;
        i32* bound = IntBinding(t.valueSlot);
        if (bound) PAG_ShowTooltip(t.tooltipIndex);
        UI_CheckBox(bound ? bound : &scratch, t.x, t.y, t.sizeX);
    } else if (t.buttonId == PAG_ROLE_EDITBOX) {
        // The maximum length includes the terminating zero and never exceeds the field.
        i32 maxLength = t.valueSlot != 0 ? t.valueSlot : 16;
        // valueSlot serves as the length limit here. 0 gives 16, and a negative value or one above
        // PAG_TEXT_LENGTH gives 200, so the edit box never writes past the item's 200-unit text;
        // valueSlot 40 gives 40.
        if (maxLength <= 0 || maxLength > PAG_TEXT_LENGTH) maxLength = PAG_TEXT_LENGTH;
        TXT_SetFont(t.font);
        TXT_SetBlend(t.blend);
        TXT_SetColour(pageAlpha * t.r, pageAlpha * t.g, pageAlpha * t.b);
        // Mode 1 masks the text as a password, and mode 2 draws no frame. A frameless UI_EditBox
        // takes focus by itself.
        UI_EditBox(t.text, u32(maxLength), t.x, t.y, t.halfW, t.sizeX, t.sizeY, t.align, t.mode == 1, 0,
                   t.mode != 2, 0);
        // UI_EditBox is given case mode 0, so the item's own caseMode is applied here to the whole
        // text after each edit frame.
        if (t.caseMode != 0) TXT_ChangeCase(t.text, t.caseMode);
    } else if (t.buttonId == PAG_ROLE_SLIDER && t.valueSlot != 0) {
        // The 0.5 local lets an unbound slider still draw and drag, but its value is lost at
        // return.
        f32 scratch = 0.5f;
        f32* bound = FloatBinding(t.valueSlot);
        Narrow(t.text, label, sizeof label);
        // Passing 1 adds the two arrow image buttons, each stepping the value by 0.1.
        UI_Slider(bound ? bound : &scratch, label, t.x, t.y, t.halfW, 1);
    } else if (t.valueSlot != 0) {
        i32 scratch = 0;
        i32* bound = IntBinding(t.valueSlot);
        // When clicked, a bound text button writes its buttonId into the integer, and it shows as
        // selected while the integer equals that id. Items sharing a slot therefore act as one
        // choice among several.
        PAG_ShowTooltip(t.tooltipIndex);
        Narrow(t.text, label, sizeof label);
        UI_TextButton(bound ? bound : &scratch, t.buttonId, label, t.x, t.y, 2.0f * t.halfW, 0);
    } else {
        PAG_ShowTooltip(t.tooltipIndex);
        if (t.mode == 0) {
            Narrow(t.text, label, sizeof label);
            // A null result makes UI_TextButton put buttonId into g_widgets.clickedValue, which
            // TakeClick reads right after.
            UI_TextButton(nullptr, t.buttonId, label, t.x, t.y, 2.0f * t.halfW, 0);
        } else if (t.mode >= 1 && t.mode <= 4) {
            // Textures are looked up by name every frame. A mode outside 0..4 draws nothing but
            // still reaches TakeClick.
            UI_ImageButton(nullptr, t.buttonId, TEX_Find("TEX_ARROWOFF"), TEX_Find("TEX_ARROWON"), t.x,
                           t.y, t.sizeX, -1.0f, 0, kArrows[t.mode].mirror, kArrows[t.mode].quarterTurn);
        }
        TakeClick(t);
    }
    // Clears the inactive flags so they do not carry into the next item or into later widgets.
    UI_SetInactive(0, 0);
}

}  // namespace

// Out-of-range slots are ignored. The pointer itself is kept, so the value must stay alive for
// every PAG_Run that reaches this slot, or be rebound.
void PAG_BindInt(i32 n, i32* p) {
    if (n < 0 || n >= PAG_BINDINGS) return;
    s_intBindings[n] = p;
    s_floatBindings[n] = nullptr;
}

void PAG_BindFloat(i32 n, f32* p) {
    if (n < 0 || n >= PAG_BINDINGS) return;
    s_floatBindings[n] = p;
    s_intBindings[n] = nullptr;
}

i32 PAG_LastClicked() { return s_lastClicked; }

// A null address is stored as the empty string.
void PAG_SetMakerPage(const char* address) {
    std::snprintf(s_makerPage, sizeof s_makerPage, "%s", address ? address : "");
}

const char* PAG_MakerPage() { return s_makerPage; }

// Draws the visible pictures of one layer of the current page, in list order. PAG_Run draws layer
// 0 before the texts and layer 1 after them, so layer 1 lies over the widgets.
void PAG_DrawPictures(i32 layer) {
    PageRecord* page = PAG_Current();
    if (!page) return;
    f32 pageAlpha = PAG_GetAlpha();
    for (i32 i = 0; i < page->pictureCount; ++i) {
        PagePictureItem& p = page->pictures[i];
        if (p.layer != layer || p.hidden) continue;
        f32 x0 = p.x - p.halfW, y0 = p.y - p.halfH, x1 = p.x + p.halfW, y1 = p.y + p.halfH;
        // Textures -1 and 0 stand for panels rather than textures: -1 draws UI_Panel style 1 (flat
        // framed box) and 0 draws style 0 (window panel).
        if (p.texture == -1 || p.texture == 0) {
            UI_Panel(p.texture == -1 ? 1 : 0, x0, y0, x1, y1, pageAlpha * p.alpha);
            continue;
        }
        RND_SetBlend(p.blend);
        RND_SetTexture(p.texture, 0);
        QUAD_SetRect(x0, y0, x1, y1);
        // Effect 0 turns the picture by its fixed angle. Effect 1 adds the page clock times
        // spinSpeed, so the picture keeps spinning. Any other effect draws it unrotated.
        if (p.effect == 0)
            QUAD_RotateAbout(p.angle, p.x, p.y);
        else if (p.effect == 1)
            QUAD_RotateAbout(p.angle + PAG_GetClock() * p.spinSpeed, p.x, p.y);
        QUAD_SetUV(p.uStart, p.vStart, p.uEnd, p.vEnd);
        // Pictures with button id 0 are plain art. As with labels, blend -1 fades only alpha,
        // while other blends fade the colour.
        if (p.buttonId == 0) {
            if (p.blend == -1)
                QUAD_SetColour(p.r, p.g, p.b, pageAlpha * p.alpha);
            else
                QUAD_SetColour(pageAlpha * p.r, pageAlpha * p.g, pageAlpha * p.b, p.alpha);
        } else {
            // A button picture reacts to the mouse only through its glow: it wobbles by a cosine
            // of the game clock and grows by up to 30% of the glow. At the 0.4 glow ceiling the
            // scale is 1.12 and the shade factor is 0.9.
            f32 glow = UpdateGlow(page, i);
            if (glow != 0.0f) {
                QUAD_RotateAbout(std::cos(g_Time.gameClock * 5.0f) * glow * 0.2f, p.x, p.y);
                QUAD_Scale(1.0f + 0.3f * glow, p.x, p.y);
            }
            f32 k = 0.7f + 0.5f * glow;
            QUAD_SetColour(p.r * k, p.g * k, p.b * k, p.alpha);
        }
        QUAD_Draw();
    }
}

// Items with both buttonId and valueSlot zero are labels, and every other item goes to RunWidget.
// Widget ids follow the order of this loop, skipping hidden items, so reordering or hiding texts
// changes which hover scale each widget keeps.
void PAG_DrawTexts() {
    PageRecord* page = PAG_Current();
    if (!page) return;
    f32 pageAlpha = PAG_GetAlpha();
    for (i32 i = 0; i < page->textCount; ++i) {
        PageTextItem& t = page->texts[i];
        if (t.hidden) continue;
        if (t.buttonId == 0 && t.valueSlot == 0)
            DrawLabel(t, pageAlpha);
        else
            RunWidget(t, pageAlpha);
    }
}

// Returns the button id clicked during this run, or 0. If the slot has no current page, nothing is
// drawn and 0 is returned. Page alpha goes back to 1 after every run, so a fade must be set again
// before each call.
i32 PAG_Run(i32 slot) {
    PAG_Select(slot);
    s_clicked = 0;
    if (PAG_Current()) {
        PAG_DrawPictures(0);
        PAG_DrawTexts();
        TXT_SetFont(0);
        PAG_DrawPictures(1);
    }
    s_lastClicked = s_clicked;
    PAG_SetAlpha(1.0f);
    return s_clicked;
}
