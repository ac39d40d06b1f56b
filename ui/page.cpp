// Page store and the page file reader.
#include "ui/page.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/archive.h"
#include "core/error.h"
#include "core/log.h"
#include "core/timing.h"
#include "graphics/texture.h"
#include "ui/widget.h"

namespace {

// Buffers are WORD_MAX + 1 bytes for the terminator; a longer word is still read to its end but
// cut.
constexpr u32 WORD_MAX = 127;
// Quoted wide strings pass through a char buffer of this size, so they are cut to 1023 characters
// before widening.
constexpr u32 QUOTE_BUFFER = 1024;

// The fixed page slots. s_current is -1 until PAG_Select gets a valid slot, and PAG_Current
// returns null until then.
PageRecord s_slots[PAG_SLOT_COUNT];
i32 s_current = -1;
// Copies of the named texts of the PAG_STYLE page, looked up by key for "s:" items.
PageTextItem s_styles[PAG_MAX_STYLES];
i32 s_styleCount = 0;
// PAG_LoadTooltips never fills entry 0, so tooltipIndex 0 means no tooltip. s_tooltipCount
// therefore starts at 1.
PageTextItem s_tooltips[PAG_TOOLTIP_TABLE];
i32 s_tooltipCount = 1;
f32 s_alpha = 1.0f;
f32 s_clock = 0.0f;

// Page-level settings read from the file; nothing uses them.
char s_background[32];
i32 s_gridOn;
f32 s_gridX, s_gridY;
i32 s_guideOn;
f32 s_guide;

// The item that ONA, ALP, BLE and VAL address while a page is read.
i32 s_curText = -1;
i32 s_curPicture = -1;

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Equal only when both strings end at the same place, since a terminator against a letter is a
// mismatch.
bool EqualNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (Lower(*a) != Lower(*b)) return false;
        if (*a == 0) return true;
    }
}

// Copies at most capacity - 1 bytes and always terminates; capacity must be at least 1.
// "background_1" into 8 bytes gives "backgro".
void CopyCut(char* dest, const char* src, size_t capacity) {
    size_t n = std::strlen(src);
    if (n >= capacity) n = capacity - 1;
    std::memcpy(dest, src, n);
    dest[n] = 0;
}

