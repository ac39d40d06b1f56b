// The MP3 player on files made by the lame encoder, played on the loopback device.
#include <filesystem>
#include <set>
#include <string>

#include "audio/sound_fixture.h"
#include "core/text16.h"
#include "platform/mci/mci.h"

namespace {

struct Mp3Player : SoundBank {
  std::string folder;
  void SetUp() override {
    SoundBank::SetUp();
    folder = dir.path + "/music";
    std::filesystem::create_directory(folder);
  }
  void Add(const char* name, f32 seconds = 0.3f) {
    ASSERT_TRUE(fixtures::MakeMp3(folder + "/" + name, seconds, 22050, 440.0f)) << name;
  }
  void Start(bool random) {
    Mp3PlayerState* s = MP3_State();
    STR16_Copy(s->folder, MP3_FOLDER_SIZE, PLAT_ToUtf16((folder + "/").c_str()).c_str());
    s->random = random ? 1 : 0;
    s->playing = 1;
    MP3_StartOnce();
  }
  std::string Current() {
    const std::string p = PLAT_ToUtf8(MP3_CurrentPath());
    return p.empty() ? p : p.substr(p.rfind('/') + 1);
  }
  void Next() {
    MP3_Stop();
    MP3_PlayNext();
  }
};

TEST_F(Mp3Player, PlaysInNameOrderAndStartsAgain) {
  Add("c.mp3");
  Add("a.MP3");
  Add("B.mp3");
  Add("notes.txt");
  Start(false);
  EXPECT_EQ("a.MP3", Current());
  EXPECT_GT(MP3_State()->length, 250);
  EXPECT_LT(MP3_State()->length, 400);
  // The track plays to its end on the mixer's clock, then the next one starts.
  for (int i = 0; i < 20 && Current() == "a.MP3"; ++i) {
    Render(0.05f);
    Frames(1);
  }
  EXPECT_EQ("B.mp3", Current());
  Next();
  EXPECT_EQ("c.mp3", Current());
  Next();
  EXPECT_EQ("a.MP3", Current());
}

TEST_F(Mp3Player, RandomOrderPlaysEveryTrackOncePerCycle) {
  Add("a.mp3");
  Add("b.mp3");
  Add("c.mp3");
  Start(true);
  std::set<std::string> cycle{Current()};
  Next();
  cycle.insert(Current());
  Next();
  cycle.insert(Current());
  EXPECT_EQ(3u, cycle.size());
}

TEST_F(Mp3Player, SkipKeyGoesToTheNextTrack) {
  Add("a.mp3", 2.0f);
  Add("b.mp3", 2.0f);
  Start(false);
  EXPECT_EQ("a.mp3", Current());
  Render(0.1f);
  Frames(1);
  EXPECT_EQ("a.mp3", Current());
  g_Keys.lastKey = 83;
  Frames(1);
  g_Keys.lastKey = 0;
  EXPECT_EQ("b.mp3", Current());
}

TEST_F(Mp3Player, JunkFileIsSkipped) {
  ASSERT_TRUE(fixtures::WriteFile(folder + "/0junk.mp3", std::vector<u8>(5000, 0x5A)));
  Add("a.mp3");
  Start(false);
  EXPECT_EQ("0junk.mp3", Current());
  EXPECT_EQ(0, MP3_State()->length);
  Frames(1);
  EXPECT_EQ("a.mp3", Current());
}

TEST_F(Mp3Player, EmptyFolderSwitchesThePlayerOff) {
  Start(false);
  EXPECT_FALSE(MP3_IsPlaying());
  EXPECT_EQ(nullptr, MP3_State()->window);
}

// The trailing slash goes from a folder, but the root folder stays the root: it is
// listed, and the folder the player keeps (and saves) is not emptied.
TEST_F(Mp3Player, OneTrailingSlashGoesButTheRootStays) {
  const struct {
    std::u16string given, kept;
  } cases[] = {{u"/", u"/"}, {u"/music/", u"/music"}, {u"/music//", u"/music/"}};
  Mp3PlayerState* s = MP3_State();
  for (const auto& c : cases) {
    STR16_Copy(s->folder, MP3_FOLDER_SIZE, c.given.c_str());
    s->playing = 1;
    MP3_Stop();
    s->started = 1;
    s->count = 0;
    MP3_PlayNext();
    EXPECT_EQ(c.kept, std::u16string(s->folder)) << PLAT_ToUtf8(c.given.c_str());
  }
}

TEST_F(Mp3Player, StreamIsHeardAtTheMusicVolumeAndStoppedBeforeTheDeviceGoes) {
  Add("a.mp3", 2.0f);
  SND_SetMusicVolume(0.5f);
  Start(false);
  Frames(1);
  loopback::Render(DS_CurrentDevice(), 4410);
  std::vector<f32> s = loopback::Render(DS_CurrentDevice(), 8820);
  const f32 rms = loopback::Rms(s, 0);
  // Music volume 0.5 is half the sine's level (less what the encoder takes off).
  EXPECT_NEAR(0.5f * 16383.0f / 32768.0f / 1.41421356f, rms, 0.02f);
  EXPECT_NEAR(loopback::Rms(s, 0), loopback::Rms(s, 1), 1e-3f);
  SND_SetMute(true);
  Frames(1);
  loopback::Render(DS_CurrentDevice(), 4410);  // the change reaches the mixer within a block
  s = loopback::Render(DS_CurrentDevice(), 4410);
  EXPECT_LT(loopback::Rms(s, 0), 1e-4f);
  SND_Destroy();
  EXPECT_EQ(nullptr, MP3_State()->window);
  ASSERT_TRUE(SND_Init());  // for the fixture's own tear-down
}

TEST(MediaWindow, FileThatDoesNotDecodeHasLengthZero) {
  fixtures::TempDir dir;
  ASSERT_TRUE(fixtures::WriteFile(dir.path + "/x.mp3", {'I', 'D', '3', 0, 0}));
  MciWindow* w = MCIWnd_Create(nullptr, nullptr, 0, PLAT_ToUtf16((dir.path + "/x.mp3").c_str()).c_str());
  ASSERT_NE(nullptr, w);
  EXPECT_EQ(0, MCIWnd_GetLength(w));
  MCIWnd_Play(w);
  EXPECT_EQ(0, MCIWnd_GetPosition(w));
  MCIWnd_Destroy(w);
  w = MCIWnd_Create(nullptr, nullptr, 0, u"/nonexistent/y.mp3");
  EXPECT_EQ(0, MCIWnd_GetLength(w));
  MCIWnd_Destroy(w);
}

}  // namespace
