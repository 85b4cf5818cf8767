// keyframedinstance.cpp - an actor's instance of a shared keyframed model.
#include "scene/models/keyframedinstance.h"

#include <cmath>
#include <cstring>

#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "scene/models/keyframedmanager.h"

namespace {

// The frame truncated toward zero, kept within int32 (not a number: 0).
int32_t wholeFrame(float frame) {
    // Only a NaN differs from itself; converting it, or a value outside int32, would be undefined.
    if (!(frame == frame)) return 0;
    // As a float this constant rounds to 2147483648, the first value that no longer fits.
    if (frame >= 2147483647.0f) return INT32_MAX;
    if (frame <= -2147483648.0f) return INT32_MIN;
    return int32_t(frame);
}

} // namespace

CKeyFramedModelInstance::CKeyFramedModelInstance() : model(nullptr) {
    modelName[0] = '\0';
    showAllParts();
}

void CKeyFramedModelInstance::setModelName(const char* name) {
    const char* given = name ? name : "";
    if (!copyString(modelName, sizeof modelName, given))
        GTFO("Can't open keyframed model %s", given);
    // Drops the binding to the old name's model: preCache must run again before draw, or
    // getModelPtr stops.
    model = nullptr;
    showAllParts();
}

void CKeyFramedModelInstance::showAllParts() {
    // Sets all KFM_MAX_PARTS switches, since no model need be bound yet to tell its part count.
    for (int32_t& visible : partVisible) visible = 1;
}

void CKeyFramedModelInstance::preCache() { model = getKeyFramedModel(modelName); }

CKeyFramedModel* CKeyFramedModelInstance::getModelPtr() {
    if (!model)
        GTFO("Tried to do something with model %s, but modelPtr not set.  "
             "(CKeyFramedModelInstance::preCache not called.",
             modelName);
    return model;
}

void CKeyFramedModelInstance::draw(float frame, int32_t mode) {
    // Truncation turns 2.9 into frame 2 and -0.5 into 0.
    getModelPtr()->draw(wholeFrame(frame), partVisible, mode);
}

void CKeyFramedModelInstance::writeRefs(std::FILE* file) {
    // Binds by itself, so no earlier preCache call is needed here.
    preCache();
    if (model->polyCount < 1) return;
    std::fprintf(file, "MODELS\\%s\n", modelName);
    model->writeTextureRefs(file, 0);
}
