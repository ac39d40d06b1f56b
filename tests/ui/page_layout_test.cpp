// Every shipped page laid out as the game draws it: each item is run alone on the
// recording device with the built fonts, language and styles, its drawn rectangles are
// read from the quads it draws and its answering rectangles are found by moving the
// mouse out from the middle of what it draws until it stops answering.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/app.h"
#include "core/archive.h"
#include "core/archive_format.h"
#include "core/archive_write.h"
#include "core/config.h"
#include "core/input.h"
#include "core/text16.h"
#include "core/timing.h"
#include "graphics/batch.h"
#include "graphics/device.h"
#include "graphics/font.h"
#include "graphics/language.h"
#include "graphics/render.h"
#include "graphics/texture.h"
#include "platform/d3d/image.h"
#include "platform/d3d/recording.h"
#include "support/test_images.h"
#include "ui/dirlist.h"
#include "ui/page.h"
#include "ui/page_draw.h"
#include "ui/widget.h"

namespace {

namespace fs = std::filesystem;

constexpr f32 W = 800.0f, H = 600.0f;
// Capital letters shorter than this (pixels at 800 x 600) are too small to read.
constexpr f32 kMinCapitalPixels = 8.0f;
// How far a drawn edge may stand from the answering edge (pixels).
constexpr f32 kEdgeSlack = 2.0f;
// A control smaller than this across (pixels at 800 x 600) is hard to see and to hit.
constexpr f32 kMinControlPixels = 24.0f;

struct Rect {
  f32 x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  bool Empty() const { return x1 < x0; }
  void Add(const Rect& r) {
    x0 = std::min(x0, r.x0), y0 = std::min(y0, r.y0);
    x1 = std::max(x1, r.x1), y1 = std::max(y1, r.y1);
  }
  f32 Cx() const { return (x0 + x1) * 0.5f; }
  f32 Cy() const { return (y0 + y1) * 0.5f; }
  bool Contains(f32 x, f32 y) const { return x > x0 && x < x1 && y > y0 && y < y1; }
  bool Inside(const Rect& o, f32 slack) const {
    return x0 >= o.x0 - slack && y0 >= o.y0 - slack && x1 <= o.x1 + slack && y1 <= o.y1 + slack;
  }
  // More than `slack` pixels of overlap on both axes.
  bool Overlaps(const Rect& o, f32 slack) const {
    return std::min(x1, o.x1) - std::max(x0, o.x0) > slack && std::min(y1, o.y1) - std::max(y0, o.y0) > slack;
  }
  Rect Grown(f32 dx, f32 dy) const { return {x0 - dx, y0 - dy, x1 + dx, y1 + dy}; }
};

std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << "(" << r.x0 << "," << r.y0 << ")-(" << r.x1 << "," << r.y1 << ")";
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The built main archive's entries: content id -> the file that was packed.
std::map<std::string, std::string> Manifest() {
  std::map<std::string, std::string> out;
  std::istringstream in(ReadFile(fs::path(ZB_CONTENT_BUILD_DIR) / "content" / "Zembricks.manifest"));
  std::string id, file;
  while (in >> id >> file) out[id] = file;
  return out;
}

bool IsShippedPage(const std::string& id) {
  return id.rfind("PAG_", 0) == 0 && id != "PAG_STYLE" && id.rfind("PAG_TOOLTIPS", 0) != 0;
}

// What one item draws and where it answers.
struct Part {
  Rect drawn;
  Rect answering;  // empty: this part does not answer
};
struct ItemLayout {
  std::string what;  // page and item, for messages
  bool widget = false, panel = false, windowPanel = false;
  Rect drawn;               // everything the item draws
  std::vector<Part> parts;  // its separate pieces (a slider: bar and two arrows)
};

class PageLayoutTest : public testing::Test {
 protected:
  void SetUp() override {
    savedDisplay_ = g_Display;
    g_Display = {1, i32(W), i32(H), 0, 0};
    g_App.quit = 0;
    TEX_Reset();
    DEV_SetDeviceForTests(&dev_);
    RND_ResetCache();
    PAG_ResetAll();
    for (i32 n = 0; n < PAG_BINDINGS; ++n) PAG_BindInt(n, nullptr);
    std::memset(&g_Mouse, 0, sizeof g_Mouse);
    std::memset(&g_Keys, 0, sizeof g_Keys);
    std::memset(&g_widgets, 0, sizeof g_widgets);
    g_Time.frameSeconds = 0.02f;
    UI_ResetFrameState();
    UI_InstallTextHooks();

    manifest_ = Manifest();
    ASSERT_FALSE(manifest_.empty()) << "no built content";
    // The pages, styles, tooltips and language in an archive of their own.
    char pattern[] = "/tmp/zb_layout_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    std::vector<LmoSource> sources = {LMOW_FromText(LMO_GAMEID_CID, "#GAMEID ZEMB\n")};
    for (const auto& e : manifest_)
      if (e.first.rfind("PAG_", 0) == 0 || e.first == "TXT_LANGUAGE") sources.push_back(LMOW_FromFile(e.first, e.second));
    std::string error;
    ASSERT_TRUE(LMOW_Write((folder_ + "/Pages.lmo").c_str(), sources, &error)) << error;
    char here[1024];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    previous_ = here;
    ASSERT_EQ(chdir(folder_.c_str()), 0);
    ASSERT_TRUE(LMO_FindArchives("ZEMB"));
    TXT_LoadLanguage();
    for (const FontTableRow* row = TXT_FontTable(); row->languageKey != -1; ++row) LoadBuiltFont(*row);
    // The pages' pictures need a texture under their names, or they would be drawn as
    // window panels; a small one does.
    const u8 grey[4 * 4 * 4] = {};
    const std::vector<u8> png = TEST_Png(4, 4, grey);
    for (const auto& e : manifest_) {
      if (e.first.rfind("PAG_", 0) != 0) continue;
      const std::string text = ReadFile(e.second);
      for (size_t at = text.find("PIC"); at != std::string::npos; at = text.find("PIC", at + 3)) {
        const size_t open = text.find('"', at), close = text.find('"', open + 1);
        if (open == std::string::npos || close == std::string::npos) break;
        const std::string name = text.substr(open + 1, close - open - 1);
        if (name.rfind("TEX_", 0) == 0 && TEX_Find(name.c_str()) == 0)
          ASSERT_NE(TEX_Load(name.c_str(), png.data(), u32(png.size())), 0) << name;
      }
    }
    PAG_LoadStyles();
    PAG_LoadTooltips();
    ASSERT_GT(PAG_StyleCount(), 0);
  }

