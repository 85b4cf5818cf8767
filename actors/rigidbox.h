// rigidbox.h - CBox, the small rigid-body simulator that loose objects embed (only its state
// lines so far).
#pragma once

#include <cstdio>

// STAND-IN: the rigid-box body (set-up, simulation, its state block) replaces this least form,
// whose state lines are empty: saveState writes nothing and loadState reads nothing.
class CBox {
public:
    // Writes / reads the body's state lines, each line starting with prefix.
    void saveState(std::FILE* file, const char* prefix);
    void loadState(std::FILE* file, const char* prefix);
};
