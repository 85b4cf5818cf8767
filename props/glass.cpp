// glass.cpp - the glass pane's least form: what conditions read and what hits ask of it.
#include "props/glass.h"

#include "actors/actorclasses.h"

// STAND-IN: the glass class replaces these.
bool glassIsBroken(CMorvexActor*) { return false; }

SActorType* CGlass::getActorType() { return &gTypeCGlass; }

int CGlass::isBreakable() {
    CHECK_ACTOR(this);
    return 0;
}

void CGlass::shatter(const CVector&) { CHECK_ACTOR(this); }

void CGlass::drawPane() { CHECK_ACTOR(this); }

// STAND-IN: the glass class's mirrors replace these.
void mirrorSetClip(CGlass*) {}
void mirrorReflectPoint(CGlass*, CVector&) {}
void mirrorReflectPointDir(CGlass*, CVector&) {}
void mirrorDrawTriangle(CGlass*, const int32_t*) {}
int mirrorDrawPolygon(CGlass*, const int32_t*) { return 0; }
void mirrorDrawFace(CGlass*, const int32_t*) {}
