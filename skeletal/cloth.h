// cloth.h - cloth: a keyframed model with cloth, as the file manager's list builder reaches it.
//
// STAND-IN: the cloth of the skeletal system replaces this least form. Main thread only.
#pragma once

#include <cstdint>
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

constexpr int CLOTH_LIST_MAX = 10;  // cloths a list holds
constexpr int CLOTH_NAME_SIZE = 40; // bytes of a cloth file name (39 characters)

// The cloths a character wears, by file name.
// STAND-IN: the cloth list of the skeletal system replaces this least form (names only; no
// cloth is loaded or simulated).
class CClothList {
public:
    int32_t count = 0;
    char names[CLOTH_LIST_MAX][CLOTH_NAME_SIZE] = {};

    // Appends a name (cut to 39 characters); fatal "CClothList::add - list is full" with 10.
    void add(const char* name);
    // Removes entry index; fatal "CClothList::remove - invalid index" outside 0..count - 1.
    void remove(int index);
    void clear();
};