  void TearDown() override {
    for (const FontTableRow* row = TXT_FontTable(); row->languageKey != -1; ++row) TXT_FreeFont(TXT_Font(row->slot));
    TXT_SetFont(0);
    TXT_SetHooks(TextHooks{});
    LMO_ResetCurrent();
    if (!previous_.empty()) {
      EXPECT_EQ(chdir(previous_.c_str()), 0);
    }
    if (!folder_.empty()) {
      std::error_code ec;
      fs::remove_all(folder_, ec);
    }
    PAG_ResetAll();
    for (i32 n = 0; n < PAG_BINDINGS; ++n) PAG_BindInt(n, nullptr);
    std::memset(&g_DirList, 0, sizeof g_DirList);
    std::memset(&g_Mouse, 0, sizeof g_Mouse);
    std::memset(&g_Keys, 0, sizeof g_Keys);
    UI_ResetFrameState();
    static const char kNoTexts[] = "\xEF\xBB\xBF";  // an empty language table
    TXT_LoadLanguageData(reinterpret_cast<const u8*>(kNoTexts), sizeof kNoTexts - 1, nullptr, 0);
    TEX_ReleaseAll();
    TEX_Reset();
    DEV_SetDeviceForTests(nullptr);
    g_Display = savedDisplay_;
    g_App.quit = 0;
  }

