// flies.cpp - the fly swarms' least form: there are none yet.
#include "weapons/flies.h"

CFlies* CFlies::findFollowing(CMorvexActor*) { return nullptr; }

CFlies* addFlies(CMorvexActor*, float, float) { return nullptr; }
