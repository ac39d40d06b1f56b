// The MP3 player's settings file.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "audio/sound_fixture.h"
#include "core/files.h"
#include "core/log.h"
#include "core/text16.h"

namespace {

struct Mp3Settings : SoundBank {
  std::u16string Path(const char* name) { return PLAT_ToUtf16((dir.path + "/" + name).c_str()); }
  std::string Text(const char* name) {
    std::vector<u8> t = fixtures::ReadFile(dir.path + "/" + name);
    return std::string(t.begin(), t.end());
  }
};

// Loading a profile's settings file that does not exist yet clears the folder, turns playing off
// and writes a new file at once. The fixture already sets random to 1, so the random check only
// shows that the load leaves it on.
TEST_F(Mp3Settings, AProfileWithoutAFileGetsOneAtOnce) {
  // Playing is switched on first so that the later false check shows the load turned it off, not
  // that it was never on.
  MP3_State()->playing = 1;
  MP3_LoadSettingsFile(Path("Ann.Mp3").c_str());
  EXPECT_EQ(0, MP3_State()->folder[0]);
  EXPECT_EQ(1, MP3_State()->random);
  EXPECT_FALSE(MP3_IsPlaying());
  // The file just written spells out each switch that is on (DIR and RANDOM) and leaves out
  // PLAYING because it is off, then closes with END.
  const std::string text = Text("Ann.Mp3");
  EXPECT_NE(std::string::npos, text.find("DIR"));
  EXPECT_NE(std::string::npos, text.find("RANDOM"));
  EXPECT_EQ(std::string::npos, text.find("PLAYING"));
  EXPECT_NE(std::string::npos, text.find("END"));
}

TEST_F(Mp3Settings, FolderOfAnyLengthRoundTrips) {
  // "/home/player/" is 13 code units and each pass adds 2, so the loop stops at 301 and the resize
  // trims the final 'x', leaving 300 units that end in a non-ASCII é.
  std::u16string folder = u"/home/player/";
  while (folder.size() < 300) folder += u"\u00e9x";
  folder.resize(300);
  Mp3PlayerState* s = MP3_State();
  STR16_Copy(s->folder, MP3_FOLDER_SIZE, folder.c_str());
  s->random = 0;
  s->playing = 1;
  MP3_SaveSettingsFile(Path("Bob.Mp3").c_str());
  // Every field is changed between save and load, so each check below can only pass if the value
  // came back from the file.
  STR16_Copy(s->folder, MP3_FOLDER_SIZE, u"elsewhere");
  s->playing = 0;
  s->random = 1;
  MP3_LoadSettingsFile(Path("Bob.Mp3").c_str());
  EXPECT_EQ(folder, std::u16string(s->folder));
  EXPECT_EQ(0, s->random);
  EXPECT_TRUE(MP3_IsPlaying());
}

TEST_F(Mp3Settings, OnlyEndKeepsTheFolderAndTurnsSwitchesOff) {
  // A file with END alone, ended by CR LF, names no switch, so both switches read as off while the
  // folder in memory is kept.
  ASSERT_TRUE(fixtures::WriteFile(dir.path + "/Cy.Mp3", {'E', 'N', 'D', '\r', '\n'}));
  Mp3PlayerState* s = MP3_State();
  STR16_Copy(s->folder, MP3_FOLDER_SIZE, u"/music");
  s->random = 1;
  s->playing = 1;
  MP3_LoadSettingsFile(Path("Cy.Mp3").c_str());
  EXPECT_EQ(std::u16string(u"/music"), std::u16string(s->folder));
  EXPECT_EQ(0, s->random);
  EXPECT_FALSE(MP3_IsPlaying());
  // Words are known by their first three letters; anything else ends the reading.
  ASSERT_TRUE(fixtures::WriteFile(dir.path + "/Cy.Mp3", {'P', 'L', 'A', 'Y', ' ', 'R', 'A', 'N', ' ', 'X', ' ', 'D', 'I', 'R'}));
  // The previous load left random and playing both at 0, so seeing both on here shows that PLAY
  // and RAN were taken as PLAYING and RANDOM.
  MP3_LoadSettingsFile(Path("Cy.Mp3").c_str());
  EXPECT_TRUE(MP3_IsPlaying());
  EXPECT_EQ(1, s->random);
  EXPECT_EQ(std::u16string(u"/music"), std::u16string(s->folder));
}

// A DIR with no quoted folder after it leaves the folder; the word after it still counts.
TEST_F(Mp3Settings, DirWithoutAQuotedFolderKeepsTheFolder) {
  // DIR is followed by a bare word instead of a quoted folder, and that word is still read as a
  // switch.
  const std::string text = "DIR PLAYING END";
  ASSERT_TRUE(fixtures::WriteFile(dir.path + "/Di.Mp3", std::vector<u8>(text.begin(), text.end())));
  Mp3PlayerState* s = MP3_State();
  STR16_Copy(s->folder, MP3_FOLDER_SIZE, u"/music");
  // Playing starts off so that the check below can only pass if PLAYING was read after the bare
  // DIR.
  s->playing = 0;
  MP3_LoadSettingsFile(Path("Di.Mp3").c_str());
  EXPECT_EQ(std::u16string(u"/music"), std::u16string(s->folder));
  EXPECT_TRUE(MP3_IsPlaying());
}

// The player's settings live beside the current profile, as "<profile>.Mp3"; with no
// profile nothing is read or written.
TEST_F(Mp3Settings, TheSettingsFileIsNamedAfterTheProfile) {
  // Static storage lets the captureless lambda below reach the folder, because a lambda that
  // converts to a plain function pointer cannot capture.
  static std::u16string folder;
  folder = PLAT_ToUtf16(dir.path.c_str());
  // The hooks are global, so they are copied here and put back at the end of the test. EXPECT
  // failures do not abort the test, so the restore is always reached.
  const AppHooks saved = g_AppHooks;
  Mp3PlayerState* s = MP3_State();
  // The pass without a profile runs first. Its save must write nothing and its load must leave
  // "/elsewhere" and random 1 alone. The pass with a profile must then round-trip "/songs" and
  // random 0.
  for (bool profile : {false, true}) {
    // The unary + turns the lambda into a function pointer, so both branches of the conditional
    // have a pointer type that is compatible with nullptr.
    g_AppHooks.profileName = profile ? +[]() -> const char16_t* { return u"Dee"; } : nullptr;
    g_AppHooks.profileFolder = []() -> const char16_t* { return folder.c_str(); };
    STR16_Copy(s->folder, MP3_FOLDER_SIZE, u"/songs");
    s->random = 0;
    s->playing = 1;
    MP3_SaveSettings();
    // This relies on Text returning an empty string for a file that was never written.
    EXPECT_EQ(profile, !Text("Dee.Mp3").empty());
    STR16_Copy(s->folder, MP3_FOLDER_SIZE, u"/elsewhere");
    s->random = 1;
    MP3_LoadSettings();
    EXPECT_EQ(std::u16string(profile ? u"/songs" : u"/elsewhere"), std::u16string(s->folder)) << profile;
    EXPECT_EQ(profile ? 0 : 1, s->random) << profile;
  }
  // Playing was 1 when the profile pass saved, so its file must record PLAYING.
  EXPECT_NE(std::string::npos, Text("Dee.Mp3").find("PLAYING"));
  g_AppHooks = saved;
}

// A huge settings file (here sparse) costs no more than the data limit: its start is still
// read, the cut is logged once, and the file is left as it was.
TEST_F(Mp3Settings, AHugeFileIsReadOnlyUpToTheLimit) {
  const std::string text = "DIR \"/music\" PLAYING END";
  ASSERT_TRUE(fixtures::WriteFile(dir.path + "/Huge.Mp3", std::vector<u8>(text.begin(), text.end())));
  // 64 << 20 is 67108864 bytes. truncate grows the file to that size with zero bytes after the
  // short text at its start.
  const off_t huge = 64 << 20;
  ASSERT_EQ(truncate((dir.path + "/Huge.Mp3").c_str(), huge), 0);
  Mp3PlayerState* s = MP3_State();
  s->random = 1;
  // The log is opened around the load so that the cut message is written, and it is closed before
  // Log.txt is read back.
  LOG_Create();
  MP3_LoadSettingsFile(Path("Huge.Mp3").c_str());
  LOG_Close(false);
  EXPECT_EQ(std::u16string(u"/music"), std::u16string(s->folder));
  EXPECT_EQ(0, s->random);
  EXPECT_TRUE(MP3_IsPlaying());
  struct stat st;
  ASSERT_EQ(stat((dir.path + "/Huge.Mp3").c_str(), &st), 0);
  // An unchanged size shows that the loader neither rewrote nor shortened the oversized file.
  EXPECT_EQ(st.st_size, huge);
  const std::string log = Text("Log.txt");
  // With the sizes filled in, the message reads like "Only the first <limit> of 67108864 bytes of
  // "<dir>/Huge.Mp3" were read".
  const std::string cut = "Only the first " + std::to_string(FILE_DATA_READ_LIMIT) + " of " + std::to_string(huge) +
                          " bytes of \"" + dir.path + "/Huge.Mp3\" were read";
  const size_t at = log.find(cut);
  EXPECT_NE(at, std::string::npos) << log;
  // Searching again from just past the first match must fail, so the cut was logged exactly once.
  EXPECT_EQ(log.find(cut, at + 1), std::string::npos) << log;
}

}  // namespace
