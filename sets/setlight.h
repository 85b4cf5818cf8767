// setlight.h - C3DSLight, one placed light of a set: a spot light that casts shadows through a
// renderer light (CMorvexLight) or an omni light that only lights vertices, with colour,
// attenuation, an optional animated light filter and blinking; with its record in the set file.
//
// Units: positions world units; angles radians (pitch, heading, bank); colour 0..255 per
// channel; times seconds; filter velocities and positions 16.16 texels (per second). Fatal
// reports name the operation ("C3DSLight::addFilter - too many filters (max is %d)", ...).
// Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>

#include "foundation/vecmath.h"
#include "sets/setcamera.h"

class CMorvexFilter;
class CMorvexLight;

constexpr int MAX_LIGHT_FILTERS = 32;
constexpr int LIGHT_FILTER_NAME_SIZE = 40;
constexpr int MAX_SET_LIGHTS = 200;
constexpr int DEFAULT_SHADOW_SIZE = 256;

enum ELightType : int32_t { eSpotLight = 0, eOmniLight = 1 };

// A light's screen rectangle from one camera: first and last column, first and last row.
struct SLightBox {
    int32_t x0, x1, y0, y1;
};

class C3DSLight {
public:
    // Sizes 256, times 1.0, lens 28, aspect and intensity 1.0, no filters, no attenuation.
    C3DSLight();

    // The light record (version gates from the reader). A camera number outside 0..249 in the
    // visibility list stops with "Invalid camera number in visiblilty list!"; more than 32
    // filters are refused. attenEndSquared and invAttenEnd follow attenEnd (infinite for 0).
    void read(CSetFileReader& reader);
    void write(std::FILE* file) const;
    // The light record of S3D scenes and .lc files (set editor, editors/sets/): the quoted
    // name, type, position, colour and the spot angles or omni attenuations. Reading starts
    // from the defaults; "Can't parse light from S3D file." and "Unknown light type!" are fatal.
    // The export writes a '"' of the name as '\'' (the reader ends the name at '"').
    void importS3D(std::FILE* file);
    void exportLC(std::FILE* file) const;
    // A new renderer light for a spot light: shadow buffers sizeX x sizeY ("C3DSLight::create -
    // Out of memory!" when that fails), blend mode 1 without filters, else blendFilter; position,
    // matrix, lens, filters from the filter cache, name. Owned by the caller.
    CMorvexLight* create();
    // Position, matrix and lens again, aspect word aspect x 65536 truncated, filter from the
    // intensity, timers reset, name; the light's own filter copy when moveFilter is set.
    void setup(CMorvexLight& renderLight);
    // The frame's step: filter timer and scroll (the 16.16 positions wrap around), blinking,
    // the set's lightsEnabled.
    void process(CMorvexLight* renderLight, int visibleNow);
    void advanceFilter(CMorvexLight* renderLight);
    void setFilterFrame(int32_t index, CMorvexLight* renderLight);
    void addFilter(const char* filterName, float time, int32_t parameter);
    // attenEndSquared and invAttenEnd from attenEnd.
    void deriveAttenuation();

    // Fields, in this order.
    int32_t type; // ELightType
    char name[SET_NAME_SIZE];
    CVector pos;
    CVector orient; // pitch, heading, bank
    float fov, aspect, intensity;
    uint8_t visible[MAX_SET_CAMERAS];
    SLightBox box[MAX_SET_CAMERAS];
    float colour[3];
    float attenStart, attenEnd;
    float attenEndSquared, invAttenEnd;
    float onTime, cycleTime;
    float blinkTimer;
    int32_t filterCount;
    int32_t blendFilter;
    char filterName[MAX_LIGHT_FILTERS][LIGHT_FILTER_NAME_SIZE];
    float filterTime[MAX_LIGHT_FILTERS];
    int32_t filterParam[MAX_LIGHT_FILTERS];
    CMorvexFilter* filters[MAX_LIGHT_FILTERS]; // from the filter cache, not owned
    int32_t moveFilter, filterVelX, filterVelY, filterPosX, filterPosY;
    int32_t sizeX, sizeY;
    int32_t filterFrame;
    float filterTimer;

private:
    void giveFilter(CMorvexLight* renderLight, int32_t x, int32_t y);
};
