// groundtypes.cpp - the ground types' colour codes and the set editor's ground-type folder.
#include "sets/groundtypes.h"

#include "foundation/inifile.h"

char groundTypeDirectory[GROUND_TYPE_DIRECTORY_SIZE] = ".\\GroundTypes";

void readGroundTypeDirectory(CIniFile& ini) {
    ini.getString("groundTypeDirectory", groundTypeDirectory, sizeof groundTypeDirectory);
}

void writeGroundTypeDirectory(CIniFile& ini) {
    ini.setString("groundTypeDirectory", groundTypeDirectory);
}

int32_t groundTypeRenderCode(int32_t groundType) {
    // NONE, CONCRETE, DIRT, GRASS, METAL, WATER, WOOD, MARBLE, MUD, CARPET, 11, GLASS, GRAVEL.
    static const int32_t sCodes[13] = {5, 248, 2, 250, 248, 4, 3, 6, 1, 249, 1, 252, 7};
    return groundType >= 1 && groundType <= 13 ? sCodes[groundType - 1] : 253;
}

// STAND-IN: the ground-type table replaces this.
const char* groundTypeName(int32_t) { return "(unknown)"; }
