// framelights.cpp - the frame's light lists beside the set: visible spot lights with their
// screen boxes, omni lights, dynamic lights, point lights and the extra point lights.
#include "sets/set.h"

CMorvexLight* visibleSpotList[MAX_SPOT_LIGHTS] = {};
SLightBox visibleSpotBox[MAX_SPOT_LIGHTS] = {};
int32_t visibleSpotCount = 0;
C3DSLight* omniList[MAX_OMNI_LIGHTS] = {};
int32_t omniCount = 0;
CMorvexLight* dynamicList[MAX_DYNAMIC_LIGHTS] = {};
int32_t dynamicCount = 0;
SPointLight pointLightList[MAX_POINT_LIGHTS];
int32_t pointLightCount = 0;
SPointLight extraPointList[MAX_POINT_LIGHTS];
int32_t extraPointCount = 0;
