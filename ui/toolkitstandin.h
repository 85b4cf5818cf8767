// toolkitstandin.h - the editor toolkit's progress window and yes/no question, as far as the
// world geometry's conversions call them, until the toolkit provides them.
//
// STAND-IN: CEditorTools::openPercentageWindow, updatePercentageWindow, closeWindow and askYesNo
// of the editor toolkit replace these functions (callers then use gEdTools).
#pragma once

// A progress window with a title: nothing is shown.
void toolkitOpenPercentageWindow(const char* title);
// Progress done of total: nothing is shown.
void toolkitUpdatePercentageWindow(int done, int total);
// Closes the progress window: nothing to close.
void toolkitClosePercentageWindow();
// A yes/no question: nobody is asked, the answer is no (0).
int toolkitAskYesNo(const char* question);
