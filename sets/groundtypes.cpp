// groundtypes.cpp - the ground-type table and the set editor's ground-type folder.
#include "sets/groundtypes.h"

#include "foundation/inifile.h"

char groundTypeDirectory[GROUND_TYPE_DIRECTORY_SIZE] = ".\\GroundTypes";

namespace {

struct SGroundTypeEntry {
    const char* name;
    const char* shortName;
    int32_t renderCode;
};

// Indexed by code; entry 0 also stands for every code outside 1..13.
constexpr SGroundTypeEntry GROUND_TYPES[GROUND_TYPE_LAST + 1] = {
    {"DEFAULT", "df", 253}, {"NONE", "no", 5},    {"CONCRETE", "ct", 248}, {"DIRT", "dt", 2},
    {"GRASS", "dt", 250},   {"METAL", "mt", 248}, {"WATER", "wt", 4},      {"WOOD", "wd", 3},
    {"MARBLE", "mb", 6},    {"MUD", "md", 1},     {"CARPET", "cp", 249},   {"DEFAULT", "bd", 1},
    {"GLASS", "gl", 252},   {"GRAVEL", "gr", 7},
};

const SGroundTypeEntry& entryOf(int32_t groundType) {
    return GROUND_TYPES[groundType >= 1 && groundType <= GROUND_TYPE_LAST ? groundType : 0];
}

} // namespace

void readGroundTypeDirectory(CIniFile& ini) {
    ini.getString("groundTypeDirectory", groundTypeDirectory, sizeof groundTypeDirectory);
}

void writeGroundTypeDirectory(CIniFile& ini) {
    ini.setString("groundTypeDirectory", groundTypeDirectory);
}

const char* groundTypeName(int32_t groundType) { return entryOf(groundType).name; }

const char* groundTypeShortName(int32_t groundType) { return entryOf(groundType).shortName; }

int32_t groundTypeRenderCode(int32_t groundType) { return entryOf(groundType).renderCode; }
