// itemmodel.h - what the weapons and the pickups share about the one keyframed model each of them
// shows: its frame-0 box and drawing it under the actor's render transform when that box is
// visible. Only weapons/ includes this header. Main thread only.
#pragma once

#include "actors/actor.h"
#include "scene/models/keyframedinstance.h"

// The model's frame-0 box in its own frame, binding the model first when it is not bound yet (an
// unknown model stops as the model manager does). A model without frames gives its overall box.
CBoundingBox3D& itemModelBox(CKeyFramedModelInstance& model, CBoundingBox3D& box);

// Under the actor's render transform: when the actor's frame-0 box (itemModelBox, moved to the
// world) may show in the current pass, the model at frame. Answers that visibility.
bool drawItemModel(CMorvexActor& actor, CKeyFramedModelInstance& model, float frame);
