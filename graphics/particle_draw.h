// Particle drawing: every live particle becomes one camera-facing textured square,
// batched into its particle type's material for the material pass.
#pragma once

void PFX_DrawBillboards();
