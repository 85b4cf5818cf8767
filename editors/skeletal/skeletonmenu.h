// skeletonmenu.h - the skeleton system's menu, entered from the debug/editor menu: it keeps the
// skeleton editor's settings file and offers the deformable model viewer. Main thread only.
#pragma once

// Reads the settings, then until Escape: the menu screen, every skeleton and deformable model
// freed (each view reads its files afresh), a key; "3" chooses a .dfm of the models folder and
// views it. Leaving writes the settings.
void skeletonEditorMenu();
// Views the model of that file name (models\<name>) in the model viewer.
void viewModel(const char* name);
