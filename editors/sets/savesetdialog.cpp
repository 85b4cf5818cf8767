// savesetdialog.cpp - the save-set dialog: the upper-case proposal from the geometry's name,
// the file-name input over the models folder, and the set written under the name accepted (an
// error box when it cannot be).
#include "editors/sets/savesetdialog.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "editors/sets/unsavedset.h"
#include "foundation/fileio.h"
#include "foundation/strutil.h"
#include "sets/set.h"
#include "ui/edtools.h"

void proposeSetName(const CMorvexSet& set, char* out, size_t size) {
    if (size == 0) return;
    out[0] = 0;
    if (set.geometryName[0] == 0) return;
    char name[MAX_PATH_SIZE];
    splitPath(set.geometryName, nullptr, nullptr, name, nullptr);
    if (std::snprintf(out, size, "%s.set", name) >= int(size)) {
        out[0] = 0; // a proposal that does not fit is no proposal
        return;
    }
    for (char* c = out; *c; ++c) *c = char(std::toupper(static_cast<unsigned char>(*c)));
}

int saveSetDialog(CMorvexSet& set) {
    char name[EDTOOLS_FILENAME_SIZE];
    proposeSetName(set, name, sizeof name);
    if (!gEdTools->inputFilename("Save set", "models", "set", name, 1)) return 0;
    std::string failure;
    if (!set.trySave(name, &failure)) {
        gEdTools->error("%s", failure.c_str());
        return 0;
    }
    markSetSaved();
    return 1;
}
