// The sound commands SND and SOUND on a real sample bank: one-shot and looping voices,
// volumes and fades of the object's voice.
#include "audio/sound_fixture.h"
#include "scene/object.h"
#include "scene/script.h"

namespace {

// Bell and hum are loaded at volume 0.5. TearDown destroys objects before resetting the script,
// and frees the script texts only after the sound bank is gone.
class SoundCommands : public SoundBank {
 protected:
  void SetUp() override {
    SoundBank::SetUp();
    SCRIPT_Init();
    OBJ_InitLists();
    bell = Load("SND_BELL", 0.5f);
    hum = Load("SND_HUM", 0.5f);
  }
  void TearDown() override {
    OBJ_DestroyAll();
    SCRIPT_Reset();
    g_CurrentObject = nullptr;
    SoundBank::TearDown();
    for (std::string* s : texts) delete s;
  }
  // Runs "#ROUTINE R { body }" on a new object for one frame.
  SceneObject* Run(const std::string& body) {
    // Each routine text is kept on the heap until TearDown, so the pointer passed to OBJ_Create
    // stays valid for the whole test. Run returns after a single script update.
    texts.push_back(new std::string("#ROUTINE R { " + body + " }"));
    SceneObject* o = OBJ_Create(true, "DYNAMIC", &(*texts.back())[0], nullptr);
    SCRIPT_StartRoutine("R", o, nullptr);
    SCRIPT_Update();
    return o;
  }
  // Returns null when the handle names no voice. Handle 0 is read as the latest one-shot, as the
  // tests below check.
  const SampleSlot* Playing(SoundVoiceHandle h) {
    const SoundVoice* v = SND_GetVoice(h);
    return v ? v->sample : nullptr;
  }
  SampleId bell = 0, hum = 0;
  std::vector<std::string*> texts;
};

// SND and SOUND act alike. A second PLAYLOOP on the same object stops its first loop and takes
// over its voice.
TEST_F(SoundCommands, PlayStartsAOneShotOrTheObjectsOneLoop) {
  for (const char* command : {"SND", "SOUND"}) {
    SceneObject* o = Run(std::string(command) + "(PLAY, SND_BELL)");
    EXPECT_EQ(Playing(0), SND_GetSample(bell)) << command;
    EXPECT_EQ(o->voice, 0u) << "a one-shot is not the object's voice";
  }
  SceneObject* o = Run("SND(PLAYLOOP, SND_HUM)");
  const SoundVoiceHandle first = o->voice;
  EXPECT_EQ(Playing(first), SND_GetSample(hum));
  g_CurrentObject = o;
  SCRIPT_RunNow("SND(PLAYLOOP, SND_BELL)");
  EXPECT_EQ(Playing(first), nullptr) << "one looping voice per object";
  EXPECT_EQ(Playing(o->voice), SND_GetSample(bell));
  SceneObject* a = Run("SOUND(ATTACHLOOP, SND_HUM)");
  ASSERT_NE(a->voice, 0u) << "ATTACHLOOP loops on the object";
  EXPECT_EQ(Playing(a->voice), SND_GetSample(hum));
}

// VOLUME applies to the one-shot started just before it. FADEOUT sets a target of 0 over its time,
// and SETFADE sets endFadeTime. FADEUP starts from level 0 with a target of 1.
TEST_F(SoundCommands, VolumesAndFades) {
  Run("SOUND(SND_BELL, 0.25)");  // a sample's own name plays it, at the volume given
  ASSERT_EQ(Playing(0), SND_GetSample(bell));
  EXPECT_FLOAT_EQ(SND_GetVoice(0)->ownVolume, 0.25f);
  Run("SND(PLAY, SND_HUM) SND(VOLUME, 0.5)");
  EXPECT_FLOAT_EQ(SND_GetVoice(0)->ownVolume, 0.5f);
  SceneObject* o = Run("SND(PLAYLOOP, SND_HUM) SND(FADEOUT, 2) SND(SETFADE, 1.5)");
  SoundVoice* v = SND_GetVoice(o->voice);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->fadeTarget, 0.0f);
  EXPECT_EQ(v->fadeTime, 2.0f);
  EXPECT_EQ(v->endFadeTime, 1.5f);
  o = Run("SND(PLAYLOOP, SND_HUM) SND(FADEUP, 3)");
  v = SND_GetVoice(o->voice);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->fadeLevel, 0.0f) << "fades up from silence";
  EXPECT_EQ(v->fadeTarget, 1.0f);
  EXPECT_EQ(v->fadeTime, 3.0f);
}

}  // namespace
