// skeletonmenu.h - the skeleton system's menu, entered from the debug/editor menu: it keeps the
// skeleton editor's settings file and offers the deformable model viewer, the cloth editor and
// the motion script compiler. Main thread only.
#pragma once

// Reads the settings, then until Escape: the menu screen, every skeleton and deformable model
// freed (each view reads its files afresh), a key; "3" chooses a .dfm of the models folder and
// views it; "4" runs the cloth editor on a new cloth (destroyed afterwards); "5" compiles a
// motion script. Leaving writes the settings.
void skeletonEditorMenu();
// Browses for a motion script (remembered in lastMOTimported), asks for the name of the skeleton
// file to build in "data" (default extension "skl"), compiles the script and saves the skeleton
// when the compiler succeeded (a save that fails is an error box and leaves the old file).
// Escape at either question does nothing.
void compileMotionScriptFromMenu();
// Views the model of that file name (models\<name>) in the model viewer. A model file or
// skeleton that its reader refuses (missing, damaged, cut off) is an error box naming the file
// with the reader's reason, and the menu goes on.
void viewModel(const char* name);
// Reads models\<name> and the skeleton it names into objects of their own, as a model pool would
// load them: false, after an error box naming the file with the reader's reason, when a reader
// refuses either (the editors check a model the user chose before they load it).
bool deformableModelIsReadable(const char* name);
