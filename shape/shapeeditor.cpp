// shapeeditor.cpp - the shape editor's entry.
#include "shape/shapeeditor.h"

// STAND-IN: the shape editor's main loop replaces this; until it is built the call returns at
// once and leaves the workspace as it was handed over.
void shapeEditorMain() {}
