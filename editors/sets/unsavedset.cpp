// unsavedset.cpp - the set editor's mark of unsaved changes and the question on its way out.
#include "editors/sets/unsavedset.h"

#include "editors/sets/savesetdialog.h"
#include "ui/edtools.h"

namespace {
bool sChanged = false;
} // namespace

void markSetChanged() { sChanged = true; }

void markSetSaved() { sChanged = false; }

bool setHasUnsavedChanges() { return sChanged; }

bool maySetEditorLeave(CMorvexSet& set) {
    if (!sChanged) return true;
    if (!mayLeaveUnsavedWork("set file", [&set] { return saveSetDialog(set) != 0; })) return false;
    markSetSaved(); // saved, or given up
    return true;
}
