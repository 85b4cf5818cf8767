// scanconvert.cpp - scan conversion state: the screen-space winding-test state.
#include "raster/scanconvert.h"

int32_t gScreenCullingState = 0;

void setScreenCullingState(int32_t state) { gScreenCullingState = state; }
