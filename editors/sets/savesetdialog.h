// savesetdialog.h - the save-set dialog that the set editor's menu and its light, camera and fog
// editors share: a file-name input titled "Save set" over the models folder proposing the
// geometry's name as "<NAME>.SET". Main thread only.
#pragma once

#include <cstddef>

class CMorvexSet;

// The proposed name: the geometry file's name without folder and extension, with ".set", in
// upper case; "" when the set has no geometry (out holds size bytes; a name that does not fit
// is cut).
void proposeSetName(const CMorvexSet& set, char* out, size_t size);

// Shows the input and, when it is accepted, writes the set under the name given. 1 when the set
// was written, 0 when the input was cancelled or the save failed or was refused
// (CMorvexSet::trySave; its report in an error box); the set and the old file are unchanged.
int saveSetDialog(CMorvexSet& set);
