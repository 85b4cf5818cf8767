// fog.cpp - the fog noise volume.
#include "scene/fog.h"

// STAND-IN: the backdrops and fog module fills the noise volume here.
void makeFogVolume() {}
