// groundtypes.h - the ground types' colour codes, and the set editor's ground-type folder with its
// key of the settings file.
#pragma once

#include <cstdint>

constexpr int GROUND_TYPE_DIRECTORY_SIZE = 260;

// The folder of the per-set ground-type list files (program path, at most 259 characters),
// ".\GroundTypes" until the settings name another.
extern char groundTypeDirectory[GROUND_TYPE_DIRECTORY_SIZE];

class CIniFile;

// Read and write "groundTypeDirectory" through an accessor bound to the section "Editor". A
// stored value that does not fit leaves the folder as it is.
void readGroundTypeDirectory(CIniFile& ini);
void writeGroundTypeDirectory(CIniFile& ini);

// The renderer colour code with which the world geometry's ground-type view shows triangles of a
// ground type: codes 1 to 13 have their own, any other value gives 253.
int32_t groundTypeRenderCode(int32_t groundType);

// The ground type's name ("DEFAULT", "CONCRETE", ...).
// STAND-IN: the ground-type table replaces this; until then every code reads "(unknown)".
const char* groundTypeName(int32_t groundType);