// Each byte becomes one UTF-16 unit of the same value, so a multi-byte UTF-8 sequence turns into
// several units. The result is cut to capacity - 1 units.
void WidenCut(char16_t* dest, const char* src, size_t capacity) {
    size_t i = 0;
    for (; src[i] && i + 1 < capacity; ++i) dest[i] = char16_t(u8(src[i]));
    dest[i] = 0;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void SkipBlanks(PageReader* f) {
    while (f->pos < f->size && IsBlank(f->data[f->pos])) ++f->pos;
}

// One blank-separated word, cut to WORD_MAX characters; false at the end of the page.
bool ReadWord(PageReader* f, char* out) {
    // A word ends at a blank or the end of data; quotes mean nothing here.
    SkipBlanks(f);
    if (f->pos >= f->size) return false;
    size_t n = 0;
    while (f->pos < f->size && !IsBlank(f->data[f->pos])) {
        if (n < WORD_MAX) out[n++] = f->data[f->pos];
        ++f->pos;
    }
    out[n] = 0;
    return true;
}

// Length of a decimal number at the reader's position (after blanks); 0 when none.
// A number that fails leaves the reader where the failing word starts.
u32 NumberLength(PageReader* f, bool isFloat) {
    // Measures without consuming the number; only the blanks are skipped. "-12.5e3" measures 7,
    // and "2e" measures 1, because an exponent counts only when digits follow it.
    SkipBlanks(f);
    u32 p = f->pos, end = f->size;
    if (p < end && (f->data[p] == '+' || f->data[p] == '-')) ++p;
    u32 digits = 0;
    while (p < end && IsDigit(f->data[p])) ++p, ++digits;
    if (isFloat) {
        if (p < end && f->data[p] == '.') {
            ++p;
            while (p < end && IsDigit(f->data[p])) ++p, ++digits;
        }
        // A lone sign or dot is not a number, while ".5" and "5." both are.
        if (digits == 0) return 0;
        if (p < end && (f->data[p] == 'e' || f->data[p] == 'E')) {
            u32 q = p + 1;
            if (q < end && (f->data[q] == '+' || f->data[q] == '-')) ++q;
            if (q < end && IsDigit(f->data[q])) {
                while (q < end && IsDigit(f->data[q])) ++q;
                p = q;
            }
        }
    }
    // The number need not end at a blank: "12abc" measures 2 and leaves "abc" to be read as the
    // next word.
    if (digits == 0) return 0;
    return p - f->pos;
}

// The page data has no terminator, so the number is copied out for strtof. A number longer than
// WORD_MAX is parsed from its first WORD_MAX characters but skipped in full.
bool ReadFloat(PageReader* f, f32* out) {
    u32 n = NumberLength(f, true);
    if (n == 0) return false;
    char buf[WORD_MAX + 1];
    u32 k = n < WORD_MAX ? n : WORD_MAX;
    std::memcpy(buf, f->data + f->pos, k);
    buf[k] = 0;
    f->pos += n;
    *out = std::strtof(buf, nullptr);
    return true;
}

bool ReadInt(PageReader* f, i32* out) {
    u32 n = NumberLength(f, false);
    if (n == 0) return false;
    const char* s = f->data + f->pos;
    f->pos += n;
    bool negative = *s == '-';
    if (*s == '+' || *s == '-') ++s, --n;
    // The magnitude is capped at 2^31 inside the loop, so the i64 cannot overflow. A negative
    // result can then be exactly -2147483648, and a positive one is cut to 2147483647;
    // "99999999999" gives 2147483647.
    i64 v = 0;
    for (u32 i = 0; i < n; ++i) {
        v = v * 10 + (s[i] - '0');
        if (v > 0x80000000LL) v = 0x80000000LL;
    }
    if (negative) v = -v;
    if (v > 0x7fffffffLL) v = 0x7fffffffLL;
    *out = i32(v);
    return true;
}

// Reads the characters of one quoted operand into out (cut at capacity - 1); CR is dropped.
void ReadQuotedRaw(PageReader* f, char* out, u32 capacity) {
    u32 n = 0;
    while (f->pos < f->size && f->data[f->pos] != '"') ++f->pos;
    if (f->pos < f->size) {
        ++f->pos;
        while (f->pos < f->size && f->data[f->pos] != '"') {
            char c = f->data[f->pos++];
            if (c != '\r' && c != 0 && n + 1 < capacity) out[n++] = c;
        }
        if (f->pos < f->size) ++f->pos;  // the closing quote
    }
    out[n] = 0;
}

// Number fields of a tag, read in order into an item.
struct NumberField {
    size_t offset;
    bool isFloat;
};

#define TF(field, isFloat) {offsetof(PageTextItem, field), isFloat}
#define PF(field, isFloat) {offsetof(PagePictureItem, field), isFloat}
// The order here is the order of the numbers after a TXT tag's quoted text. align is read as an
// integer character code.
const NumberField kTextFields[] = {
    TF(x, true), TF(y, true), TF(halfW, true), TF(halfH, true), TF(angle, true),
    TF(r, true), TF(g, true), TF(b, true), TF(mode, false), TF(sizeX, true),
    TF(sizeY, true), TF(align, false), TF(buttonId, false), TF(font, false),
};
const NumberField kPictureFields[] = {
    PF(x, true), PF(y, true), PF(halfW, true), PF(halfH, true), PF(uStart, true),
    PF(vStart, true), PF(uEnd, true), PF(vEnd, true), PF(r, true), PF(g, true),
    PF(b, true), PF(blend, false), PF(angle, true), PF(layer, false), PF(effect, false),
    PF(spinSpeed, true), PF(buttonId, false),
};
#undef TF
#undef PF

// A field whose number cannot be read keeps its value.
void ReadFields(PageReader* f, void* item, const NumberField* fields, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        char* at = static_cast<char*>(item) + fields[i].offset;
        if (fields[i].isFloat) {
            f32 v;
            if (ReadFloat(f, &v)) std::memcpy(at, &v, sizeof v);
        } else {
            i32 v;
            if (ReadInt(f, &v)) std::memcpy(at, &v, sizeof v);
        }
    }
}

