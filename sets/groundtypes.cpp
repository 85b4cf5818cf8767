// groundtypes.cpp - the set editor's ground-type folder and its key of the settings file.
#include "sets/groundtypes.h"

#include "foundation/inifile.h"

char groundTypeDirectory[GROUND_TYPE_DIRECTORY_SIZE] = ".\\GroundTypes";

void readGroundTypeDirectory(CIniFile& ini) {
    ini.getString("groundTypeDirectory", groundTypeDirectory, sizeof groundTypeDirectory);
}

void writeGroundTypeDirectory(CIniFile& ini) {
    ini.setString("groundTypeDirectory", groundTypeDirectory);
}
