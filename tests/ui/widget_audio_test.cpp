// The widgets' sounds on a real sample bank: one hover sound per approach, the select
// sound on a click or a press of a slider or check box, all in the interface group.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "audio/sound_fixture.h"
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

TEST_F(WidgetSounds, PressingASliderOrACheckBoxSelects) {
    f32 volume = 0.5f;
    i32 on = 0;
    for (int widget : {0, 1}) {
        std::memset(&g_Mouse, 0, sizeof g_Mouse);
        g_Mouse.x = g_Mouse.y = 0.5f;
        for (int i = 0; i < 10; ++i) {  // the hover sound has had its turn
            g_Mouse.leftPressed = g_Mouse.leftDown = i == 9;
            UI_BeginFrame();
            if (widget == 0) UI_Slider(&volume, "S", 0.5f, 0.5f, 0.2f, 0);
            else UI_CheckBox(&on, 0.5f, 0.5f, 1.0f);
        }
        const SoundVoice* v = SND_GetVoice(0);
        ASSERT_NE(v, nullptr) << widget;
        EXPECT_EQ(v->sample, SND_GetSample(select)) << widget;
        EXPECT_EQ(v->group, 1u);
    }
}

}  // namespace
