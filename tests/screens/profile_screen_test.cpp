// The profile screen's selection and confirmation pages, clicked where the pages put
// their buttons: deleting takes the profile's files with it, "create" gives way at seven
// profiles, and a double click on a name chooses that player.
#include "screen_fixture.h"
#include <sys/stat.h>

#include <cmath>

namespace {

class ProfileScreenTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    MakeArchive({"PAG_PISELECT", "PAG_PIDELETE", "PAG_PICREATE", "PAG_MAINMENU"});
  }
  // No profiles and an empty profile folder.
  void FreshProfiles() {
    PLR_ResetAll();
    PLR_ResetPages();
    players.clear();
    TempDir::Remove(folder / "Players");
  }
  bool Has(const std::string& file) { return access((players + "/" + file).c_str(), F_OK) == 0; }
};

TEST_F(ProfileScreenTest, ConfirmedDeleteRemovesTheProfileAndItsFiles) {
  struct { const char* answer; bool removed; } cases[] = {{"no", false}, {"yes", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    FreshProfiles();
    ASSERT_NE(MakeProfile(u"Ann"), nullptr);
    ASSERT_NE(MakeProfile(u"Bob"), nullptr);  // current
    WriteFile(players + "/Bob.Mp3", "END");
    STATE_Set(STATE_PROFILES, false, false);
    Frame();
    Click(0, "delete");
    ASSERT_TRUE(PLR_DeletePending());
    Frame();
    ASSERT_NE(PAG_FindText("yes", 0), nullptr);  // the confirmation page
    Click(0, c.answer);
    EXPECT_FALSE(PLR_DeletePending());
    EXPECT_EQ(PLR_Count(), c.removed ? 1 : 2);
    EXPECT_EQ(Has("Bob.Plr"), !c.removed);
    EXPECT_EQ(Has("Bob.Mp3"), !c.removed);
    EXPECT_TRUE(Has("Ann.Plr"));
    ASSERT_NE(PLR_Current(), nullptr);
    EXPECT_EQ(std::u16string(PLR_Current()->name), c.removed ? u"Ann" : u"Bob");
  }
}

TEST_F(ProfileScreenTest, CreateGivesWayAtSevenProfiles) {
  const char16_t* names[] = {u"A", u"B", u"C", u"D", u"E", u"F", u"G"};
  for (i32 count : {6, 7}) {
    SCOPED_TRACE(count);
    FreshProfiles();
    for (i32 i = 0; i < count; i++) ASSERT_NE(MakeProfile(names[i]), nullptr);
    STATE_Set(STATE_PROFILES, false, false);
    Frame();
    const PageTextItem* create = PAG_FindText("create", 0);
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->inactive, count == 7);  // drawn greyed, answering no click
    Click(0, "create");
    EXPECT_EQ(PLR_Creating() != nullptr, count < 7);
    EXPECT_EQ(PLR_Count(), count < 7 ? count + 1 : count);
  }
}

// A click on another name makes that profile current; a second press soon after (a
// double click) also chooses it and goes on to the main menu, without the OK button.
TEST_F(ProfileScreenTest, DoubleClickOnANameChoosesThatPlayer) {
  for (bool twice : {false, true}) {
    SCOPED_TRACE(twice ? "double click" : "one click");
    FreshProfiles();
    ASSERT_NE(MakeProfile(u"Ann"), nullptr);
    ASSERT_NE(MakeProfile(u"Bob"), nullptr);  // current
    PAG_ResetAll();
    STATE_Set(STATE_PROFILES, false, false);
    Frame();
    const PageTextItem* name = PAG_FindText("name", 0);
    ASSERT_NE(name, nullptr);
    const f32 annY = name->y;  // the first line of the list
    ClickAt(0.5f, annY);
    ASSERT_NE(PLR_Current(), nullptr);
    EXPECT_EQ(std::u16string(PLR_Current()->name), u"Ann");
    EXPECT_EQ(g_Screen.state, STATE_PROFILES);
    if (twice) {
      g_Mouse.leftDown = g_Mouse.leftPressed = g_Mouse.doubleClick = 1;
      Frame();
      g_Mouse.leftDown = g_Mouse.leftPressed = g_Mouse.doubleClick = 0;
    }
    Frame();
    EXPECT_EQ(g_Screen.state, twice ? STATE_MAINMENU : STATE_PROFILES);
    EXPECT_EQ(std::u16string(PLR_Current()->name), u"Ann");
  }
}

// The selection page grows with the list: from one profile to the most there can be,
// its frames stay on the screen and apart, every name lies inside the list's frame and
// no two names answer the mouse at the same height.
TEST_F(ProfileScreenTest, SelectionPageKeepsTheWholeListTidyUpToSevenProfiles) {
  constexpr f32 kStud = 0.027f;   // the window frame's corner studs reach past its edge
  constexpr f32 kInset = 0.047f;  // and its edge line reaches inside
  constexpr f32 kHover = 0.025f;  // a name answers this far above and below its line
  const char16_t* names[] = {u"A", u"B", u"C", u"D", u"E", u"F", u"G"};
  for (i32 count : {1, 4, 7}) {
    SCOPED_TRACE(count);
    FreshProfiles();
    for (i32 i = 0; i < count; i++) ASSERT_NE(MakeProfile(names[i]), nullptr);
    PAG_ResetAll();  // the page is laid out for the count when it is loaded
    STATE_Set(STATE_PROFILES, false, false);
    Frame();
    const PageRecord* page = PAG_Slot(0);
    const PageTextItem* name = PAG_FindText("name", 0);
    const PagePictureItem* list = PAG_FindPicture("box1", 0);
    ASSERT_TRUE(page && name && list);
    for (i32 i = 0; i < page->pictureCount; i++) {
      const PagePictureItem& a = page->pictures[i];
      EXPECT_GE(a.y - a.halfH - kStud, 0.0f) << a.name;
      EXPECT_LE(a.y + a.halfH + kStud, 1.0f) << a.name;
      for (i32 j = i + 1; j < page->pictureCount; j++) {
        const PagePictureItem& b = page->pictures[j];
        EXPECT_GE(std::fabs(a.y - b.y), a.halfH + b.halfH + 2 * kStud) << a.name << " runs into " << b.name;
      }
    }
    for (i32 i = 0; i < page->textCount; i++) {
      const PageTextItem& t = page->texts[i];
      EXPECT_GE(t.y - t.halfH, 0.0f) << t.name;
      EXPECT_LE(t.y + t.halfH, 1.0f) << t.name;
    }
    const f32 step = name->sizeY * 0.075f;
    EXPECT_GE(step, 2 * kHover) << "neighbouring names answer at the same height";
    for (i32 i = 0; i < count; i++) {
      const f32 y = name->y + (f32)i * step;
      EXPECT_GE(y - kHover, list->y - list->halfH + kInset) << "name " << i;
      EXPECT_LE(y + kHover, list->y + list->halfH - kInset) << "name " << i;
    }
  }
}

// "Select" with a current profile leads to the main menu.
TEST_F(ProfileScreenTest, SelectLeadsToTheMainMenu) {
  MakeArchive({"PAG_PISELECT", "PAG_MAINMENU"});
  FreshProfiles();
  ASSERT_NE(MakeProfile(u"Ann"), nullptr);
  STATE_Set(STATE_PROFILES, false, false);
  Frame();
  Click(0, "select");
  EXPECT_EQ(g_Screen.state, STATE_MAINMENU);
}

}  // namespace
