// Sound failures as the log tells them: each case runs in a child process with the
// log open (reports and fatal reports are once-per-run states), and the parent reads
// the lines it left.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "audio/sound.h"
#include "core/error.h"
#include "core/files.h"
#include "core/log.h"
#include "platform/dsound/dsound.h"
#include "support/audio_fixtures.h"
#include "support/loopback.h"

namespace {

// Reads the whole file in 4096-byte chunks. A file that cannot be opened yields an empty string.
std::string ReadText(const std::string& path) {
  std::string out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
  }
  return out;
}

// A whole log line ends with the text (after the time and any report title).
bool HasLine(const std::string& log, const std::string& text) {
  // A match counts only when it runs to the end of the log or to a CR or LF. For example, "Loading
  // SND_O" does not match the line "SND : Loading SND_ONE".
  for (size_t at = log.find(" : " + text); at != std::string::npos; at = log.find(" : " + text, at + 1)) {
    const size_t end = at + 3 + text.size();
    if (end == log.size() || log[end] == '\r' || log[end] == '\n') return true;
  }
  return false;
}

// Each block holds 4000 zero bytes at 22050 Hz and 16 bits. Only the channel count varies, which
// lets a case pick a count the device refuses.
std::vector<u8> Wav(u32 channels) { return fixtures::MakeWav(std::vector<u8>(4000, 0), 22050, channels, 16); }

class SoundFailuresDeathTest : public ::testing::Test {
 protected:
  // Runs the case in a child with fresh folders and returns the log it wrote.
  std::string LogOf(void (*scenario)()) {
    // EXPECT_EXIT runs the block in a child process, so setenv, chdir and the once-per-run report
    // state never reach the parent or the next case. _exit(2) on a failed chdir makes the
    // exit-code check fail.
    EXPECT_EXIT(
        {
          setenv("XDG_DATA_HOME", (dir.path + "/share").c_str(), 1);
          setenv("XDG_CONFIG_HOME", (dir.path + "/config").c_str(), 1);
          if (chdir(dir.path.c_str()) != 0) _exit(2);
          APP_InitPaths("Zembricks");
          scenario();
          LOG_Close(false);
          _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // The parent reads the log from the data folder that the child derived from XDG_DATA_HOME
    // under dir.
    return ReadText(dir.path + "/share/Ostlewick/Zembricks/Log.txt");
  }
  fixtures::TempDir dir;
};

TEST_F(SoundFailuresDeathTest, EachFailureLeavesItsLine) {
  // The error texts are taken from ERROR_DXText itself, so the expected lines use the same wording
  // the child logs.
  const std::string noDriver = ERROR_DXText(DSERR_NODRIVER), badFormat = ERROR_DXText(DSERR_BADFORMAT);
  const struct {
    const char* what;
    void (*scenario)();
    std::vector<std::string> lines;
  } cases[] = {
      {"no sound device",
       [] {
         // With DS_NO_DEVICE set, SND_Init fails at device creation, which logs both the DSU01
         // report and the manager failure.
         DS_SetLoopback(DS_NO_DEVICE);
         SND_Init();
       },
       {"DSU01 : DirectSoundCreate8 : " + noDriver, "Failed to Initialise SoundManager : " + noDriver}},
      {"a sample the device cannot play",
       [] {
         DS_SetLoopback(loopback::kRate);
         SND_Init();
         // Three channels pass the header check because the count is not zero, so the refusal
         // comes from the device at CreateSoundBuffer.
         const std::vector<u8> wav = Wav(3);
         SND_Load("SND_THREE", wav.data(), (u32)wav.size());
       },
       {"SND : Loading SND_THREE", "DSU09 : CreateSoundBuffer : " + badFormat}},
      {"a block too short for its header",
       [] {
         DS_SetLoopback(loopback::kRate);
         SND_Init();
         // A 20-byte block is shorter than the 44-byte header, so the load fails before the device
         // is asked.
         const u8 shortBlock[20] = {'R', 'I', 'F', 'F'};
         SND_Load("SND_SHORT", shortBlock, sizeof shortBlock);
       },
       {"Failed to CreateFromMemory : " + badFormat}},
      {"a play while the device is gone, before the update notices",
       [] {
         DS_SetLoopback(loopback::kRate);
         SND_Init();
         const std::vector<u8> wav = Wav(1);
         const SampleId id = SND_Load("SND_ONE", wav.data(), (u32)wav.size());
         // The device is dropped with no SND_Update afterwards, so the bank does not yet know and
         // the failure surfaces at post-play.
         DS_SimulateDisconnect(DS_CurrentDevice());
         SND_Play(id, false, -1.0f, 1.0f, 0.0f);
       },
       {"SND : Failed to post-play sample SND_ONE (" + noDriver + ")"}},
      {"the device unplugged",
       [] {
         DS_SetLoopback(loopback::kRate);
         SND_Init();
         DS_SimulateDisconnect(DS_CurrentDevice());
         // Here the update runs after the disconnect and notices the loss, which turns sound off.
         SND_Update();
       },
       {"SND : Sound device lost, sound off"}},
  };
  // Each case gets its own child and its own log, so a report logged once in one case cannot hide
  // the same report in another.
  for (const auto& c : cases) {
    const std::string log = LogOf(c.scenario);
    for (const std::string& line : c.lines)
      EXPECT_TRUE(HasLine(log, line)) << c.what << ": " << line << "\n" << log;
  }
}

}  // namespace
