// unsavedset.h - whether the set editor's set holds changes not yet saved, and the question
// "Save changes?" on the set editor's way out (Escape, or the window closed). Main thread only.
#pragma once

class CMorvexSet;

// The mark of unsaved changes: set by each editing step of the set editor and its editors,
// cleared when a set is loaded or saved through the save-set dialog, and when the user chose not
// to save.
void markSetChanged();
void markSetSaved();
bool setHasUnsavedChanges();

// The set editor's way out: without unsaved changes true at once. Otherwise the question "Save
// changes?": Yes runs the save-set dialog (true once the set was written), No gives the changes
// up (true); Escape, or a save dialog cancelled, stays (false). When the window was closed the
// question waits for its answer and is asked again until the set is saved or given up, and the
// program then ends.
bool maySetEditorLeave(CMorvexSet& set);
