// groundtypes.h - the ground types (what a surface is made of: their codes, names, two-letter
// codes for sound names and colour codes for the geometry view), and the set editor's
// ground-type folder with its key of the settings file.
#pragma once

#include <cstdint>

// Ground type codes (int32). Code 0 means "not given" (the set substitutes its default ground
// type); code 11 is a default of its own without an enumerator.
enum EGroundType : int32_t {
    GROUND_NONE = 1,
    GROUND_CONCRETE = 2,
    GROUND_DIRT = 3,
    GROUND_GRASS = 4,
    GROUND_METAL = 5,
    GROUND_WATER = 6,
    GROUND_WOOD = 7,
    GROUND_MARBLE = 8,
    GROUND_MUD = 9,
    GROUND_CARPET = 10,
    GROUND_GLASS = 12,
    GROUND_GRAVEL = 13,
};
constexpr int32_t GROUND_TYPE_LAST = 13; // the highest code with an entry of its own

constexpr int GROUND_TYPE_DIRECTORY_SIZE = 260;

// The folder of the per-set ground-type list files (program path, at most 259 characters),
// ".\GroundTypes" until the settings name another.
extern char groundTypeDirectory[GROUND_TYPE_DIRECTORY_SIZE];

class CIniFile;

// Read and write "groundTypeDirectory" through an accessor bound to the section "Editor". A
// stored value that does not fit leaves the folder as it is.
void readGroundTypeDirectory(CIniFile& ini);
void writeGroundTypeDirectory(CIniFile& ini);

// The name of a ground type ("CONCRETE"); "DEFAULT" for 11, 0 and any code outside 1..13.
const char* groundTypeName(int32_t groundType);
// The two-letter code used in sound names ("ct"); grass shares "dt" with dirt; "bd" for 11,
// "df" for 0 and any code outside 1..13.
const char* groundTypeShortName(int32_t groundType);
// The renderer colour code with which the world geometry's ground-type view shows triangles of a
// ground type: codes 1 to 13 have their own, any other value gives 253.
int32_t groundTypeRenderCode(int32_t groundType);
