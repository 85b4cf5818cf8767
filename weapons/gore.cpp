// gore.cpp - the blood system's least form: nothing is sprayed or laid, no pool exists.
#include "weapons/gore.h"

namespace {
CGore sGore;
SGoreTestHooks sHooks{nullptr, nullptr, nullptr};
} // namespace

CGore* const gGore = &sGore;

void setGoreTestHooks(const SGoreTestHooks* hooks) {
    sHooks = hooks ? *hooks : SGoreTestHooks{nullptr, nullptr, nullptr};
}

// STAND-IN: the blood system replaces these three.
void CGore::bleed(const CVector& position, const CVector* direction, int count, int bloodType) {
    if (sHooks.bleed) sHooks.bleed(position, direction, count, bloodType);
}

void CGore::addFootstep(const CVector& position, const CVector& angles, int kind, int32_t shade,
                        int bloodType) {
    if (sHooks.addFootstep) sHooks.addFootstep(position, angles, kind, shade, bloodType);
}

int CGore::isInBloodPool(const CVector& position, int32_t* bloodTypeOut) {
    return sHooks.isInBloodPool ? sHooks.isInBloodPool(position, bloodTypeOut) : 0;
}
