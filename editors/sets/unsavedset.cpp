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
    const CQuitPostponed postponed;
    for (;;) {
        const int answer = gEdTools->askSaveChanges("set file");
        if (answer == 0) {
            markSetSaved();
            return true;
        }
        if (answer == 1 && saveSetDialog(set)) return true;
        if (!postponed.quitting()) return false;
    }
}
