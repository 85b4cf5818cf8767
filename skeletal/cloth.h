// cloth.h - cloth: a keyframed model with cloth, as the file manager's list builder reaches it.
//
// STAND-IN: the cloth of the skeletal system replaces this least form. Main thread only.
#pragma once

#include <cstdio>

class CCloth {
public:
    // Reads a .cth cloth file (models folder). Until cloth exists it reads nothing and leaves
    // its note for the caller (foundation/standin.h).
    void load(const char* name);
};

// Writes the cloth's files to an open extract list as "models\<name>" lines (nothing yet; the
// note is left as for load).
void writeClothDependencies(CCloth* cloth, std::FILE* stream);
