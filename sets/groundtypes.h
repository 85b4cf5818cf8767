// groundtypes.h - the set editor's ground-type folder and its key of the settings file.
#pragma once

constexpr int GROUND_TYPE_DIRECTORY_SIZE = 260;

// The folder of the per-set ground-type list files (program path, at most 259 characters),
// ".\GroundTypes" until the settings name another.
extern char groundTypeDirectory[GROUND_TYPE_DIRECTORY_SIZE];

class CIniFile;

// Read and write "groundTypeDirectory" through an accessor bound to the section "Editor". A
// stored value that does not fit leaves the folder as it is.
void readGroundTypeDirectory(CIniFile& ini);
void writeGroundTypeDirectory(CIniFile& ini);