  void LoadBuiltFont(const FontTableRow& row) {
    const fs::path dir = fs::path(ZB_CONTENT_BUILD_DIR) / "content" / "fonts";
    const std::string png = ReadFile(dir / (std::string(row.texture) + ".png"));
    const std::string glyphs = ReadFile(dir / (std::string(row.glyphFile) + ".txt"));
    ASSERT_FALSE(png.empty() || glyphs.empty()) << row.texture;
    const i32 slot = TEX_Load(row.texture, reinterpret_cast<const u8*>(png.data()), u32(png.size()));
    ASSERT_NE(slot, 0);
    const TextureSlot* t = TEX_Get(slot);
    FontRecord* font = TXT_Font(row.slot);
    TXT_FreeFont(font);
    ASSERT_TRUE(TXT_ParseGlyphs(glyphs.data(), u32(glyphs.size()), t->width, t->height, row.advanceAdd, false, font));
    font->texture = slot;
    font->scale = row.scale;
    font->lineHeight = row.lineHeight;
  }

  // The rectangles of the quads drawn since the log was cleared, in pixels.
  std::vector<Rect> DrawnQuads() const {
    std::vector<Rect> out;
    for (const RecordedCall& c : dev_.calls) {
      if (c.name != "DrawPrimitiveUP") continue;
      const size_t n = c.data.size() / sizeof(ScreenVertex);
      for (size_t q = 0; q + 4 <= n; q += 4) {
        Rect r;
        for (size_t i = q; i < q + 4; ++i) {
          ScreenVertex v;
          std::memcpy(&v, c.data.data() + i * sizeof v, sizeof v);
          r.Add({v.x, v.y, v.x, v.y});
        }
        out.push_back(r);
      }
    }
    return out;
  }

  // Quads that overlap or touch, gathered into separate pieces.
  static std::vector<Rect> Pieces(std::vector<Rect> quads) {
    bool merged = true;
    while (merged) {
      merged = false;
      for (size_t i = 0; i < quads.size() && !merged; ++i)
        for (size_t j = i + 1; j < quads.size() && !merged; ++j)
          if (quads[i].Grown(1, 1).Overlaps(quads[j], 0.0f) || quads[j].Inside(quads[i], 0.0f)) {
            quads[i].Add(quads[j]);
            quads.erase(quads.begin() + long(j));
            merged = true;
          }
    }
    return quads;
  }

  // Runs the current page's one visible item with the mouse at (x, y) pixels; true when
  // a widget answered the mouse.
  bool RunAt(f32 x, f32 y) {
    UI_BeginFrame();
    g_Mouse.x = x / W, g_Mouse.y = y / H;
    g_Mouse.leftDown = g_Mouse.leftPressed = 0;
    dev_.ClearLog();
    PAG_Run(0);
    return g_widgets.hoveredNow != 0;
  }

  // How far from (x, y) the answering area reaches in one direction, in whole pixels.
  f32 Reach(f32 x, f32 y, f32 dx, f32 dy) {
    f32 d = 0.0f;
    while (d < 400.0f && RunAt(x + dx * (d + 1.0f), y + dy * (d + 1.0f))) d += 1.0f;
    return d + 0.5f;
  }

