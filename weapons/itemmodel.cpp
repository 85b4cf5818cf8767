// itemmodel.cpp - the frame-0 box and the drawing of a weapon's or pickup's model.
#include "weapons/itemmodel.h"

// Gives a model's box, and draws the model only when that box, carried into the world by its
// actor, may be visible.
CBoundingBox3D& itemModelBox(CKeyFramedModelInstance& model, CBoundingBox3D& box) {
    if (!model.model) model.preCache();
    const CKeyFramedModel* m = model.getModelPtr();
    box = m->frameCount > 0 && m->frameBounds ? m->frameBounds[0] : m->bounds;
    return box;
}

bool drawItemModel(CMorvexActor& actor, CKeyFramedModelInstance& model, float frame) {
    CBoundingBox3D local;
    itemModelBox(model, local);
    CBoundingBox3D world;
    world.clear();
    // All eight corners are moved, because under a turned actor the minimum and maximum corners
    // alone would not span the box.
    for (int corner = 0; corner < 8; ++corner) {
        CVector point, moved;
        world.addPoint(actor.localToWorld(moved, local.getCorner(point, corner)));
    }
    actor.setRenderTransform();
    const bool visible = world.isVisible();
    if (visible) model.draw(frame, -1);
    actor.restoreRenderTransform();
    return visible;
}