// Zeroing leaves the name empty, and unnamed items are skipped by every find.
void DefaultText(PageTextItem* t) {
    std::memset(t, 0, sizeof *t);
    WidenCut(t->text, "NEW TEXT", PAG_TEXT_LENGTH);
    t->x = t->y = 0.5f;
    t->halfW = 0.2f;
    t->halfH = 0.1f;
    t->r = t->g = t->b = 0.5f;
    t->alpha = 1.0f;
    t->sizeX = t->sizeY = 1.0f;
    t->blend = -1;
    t->align = 'C';
}

void DefaultPicture(PagePictureItem* p) {
    std::memset(p, 0, sizeof *p);
    p->x = p->y = 0.5f;
    p->halfW = p->halfH = 0.15f;
    p->uEnd = p->vEnd = 1.0f;
    p->r = p->g = p->b = 0.5f;
    p->alpha = 1.0f;
}

// On a full page the last text is reused instead of adding one. The new item becomes the target of
// the following ONA, ALP, BLE and VAL tags.
void TagText(PageReader* f, PageRecord* page) {
    if (page->textCount < PAG_MAX_TEXTS) PAG_AddText();
    s_curText = page->textCount - 1;
    s_curPicture = -1;
    PageTextItem* t = &page->texts[s_curText];
    PAG_ReadQuotedW(f, t->text, PAG_TEXT_LENGTH);
    ReadFields(f, t, kTextFields, sizeof kTextFields / sizeof kTextFields[0]);
    // Blend is reset even when the last text is reused, so a BLE tag must follow to set it.
    t->blend = -1;
}

// "dialog" and "simple" are reserved, case-insensitively; other names go to TEX_Find.
i32 TextureByName(const char* name) {
    if (EqualNoCase(name, "dialog")) return 0;
    if (EqualNoCase(name, "simple")) return -1;
    if (name[0] == 0) return 0;  // no texture bears the empty name
    return TEX_Find(name);
}

// On a full page the last picture is reused; the texture name is cut to 31 characters.
void TagPicture(PageReader* f, PageRecord* page) {
    if (page->pictureCount < PAG_MAX_PICTURES) PAG_AddPicture();
    s_curPicture = page->pictureCount - 1;
    s_curText = -1;
    PagePictureItem* p = &page->pictures[s_curPicture];
    char texture[32];
    PAG_ReadQuoted(f, texture, sizeof texture);
    p->texture = TextureByName(texture);
    ReadFields(f, p, kPictureFields, sizeof kPictureFields / sizeof kPictureFields[0]);
}

// TXT and PIC clear each other's index, so at most one item is current. ONA before any item reads
// its word and stores nothing; naming an item also shows it.
void TagName(PageReader* f, PageRecord* page) {
    char word[WORD_MAX + 1];
    if (!ReadWord(f, word)) return;
    if (s_curPicture >= 0) {
        PagePictureItem* p = &page->pictures[s_curPicture];
        CopyCut(p->name, word, sizeof p->name);
        p->hidden = 0;
    } else if (s_curText >= 0) {
        PageTextItem* t = &page->texts[s_curText];
        CopyCut(t->name, word, sizeof t->name);
        t->hidden = 0;
    }
}

void TagAlpha(PageReader* f, PageRecord* page) {
    f32 a;
    if (!ReadFloat(f, &a)) return;
    if (s_curPicture >= 0)
        page->pictures[s_curPicture].alpha = a;
    else if (s_curText >= 0)
        page->texts[s_curText].alpha = a;
}

// Without a current text nothing is read: the number then stands in tag position.
void TagBlend(PageReader* f, PageRecord* page) {
    if (s_curText < 0) return;
    ReadInt(f, &page->texts[s_curText].blend);
}

