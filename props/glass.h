// glass.h - the glass pane (an actor of class CGlass) as far as conditions and other actors
// reach it: its broken flag, whether it may break now, and breaking it.
#pragma once

#include "actors/actor.h"

class CMorvexActor;

// STAND-IN: the glass class's broken flag replaces this (until then: not broken).
bool glassIsBroken(CMorvexActor* glass);

// STAND-IN: the glass class replaces this least form: until then no pane may break and
// shattering does nothing.
class CGlass : public CMorvexActor {
public:
    SActorType* getActorType() override;
    // Whether the pane's break condition holds now.
    virtual int isBreakable();
    // Breaks the pane at point (world).
    virtual void shatter(const CVector& point);
    // Draws the pane in the open scene.
    virtual void drawPane();

    // The pane is a mirror: the set draws the scene reflected in it.
    int32_t mirror = 0;
    // Whether the pane has a pane to draw (a mirror may be a bare reflecting surface).
    int32_t hasPane = 0;
};

// The mirror routines of a glass mirror: the clip rectangle of its reflected view and the
// reflection of the renderer camera's position and angles through its plane; the mirror path of
// the set's drawing routes (a triangle, an index face answering the visibility test, a face).
// STAND-IN: the glass class's mirrors replace these; until then a mirror's view is clipped away
// (nothing is drawn inside it, the visibility test answers 0) and reflecting leaves points and
// angles as they are.
void mirrorSetClip(CGlass* glass);
void mirrorReflectPoint(CGlass* glass, CVector& point);
void mirrorReflectPointDir(CGlass* glass, CVector& angles);
void mirrorDrawTriangle(CGlass* glass, const int32_t* face);
int mirrorDrawPolygon(CGlass* glass, const int32_t* face);
void mirrorDrawFace(CGlass* glass, const int32_t* face);
