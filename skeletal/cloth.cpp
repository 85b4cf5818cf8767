// cloth.cpp - the least cloth object (cloth files cannot be read yet).
#include "skeletal/cloth.h"

#include "foundation/standin.h"

// STAND-IN: the cloth loader of the skeletal system replaces this.
void CCloth::load(const char*) { noteStandIn("CCloth::load"); }

// STAND-IN: the cloth's dependency writer replaces this.
void writeClothDependencies(CCloth*, std::FILE*) { noteStandIn("writeClothDependencies"); }
