// fireeffects.h - placeholders for the fire system's effect files in the sample folder: every
// texture its effects and the flame actor name (art/<name>.raw, 64 x 64 with its own palette
// art/<name>.act: a soft round blob tinted after the effect) and its effect models and the fuel
// can's "question.kfm" (models/<name>.kfm: one textured triangle each, keyframed model text
// version 8), so that a mission loads and draws its effects.
#pragma once

#include "sample/samplefiles.h"

void addFireEffects(SampleFiles& files);
