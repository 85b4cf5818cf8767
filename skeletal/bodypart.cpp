// bodypart.cpp - the least body part operations the script calls.
#include "skeletal/bodypart.h"

// STAND-IN: the body part class replaces these.
CMorvexActor* createBodyPart(const CVector&, const CVector&, const CVector*, CMorvexActor*, int,
                             int, int) {
    return nullptr;
}
void launchBodyPart(CMorvexActor*) {}