// The number is consumed even when no text is current; pictures take no value.
void TagValue(PageReader* f, PageRecord* page) {
    i32 v;
    if (!ReadInt(f, &v)) return;
    if (s_curText >= 0) page->texts[s_curText].valueSlot = v;
}

void TagBackground(PageReader* f, PageRecord*) {
    char word[WORD_MAX + 1];
    if (ReadWord(f, word)) CopyCut(s_background, word, sizeof s_background);
}

void TagGrid(PageReader* f, PageRecord*) {
    ReadInt(f, &s_gridOn);
    ReadFloat(f, &s_gridX);
    ReadFloat(f, &s_gridY);
}

void TagGuide(PageReader* f, PageRecord*) {
    ReadInt(f, &s_guideOn);
    ReadFloat(f, &s_guide);
}

// A word matches on its first three characters only, so "TXTX" reads as TXT.
struct TagRow {
    char tag[4];
    void (*read)(PageReader*, PageRecord*);  // null: END
};

// The END row has no reader; PAG_Parse stops there and ignores the rest of the data.
const TagRow kTags[] = {
    {"TXT", TagText},  {"PIC", TagPicture},    {"ONA", TagName}, {"ALP", TagAlpha},
    {"BLE", TagBlend}, {"VAL", TagValue},      {"BGP", TagBackground},
    {"GRI", TagGrid},  {"GUI", TagGuide},      {"END", nullptr},
};

void ResetPageSettings() {
    s_background[0] = 0;
    s_gridOn = 0;
    s_gridX = s_gridY = 0.1f;
    s_guideOn = 0;
    s_guide = 0.3f;
}

// "s:" and "t:" names: the key runs from after the prefix to the first '-'; the
// item keeps the part after that '-' as its name, or no name.
bool TakeKey(PageTextItem* t, const char* prefix, char* key) {
    if (std::strncmp(t->name, prefix, 2) != 0) return false;
    const char* rest = t->name + 2;
    const char* dash = std::strchr(rest, '-');
    size_t n = dash ? size_t(dash - rest) : std::strlen(rest);
    std::memcpy(key, rest, n);
    key[n] = 0;
    char shortName[32];
    CopyCut(shortName, dash ? dash + 1 : "", sizeof shortName);
    std::memcpy(t->name, shortName, sizeof shortName);
    return true;
}

}  // namespace

PageRecord* PAG_Current() { return s_current >= 0 ? &s_slots[s_current] : nullptr; }
i32 PAG_CurrentSlot() { return s_current; }
// Returns a slot without making it current.
PageRecord* PAG_Slot(i32 slot) {
    return (slot >= 0 && slot < PAG_SLOT_COUNT) ? &s_slots[slot] : nullptr;
}
f32 PAG_GetAlpha() { return s_alpha; }
f32 PAG_GetClock() { return s_clock; }
i32 PAG_TooltipCount() { return s_tooltipCount; }
PageTextItem* PAG_Tooltip(i32 index) {
    return (index >= 0 && index < s_tooltipCount) ? &s_tooltips[index] : nullptr;
}
i32 PAG_StyleCount() { return s_styleCount; }

// The tooltip count goes back to 1, keeping entry 0 as the no-tooltip entry.
void PAG_ResetAll() {
    std::memset(s_slots, 0, sizeof s_slots);
    std::memset(s_styles, 0, sizeof s_styles);
    std::memset(s_tooltips, 0, sizeof s_tooltips);
    s_current = -1;
    s_styleCount = 0;
    s_tooltipCount = 1;
    s_alpha = 1.0f;
    s_clock = 0.0f;
    s_curText = s_curPicture = -1;
    ResetPageSettings();
}

// Out-of-range slots, such as the -1 the find calls pass, keep the current slot, so a find with -1
// searches the page already selected.
void PAG_Select(i32 slot) {
    if (slot >= 0 && slot < PAG_SLOT_COUNT) s_current = slot;
}

