// Typed toggle codes: the word switches the level map's open-all flag on and off, and a
// wrong key means starting again from the first key.
#include "core/input.h"
#include "core/timing.h"
#include "screens/codes.h"
#include <gtest/gtest.h>
#include <string>

namespace {

class CodesTest : public testing::Test {
 protected:
  void SetUp() override {
    CODES_Reset();
    savedTime = g_Time;
    g_Time.gameSeconds = 0.0f;  // the notice fades on game time while the word is typed
  }
  void TearDown() override {
    CODES_Reset();
    g_Time = savedTime;
  }
  void Type(const std::string& keys) {
    for (char k : keys) {
      g_Keys.lastKey = k;
      CODES_Update();
    }
    g_Keys.lastKey = 0;
  }
  TimeState savedTime;
};

TEST_F(CodesTest, WordSwitchesTheFlagOnThenOff) {
  const std::string word = CODES_Word(0);
  ASSERT_EQ(word.size(), 6u);
  Type(word);
  EXPECT_EQ(g_MapOpenAllModes, 1);
  EXPECT_EQ(std::string(CODES_Notice()), word + " : ON");
  Type(word);
  EXPECT_EQ(g_MapOpenAllModes, 0);
  EXPECT_EQ(std::string(CODES_Notice()), word + " : OFF");
}

TEST_F(CodesTest, WrongKeyRestartsAndDoesNotCountAsTheFirst) {
  const std::string word = CODES_Word(0);
  Type(word.substr(0, 3) + "#" + word.substr(3));  // broken in the middle
  EXPECT_EQ(g_MapOpenAllModes, 0);
  // The first key typed as the mismatch is no start: the word still needs all six.
  Type(word.substr(0, 2) + word.substr(0, 1) + word.substr(1));
  EXPECT_EQ(g_MapOpenAllModes, 0);
  Type(word);
  EXPECT_EQ(g_MapOpenAllModes, 1);
}

TEST_F(CodesTest, NoticeFadesOnGameTime) {
  Type(CODES_Word(0));
  g_Time.gameSeconds = 0.0f;  // paused: it stays
  CODES_Update();
  EXPECT_EQ(CODES_NoticeTimer(), 1.0f);
  g_Time.gameSeconds = 1.0f;
  CODES_Update();
  CODES_Update();
  EXPECT_EQ(CODES_NoticeTimer(), 0.0f);
  EXPECT_EQ(std::string(CODES_Notice()), "");
}

}  // namespace
