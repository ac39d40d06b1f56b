// The widgets' sounds on a real sample bank: one hover sound per approach, the select
// sound on a click or a press of a slider, check box or arrow, all in the interface group.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "audio/sound_fixture.h"
#include "ui/dirlist.h"
#include "ui/page.h"
#include "ui/widget.h"

namespace {

struct WidgetSounds : SoundBank {
    std::set<u32> hovers, selects;
    SampleId hover = 0, select = 0;

    void SetUp() override {
        SoundBank::SetUp();
        hover = Load("SND_UIHOVER", 0.05f);
        select = Load("SND_UISELECT", 0.05f);
        std::memset(&g_Mouse, 0, sizeof g_Mouse);
        g_Time.frameSeconds = 1.0f / 60.0f;
        UI_InitSounds("SND_UIHOVER", "SND_UISELECT");
    }
    // One frame with a text button at the centre; notes the sound it started.
    void Frame(f32 x, bool left = false) {
        g_Mouse.x = x;
        g_Mouse.y = 0.5f;
        g_Mouse.leftPressed = left && !g_Mouse.leftDown;
        g_Mouse.leftDown = left;
        UI_BeginFrame();
        UI_TextButton(nullptr, 1, "Play", 0.5f, 0.5f, 0.2f, 0);
        if (SoundVoice* v = SND_GetVoice(0)) {
            EXPECT_EQ(v->group, 1u);
            EXPECT_EQ(v->ownVolume, 1.0f);  // full volume: the effects slider alone sets it
            (v->sample == SND_GetSample(hover) ? hovers : selects).insert(v->handle);
        }
    }
};

TEST_F(WidgetSounds, HoverSoundsOncePerApproachAndClickSelects) {
    ASSERT_NE(hover, 0);
    for (int i = 0; i < 10; ++i) Frame(0.5f);
    EXPECT_EQ(hovers.size(), 1u);
    // Off and straight back within a few frames: nothing more.
    for (int i = 0; i < 3; ++i) Frame(0.0f);
    for (int i = 0; i < 3; ++i) Frame(0.5f);
    EXPECT_EQ(hovers.size(), 1u);
    // A long rest away, then a new approach sounds again.
    for (int i = 0; i < 120; ++i) Frame(0.0f);
    Frame(0.5f);
    EXPECT_EQ(hovers.size(), 2u);
    Frame(0.5f, true);
    Frame(0.5f, false);
    EXPECT_EQ(selects.size(), 1u);
}

// A slider sounds the hover sound as the pointer comes and the select sound on a press;
// a check box and an arrow the select sound on a press.
TEST_F(WidgetSounds, SlidersCheckBoxesAndArrowsSound) {
    f32 volume = 0.5f;
    i32 on = 0;
    // The sample a widget started in this frame, if any.
    auto frame = [&](int widget, bool left) -> const SampleSlot* {
        g_Mouse.x = g_Mouse.y = 0.5f;
        g_Mouse.leftPressed = left && !g_Mouse.leftDown;
        g_Mouse.leftDown = left;
        UI_BeginFrame();
        const SoundVoice* before = SND_GetVoice(0);
        const u32 latest = before ? before->handle : 0;
        if (widget == 0) UI_Slider(&volume, "S", 0.5f, 0.5f, 0.2f, 0);
        else if (widget == 1) UI_CheckBox(&on, 0.5f, 0.5f, 1.0f);
        else UI_ImageButton(nullptr, 3, 6, 5, 0.5f, 0.5f, 0.06f, -1.0f, 0, 0, 0);
        const SoundVoice* v = SND_GetVoice(0);
        if (v) {
            EXPECT_EQ(v->group, 1u);
        }
        return v && v->handle != latest ? v->sample : nullptr;
    };
    EXPECT_EQ(frame(0, false), SND_GetSample(hover));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(frame(0, false), nullptr);
    EXPECT_EQ(frame(0, true), SND_GetSample(select));
    frame(0, false);
    frame(1, false);
    EXPECT_EQ(frame(1, true), SND_GetSample(select));
    frame(2, false);
    EXPECT_EQ(frame(2, true), SND_GetSample(select));
}

// Choosing a row of a list sounds the select sound, and so does grabbing its scroll bar.
TEST_F(WidgetSounds, ChoosingAListRowAndGrabbingItsThumbSelect) {
    static const char kList[] =
        "PIC \"simple\" 0.5 0.5 0.3 0.3\nONA box\nTXT \"\" 0.5 0.5 0.25 0.04\nONA entry0\n"
        "PIC \"simple\" 0.85 0.5 0.02 0.25\nONA sliderback\nPIC \"simple\" 0.85 0.3 0.02 0.03\nONA slider\n";
    PAG_ResetAll();
    PAG_Select(2);
    PAG_Parse(kList, sizeof kList - 1);
    LIST_Reset(2);
    LIST_Add(u"dir", "icon_dir", 1);
    LIST_Add(u"more", "icon_dir", 1);
    auto frame = [](f32 x, f32 y, bool down) {
        g_Mouse.x = x;
        g_Mouse.y = y;
        g_Mouse.leftPressed = g_Mouse.leftDown = down;
        UI_BeginFrame();
        UI_ListBox(2, false);
    };
    const PageTextItem* row = PAG_FindText("entry0", 2);
    ASSERT_NE(row, nullptr);
    frame(row->x, row->y, true);
    const SoundVoice* v = SND_GetVoice(0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->sample, SND_GetSample(select));
    EXPECT_EQ(std::u16string(g_DirList.selectedName), u"dir");
    const u32 chosen = v->handle;
    frame(row->x, row->y, false);
    const PagePictureItem* thumb = PAG_FindPicture("slider", 2);
    ASSERT_NE(thumb, nullptr);
    frame(thumb->x, thumb->y, true);
    EXPECT_EQ(g_DirList.dragging, 1);
    v = SND_GetVoice(0);
    ASSERT_NE(v, nullptr);
    EXPECT_NE(v->handle, chosen);
    EXPECT_EQ(v->sample, SND_GetSample(select));
    LIST_Reset(2);
    PAG_ResetAll();
    g_Mouse = {};
}

// An arrow sounds the hover sound as the pointer comes onto it.
TEST_F(WidgetSounds, ArrowSoundsAsThePointerComes) {
    g_Mouse.x = g_Mouse.y = 0.5f;
    UI_BeginFrame();
    UI_ImageButton(nullptr, 3, 6, 5, 0.5f, 0.5f, 0.06f, -1.0f, 0, 0, 0);
    const SoundVoice* v = SND_GetVoice(0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->sample, SND_GetSample(hover));
    g_Mouse = {};
}

}  // namespace
