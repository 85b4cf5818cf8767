// edithelpers.h - file helpers shared by the skeletal files' loaders and savers (skeletons,
// models). Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

class CSceneText;
class CVector;

// Before a file of that name is saved to disk: when a mounted archive holds folder\name, says
// so in a message box (the save goes on to the loose file).
void warnIfInPods(const char* folder, const char* name);
// True when name is a plain content name of folder that fits a name field of fieldSize bytes
// (NUL included); otherwise records why (foundation/failreason.h) and returns false.
bool contentNameIsUsable(const char* folder, const char* name, size_t fieldSize);
// One line of three finite floats "x,y,z" (the reader's stop when it is not one).
void readVectorLine(CSceneText& text, const char* what, CVector& v);
// count lines "%g,%g,%g".
void writeVectorLines(std::FILE* file, const CVector* v, int32_t count);
