// Particle-definition parser on arbitrary bytes; accepted effects are run briefly.
#include <cstddef>
#include <cstdint>

#include "core/memory.h"
#include "graphics/particle_update.h"
#include "graphics/particles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Kept static across runs; PFX_Parse fills it, and a refused input returns before anything is
  // started.
  static EffectDefinition d;
  if (!PFX_Parse(data, u32(size), &d, nullptr)) return 0;
  PFX_Init();
  const Vec3 p = {0, 0, 0}, dir = {0, 1, 0}, up = {0, 0, 1};
  PFX_Start(&d, &p, &dir, &up);
  // Twenty steps of 0.05 seconds run the effect for one second.
  for (int i = 0; i < 20; ++i) PFX_Update(0.05f);
  PFX_FreeInstances();
  // The parsed curves are freed only after the instances are released.
  MEM_Free(d.curveData, "PFX Curves");
  return 0;
}
