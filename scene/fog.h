// fog.h - the fog noise volume of the backdrops' fog.
#pragma once

// Makes the random noise volume and clears its drift offset.
void makeFogVolume();
