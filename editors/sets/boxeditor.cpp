// boxeditor.cpp - the virtual director box editor.
#include "editors/sets/boxeditor.h"

#include "sets/set.h"

void vdBoxEditor(CMorvexSet*) {}
void roomEditor(CMorvexSet*) {}
