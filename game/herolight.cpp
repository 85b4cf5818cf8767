// herolight.cpp - the hero light's one instance.
#include "game/herolight.h"

CMorvexLight gHeroLight(256, 256);

namespace {
// Off from the start: until the hero places it, it neither lights nor draws.
struct SHeroLightOff {
    SHeroLightOff() { gHeroLight.enabled = 0; }
} sHeroLightOff;
} // namespace
