// Particle spawning and simulation: pending placements fire emitters, emitters emit
// particles by their curves, particles fly, spin, change colour and frame, start child
// emitters and die. Runs on the game's scaled frame time.
#pragma once
#include "core/maths.h"
#include "graphics/particles.h"

void PFX_Update(f32 dt);
// A curve of `count` keys at t; with randoms, a random point between the two curves.
f32 PFX_CurveValue(f32 t, i32 count, const f32* times, const f32* values, const f32* randoms);
Vec3 PFX_SpawnOffset(const EmitterInstance* emitter);
Vec3 PFX_SpawnVelocity(const EmitterInstance* emitter);
Vec3 PFX_RandomVector(f32 length);
void PFX_ParticleColour(const Particle* particle, i32* r, i32* g, i32* b, i32* a);
