// keyframedmodel.cpp - the keyframed model manager's release and archive list lines (least form).
#include "scene/keyframedmodel.h"

#include "foundation/standin.h"

// STAND-IN: the keyframed model manager's release replaces this; no model can be loaded yet.
void freeAllKeyFramedModels() {}

// STAND-IN: the keyframed model files' reference writer replaces this.
void writeModelRefsByName(std::FILE*, const char*) { noteStandIn("writeModelRefsByName"); }
