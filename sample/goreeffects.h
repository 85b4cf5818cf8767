// goreeffects.h - placeholders for the blood system's textures in the sample folder (art/<name>.raw,
// 64 x 64, each with its own palette art/<name>.act, a ramp from black to white that the blood's
// vertex colour tints): the droplets' 4 x 4 picture grid, the floor splats, the wall splats'
// running drips, the spreading pools and the footprint, so that a mission loads and draws its
// blood.
#pragma once

#include "sample/samplefiles.h"

void addGoreEffects(SampleFiles& files);
