// toolkitstandin.cpp - the editor toolkit's progress window and yes/no question before the
// toolkit provides them: nothing is shown and every question is answered no.
#include "ui/toolkitstandin.h"

// STAND-IN: CEditorTools::openPercentageWindow of the editor toolkit.
void toolkitOpenPercentageWindow(const char* title) { (void)title; }

// STAND-IN: CEditorTools::updatePercentageWindow of the editor toolkit.
void toolkitUpdatePercentageWindow(int done, int total) {
    (void)done;
    (void)total;
}

// STAND-IN: CEditorTools::closeWindow of the editor toolkit.
void toolkitClosePercentageWindow() {}

// STAND-IN: CEditorTools::askYesNo of the editor toolkit.
int toolkitAskYesNo(const char* question) {
    (void)question;
    return 0;
}