  // Each visible item of the current page (slot 0), run alone.
  std::vector<ItemLayout> Layout(const std::string& page) {
    std::vector<ItemLayout> out;
    PageRecord* p = PAG_Current();
    std::vector<u8> textHidden(size_t(p->textCount)), picHidden(size_t(p->pictureCount));
    for (i32 i = 0; i < p->textCount; ++i) textHidden[size_t(i)] = p->texts[i].hidden;
    for (i32 i = 0; i < p->pictureCount; ++i) picHidden[size_t(i)] = p->pictures[i].hidden;
    auto only = [&](bool text, i32 index) {
      for (i32 i = 0; i < p->textCount; ++i) p->texts[i].hidden = !(text && i == index);
      for (i32 i = 0; i < p->pictureCount; ++i) p->pictures[i].hidden = !(!text && i == index);
    };
    for (i32 i = 0; i < p->pictureCount; ++i) {
      if (picHidden[size_t(i)]) continue;
      only(false, i);
      RunAt(-100, -100);
      ItemLayout l;
      l.what = page + " picture " + std::to_string(i) + " " + p->pictures[i].name;
      l.panel = p->pictures[i].texture == 0 || p->pictures[i].texture == -1;
      l.windowPanel = p->pictures[i].texture == 0;
      for (const Rect& q : DrawnQuads()) l.drawn.Add(q);
      if (!l.drawn.Empty()) out.push_back(l);
    }
    for (i32 i = 0; i < p->textCount; ++i) {
      if (textHidden[size_t(i)]) continue;
      const PageTextItem& t = p->texts[i];
      only(true, i);
      RunAt(-100, -100);
      ItemLayout l;
      l.what = page + " text " + std::to_string(i) + " " + t.name;
      l.widget = t.buttonId != 0 || t.valueSlot != 0;
      const std::vector<Rect> quads = DrawnQuads();
      for (const Rect& q : quads) l.drawn.Add(q);
      if (l.drawn.Empty()) continue;
      // An edit box answers over its whole field whatever it shows, so only buttons,
      // check boxes and sliders are measured piece by piece.
      if (l.widget && !t.inactive && t.buttonId != PAG_ROLE_EDITBOX) {
        for (const Rect& piece : Pieces(quads)) {
          Part part{piece, Rect{}};
          const f32 cx = piece.Cx(), cy = piece.Cy();
          if (RunAt(cx, cy))
            part.answering = {cx - Reach(cx, cy, -1, 0), cy - Reach(cx, cy, 0, -1), cx + Reach(cx, cy, 1, 0),
                              cy + Reach(cx, cy, 0, 1)};
          l.parts.push_back(part);
        }
      }
      out.push_back(l);
    }
    for (i32 i = 0; i < p->textCount; ++i) p->texts[i].hidden = textHidden[size_t(i)];
    for (i32 i = 0; i < p->pictureCount; ++i) p->pictures[i].hidden = picHidden[size_t(i)];
    return out;
  }

  // The drawn height of a capital at a text size, as the text module draws it.
  f32 CapitalPixels(i32 font, f32 sizeY) {
    TXT_SetFont(font);
    TXT_SetBox(0.0f, 0.0f, 1.0f, 1.0f);
    dev_.ClearLog();
    TXT_Print8("H", 1.0f, sizeY, sizeY, 'c');
    TXT_SetFont(0);
    Rect r;
    for (const Rect& q : DrawnQuads()) r.Add(q);
    return r.Empty() ? 0.0f : r.y1 - r.y0;
  }

  // The size its letters are drawn at for an item that shows text; 0 for none.
  static f32 TextSize(const PageTextItem& t) {
    if (t.buttonId == PAG_ROLE_CHECKBOX) return 0.0f;
    if (t.buttonId == PAG_ROLE_EDITBOX) return t.sizeY;
    if (t.buttonId == PAG_ROLE_SLIDER && t.valueSlot != 0) return t.text[0] ? t.sizeX * 1.04f : 0.0f;
    if (t.buttonId == 0 && t.valueSlot == 0) return t.sizeY;
    return t.mode == 0 ? t.sizeX * 1.28f : 0.0f;  // text buttons; arrows show no text
  }

  // Loads a shipped page into slot 0 as its screen shows it.
  void LoadShown(const std::string& page) {
    ASSERT_TRUE(PAG_Load(page.c_str(), 0, true)) << page;
    ASSERT_EQ(g_App.quit, 0) << page << " is malformed";
    PageRecord* p = PAG_Current();
    // Texts the screens fill in at run time get a text of a usual length.
    for (i32 i = 0; i < p->textCount; ++i)
      if (!p->texts[i].text[0] && p->texts[i].buttonId != PAG_ROLE_CHECKBOX && p->texts[i].buttonId != PAG_ROLE_EDITBOX &&
          !(p->texts[i].buttonId != 0 && p->texts[i].mode != 0) && p->texts[i].buttonId != PAG_ROLE_SLIDER)
        STR16_FromUtf8(p->texts[i].text, PAG_TEXT_LENGTH, "Level 10 OF 10");
    if (PAG_FindText("entry0", 0)) {
      // The folder browser: its list laid out and filled as after opening a folder.
      LIST_Reset(0);
      LIST_Add(u"T_MP3_11", "icon_back", 1);
      LIST_Add(u"Music", "icon_dir", 1);
      // The root drive is named from the language text, as the drive list names it.
      TXT_SetMacro(1, u"/");
      char16_t root[LIST_NAME_LENGTH];
      STR16_Copy(root, LIST_NAME_LENGTH, TXT_Get(u"T_MP3_12"));
      TXT_SetMacro(1, u"");
      LIST_Add(root, "icon_drive", 1);
      LIST_Add(u"song.mp3", "icon_mp3", 0);
      UI_ListBox(0, false);
    }
  }

