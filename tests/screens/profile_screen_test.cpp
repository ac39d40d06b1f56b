// The profile screen's selection and confirmation pages, clicked where the pages put
// their buttons: deleting takes the profile's files with it, and "create" gives way at
// seven profiles.
#include "screen_fixture.h"
#include <sys/stat.h>

namespace {

class ProfileScreenTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    MakeArchive({"PAG_PISELECT", "PAG_PIDELETE", "PAG_PICREATE"});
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

}  // namespace