// Does nothing on a full page or without a page; TagText relies on this and takes the last index.
void PAG_AddText() {
    PageRecord* page = PAG_Current();
    if (!page || page->textCount >= PAG_MAX_TEXTS) return;
    DefaultText(&page->texts[page->textCount++]);
}

void PAG_AddPicture() {
    PageRecord* page = PAG_Current();
    if (!page || page->pictureCount >= PAG_MAX_PICTURES) return;
    DefaultPicture(&page->pictures[page->pictureCount++]);
}

void PAG_ReadQuoted(PageReader* file, char* dest, u32 capacity) {
    if (capacity == 0) return;
    ReadQuotedRaw(file, dest, capacity);
}

void PAG_ReadQuotedW(PageReader* file, char16_t* dest, u32 capacity) {
    if (capacity == 0) return;
    char buffer[QUOTE_BUFFER];
    ReadQuotedRaw(file, buffer, sizeof buffer);
    WidenCut(dest, buffer, capacity);
}

// Parses into the current page: each word is a tag found in kTags, and its reader consumes the
// operands. An unknown word reports an error and parsing goes on with the next word. The current
// item is cleared at start and end, so tags never reach another page's items.
void PAG_Parse(const char* data, u32 size) {
    PageRecord* page = PAG_Current();
    if (!page || !data) return;
    PageReader f = {data, size, 0};
    s_curText = s_curPicture = -1;
    char word[WORD_MAX + 1];
    while (ReadWord(&f, word)) {
        const TagRow* row = nullptr;
        if (std::strlen(word) >= 3)
            for (const TagRow& r : kTags)
                if (std::strncmp(word, r.tag, 3) == 0) row = &r;
        if (!row) {
            ERROR_BadResources("Illegal Tag : PG01");
            continue;
        }
        if (!row->read) break;
        row->read(&f, page);
    }
    s_curText = s_curPicture = -1;
}

// Loads into slot, which becomes current, and returns true only when a page was read and parsed. A
// slot already holding that name, compared ignoring case and not emptied, is not reloaded and
// returns false.
bool PAG_Load(const char* name, i32 slot, bool applyStyles) {
    PAG_Select(slot);
    PageRecord* page = PAG_Current();
    if (!page) return false;
    if (!name || !name[0]) {
        // Emptied; the slot keeps its name, and a later load of that page fills it again.
        page->textCount = page->pictureCount = 0;
        page->emptied = 1;
        return false;
    }
    if (!page->emptied && EqualNoCase(page->name, name)) return false;
    page->emptied = 0;

    LOG_Print("Loading Page : %s", name);
    page->textCount = page->pictureCount = 0;
    ResetPageSettings();
    CopyCut(page->name, name, sizeof page->name);

    // A name that does not fit the name field is not loaded; it goes to the fatal error below,
    // after the slot was emptied and given the cut name.
    u8* block = std::strlen(name) < sizeof page->name ? LMO_LoadCID(name, false) : nullptr;
    if (!block) {
        ERROR_Fatal("LMO : Can't read %s", name);
        return false;
    }
    PAG_Parse(reinterpret_cast<const char*>(block), g_Content.size);

    // The style page itself is never styled, while tooltips are applied on every load.
    if (applyStyles && !EqualNoCase(name, "PAG_STYLE")) PAG_ApplyStyles();
    PAG_ApplyTooltips();
    return true;
}

// The slot argument can switch the current page as a side effect. Unnamed items never match, and
// the first match wins.
PageTextItem* PAG_FindText(const char* name, i32 slot) {
    PAG_Select(slot);
    PageRecord* page = PAG_Current();
    if (!page || !name) return nullptr;
    for (i32 i = 0; i < page->textCount; ++i)
        if (page->texts[i].name[0] && EqualNoCase(page->texts[i].name, name))
            return &page->texts[i];
    return nullptr;
}

PagePictureItem* PAG_FindPicture(const char* name, i32 slot) {
    PAG_Select(slot);
    PageRecord* page = PAG_Current();
    if (!page || !name) return nullptr;
    for (i32 i = 0; i < page->pictureCount; ++i)
        if (page->pictures[i].name[0] && EqualNoCase(page->pictures[i].name, name))
            return &page->pictures[i];
    return nullptr;
}