  RecordingDevice dev_;
  std::map<std::string, std::string> manifest_;
  std::string folder_, previous_;
  DisplaySettings savedDisplay_{};
};

TEST_F(PageLayoutTest, EveryShippedPageKeepsItsItemsApartOnTheScreenAndInsideTheirFrames) {
  i32 pages = 0;
  for (const auto& entry : manifest_) {
    if (!IsShippedPage(entry.first)) continue;
    ++pages;
    LoadShown(entry.first);
    if (HasFatalFailure()) return;
    const std::vector<ItemLayout> items = Layout(entry.first);
    const Rect screen{0, 0, W, H};
    for (const ItemLayout& a : items) {
      EXPECT_TRUE(a.drawn.Inside(screen, 1.0f)) << a.what << " is off the screen: " << a.drawn;
      // A panel's edge line: what lies in a panel stays off its edges, what lies outside
      // stays off the panel.
      for (const ItemLayout& frame : items) {
        if (!frame.panel || &frame == &a) continue;
        const f32 area = (a.drawn.x1 - a.drawn.x0) * (a.drawn.y1 - a.drawn.y0);
        const f32 frameArea = (frame.drawn.x1 - frame.drawn.x0) * (frame.drawn.y1 - frame.drawn.y0);
        if (area >= frameArea) continue;
        // The window panel's edges are 0.02 of the height and 0.015 of the width across.
        const Rect inner = frame.windowPanel ? frame.drawn.Grown(-0.02f * W - 0.015f * W, -0.0267f * H - 0.02f * H)
                                             : frame.drawn.Grown(-0.002f * W, -0.0027f * H);
        if (frame.drawn.Contains(a.drawn.Cx(), a.drawn.Cy()))
          EXPECT_TRUE(a.drawn.Inside(inner, 1.0f)) << a.what << " " << a.drawn << " crosses the edge of " << frame.what
                                                   << " (inside " << inner << ")";
        else
          EXPECT_FALSE(a.drawn.Overlaps(frame.drawn, 1.0f)) << a.what << " " << a.drawn << " lies on " << frame.what
                                                             << " " << frame.drawn;
      }
    }
    // Answering parts: each answers where it is drawn, and no two overlap.
    std::vector<std::pair<const ItemLayout*, const Part*>> answering;
    for (const ItemLayout& a : items)
      for (const Part& part : a.parts) {
        if (part.answering.Empty()) continue;
        answering.push_back({&a, &part});
        const Rect& d = part.drawn;
        const Rect& r = part.answering;
        EXPECT_TRUE(d.x1 - d.x0 >= kMinControlPixels && d.y1 - d.y0 >= kMinControlPixels)
            << a.what << " is too small to see or hit: " << d;
        EXPECT_TRUE(std::fabs(d.x0 - r.x0) <= kEdgeSlack && std::fabs(d.x1 - r.x1) <= kEdgeSlack &&
                    std::fabs(d.y0 - r.y0) <= kEdgeSlack && std::fabs(d.y1 - r.y1) <= kEdgeSlack)
            << a.what << " is drawn at " << d << " but answers at " << r;
      }
    for (size_t i = 0; i < answering.size(); ++i)
      for (size_t j = i + 1; j < answering.size(); ++j) {
        EXPECT_FALSE(answering[i].second->drawn.Overlaps(answering[j].second->drawn, 0.5f))
            << answering[i].first->what << " " << answering[i].second->drawn << " is drawn over "
            << answering[j].first->what << " " << answering[j].second->drawn;
        EXPECT_FALSE(answering[i].second->answering.Overlaps(answering[j].second->answering, 0.5f))
            << answering[i].first->what << " and " << answering[j].first->what << " answer at the same place";
      }
  }
  EXPECT_GT(pages, 20);
}

TEST_F(PageLayoutTest, EveryShippedTextIsTallEnoughToRead) {
  for (const auto& entry : manifest_) {
    if (!IsShippedPage(entry.first)) continue;
    LoadShown(entry.first);
    if (HasFatalFailure()) return;
    const PageRecord* p = PAG_Current();
    for (i32 i = 0; i < p->textCount; ++i) {
      const PageTextItem& t = p->texts[i];
      const f32 size = TextSize(t);
      if (t.hidden || size <= 0.0f) continue;
      EXPECT_GE(CapitalPixels(t.font, size), kMinCapitalPixels)
          << entry.first << " text " << i << " " << t.name << " at size " << size;
    }
  }
}

// The tutorial's info pages sit in the strip between the HUD's panels and stay drawn
// under the pages that open over a level (the pause page, the options opened from it,
// the completion page), so those pages end above the strip.
TEST_F(PageLayoutTest, PagesOverALevelEndAboveTheInfoStrip) {
  f32 stripTop = H;
  for (const auto& entry : manifest_) {
    if (entry.first.rfind("PAG_TUT", 0) != 0) continue;
    LoadShown(entry.first);
    if (HasFatalFailure()) return;
    for (const ItemLayout& a : Layout(entry.first)) stripTop = std::min(stripTop, a.drawn.y0);
  }
  ASSERT_LT(stripTop, H) << "no info pages";
  for (const std::string page : {"PAG_PAUSE", "PAG_OPTIONS", "PAG_COMPLETE"}) {
    LoadShown(page);
    if (HasFatalFailure()) return;
    for (const ItemLayout& a : Layout(page))
      EXPECT_LE(a.drawn.y1, stripTop) << a.what << " " << a.drawn << " reaches into the info strip from y " << stripTop;
  }
}

// A lone check box reads as one with its label only when it stands beside it; the
// options page's rows form columns of labels and controls and are left to the column.
TEST_F(PageLayoutTest, ALoneCheckBoxStandsBesideItsLabel) {
  constexpr f32 kMaxGapPixels = 40.0f;
  i32 checked = 0;
  for (const auto& entry : manifest_) {
    if (!IsShippedPage(entry.first)) continue;
    LoadShown(entry.first);
    if (HasFatalFailure()) return;
    const PageRecord* p = PAG_Current();
    i32 controls = 0;
    for (i32 i = 0; i < p->textCount; ++i)
      controls += !p->texts[i].hidden && (p->texts[i].buttonId == PAG_ROLE_CHECKBOX || p->texts[i].buttonId == PAG_ROLE_SLIDER);
    if (controls != 1) continue;
    const std::vector<ItemLayout> items = Layout(entry.first);
    for (const ItemLayout& box : items) {
      if (!box.widget || box.parts.empty()) continue;
      const ItemLayout* label = nullptr;  // the plain text on the box's row, to its left
      for (const ItemLayout& t : items)
        if (!t.widget && !t.panel && t.drawn.x1 <= box.drawn.x0 && t.drawn.Cy() > box.drawn.y0 && t.drawn.Cy() < box.drawn.y1 &&
            (!label || t.drawn.x1 > label->drawn.x1))
          label = &t;
      if (!label) continue;
      ++checked;
      EXPECT_LE(box.drawn.x0 - label->drawn.x1, kMaxGapPixels) << box.what << " " << box.drawn << " stands far from "
                                                              << label->what << " " << label->drawn;
    }
  }
  EXPECT_GT(checked, 0);
}

TEST_F(PageLayoutTest, NoOptionsControlSitsWhereThePointerLandsAfterADisplayChange) {
  LoadShown("PAG_OPTIONS");
  for (const ItemLayout& a : Layout("PAG_OPTIONS"))
    for (const Part& part : a.parts)
      EXPECT_FALSE(part.answering.Grown(4, 4).Contains(W * 0.5f, H * 0.5f)) << a.what << " " << part.answering;
}

TEST_F(PageLayoutTest, FolderNamesSitOnTheirIconsRowsInsideTheList) {
  LoadShown("PAG_MP3BROWSE");
  const std::vector<ItemLayout> items = Layout("PAG_MP3BROWSE");
  auto find = [&](const std::string& suffix) -> const ItemLayout* {
    for (const ItemLayout& l : items)
      if (l.what.size() >= suffix.size() && l.what.compare(l.what.size() - suffix.size(), suffix.size(), suffix) == 0)
        return &l;
    return nullptr;
  };
  const ItemLayout* box = find(" box");
  ASSERT_NE(box, nullptr);
  for (i32 n = 0; n < 4; ++n) {
    const ItemLayout* name = find(" entry" + std::to_string(n));
    const ItemLayout* icon = find(" icon" + std::to_string(n));
    ASSERT_TRUE(name && icon) << n;
    EXPECT_NEAR(name->drawn.Cy(), icon->drawn.Cy(), 3.0f) << "row " << n;
    EXPECT_GE(name->drawn.x1 - name->drawn.x0, kMinControlPixels) << "row " << n << " is a speck";
    EXPECT_GT(name->drawn.x0, icon->drawn.x1) << "row " << n;
    EXPECT_TRUE(name->drawn.Inside(box->drawn, 0.0f)) << "row " << n << " " << name->drawn << " in " << box->drawn;
    EXPECT_TRUE(icon->drawn.Inside(box->drawn, 0.0f)) << "row " << n << " " << icon->drawn << " in " << box->drawn;
  }
}

// The art the pages are drawn with, read from the build.
struct Texels {
  u32 width = 0, height = 0;
  std::vector<u8> bgra;
  const u8* At(u32 x, u32 y) const { return &bgra[(size_t(y) * width + x) * 4]; }
};
Texels BuiltArt(const std::string& folder, const std::string& id) {
  Texels out;
  const std::string bytes = ReadFile(fs::path(ZB_CONTENT_BUILD_DIR) / "content" / folder / (id + ".png"));
  D3dDecodedImage image;
  if (bytes.empty() || D3D_Failed(D3D_DecodeImage(reinterpret_cast<const u8*>(bytes.data()), u32(bytes.size()), &image)) ||
      image.format != u32(D3DFMT_A8R8G8B8))
    return out;
  out.width = image.width, out.height = image.height;
  out.bgra = image.bits;
  return out;
}

TEST(PageArt, TheDialogClothHidesWhatLiesUnderIt) {
  const Texels cloth = BuiltArt("textures", "TEX_WINDOWBACK");
  ASSERT_FALSE(cloth.bgra.empty());
  u32 seeThrough = 0;
  for (u32 y = 0; y < cloth.height; ++y)
    for (u32 x = 0; x < cloth.width; ++x) seeThrough += cloth.At(x, y)[3] != 255;
  EXPECT_EQ(seeThrough, 0u);
}

TEST(PageArt, TheSliderFillLightsOnlyTheInsideOfTheBar) {
  // The fill is laid over the first row of the bar art piece for piece; wherever the bar
  // is not solid, the fill must add nothing.
  const Texels fill = BuiltArt("art", "TEX_BAR"), bar = BuiltArt("art", "TEX_BUTTON");
  ASSERT_FALSE(fill.bgra.empty() || bar.bgra.empty());
  const f32 rowHeight = 0.33203125f * f32(bar.height);
  u32 spilled = 0;
  for (u32 y = 0; y < fill.height; ++y)
    for (u32 x = 0; x < fill.width; ++x) {
      const u8* f = fill.At(x, y);
      if (f[0] < 8 && f[1] < 8 && f[2] < 8) continue;
      const u32 bx = x * bar.width / fill.width;
      const u32 by = u32((f32(y) + 0.5f) / f32(fill.height) * rowHeight);
      spilled += bar.At(bx, by)[3] != 255;
    }
  EXPECT_EQ(spilled, 0u);
}

}  // namespace
