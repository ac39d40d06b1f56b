// The sample bank when the sound device fails: what it logs, what it returns, and
// whether the run goes on in silence or stops with a fatal report.
#include <vector>

#include "audio/dsutil.h"
#include "audio/failure_log.h"
#include "audio/sound.h"
#include "platform/dsound/dsound.h"

namespace {

// A sample block whose header says `channels` and `bits`, with 64 playable bytes.
std::vector<u8> Wav(u32 channels, u32 bits) { return fixtures::MakeWav(std::vector<u8>(72, 0), 22050, channels, bits); }

const std::vector<std::string> kStarted = {"SND : Creating Sound Manager", "SND : Initalising Sound Manager",
                                           "SND : Initialising Music"};

std::vector<std::string> Started(std::vector<std::string> more) {
  std::vector<std::string> all = kStarted;
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

using SoundDeathTest = FailureLogDeathTest;

TEST_F(SoundDeathTest, NoDeviceIsReportedAndSoundStaysOff) {
  Run(
      [] {
        DS_SetLoopback(DS_NO_DEVICE);
        const bool ok = !SND_Init() && SND_IsSoundOff();
        std::vector<u8> wav = Wav(1, 16);
        return ok && SND_Load("SND_A", wav.data(), (u32)wav.size()) == 0;
      },
      false);
  const std::vector<std::string> expected = {
      "SND : Creating Sound Manager", "SND : Initalising Sound Manager",
      "Zembricks Report : DSU01 : DirectSoundCreate8 : DSERR_NODRIVER",
      "Zembricks Report : Failed to Initialise SoundManager : DSERR_NODRIVER"};
  EXPECT_EQ(expected, SoundLines());
}

TEST_F(SoundDeathTest, SampleThatCannotBeMadeIsFatal) {
  const struct {
    const char* what;
    u32 channels, bits;
    std::vector<std::string> lines;
  } cases[] = {
      // Refused by the header check before the device sees it.
      {"no channels", 0, 16, Started({"Zembricks Report : Failed to CreateFromMemory : DSERR_BADFORMAT"})},
      // The device's own report comes first; the bank's second one is not shown.
      {"12 bits", 1, 12, Started({"SND : Loading SND_ODD", "Zembricks Report : DSU09 : CreateSoundBuffer : DSERR_BADFORMAT"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const u32 channels = c.channels, bits = c.bits;
    Run(
        [channels, bits] {
          if (!SND_Init()) return false;
          std::vector<u8> wav = Wav(channels, bits);
          return SND_Load("SND_ODD", wav.data(), (u32)wav.size()) == 0 && SND_FindSample("SND_ODD") == 0;
        },
        true);
    EXPECT_EQ(c.lines, SoundLines());
  }
}

TEST_F(SoundDeathTest, LostBufferThatCannotBeRefilledFailsThePlay) {
  Run(
      [] {
        if (!SND_Init()) return false;
        std::vector<u8> wav = Wav(1, 16);
        const SampleId id = SND_Load("SND_TITLE", wav.data(), (u32)wav.size());
        if (!id) return false;
        Sound* s = SND_GetSample(id)->sound;
        DS_SimulateBufferLoss(s->buffers[0]);
        s->bufferSize += 8;  // the refill's lock reaches past the buffer
        const bool ok = SND_Play(id, false, -1.0f, 1.0f, 0.0f) == 0 && SND_GetVoice(0) == nullptr;
        s->bufferSize -= 8;
        return ok;
      },
      true);
  EXPECT_EQ(Started({"SND : Loading SND_TITLE", "Zembricks Report : DSU16 : Lock : E_INVALIDARG",
                     "SND : Failed to pre-play sample SND_TITLE (E_INVALIDARG)"}),
            SoundLines());
}

TEST_F(SoundDeathTest, PlayOnALostOutputIsLoggedAndSoundGoesOff) {
  Run(
      [] {
        if (!SND_Init()) return false;
        std::vector<u8> wav = Wav(1, 16);
        const SampleId id = SND_Load("SND_A", wav.data(), (u32)wav.size());
        if (!id) return false;
        DS_SimulateDisconnect(DS_CurrentDevice());
        const bool ok = SND_Play(id, true, -1.0f, 1.0f, 0.0f) == 0;
        SND_Update();
        return ok && SND_IsSoundOff();
      },
      false);
  EXPECT_EQ(Started({"SND : Loading SND_A", "SND : Failed to post-play sample SND_A (DSERR_NODRIVER)",
                     "SND : Sound device lost, sound off"}),
            SoundLines());
}

}  // namespace
