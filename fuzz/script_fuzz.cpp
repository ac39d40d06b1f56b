// Script texts of any content run as a routine of an object for a few frames, and as
// property keywords: every reader must stay inside the text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/maths.h"
#include "core/memory.h"
#include "core/random.h"
#include "core/timing.h"
#include "graphics/screenfx.h"
#include "scene/leech.h"
#include "scene/object.h"
#include "scene/puppet.h"
#include "scene/script.h"
#include "scene/strand.h"
#include "scene/trans.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  static bool started = false;
  if (!started) {
    MATRIX_InitIdentity();
    MEM_F_Init();
    started = true;
  }
  SCRIPT_Init();
  OBJ_InitLists();
  LEECH_Init();
  TRANS_Reset();
  FX_Init();
  RAND_Seed(1);
  g_Time.gameSeconds = 0.02f;
  // An exact-size copy with its NUL, so that any read past the text is caught.
  char* text = static_cast<char*>(MEM_Alloc((u32)size + 1, "script fuzz"));
  std::memcpy(text, data, size);
  text[size] = 0;
  SceneObject* o = OBJ_Create(true, "DYNAMIC", text, nullptr);
  SceneObject* other = OBJ_Create(true, "ATTACHMENT", text, nullptr);
  (void)other;
  // The text as a routine body and as the object's property text.
  SCRIPT_AllocRoutine(text, "FUZZ", o);
  SCRIPT_StartRoutine("R", o, nullptr);
  g_CurrentObject = o;
  SCRIPT_RunNow(text);
  for (int f = 0; f < 8; ++f) {
    SCRIPT_Update();
    TRANS_UpdateAll();
    LEECH_UpdateAll(true);
    OBJ_RunRoutines(false);
    LEECH_UpdateAll(false);
    PUP_UpdateAll();
    STRAND_DrawAll();
    BEAM_DrawAll();
  }
  OBJ_DestroyAll();
  SCRIPT_Reset();
  FX_ResetAll();
  MEM_Free(text, "script fuzz");
  return 0;
}
