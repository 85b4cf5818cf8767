// platform.cpp - the least platform operations the script calls.
#include "props/platform.h"

// STAND-IN: the platform class replaces these.
void platformAttachActor(CMorvexActor*, CMorvexActor*) {}
void platformSetParam(CMorvexActor*, float, float) {}