// Only appearance is copied; position and text stay the item's own, and the style's angle is used
// only when the item's angle is 0. An item whose key has no style still loses its prefix.
void PAG_ApplyStyles() {
    PageRecord* page = PAG_Current();
    if (!page) return;
    char key[32];
    for (i32 i = 0; i < page->textCount; ++i) {
        PageTextItem* t = &page->texts[i];
        if (!TakeKey(t, "s:", key)) continue;
        const PageTextItem* s = PAG_FindStyle(key);
        if (!s) continue;
        t->sizeX = s->sizeX;
        t->sizeY = s->sizeY;
        t->r = s->r;
        t->g = s->g;
        t->b = s->b;
        t->font = s->font;
        t->blend = s->blend;
        t->mode = s->mode;
        if (t->angle == 0.0f) t->angle = s->angle;
    }
}

// A key with no matching tooltip leaves index 0, which shows nothing.
void PAG_ApplyTooltips() {
    PageRecord* page = PAG_Current();
    if (!page) return;
    char key[32];
    for (i32 i = 0; i < page->textCount; ++i) {
        PageTextItem* t = &page->texts[i];
        if (!TakeKey(t, "t:", key)) continue;
        t->tooltipIndex = 0;
        for (i32 k = 0; k < s_tooltipCount; ++k)
            if (EqualNoCase(s_tooltips[k].name, key)) {
                t->tooltipIndex = k;
                break;
            }
    }
}

// Slot 4 serves as scratch and stays current afterwards. When slot 4 already holds PAG_STYLE,
// PAG_Load returns false, but its texts are still there to copy. Only named texts become styles.
void PAG_LoadStyles() {
    PAG_Load("PAG_STYLE", 4, false);
    s_styleCount = 0;
    const PageRecord* page = &s_slots[4];
    for (i32 i = 0; i < page->textCount && s_styleCount < PAG_MAX_STYLES; ++i)
        if (page->texts[i].name[0]) s_styles[s_styleCount++] = page->texts[i];
}

// Loads PAG_TOOLTIPS0, PAG_TOOLTIPS1 and so on into slot 4 until a number is missing, so a gap
// ends the search. Styles are applied, so PAG_LoadStyles should run first. Named texts past the
// table size are dropped.
void PAG_LoadTooltips() {
    s_tooltipCount = 1;
    for (i32 n = 0;; ++n) {
        char cid[32];
        std::snprintf(cid, sizeof cid, "PAG_TOOLTIPS%d", n);
        if (!LMO_CIDExists(cid)) break;
        PAG_Load(cid, 4, true);
        const PageRecord* page = &s_slots[4];
        for (i32 i = 0; i < page->textCount && s_tooltipCount < PAG_TOOLTIP_TABLE; ++i)
            if (page->texts[i].name[0]) s_tooltips[s_tooltipCount++] = page->texts[i];
    }
}

PageTextItem* PAG_FindStyle(const char* name) {
    if (!name) return nullptr;
    for (i32 i = 0; i < s_styleCount; ++i)
        if (EqualNoCase(s_styles[i].name, name)) return &s_styles[i];
    return nullptr;
}

PageTextItem* PAG_FindTooltip(const char* name) {
    if (!name) return nullptr;
    for (i32 i = 0; i < s_tooltipCount; ++i)
        if (EqualNoCase(s_tooltips[i].name, name)) return &s_tooltips[i];
    return nullptr;
}

// Index 0 and out-of-range indices show nothing.
void PAG_ShowTooltip(i32 index) {
    if (index <= 0 || index >= s_tooltipCount) return;
    TOOLTIP_Set(s_tooltips[index].text);
}

void PAG_SetAlpha(f32 a) { s_alpha = a; }

// Adds one frame's time per call, so it belongs once per frame.
void PAG_AdvanceClock() { s_clock += g_Time.frameSeconds; }
