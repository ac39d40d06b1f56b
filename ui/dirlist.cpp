// Directory list and list box.
#include "ui/dirlist.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/input.h"
#include "core/text16.h"
#include "graphics/language.h"
#include "platform/files.h"
#include "ui/page.h"
#include "ui/page_draw.h"
#include "ui/widget.h"

// The one list that every LIST_ function fills and UI_ListBox draws. Entries 0 to count-1 are
// valid, and top is the index of the entry shown in row entry0.
DirList g_DirList;

namespace {

// DRIVE_COUNT is the number of root slots LIST_ReadDrives fills: home first, then "/". MAX_SWAPS
// caps the total swaps in one LIST_Sort, so a long unordered range can stop before it is fully
// sorted.
enum { DRIVE_COUNT = 2, MAX_SWAPS = 1000 };

// Roots that stand in for drive letters, and the names their entries got.
std::u16string s_driveRoots[DRIVE_COUNT];
// LIST_DriveRoot matches a clicked entry name against the names kept here. An empty root in
// s_driveRoots marks a slot that got no entry.
char16_t s_driveNames[DRIVE_COUNT][LIST_NAME_LENGTH];

// Only ASCII A-Z are folded; every other UTF-16 unit, accented letters included, compares by its
// raw value.
char16_t LowerUnit(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c; }

// Negative, zero or positive as a sorts before, with or after b (A-Z taken as a-z).
int CompareNames(const char16_t* a, const char16_t* b) {
    // Both strings advance together until a folded unit differs or both end. For "ab" against
    // "abc", the third step compares 0 with 'c' and returns -1, so a name sorts before any longer
    // name it begins.
    for (;; ++a, ++b) {
        char16_t x = LowerUnit(*a), y = LowerUnit(*b);
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
}

bool EqualNoCase16(const char16_t* a, const char16_t* b) { return CompareNames(a, b) == 0; }

// Empties the list and the selection but keeps visibleRows, thumbY and the layout values. Callers
// that refill the list reset thumbY themselves.
void ClearList() {
    g_DirList.count = 0;
    g_DirList.top = 0;
    g_DirList.selectedName[0] = 0;
    g_DirList.selectedIcon[0] = 0;
}

// A name converted to UTF-16 when it fits the entry's field; false when it is too long.
bool ToEntryName(const std::string& name, char16_t* out) {
    std::u16string wide = PLAT_ToUtf16(name.c_str());
    // The field holds LIST_NAME_LENGTH units including the terminator, so 127 units fit and 128
    // are refused. A long name is dropped, not cut.
    if (wide.size() >= LIST_NAME_LENGTH) return false;
    std::memcpy(out, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    return true;
}

// Compares the last three units of name with the three bytes of extension, folding A-Z in the name
// only; the dot before them is not checked. For "Song.MP3" and "mp3", n is 8 and units 5 to 7 fold
// to "mp3", so it matches. Names of four units or fewer never match.
bool EndsWithExtension(const char16_t* name, const char* extension) {
    u32 n = STR16_Length(name);
    if (n <= 4) return false;
    for (u32 i = 0; i < 3; ++i)
        if (LowerUnit(name[n - 3 + i]) != char16_t(u8(extension[i]))) return false;
    return true;
}

f32 Clamp(f32 v, f32 lo, f32 hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Measures the list in the current page and resets scrolling and selection. The "box" picture
// gives the horizontal hover bounds, and text items entry0, entry1 and so on give the row count.
// The count stops at the first missing number, so a gap in the numbering leaves the later rows
// unused.
void Layout() {
    DirList& d = g_DirList;
    d.selectedName[0] = 0;
    d.selectedIcon[0] = 0;
    d.top = 0;
    d.dragging = 0;
    // -1 tells ScrollBar to place the thumb from top. Every change to top elsewhere sets it back
    // to -1.
    d.thumbY = -1.0f;
    // Without a "box" picture both bounds stay 0, and no row can then be hovered or clicked.
    d.listLeft = d.listRight = 0.0f;
    if (PagePictureItem* box = PAG_FindPicture("box", -1)) {
        d.listLeft = box->x - box->halfW;
        d.listRight = box->x + box->halfW;
    }
    char name[32];
    d.visibleRows = 0;
    for (;;) {
        std::snprintf(name, sizeof name, "entry%d", d.visibleRows);
        if (!PAG_FindText(name, -1)) break;
        ++d.visibleRows;
    }
    if (d.visibleRows == 0) return;
    PageTextItem* first = PAG_FindText("entry0", -1);
    std::snprintf(name, sizeof name, "entry%d", d.visibleRows - 1);
    PageTextItem* last = PAG_FindText(name, -1);
    // Rows are spaced evenly between entry0 and the last entry as the page placed them. With 5
    // rows, entry0 at y 0.2 and entry4 at 0.6, step is 0.1, and entry1 to entry3 move to 0.3, 0.4
    // and 0.5.
    f32 span = last->y - first->y;
    f32 step = d.visibleRows > 1 ? span / f32(d.visibleRows - 1) : 0.0f;
    for (i32 n = 0; n < d.visibleRows; ++n) {
        std::snprintf(name, sizeof name, "entry%d", n);
        PageTextItem* row = PAG_FindText(name, -1);
        // Every row takes its x, width, font and sizes from entry0, so only the first row's style
        // in the page counts.
        row->x = first->x;
        row->halfW = first->halfW;
        row->font = first->font;
        row->sizeX = first->sizeX;
        row->sizeY = first->sizeY;
        // The first and last rows keep their own y; only the rows between them are moved.
        if (n > 0 && n < d.visibleRows - 1) row->y = first->y + step * f32(n);
    }
    d.rowHalfHeight = first->halfH;
    // Icons take their x and size from icon0 and their y from the row step. The icon walk stops at
    // its own first gap, not at visibleRows.
    if (PagePictureItem* icon0 = PAG_FindPicture("icon0", -1)) {
        for (i32 n = 0;; ++n) {
            std::snprintf(name, sizeof name, "icon%d", n);
            PagePictureItem* icon = PAG_FindPicture(name, -1);
            if (!icon) break;
            icon->x = icon0->x;
            icon->halfW = icon0->halfW;
            icon->halfH = icon0->halfH;
            icon->y = first->y + step * f32(n);
        }
    }
    PageRecord* page = PAG_Current();
    // The icon names the list uses, such as icon_dir, begin with "icon_". Hiding these template
    // pictures keeps them off screen while UI_ListBox can still find them by name and copy their
    // textures.
    for (i32 i = 0; i < page->pictureCount; ++i)
        if (std::strncmp(page->pictures[i].name, "icon_", 5) == 0) page->pictures[i].hidden = 1;
}

// Shows the "slider" thumb over "sliderback" only when there are more entries than rows. The thumb
// is placed from top when thumbY is -1, and during a drag the mouse y is turned back into top.
void ScrollBar() {
    DirList& d = g_DirList;
    PagePictureItem* back = PAG_FindPicture("sliderback", -1);
    PagePictureItem* thumb = PAG_FindPicture("slider", -1);
    if (!back || !thumb) return;
    // range is the largest top allowed. With 12 entries and 5 rows it is 7, so top runs from 0 to
    // 7.
    i32 range = d.count - d.visibleRows;
    if (range < 1) {
        thumb->hidden = 1;
        return;
    }
    thumb->hidden = 0;
    // The thumb texture is read in three vertical thirds: idle here, then hovered and dragged
    // below.
    thumb->vStart = 0.0f;
    thumb->vEnd = 0.33f;
    // The travel leaves 1.5 thumb half-heights at each end of the back. With back y 0.5 and halfH
    // 0.3, and a thumb halfH of 0.02, start is 0.23 and length is 0.54.
    f32 start = back->y - back->halfH + 1.5f * thumb->halfH;
    f32 length = (back->y + back->halfH - 1.5f * thumb->halfH) - start;
    if (d.thumbY == -1.0f) {
        d.dragging = 0;
        // With those numbers and range 7, top 3 puts the thumb at 0.23 + 0.54 * 3 / 7, about
        // 0.461.
        d.thumbY = start + length * f32(d.top) / f32(range);
        thumb->y = d.thumbY;
    }
    const MouseState& m = g_Mouse;
    if (!d.dragging) {
        if (m.x > thumb->x - thumb->halfW && m.x < thumb->x + thumb->halfW &&
            m.y > thumb->y - thumb->halfH && m.y < thumb->y + thumb->halfH) {
            thumb->vStart = 0.33f;
            thumb->vEnd = 0.66f;
            if (m.leftPressed) {
                d.dragging = 1;
                UI_PlaySelect();
            }
        }
    }
    if (d.dragging) {
        thumb->vStart = 0.66f;
        thumb->vEnd = 0.99f;
        // The thumb follows the mouse y, clamped to the travel, even when the pointer leaves the
        // bar.
        d.thumbY = length > 0.0f ? Clamp(m.y, start, start + length) : start;
        thumb->y = d.thumbY;
        // A travel of no length leaves the list at its top.
        i32 top = length > 0.0f ? i32((d.thumbY - start) / length * f32(range) + 0.5f) : 0;
        // The result is rounded to the nearest row. A thumbY of 0.461 gives 0.231 / 0.54 * 7 +
        // 0.5, about 3.49, so top is 3. It is then held within 0 and range.
        d.top = top < 0 ? 0 : (top > range ? range : top);
        // The drag ends on the first frame the button is up. thumbY keeps the dragged position
        // instead of snapping to the row.
        if (!m.leftDown) d.dragging = 0;
    }
}

}  // namespace

// Appends at count and returns false for a null name or a full list, which the readers use to
// stop. A null icon leaves the icon empty, so no icon is drawn for that row. The icon name is cut
// to 15 characters.
bool LIST_Add(const char16_t* name, const char* icon, u8 selectable) {
    DirList& d = g_DirList;
    if (!name || d.count >= LIST_MAX_ENTRIES) return false;
    DirEntry& e = d.entries[d.count++];
    STR16_Copy(e.name, LIST_NAME_LENGTH, name);
    e.icon[0] = 0;
    if (icon) {
        std::strncpy(e.icon, icon, sizeof e.icon - 1);
        e.icon[sizeof e.icon - 1] = 0;
    }
    e.selectable = selectable;
    return true;
}

// A bubble sort of first to last inclusive by CompareNames, clamped to the list. Passes repeat
// until one makes no swap or MAX_SWAPS is reached. Equal names are never swapped, and a range with
// first >= last is left alone.
void LIST_Sort(i32 first, i32 last) {
    DirList& d = g_DirList;
    if (first < 0) first = 0;
    if (last >= d.count) last = d.count - 1;
    i32 swaps = 0;
    bool swapped = true;
    while (swapped && swaps < MAX_SWAPS) {
        swapped = false;
        for (i32 i = first; i < last; ++i) {
            if (CompareNames(d.entries[i + 1].name, d.entries[i].name) < 0) {
                DirEntry t = d.entries[i];
                d.entries[i] = d.entries[i + 1];
                d.entries[i + 1] = t;
                swapped = true;
                ++swaps;
            }
        }
    }
}

// Rebuilds the list for one folder. The back entry comes first, then sub-folders sorted by name,
// then, when a three-letter extension is given, matching files sorted after the folders. It
// returns count, which is at least 1.
i32 LIST_ReadFolder(char16_t* path, const char* extension, const char* fileIcon) {
    DirList& d = g_DirList;
    u32 n = path ? STR16_Length(path) : 0;
    // One trailing separator is removed in the caller's own buffer, so "/a/b/" becomes "/a/b".
    if (n > 0 && (path[n - 1] == u'\\' || path[n - 1] == u'/')) path[n - 1] = 0;
    ClearList();
    // The sort ranges start at index 1, so this entry always stays first.
    LIST_Add(u"T_MP3_11", "icon_back", 1);

    // A null path lists "/"; the separator removed above is added back here.
    std::string folder = (path ? PLAT_ToUtf8(path, true) : std::string()) + "/";
    std::vector<PLAT_DirEntry> found;
    // When listing fails, only the back entry remains.
    if (PLAT_ListDir(folder.c_str(), &found)) {
        char16_t name[LIST_NAME_LENGTH];
        // Names beginning with '.' are the hidden ones here.
        for (const PLAT_DirEntry& e : found) {
            if (!e.isDir || e.name.empty() || e.name[0] == '.') continue;
            if (!ToEntryName(e.name, name)) continue;
            // A full list stops the reading; any files after that are refused as well.
            if (!LIST_Add(name, "icon_dir", 1)) break;
        }
        LIST_Sort(1, d.count - 1);
        // Files are listed only when extension is exactly three characters.
        if (extension && std::strlen(extension) == 3) {
            i32 firstFile = d.count;
            for (const PLAT_DirEntry& e : found) {
                if (e.isDir || e.name.empty() || e.name[0] == '.') continue;
                if (!ToEntryName(e.name, name) || !EndsWithExtension(name, extension)) continue;
                // File entries are added as not selectable, so UI_ListBox never hovers, highlights
                // or selects them.
                if (!LIST_Add(name, fileIcon, 0)) break;
            }
            LIST_Sort(firstFile, d.count - 1);
        }
    }
    d.thumbY = -1.0f;
    return d.count;
}

// Adds one entry for $HOME and one for "/", each only when its folder can be listed and is not
// empty. Each name is the text from TXT_Get with the root set as macro 1, and each root is kept
// for LIST_DriveRoot.
void LIST_ReadDrives() {
    ClearList();
    const char* home = std::getenv("HOME");
    const std::string roots[DRIVE_COUNT] = {home && home[0] ? home : "", "/"};
    for (i32 i = 0; i < DRIVE_COUNT; ++i) {
        // Both slots are cleared first, so a root that no longer lists loses its mapping.
        s_driveRoots[i].clear();
        s_driveNames[i][0] = 0;
        std::vector<PLAT_DirEntry> found;
        if (roots[i].empty() || !PLAT_ListDir(roots[i].c_str(), &found) || found.empty()) continue;
        s_driveRoots[i] = PLAT_ToUtf16(roots[i].c_str());
        TXT_SetMacro(1, s_driveRoots[i].c_str());
        STR16_Copy(s_driveNames[i], LIST_NAME_LENGTH, TXT_Get(u"T_MP3_12"));
        LIST_Add(s_driveNames[i], "icon_drive", 1);
    }
    g_DirList.thumbY = -1.0f;
}

// Matches case-insensitively (A-Z only) against the names of the last LIST_ReadDrives; when both
// names are equal, the first slot wins. The pointer returned refers to s_driveRoots and stays
// valid until the next LIST_ReadDrives.
const char16_t* LIST_DriveRoot(const char16_t* name) {
    if (!name || !name[0]) return nullptr;
    for (i32 i = 0; i < DRIVE_COUNT; ++i)
        if (!s_driveRoots[i].empty() && EqualNoCase16(s_driveNames[i], name))
            return s_driveRoots[i].c_str();
    return nullptr;
}

// UI_ListBox with layout true selects the page and measures its rows. The list is emptied
// afterwards, so the next draw shows no entries.
void LIST_Reset(i32 slot) {
    UI_ListBox(slot, true);
    ClearList();
}

// Runs once per frame for the page in slot. It scrolls one row on click value 1 or 2 or the mouse
// wheel, updates the scroll bar, fills and colours the visible rows from top, and handles
// selection. It returns true when a hovered selectable row got a double-click.
bool UI_ListBox(i32 slot, bool layout) {
    DirList& d = g_DirList;
    // The clicked value is read before PAG_Select changes the page. A layout frame then drops it,
    // so that frame never scrolls.
    i32 clicked = g_widgets.clickedValue ? g_widgets.clickedValue : PAG_LastClicked();
    PAG_Select(slot);
    if (!PAG_Current()) return false;
    if (layout) {
        Layout();
        clicked = 0;
    }
    if (d.visibleRows < 1) return false;

    const MouseState& m = g_Mouse;
    if ((clicked == 1 || m.wheel > 0) && d.top > 0) {
        --d.top;
        d.thumbY = -1.0f;
    } else if ((clicked == 2 || m.wheel < 0) && d.top < d.count - d.visibleRows) {
        ++d.top;
        d.thumbY = -1.0f;
    }
    ScrollBar();

    bool doubleClicked = false;
    char name[32];
    for (i32 n = 0; n < d.visibleRows; ++n) {
        std::snprintf(name, sizeof name, "entry%d", n);
        PageTextItem* row = PAG_FindText(name, -1);
        std::snprintf(name, sizeof name, "icon%d", n);
        PagePictureItem* icon = PAG_FindPicture(name, -1);
        if (!row) continue;
        // Every row and icon is hidden first, and only rows with an entry are shown again, so rows
        // past the end stay blank.
        row->hidden = 1;
        if (icon) icon->hidden = 1;
        if (d.top + n >= d.count) continue;
        const DirEntry& e = d.entries[d.top + n];
        STR16_Copy(row->text, PAG_TEXT_LENGTH, e.name);
        row->hidden = 0;
        bool hovered = e.selectable && !d.dragging && m.x > d.listLeft && m.x < d.listRight &&
                       m.y > row->y - d.rowHalfHeight && m.y < row->y + d.rowHalfHeight;
        f32 r = 0.3f, g = 0.3f, b = 0.3f;
        if (hovered) r = 0.45f, g = 0.4f, b = 0.3f;
        // Selection is matched by name, ignoring A-Z case, not by index. It survives scrolling,
        // marks every row with that name and overrides the hover colour.
        if (EqualNoCase16(row->text, d.selectedName)) r = 0.7f, g = 0.6f, b = 0.4f;
        row->r = r, row->g = g, row->b = b;
        if (hovered && m.leftPressed) {
            STR16_Copy(d.selectedName, LIST_NAME_LENGTH, e.name);
            std::snprintf(d.selectedIcon, sizeof d.selectedIcon, "%s", e.icon);
            UI_PlaySelect();
        }
        if (hovered && m.doubleClick) doubleClicked = true;
        // The icon copies the texture and coordinates of the page picture named by e.icon; when no
        // such picture exists the icon stays hidden.
        if (icon && e.icon[0]) {
            if (const PagePictureItem* t = PAG_FindPicture(e.icon, -1)) {
                icon->texture = t->texture;
                icon->uStart = t->uStart;
                icon->vStart = t->vStart;
                icon->uEnd = t->uEnd;
                icon->vEnd = t->vEnd;
                icon->hidden = 0;
            }
        }
    }
    return doubleClicked;
}
