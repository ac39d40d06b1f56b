// The sound-device utility classes when the device fails: the report lines a maintainer
// reads in the log, the result each call returns, and whether the run goes on.
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "audio/dsutil.h"
#include "audio/failure_log.h"
#include "platform/dsound/dsound.h"

#include "support/sanitized.h"

namespace {

DsWaveFormat Pcm(u16 channels, u32 rate, u16 bits) {
  // Bytes per frame of samples: 16-bit mono gives 2, and 12-bit truncates to 1 per channel. The
  // average rate is that value times the sample rate, 44100 for 16-bit mono at 22050.
  const u16 align = (u16)(bits / 8 * channels);
  return DsWaveFormat{DS_FORMAT_PCM, channels, rate, align * rate, align, bits, 0};
}

// The 64 bytes, all 0x11, that every sample in these cases is built from.
const std::vector<u8> kPcm(64, 0x11);

// A device and one sample of 64 bytes with `count` buffers, built without a failure.
struct Rig {
  SoundManager manager;
  Sound* sound = nullptr;
  // Returns false if either the device or the sample fails to build, so a case that calls it
  // returns false and does not reach its failing step.
  bool Make(u32 count) {
    if (manager.Initialise(nullptr, DSSCL_PRIORITY, 2, 44100, 16) != DS_OK) return false;
    const DsWaveFormat f = Pcm(1, 22050, 16);
    return manager.CreateFromMemory(&sound, kPcm.data(), (u32)kPcm.size(), &f, 0x80E8, DsGuid{}, count) == DS_OK &&
           sound;
  }
  ~Rig() { delete sound; }
};

using DsUtilDeathTest = FailureLogDeathTest;

// Each case runs in Run with false, for a start-up failure the run survives, and the logged sound
// lines must match exactly and in order; SCOPED_TRACE names the failing case.
TEST_F(DsUtilDeathTest, StartUpFailuresAreReportedAndTheRunGoesOn) {
  const struct {
    const char* what;
    std::function<bool()> body;
    std::vector<std::string> lines;
  } cases[] = {
      {"no output device",
       [] {
         DS_SetLoopback(DS_NO_DEVICE);
         SoundManager m;
         return m.Initialise(nullptr, DSSCL_PRIORITY, 2, 44100, 16) == DSERR_NODRIVER && !m.device;
       },
       {"Zembricks Report : DSU01 : DirectSoundCreate8 : DSERR_NODRIVER"}},
      {"primary format refused",
       [] {
         SoundManager m;
         // A 12-bit primary format is expected to log the SetFormat failure and then the summary
         // line.
         return m.Initialise(nullptr, DSSCL_PRIORITY, 2, 44100, 12) == DSERR_BADFORMAT;
       },
       {"Zembricks Report : DSU04 : SetFormat : DSERR_BADFORMAT",
        "Zembricks Report : DSU40 : Failed to set Primary Buffer Format"}},
      {"output lost before the primary buffer",
       [] {
         SoundManager m;
         if (m.Initialise(nullptr, DSSCL_PRIORITY, 2, 44100, 16) != DS_OK) return false;
         // The device is disconnected after a good start, so setting the primary format again
         // fails when its buffer is created.
         DS_SimulateDisconnect(m.device);
         return m.SetPrimaryBufferFormat(2, 44100, 16) == DSERR_NODRIVER;
       },
       {"Zembricks Report : DSU03 : CreateSoundBuffer : DSERR_NODRIVER"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Run(c.body, false);
    EXPECT_EQ(c.lines, SoundLines());
  }
}

TEST_F(DsUtilDeathTest, SampleFailuresAreFatal) {
  const struct {
    const char* what;
    std::function<bool()> body;
    std::vector<std::string> lines;
  } cases[] = {
      {"sample format refused",
       [] {
         SoundManager m;
         if (m.Initialise(nullptr, DSSCL_PRIORITY, 2, 44100, 16) != DS_OK) return false;
         // The device starts well; only the sample's 12-bit format is refused.
         const DsWaveFormat f = Pcm(1, 22050, 12);
         Sound* s = nullptr;
         return m.CreateFromMemory(&s, kPcm.data(), (u32)kPcm.size(), &f, 0x80E8, DsGuid{}, 5) == DSERR_BADFORMAT &&
                !s;
       },
       {"Zembricks Report : DSU09 : CreateSoundBuffer : DSERR_BADFORMAT"}},
      {"more copies than the mixer has voices",
       [] {
         SoundManager m;
         if (m.Initialise(nullptr, DSSCL_PRIORITY, 2, 44100, 16) != DS_OK) return false;
         const DsWaveFormat f = Pcm(1, 22050, 16);
         Sound* s = nullptr;
         // Asking for 5000 copies is expected to fail during duplication, with no sample returned.
         return m.CreateFromMemory(&s, kPcm.data(), (u32)kPcm.size(), &f, 0x80E8, DsGuid{}, 5000) ==
                    DSE_OUTOFMEMORY &&
                !s;
       },
       {"Zembricks Report : DSU10 : DuplicateSoundBuffer : E_OUTOFMEMORY"}},
      {"lock past the buffer's memory",
       [] {
         Rig r;
         if (!r.Make(1)) return false;
         // The size claims 128 bytes over 64 real ones, so the lock goes past the buffer; it is
         // restored before Rig deletes the sound.
         r.sound->bufferSize = 128;
         const bool ok = r.sound->FillBufferWithSound(r.sound->buffers[0], false) == DSE_INVALIDARG;
         r.sound->bufferSize = 64;
         return ok;
       },
       {"Zembricks Report : DSU16 : Lock : E_INVALIDARG"}},
      {"reader without data",
       [] {
         Rig r;
         if (!r.Make(1)) return false;
         r.sound->wave->data = nullptr;
         return r.sound->FillBufferWithSound(r.sound->buffers[0], false) == DSE_NOTINITIALIZED;
       },
       {"Zembricks Report : DSU17 : Read : CO_E_NOTINITIALIZED"}},
      // The restore's own report (DSU22) would come second; a run shows its first fatal only.
      {"device gone under a sample",
       [] {
         Rig r;
         if (!r.Make(5)) return false;
         // The device is released and nulled under a sample with 5 copies, so the status query on
         // the copies fails first.
         DS_Release(r.manager.device);
         r.manager.device = nullptr;
         DsBuffer* out = nullptr;
         return r.sound->PrepareFreeBuffer(&out) == DSERR_NODRIVER;
       },
       {"Zembricks Report : DSU20 : GetStatus : DSERR_NODRIVER"}},
      {"sample without a buffer",
       [] {
         DsBuffer* none = nullptr;
         WaveFile* w = new WaveFile;
         w->OpenMemory(kPcm.data(), (u32)kPcm.size(), Pcm(1, 22050, 16));
         // The sample is built with one copy whose buffer is null, so no free buffer can be found
         // and out stays null.
         Sound s(&none, (u32)kPcm.size(), 1, w);
         DsBuffer* out = nullptr;
         return s.PrepareFreeBuffer(&out) == DSE_FAIL && !out;
       },
       {"Zembricks Report : DSU21 : GetFreeBuffer : E_FAIL"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // true here, where each failure is expected to be fatal.
    Run(c.body, true);
    EXPECT_EQ(c.lines, SoundLines());
  }
}

// A sample whose array of copies cannot be had is out of memory; nothing is built on a
// missing array.
TEST_F(DsUtilDeathTest, CopiesWithoutMemoryAreOutOfMemory) {
  const auto create = [](u32 count) {
    SoundManager m;
    if (m.Initialise(nullptr, DSSCL_PRIORITY, 2, 44100, 16) != DS_OK) return false;
    const DsWaveFormat f = Pcm(1, 22050, 16);
    Sound* s = nullptr;
    return m.CreateFromMemory(&s, kPcm.data(), (u32)kPcm.size(), &f, 0x80E8, DsGuid{}, count) == DSE_OUTOFMEMORY &&
           !s;
  };
  // An array larger than the allocator's sizes.
  Run([&] { return create(0x20000000u); }, false);
  EXPECT_EQ(std::vector<std::string>{}, SoundLines());
#ifdef ZB_SANITIZED
  GTEST_SKIP() << "the address space cannot be capped under the sanitizer";
#else
  // The allocation itself fails: the allocator's report, then the result.
  Run(
      [&] {
        unsigned long pages = 0;
        // The first field of statm is the process size in pages. The cap is that size plus 1 GiB,
        // too small for the request below. If statm cannot be read or the cap cannot be set, the
        // case returns false.
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
          if (std::fscanf(f, "%lu", &pages) != 1) pages = 0;
          std::fclose(f);
        }
        rlimit cap{};
        getrlimit(RLIMIT_AS, &cap);
        cap.rlim_cur = (rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE) + ((rlim_t)1 << 30);
        if (pages == 0 || setrlimit(RLIMIT_AS, &cap) != 0) return false;
        // 0x1FFFFFFF pointers of 8 bytes each is 4294967288 bytes, the Size the allocator's report
        // must show.
        return create(0x1FFFFFFFu);  // 4 GB of pointers
      },
      true);
  EXPECT_EQ(std::vector<std::string>{"Zembricks Report : No Memory : ME1 : Size 4294967288 : Caller \"CreateFromMemory\""},
            SoundLines());
#endif
}

}  // namespace
