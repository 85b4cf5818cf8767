// shapeeditor.h - the shape editor's entry: its key-driven main loop on the model workspace
// gDesignModel (shape/design.h). Main thread only.
#pragma once

// Runs the shape editor on gDesignModel until the user leaves it; the workspace then holds the
// edited model. The keyframed model editor calls it between its export to the workspace and its
// import from it.
void shapeEditorMain();
