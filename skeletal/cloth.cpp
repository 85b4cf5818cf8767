// cloth.cpp - the least cloth object (cloth files cannot be read yet).
#include "skeletal/cloth.h"

#include <cstring>

#include "foundation/gtfo.h"
#include "foundation/standin.h"
#include "foundation/strutil.h"

// STAND-IN: the cloth loader of the skeletal system replaces this.
void CCloth::load(const char*) { noteStandIn("CCloth::load"); }

// STAND-IN: the cloth's dependency writer replaces this.
void writeClothDependencies(CCloth*, std::FILE*) { noteStandIn("writeClothDependencies"); }

// STAND-IN: the cloth list of the skeletal system replaces these.
void CClothList::add(const char* name) {
    if (count >= CLOTH_LIST_MAX) GTFO("CClothList::add - list is full");
    copyString(names[count], sizeof names[count], name);
    ++count;
}

void CClothList::remove(int index) {
    if (index < 0 || index >= count) GTFO("CClothList::remove - invalid index");
    for (int i = index; i + 1 < count; ++i) std::memcpy(names[i], names[i + 1], sizeof names[i]);
    --count;
    std::memset(names[count], 0, sizeof names[count]);
}

void CClothList::clear() {
    count = 0;
    std::memset(names, 0, sizeof names);
}
