// Immediate-mode widgets: buttons, check box, edit box, slider, label, panels.
#include "ui/widget.h"
#include "ui/page.h"

#include <cmath>
#include <cstring>

#include "audio/sound.h"
#include "core/input.h"
#include "core/text16.h"
#include "core/timing.h"
#include "graphics/language.h"
#include "graphics/quad.h"
#include "graphics/render.h"
#include "graphics/font.h"
#include "graphics/texture.h"
#include "platform/keys.h"

// Shared state of all widgets and tooltips. UI_BeginFrame resets the per-frame part, and each
// widget reads its angle, scale, alpha and flags from here.
WidgetState g_widgets;

namespace {

// The TEX_ values are texture numbers passed straight to RND_SetTexture. EDIT_BUFFER caps edit
// text in units, including the zero.
enum {
    TEX_WHITE = 1,
    TEX_ARROW_ON = 5,
    TEX_ARROW_OFF = 6,
    TEX_BAR_FILL = 7,
    TEX_BUTTON_BAR = 8,
    TEX_CHECK = 9,
    EDIT_BUFFER = 512,
};
constexpr f32 kPi = 3.14159265358979f;

WidgetState& W() { return g_widgets; }

f32 Min(f32 a, f32 b) { return a < b ? a : b; }
f32 Clamp01(f32 v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Strict test against an unrotated box. Callers that rotate pass in a mouse already turned back by
// TurnedMouse.
bool Inside(f32 mx, f32 my, f32 x, f32 y, f32 halfW, f32 halfH) {
    return mx > x - halfW && mx < x + halfW && my > y - halfH && my < y + halfH;
}

// The mouse turned back by the widget's angle about its centre.
void TurnedMouse(f32 x, f32 y, f32* mx, f32* my) {
    QUAD_InverseRotateMouse(W().angle, x, y, mx, my);
}

// A widget id beyond the table is neither drawn nor run.
bool TakeId(u32* id) {
    *id = W().nextId;
    // nextId starts at 1 in UI_BeginFrame and grows by one in EndWidget, so ids follow call order
    // and index hoverScale.
    return *id < UI_MAX_WIDGETS;
}

// Every widget call ends here, including the early returns. Scale and alpha are not reset, so they
// carry over to later widgets.
void EndWidget() {
    WidgetState& w = W();
    w.nextId += 1;
    w.tooltipStaged[0] = 0;
    w.angle = 0.0f;
}

// Eases the hover scale; the hover sound plays as hovering begins from rest.
void EaseHover(u32 id, bool hovered) {
    f32& s = W().hoverScale[id];
    // The share of the gap closed this frame, capped at 1 so a long frame snaps to the target; at
    // 60 fps it is 1/3.
    f32 rate = Min(1.0f, g_Time.frameSeconds * 20.0f);
    if (hovered) {
        // Plays only while the scale rests near 1, so the sound comes once as hovering begins. A
        // click raises the scale above 1.1, which also keeps it silent.
        if (s >= 1.0f && s <= 1.001f) UI_PlayHover();
        s += (1.1f - s) * rate;
    } else {
        s += (1.0f - s) * rate;
    }
}

// Writes into the caller's variable when one is given. Otherwise the value goes to clickedValue,
// where a later caller in the frame picks it up; UI_BeginFrame clears it.
void Store(i32* result, i32 value) {
    if (result)
        *result = value;
    else
        W().clickedValue = value;
}

// Draws a flat box using the white texture, full UV, blend -1 and the widget depth.
void PlainQuad(f32 x0, f32 y0, f32 x1, f32 y1, f32 grey, f32 alpha) {
    QUAD_SetRect(x0, y0, x1, y1);
    QUAD_SetColour(grey, grey, grey, alpha);
    QUAD_SetUV(0.0f, 0.0f, 1.0f, 1.0f);
    QUAD_SetDepth(W().depth);
    RND_SetTexture(TEX_WHITE, 0);
    RND_SetBlend(-1);
    QUAD_Draw();
}

void TexturedQuad(i32 texture, f32 x0, f32 y0, f32 x1, f32 y1, f32 u0, f32 v0, f32 u1, f32 v1,
                  f32 grey, f32 alpha) {
    QUAD_SetRect(x0, y0, x1, y1);
    QUAD_SetColour(grey, grey, grey, alpha);
    QUAD_SetUV(u0, v0, u1, v1);
    QUAD_SetDepth(W().depth);
    RND_SetTexture(texture, 0);
    RND_SetBlend(-1);
    QUAD_Draw();
}

// The fill runs from the bar's left edge to the value, cut into the bar's three pieces
// (caps of the bar's height, a stretched middle) so that its rounded ends stay inside
// the rounded bar; the fill art is laid out like one row of the bar art.
void DrawSliderFill(f32 left, f32 y, f32 halfW, f32 halfH, f32 value) {
    const f32 right = left + 2.0f * halfW;
    const f32 end = left + 2.0f * halfW * Clamp01(value);
    const f32 cap = Min(halfH, halfW);
    // For example, left 0, halfW 0.5, halfH 0.085 and value 0.5 give right 1, end 0.5 and caps of
    // 0.085. The left cap is drawn whole, the middle from 0.085 to 0.5 with u from 0.25 to
    // 0.25+0.5*(0.415/0.83)=0.5, and the right cap is skipped.
    const f32 pieces[3][4] = {
        {left, left + cap, 0.0f, 0.25f},
        {left + cap, right - cap, 0.25f, 0.75f},
        {right - cap, right, 0.75f, 1.0f},
    };
    // Widget alpha is carried by the colour, while quad alpha stays 1 under blend 2.
    f32 shade = 0.5f * W().alpha;
    for (const auto& p : pieces) {
        // Skips pieces that start at or after the fill's end, and pieces with no width, which
        // happens when the bar is shorter than two caps.
        if (end <= p[0] || p[1] <= p[0]) continue;
        f32 x1 = Min(end, p[1]);
        f32 u1 = p[2] + (p[3] - p[2]) * (x1 - p[0]) / (p[1] - p[0]);
        QUAD_SetRect(p[0], y - halfH, x1, y + halfH);
        QUAD_SetColour(shade, shade, shade, 1.0f);
        QUAD_SetUV(p[2], 0.0f, u1, 1.0f);
        QUAD_SetDepth(W().depth);
        RND_SetTexture(TEX_BAR_FILL, 0);
        RND_SetBlend(2);
        QUAD_Draw();
    }
}

// Each widget sound plays once and goes into sound group 1.
void PlaySample(i32 sample) {
    SoundVoiceHandle voice = SND_Play(sample, false, -1.0f, 1.0f, 0.0f);
    SND_SetGroup(1, voice);
}

}  // namespace

// Run once a frame before any widget. Last frame's active id becomes previousActiveId, which
// buttons use to recognise a release, and the active id is dropped once the left button is up.
void UI_BeginFrame() {
    WidgetState& w = W();
    w.previousActiveId = w.activeId;
    w.clickedValue = 0;
    w.nextId = 1;
    w.angle = 0.0f;
    w.scale = 1.0f;
    if (!g_Mouse.leftDown) w.activeId = -1;
    w.hoveredLastFrame = w.hoveredNow;
    w.hoveredNow = 0;
    w.disabled = 0;
    w.depth = 0.0003f;
    // Edit boxes count themselves each frame. If none ran last frame, focus and cursor are
    // dropped; otherwise the count restarts.
    if (w.editBoxCount == 0) {
        w.focusId = -1;
        w.cursor = -1;
    } else {
        w.editBoxCount = 0;
    }
    // Cycles through 0..0.4 seconds of game time; UI_EditBox shows the caret only in the half
    // above 0.2.
    w.caretBlink += g_Time.gameSeconds;
    if (w.caretBlink > 0.4f) w.caretBlink = 0.0f;
}

// Full reset on top of a frame start: hover scales 1, alpha 1, no drag or focus, tooltip timer 0.
void UI_ResetFrameState() {
    WidgetState& w = W();
    for (f32& s : w.hoverScale) s = 1.0f;
    w.alpha = 1.0f;
    w.dragId = -1;
    w.focusId = -1;
    w.tooltipTimer = 0.0f;
    UI_BeginFrame();
}

namespace {
// Turns a page style item into a text style of colour, mode, size and blend. Unknown names report
// false.
bool FindTextStyle(const char* name, TextStyle* out) {
  const PageTextItem* item = PAG_FindStyle(name);
  if (!item) return false;
  *out = {item->r, item->g, item->b, item->mode, item->sizeX, item->sizeY, item->blend};
  return true;
}
}  // namespace

// Gives the text module page-style lookup and UI_Panel as its frame drawer. Other hook fields stay
// zeroed.
void UI_InstallTextHooks() {
  TextHooks hooks = {};
  hooks.findStyle = FindTextStyle;
  hooks.drawFrame = UI_Panel;
  TXT_SetHooks(hooks);
}

// Looks up both sounds, then resets all widget state.
void UI_InitSounds(const char* hoverCid, const char* selectCid) {
    W().hoverSample = SND_FindSample(hoverCid);
    W().selectSample = SND_FindSample(selectCid);
    UI_ResetFrameState();
}

void UI_SetAlpha(f32 a) { W().alpha = a; }
void UI_SetAngle(f32 a) { W().angle = a; }
void UI_SetScale(f32 s) { W().scale = s; }
void UI_SetDisabled(u8 b) { W().disabled = b; }
void UI_SetInactive(u8 inactive, u8 inactive2) {
    W().inactive = inactive;
    W().inactive2 = inactive2;
}
void UI_PlayHover() { PlaySample(W().hoverSample); }
void UI_PlaySelect() { PlaySample(W().selectSample); }

// Size follows the measured label, not width: halfW = scale*(label width/2+0.0425)+0.005, so a
// 0.2-wide label at scale 1 gives 0.1475 by 0.085. A click is a release over the button that was
// pressed on it: the press makes it active, and on a later frame with the button up,
// previousActiveId still names it.
bool UI_TextButton(i32* result, i32 value, const char* label, f32 x, f32 y, f32 width, i32 hotkey) {
    (void)width;
    WidgetState& w = W();
    u32 id;
    if (!TakeId(&id)) {
        EndWidget();
        return false;
    }
    f32 measured = 0.0f;
    TXT_SetBox(-1.0f, 0.0f, 2.0f, 1.0f);
    TXT_Measure8(label, 0.96f, 1.28f, &measured, nullptr, nullptr);
    f32 halfW = w.scale * (measured * 0.5f + 0.0425f) + 0.005f;
    f32 halfH = w.scale * 0.085f;

    // A matching last key selects the button as a click would, but plays no sound and does not
    // return true.
    if (hotkey != 0 && g_Keys.lastKey == hotkey) Store(result, value);
    bool selected = result && *result == value;
    bool answering = false, clicked = false;
    f32 mx, my;
    TurnedMouse(x, y, &mx, &my);
    // Only the first widget under the mouse in a frame answers, since that widget sets hoveredNow.
    // A button does not answer while another holds the press, and inactive blocks it unless
    // inactive2 is also set.
    if (!w.hoveredNow && !w.disabled && Inside(mx, my, x, y, halfW, halfH)) {
        w.hoveredNow = 1;
        answering = (w.previousActiveId == -1 || w.previousActiveId == i32(id)) &&
                    (!w.inactive || w.inactive2);
        if (answering) {
            if (g_Mouse.leftDown) {
                if (w.activeId == -1 && g_Mouse.leftPressed) w.activeId = i32(id);
            } else if (w.previousActiveId == i32(id)) {
                clicked = true;
                UI_PlaySelect();
                // Jumps to 1.4, then eases back toward 1.1 while the mouse stays over it.
                w.hoverScale[id] = 1.4f;
                Store(result, value);
            } else {
                // Hovering without pressing runs the tooltip timer.
                TOOLTIP_Timer();
            }
        }
    }
    EaseHover(id, answering);
    UI_DrawBar(0, id, x, y, halfW, halfH, w.angle, answering, selected, w.inactive, result != nullptr);

    f32 grey = 0.5f;
    if (answering && g_Mouse.leftDown) grey = 0.4f;
    TXT_SetBox(x, y, -100.0f, -100.0f);
    // A selected button not under the mouse gets a warm label colour, and pressing darkens the
    // grey from 0.5 to 0.4.
    if (!answering && selected)
        TXT_SetColour(0.5f, 0.4f, 0.3f);
    else
        TXT_SetColour(grey, grey, grey);
    TXT_SetRotation(w.angle, x, y);
    TXT_Print8(label, w.alpha * (w.inactive ? 0.5f : 1.0f), w.scale * 0.96f, w.scale * 1.28f, 'c');
    EndWidget();
    return clicked;
}

bool UI_ImageButton(i32* result, i32 value, i32 normalTexture, i32 hoverTexture, f32 x, f32 y,
                    f32 width, f32 height, i32 hotkey, u8 mirror, u8 quarterTurn) {
    WidgetState& w = W();
    u32 id;
    if (!TakeId(&id)) {
        EndWidget();
        return false;
    }
    // width is a half width. A negative height gives a 3:4 box, so width 0.06 at scale 1 gives
    // half sizes 0.06 by 0.08. Unlike text buttons, it acts on the press and ignores the mouse
    // when inactive or already selected.
    f32 halfW = width * w.scale;
    f32 halfH = height < 0.0f ? halfW * 4.0f / 3.0f : height * w.scale;
    if (hotkey != 0 && g_Keys.lastKey == hotkey) Store(result, value);
    bool selected = result && *result == value;
    bool hovered = false, clicked = false;
    f32 mx, my;
    TurnedMouse(x, y, &mx, &my);
    if (!w.inactive && !w.disabled && !selected && Inside(mx, my, x, y, halfW, halfH)) {
        w.hoveredNow = 1;
        hovered = true;
        if (g_Mouse.leftPressed) {
            g_Mouse.leftPressed = 0;  // later widgets no longer see the press
            clicked = true;
            UI_PlaySelect();
            w.hoverScale[id] = 1.7f;
            Store(result, value);
        }
    }
    EaseHover(id, hovered);

    // Mirroring swaps the u ends of the inset 0.01..0.99 range.
    f32 u0 = mirror ? 0.99f : 0.01f, u1 = mirror ? 0.01f : 0.99f;
    QUAD_SetRect(x - halfW, y - halfH, x + halfW, y + halfH);
    f32 grey = w.inactive ? 0.3f : 0.5f;
    QUAD_SetColour(grey, grey, grey, w.alpha);
    QUAD_SetUV(u0, 0.01f, u1, 0.99f);
    QUAD_SetDepth(w.depth);
    // The quarter turn is applied before the widget angle.
    if (quarterTurn) QUAD_RotateAbout(kPi * 0.5f, x, y);
    if (w.angle != 0.0f) QUAD_RotateAbout(w.angle, x, y);
    RND_SetTexture((selected || hovered) ? hoverTexture : normalTexture, 0);
    RND_SetBlend(-1);
    QUAD_Draw();
    EndWidget();
    return clicked;
}

// Toggles between 0 and 1 on a press, and any non-zero value counts as ticked. The hit test uses
// the unturned mouse. A null value draws unticked and never toggles.
void UI_CheckBox(i32* value, f32 x, f32 y, f32 size) {
    WidgetState& w = W();
    u32 id;
    if (!TakeId(&id)) {
        EndWidget();
        return;
    }
    f32 halfW = size * 0.085f, halfH = halfW * 4.0f / 3.0f;
    if (!w.hoveredNow && !w.inactive && !w.disabled &&
        Inside(g_Mouse.x, g_Mouse.y, x, y, halfW, halfH)) {
        w.hoveredNow = 1;
        if (g_Mouse.leftPressed && value) {
            UI_PlaySelect();
            *value = *value == 0 ? 1 : 0;
        } else {
            TOOLTIP_Timer();
        }
    }
    bool ticked = value && *value != 0;
    f32 shade = 0.5f * w.alpha;
    QUAD_SetRect(x - halfW, y - halfH, x + halfW, y + halfH);
    QUAD_SetColour(shade, shade, shade, 1.0f);
    // Ticked uses the bottom-left quarter of the texture, unticked the top-left.
    if (ticked)
        QUAD_SetUV(0.0f, 0.5f, 0.5f, 1.0f);
    else
        QUAD_SetUV(0.0f, 0.0f, 0.5f, 0.5f);
    QUAD_SetDepth(w.depth);
    RND_SetTexture(TEX_CHECK, 0);
    RND_SetBlend(-1);
    QUAD_Draw();
    EndWidget();
}

// Applies one frame of keys to text. It returns true only when Return arrives with acceptReturn 0;
// with acceptReturn set, Return inserts a newline. A null or negative cursor means typing appends
// and backspace trims the end. Delete and backspace return right after their change, so typing in
// the same frame is lost.
bool UI_EditText(char16_t* text, u32 maxLength, u8 acceptReturn, u8 anyCharacter, i32* cursor,
                 i32 caseMode) {
    const KeyboardState& k = g_Keys;
    i32 length = i32(STR16_Length(text));
    char16_t typed = anyCharacter ? k.typedText : k.typedName;
    if (k.pressed[VK_RETURN]) {
        if (!acceptReturn) return true;
        typed = u'\n';
    } else if (k.lastKey == 0 && typed == 0) {
        return false;
    }
    bool hasCursor = cursor && *cursor >= 0;
    if (hasCursor) {
        // A cursor past the end, left over from a longer text, is pulled back to the end first.
        if (*cursor > length) *cursor = length;
        if (k.pressed[VK_LEFT] && *cursor > 0) --*cursor;
        if (k.pressed[VK_RIGHT] && *cursor < length) ++*cursor;
        if (k.pressed[VK_HOME]) *cursor = 0;
        if (k.pressed[VK_END]) *cursor = length;
    }
    if (k.pressed[VK_DELETE] && length > 0 && hasCursor) {
        // Moves the tail and its zero one unit left over the deleted character. At the end of the
        // text there is nothing to delete.
        if (*cursor < length)
            std::memmove(text + *cursor, text + *cursor + 1, sizeof(char16_t) * (length - *cursor));
        TXT_ChangeCase(text, caseMode);
        return false;
    }
    if (k.pressed[VK_BACK] && length > 0) {
        if (hasCursor) {
            if (*cursor > 0) {
                // The count length-cursor+1 includes the zero.
                std::memmove(text + *cursor - 1, text + *cursor,
                             sizeof(char16_t) * (length - *cursor + 1));
                --*cursor;
            }
        } else {
            text[length - 1] = 0;
        }
        TXT_ChangeCase(text, caseMode);
        return false;
    }
    // Inserts only while room remains for the zero: with maxLength 16, the text grows to at most
    // 15 units.
    if (typed != 0 && u32(length) + 1 < maxLength) {
        i32 at = hasCursor ? *cursor : length;
        // Shifts the tail and its zero right by one; an append at = length moves just the zero.
        std::memmove(text + at + 1, text + at, sizeof(char16_t) * (length - at + 1));
        text[at] = typed;
        if (hasCursor) ++*cursor;
        TXT_ChangeCase(text, caseMode);
    }
    return false;
}

// Draws the box and, when focused, the caret, then applies editing. It returns true when Return
// ends editing, which also drops focus. A frameless box takes focus whenever it is drawn without
// it.
bool UI_EditBox(char16_t* text, u32 maxLength, f32 x, f32 y, f32 halfW, f32 sizeX, f32 sizeY,
                i32 align, u8 password, u8 anyCharacter, u8 framed, i32 caseMode) {
    WidgetState& w = W();
    u32 id;
    if (!TakeId(&id)) {
        EndWidget();
        return false;
    }
    // Limits above the 512-unit buffer are capped.
    if (maxLength > EDIT_BUFFER) maxLength = EDIT_BUFFER;
    f32 halfH = sizeY * 0.0425f;
    // Counted so that UI_BeginFrame can drop focus after a frame in which no edit box ran.
    w.editBoxCount += 1;
    bool focused = w.focusId == i32(id);
    if (framed) {
        TXT_SetBox(x - halfW, y - halfH, x + halfW, y + halfH);
        TXT_DrawBoxFrame(1.0f, 1);
    } else if (!focused) {
        w.focusId = i32(id);
        w.cursor = i32(STR16_Length(text));
        focused = true;
    }

    // The text as shown: masked one '-' per character for a password.
    char16_t shown[EDIT_BUFFER];
    u32 length = STR16_Length(text);
    // The shown copy is cut to 511 units.
    if (length >= EDIT_BUFFER) length = EDIT_BUFFER - 1;
    for (u32 i = 0; i < length; ++i) shown[i] = password ? u'-' : text[i];
    shown[length] = 0;

    f32 positions[EDIT_BUFFER + 8] = {};
    f32 width = 0.0f, lineH = 0.0f, caretH = 0.0f;
    TXT_SetBox(x - 0.5f, y, x + 0.5f, y + sizeY);
    // Receives the x of each character boundary relative to the line start. The extra room covers
    // the boundary after the last character.
    TXT_Measure(shown, sizeX, sizeY, &width, nullptr, positions, i32(sizeof positions / sizeof positions[0]));
    TXT_Measure(u"PpQq", sizeX, sizeY, nullptr, &lineH, nullptr);
    // The caret is 80% of the height of a sample with ascenders and descenders.
    caretH = lineH * 0.8f;
    // Text wider than the box less its 0.01 margins loses its last unit from the caller's text.
    // Only one unit goes per frame, so an overlong text shrinks over several frames, and a cursor
    // at the end steps back with it.
    if (width > 2.0f * (halfW - 0.01f) && length > 0) {
        if (focused && w.cursor == i32(length)) w.cursor -= 1;
        text[length - 1] = 0;
        shown[--length] = 0;
        TXT_SetBox(x - 0.5f, y, x + 0.5f, y + sizeY);
        TXT_Measure(shown, sizeX, sizeY, &width, nullptr, positions, i32(sizeof positions / sizeof positions[0]));
    }

    // Alignment is passed upper case, so 'c' and 'C' print alike.
    char upper = char(align);
    if (upper >= 'a' && upper <= 'z') upper = char(upper - 'a' + 'A');
    TXT_SetBox(x - halfW + 0.01f, y - halfH, x + halfW - 0.01f, y + halfH);
    TXT_Print(shown, w.alpha, sizeX, sizeY, upper);
    f32 lineStart = TXT_LineStartX();

    // Two quads form the caret: a dark bar 0.008 wide with a grey core 0.004 wide.
    if (focused && w.caretBlink > 0.2f && w.cursor >= 0 && w.cursor <= i32(length)) {
        f32 cx = lineStart + (length > 0 ? positions[w.cursor] : 0.0f);
        f32 top = y - caretH * 0.5f, bottom = y + caretH * 0.5f;
        PlainQuad(cx - 0.004f, top, cx + 0.004f, bottom, 0.0f, w.alpha * 0.8f);
        PlainQuad(cx - 0.002f, top + 0.0015f, cx + 0.002f, bottom - 0.0015f, 0.5f, w.alpha * 0.8f);
    }

    bool answers = !w.inactive && !w.disabled;
    bool inside = Inside(g_Mouse.x, g_Mouse.y, x, y, halfW, halfH);
    if (answers && inside) {
        w.hoveredNow = 1;
        if (g_Mouse.leftPressed) {
            if (focused) {
                // The character boundary nearest the mouse; the first of equals wins.
                i32 best = 0;
                f32 bestDistance = 1e9f;
                for (u32 i = 0; i <= length; ++i) {
                    f32 bx = lineStart + (length > 0 ? positions[i] : 0.0f);
                    f32 d = std::fabs(bx - g_Mouse.x);
                    if (d < bestDistance) bestDistance = d, best = i32(i);
                }
                w.cursor = best;
            } else {
                w.focusId = i32(id);
                w.cursor = i32(length);
                focused = true;
            }
        }
    } else if (g_Mouse.leftPressed && focused) {
        w.focusId = -1;
        focused = false;
    }

    bool ended = false;
    // Return is not taken as a character here, so Return always ends editing.
    if (focused && UI_EditText(text, maxLength, 0, anyCharacter, &w.cursor, caseMode)) {
        w.focusId = -1;
        ended = true;
    }
    EndWidget();
    return ended;
}

// Widens the bytes, edits them as UTF-16, then narrows back, keeping the low byte of each unit.
// The input is read up to its zero, and at most 511 units cross over.
bool UI_EditBoxNarrow(char* text, u32 maxLength, f32 x, f32 y, f32 halfW, f32 sizeX, f32 sizeY,
                      i32 align, u8 password, u8 anyCharacter, u8 framed, i32 caseMode) {
    char16_t wide[EDIT_BUFFER];
    u32 n = 0;
    for (; text[n] && n + 1 < EDIT_BUFFER; ++n) wide[n] = char16_t(u8(text[n]));
    wide[n] = 0;
    if (maxLength > EDIT_BUFFER) maxLength = EDIT_BUFFER;
    bool ended = UI_EditBox(wide, maxLength, x, y, halfW, sizeX, sizeY, align, password,
                            anyCharacter, framed, caseMode);
    // The narrow text holds at most what it held or what maxLength allows.
    u32 capacity = n + 1 > maxLength ? n + 1 : maxLength;
    // For a 5-character text, maxLength 16 lets it grow to 15 characters, while maxLength 4 still
    // writes back up to its 5.
    u32 i = 0;
    for (; wide[i] && i + 1 < capacity; ++i) text[i] = char(wide[i] & 0xff);
    text[i] = 0;
    return ended;
}

// value runs from 0 to 1, and a null value edits a local. A negative halfW sizes the bar from the
// label. A press on the bar starts a drag, and the value follows only while the button is held
// with the mouse over the bar.
void UI_Slider(f32* value, const char* label, f32 x, f32 y, f32 halfW, i32 arrows) {
    WidgetState& w = W();
    u32 id;
    if (!TakeId(&id)) {
        EndWidget();
        return;
    }
    f32 scratch = 0.5f;
    if (!value) value = &scratch;
    if (halfW < 0.0f) {
        f32 measured = 0.0f;
        TXT_SetBox(-1.0f, 0.0f, 2.0f, 1.0f);
        TXT_Measure8(label, w.scale * 1.3f, w.scale * 1.6f, &measured, nullptr, nullptr);
        halfW = measured + 0.0425f;
    }
    f32 barHalfW = halfW * w.scale, barHalfH = w.scale * 0.085f;
    f32 before = *value, now = before;
    f32 left = x - barHalfW;
    f32 mx, my;
    TurnedMouse(x, y, &mx, &my);
    bool hovered = false;
    if (!w.disabled && Inside(mx, my, x, y, barHalfW, barHalfH)) {
        hovered = true;
        w.hoveredNow = 1;
        if (g_Mouse.leftPressed) {
            UI_PlaySelect();
            w.dragId = i32(id);
        }
        if (g_Mouse.leftDown && w.dragId == i32(id)) {
            // Consumes the press so that later widgets in this frame do not react to it.
            g_Mouse.leftPressed = 0;
            w.hoverScale[id] = 1.4f;
            // For a bar from left 0.2 with barHalfW 0.3, a mouse at 0.5 gives 0.3/0.6+0.01 = 0.51;
            // the 0.01 is added before clamping.
            now = Clamp01((mx - left) / (2.0f * barHalfW) + 0.01f);
        } else {
            w.dragId = -1;
        }
    }
    EaseHover(id, hovered);

    UI_DrawBar(2, id, x, y, barHalfW, barHalfH, 0.0f, 0, 0, 0, 0);
    // The fill shows the value from before this frame. The new value is written only at the end.
    DrawSliderFill(left, y, barHalfW, barHalfH, before);

    TXT_SetBox(x, y, -100.0f, -100.0f);
    TXT_SetColour(0.5f, 0.5f, 0.5f);
    TXT_Print8(label, w.alpha, w.scale * 0.72f, w.scale * 1.04f, 'c');
    EndWidget();

    // The arrow or +/- buttons are separate widgets with their own ids, each stepping 0.1 within
    // 0..1. With arrows 1, the left arrow is the mirrored one.
    f32 offset = (halfW + 0.07f) * w.scale;
    if (arrows == 1) {
        if (UI_ImageButton(nullptr, 0, TEX_ARROW_OFF, TEX_ARROW_ON, x - offset, y, 0.06f, -1.0f, 0, 1, 0))
            now = now - 0.1f < 0.0f ? 0.0f : now - 0.1f;
        if (UI_ImageButton(nullptr, 0, TEX_ARROW_OFF, TEX_ARROW_ON, x + offset, y, 0.06f, -1.0f, 0, 0, 0))
            now = now + 0.1f > 1.0f ? 1.0f : now + 0.1f;
    } else if (arrows == 2) {
        if (UI_TextButton(nullptr, 0, "-", x - offset, y, 0.05f, 0))
            now = now - 0.1f < 0.0f ? 0.0f : now - 0.1f;
        if (UI_TextButton(nullptr, 0, "+", x + offset, y, 0.05f, 0))
            now = now + 0.1f > 1.0f ? 1.0f : now + 0.1f;
    }
    *value = now;
}

// Prints centred text using the widget state's scale, alpha and angle. It takes no id check but
// still ends as a widget, so it advances nextId and clears the angle and staged tooltip.
u32 UI_Label(const char* text, f32 x, f32 y) {
    WidgetState& w = W();
    TXT_SetBox(x - 0.5f, y, x + 0.5f, y + 0.5f);
    TXT_SetRotation(w.angle, x, y);
    TXT_SetColour(0.5f, 0.5f, 0.5f);
    TXT_Print8(text, w.alpha, w.scale * 1.04f, w.scale * 1.28f, 'c');
    EndWidget();
    return w.nextId;
}

void UI_Panel(i32 style, f32 x0, f32 y0, f32 x1, f32 y1, f32 alpha) {
    f32 hw = (x1 - x0) * 0.5f, hh = (y1 - y0) * 0.5f;
    f32 cx = x0 + hw, cy = y0 + hh;
    if (style == 0) {
        UI_DrawWindowPanel(cx, cy, hw, hh, alpha);
        return;
    }
    if (style != 1 && style != 2) return;
    const f32 gx = 0.002f, gy = 0.0026667f;
    if (style == 2)
        PlainQuad(x0 - gx + 0.007f, y0 - gy + 0.009333f, x1 + gx + 0.007f, y1 + gy + 0.009333f, 0.0f,
                  alpha * 0.25f);
    PlainQuad(x0 - gx, y0 - gy, x1 + gx, y1 + gy, 0.3f, alpha);
    PlainQuad(x0, y0, x1, y1, 0.0f, alpha);
}

void UI_DrawWindowPanel(f32 cx, f32 cy, f32 hw, f32 hh, f32 alpha) {
    f32 x0 = cx - hw, y0 = cy - hh, x1 = cx + hw, y1 = cy + hh;
    i32 back = TEX_Find("TEX_WINDOWBACK"), edge = TEX_Find("TEX_WINDOWEDGE");
    // The back's UVs come from screen coordinates scaled by 3.5 and 2.625, so its pattern stays
    // fixed to the screen, not the panel. Edge strips repeat 10 times per unit of half size.
    TexturedQuad(back, x0, y0, x1, y1, x0 * 3.5f, y0 * 2.625f, x1 * 3.5f, y1 * 2.625f, 0.5f, alpha);
    TexturedQuad(edge, x0, y0 - 0.02f, x1, y0 + 0.02f, -hw * 10.0f, 0.0f, hw * 10.0f, 0.5f, 0.5f, alpha);
    // The bottom edge uses the top edge's rows with v reversed.
    TexturedQuad(edge, x0, y1 - 0.02f, x1, y1 + 0.02f, -hw * 10.0f, 0.5f, hw * 10.0f, 0.0f, 0.5f, alpha);
    struct Side {
        f32 x, u0, v0, u1, v1;
    };
    // The side edges use rotated UVs of the same edge texture, the left and right mirrored in v.
    const Side sides[2] = {{x0, -hh * 10.0f, 0.5f, hh * 10.0f, 0.0f},
                           {x1, -hh * 10.0f, 0.0f, hh * 10.0f, 0.5f}};
    for (const Side& s : sides) {
        QUAD_SetRect(s.x - 0.015f, y0, s.x + 0.015f, y1);
        QUAD_SetColour(0.5f, 0.5f, 0.5f, alpha);
        QUAD_SetUVRotated(s.u0, s.v0, s.u1, s.v1);
        QUAD_SetDepth(W().depth);
        RND_SetTexture(edge, 0);
        RND_SetBlend(-1);
        QUAD_Draw();
    }
    // Corners are drawn last, over the ends of the edges, from the lower-left quarter of the edge
    // texture.
    const f32 corners[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
    for (const auto& c : corners)
        TexturedQuad(edge, c[0] - 0.02f, c[1] - 0.026667f, c[0] + 0.02f, c[1] + 0.026667f, 0.0f, 0.5f,
                     0.5f, 1.0f, 0.5f, alpha);
}

// Draws three pieces with caps as wide as halfH. The v offset is 0 normally, 0.33203125 on hover,
// and 0.6640625 when pressed or selected with a variable, each row 0.33203125 high. inactive2 from
// the widget state darkens most, then the inactive argument.
void UI_DrawBar(i32 kind, u32 id, f32 x, f32 y, f32 halfW, f32 halfH, f32 angle, u8 hovered,
                u8 selected, u8 inactive, u8 hasVariable) {
    (void)kind;
    (void)id;
    const WidgetState& w = W();
    f32 v = 0.0f;
    if (hovered && g_Mouse.leftDown)
        v = 0.6640625f;
    else if (hovered)
        v = 0.33203125f;
    else if (selected && hasVariable)
        v = 0.6640625f;
    f32 grey = w.inactive2 ? 0.25f : (inactive ? 0.35f : 0.5f);
    const f32 pieces[3][4] = {
        {x - halfW, x - halfW + halfH, 0.0f, 0.25f},
        {x - halfW + halfH, x + halfW - halfH, 0.25f, 0.75f},
        {x + halfW - halfH, x + halfW, 0.75f, 1.0f},
    };
    for (const auto& p : pieces) {
        QUAD_SetRect(p[0], y - halfH, p[1], y + halfH);
        QUAD_SetColour(grey, grey, grey, w.alpha);
        QUAD_SetUV(p[2], v, p[3], v + 0.33203125f);
        QUAD_SetDepth(w.depth);
        if (angle != 0.0f) QUAD_RotateAbout(angle, x, y);
        RND_SetTexture(TEX_BUTTON_BAR, 0);
        RND_SetBlend(-1);
        QUAD_Draw();
    }
}
