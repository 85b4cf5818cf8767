// kfmcram.h - the texture packer's calls that CKeyFramedModel::packTexturePages makes, gathered
// in one record so that a test can put a recording double of the packer in their place.
#pragma once

#include <cstdint>

#include "shape/cram.h"

struct SKfmCramCalls {
    void (*listReset)(int mode);
    void (*setPadding)(int pixels);
    int (*listAdd)(const char* name, int32_t minU, int32_t minV, int32_t maxU, int32_t maxV);
    void (*initOptions)(SCramOptions* options);
    void (*packTextures)(const SCramOptions* options);
    int (*getPageCount)();
    int (*listFind)(const char* name);
    void (*fixupUV)(int index, float* u, float* v);
    int (*getPage)(int index);
    const char* (*getPageName)(int page);
};

// The calls packTexturePages makes: the texture packer's (shape/cram.h) unless a test replaced
// them.
const SKfmCramCalls& kfmCramCalls();
// Test support: packTexturePages calls these instead (null: the packer's again). The record must
// outlive its use.
void setKfmCramCalls(const SKfmCramCalls* calls);
