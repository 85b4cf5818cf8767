// weapon_fuzz.cpp - fuzz target of the weapon and pickup blocks in the actor text format: each
// input starts with a line "<class> <version>" naming CGun (a weapon of the base's block), CAmmo
// or CAmmoBox and the version its block is read at (1 to the class's current one; for the gun the
// weapon base's version), followed by the block. A block that loads saves, loads into a second
// actor and saves again to the same text; a refused one stops with its report (the end of that
// input). References to missing actors show their warning box, answered with Enter.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/mission.h"
#include "foundation/strutil.h"
#include "platform/headless.h"
#include "tests/fuzz/actorblockio.h"
#include "tests/fuzz/fuzzsupport.h"
#include "weapons/firearms.h"
#include "weapons/pickups.h"
#include "weapons/weapon.h"

namespace {

using actorblockio::loadFromFile;
using actorblockio::pressEnter;
using actorblockio::saveToFile;
using actorblockio::withCrlf;

// The classes of the target, each with the version variable its block is read by.
enum EKind { eGun, eAmmo, eBox };
struct SKindRow {
    const char* name;
    int32_t* version;
    SActorType* record;
};
const SKindRow KINDS[] = {
    {"CGun", &gVersionCWeapon, &gTypeCWeapon},
    {"CAmmo", &gVersionCAmmo, &gTypeCAmmo},
    {"CAmmoBox", &gVersionCAmmoBox, &gTypeCAmmoBox},
};

// The kind and version of the first line, with the block's offset; false when it names no kind
// of the target or a version outside 1..current.
bool readHeader(const std::string& input, int& kind, int& version, size_t& blockStart) {
    const size_t end = input.find('\n');
    if (end == std::string::npos) return false;
    const std::string line = input.substr(0, end);
    const size_t space = line.find(' ');
    if (space == std::string::npos) return false;
    const std::string digits = line.substr(space + 1);
    if (digits.empty() || digits.size() > 2) return false;
    for (char c : digits)
        if (c < '0' || c > '9') return false;
    for (int k = 0; k < int(sizeof KINDS / sizeof KINDS[0]); ++k) {
        if (line.compare(0, space, KINDS[k].name) != 0) continue;
        kind = k;
        version = std::stoi(digits);
        blockStart = end + 1;
        return version >= 1 && version <= KINDS[k].record->currentVersion;
    }
    return false;
}

template <typename T>
void roundTrip(int32_t* versionVar, int version) {
    T first;
    *versionVar = version;
    loadFromFile(first, "case.txt");
    const std::string text = saveToFile(first); // saving writes the current version
    T back;
    loadFromFile(back, "out.txt");
    if (saveToFile(back) != text) std::abort();
}

void restoreVersions() {
    for (const SKindRow& k : KINDS) *k.version = k.record->currentVersion;
}

// Good blocks of the three classes, saved.
std::string gunBlock() {
    CGun gun;
    copyString(gun.name, sizeof gun.name, "Pistol");
    gun.weaponState = WEAPON_STATE_HOOK;
    gun.ammoCount = 12;
    gun.ammoType = 3;
    gun.simTimer = 1.5f;
    return saveToFile(gun);
}
std::string ammoBlock() {
    CAmmo ammo;
    copyString(ammo.name, sizeof ammo.name, "Rounds");
    copyString(ammo.weaponClassName, sizeof ammo.weaponClassName, "CShotgun");
    ammo.ammoType = 7;
    return saveToFile(ammo);
}
std::string boxBlock() {
    CAmmoBox box;
    copyString(box.name, sizeof box.name, "Box");
    box.openFraction = 0.25f;
    box.hasCollision = 1;
    copyString(box.openSound, sizeof box.openSound, "creak.wav");
    return saveToFile(box);
}

// The block without its lines from the one holding `from` up to its closing line, with `insert`
// in their place.
std::string cutFrom(const std::string& block, const char* from, const std::string& insert = "") {
    const size_t at = block.find(from);
    if (at == std::string::npos) return block;
    const size_t lineStart = block.rfind('\n', at) + 1;
    const size_t close = block.rfind("} ");
    return block.substr(0, lineStart) + insert + block.substr(close);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CToolkit::prepare();
    registerActorClasses();
    const std::string input(reinterpret_cast<const char*>(data), size);
    int kind = 0, version = 0;
    size_t blockStart = 0;
    if (!readHeader(input, kind, version, blockStart)) return 0;
    fuzz::putFile("case.txt", input.substr(blockStart));
    fuzz::runInput(
        [kind, version] {
            plat::headless::reset();
            plat::headless::setFrameHook(pressEnter, nullptr);
            fuzz::CToolkit toolkit;
            gSit->init();
            useCurrentTypeVersions();
            if (kind == eGun) roundTrip<CGun>(KINDS[kind].version, version);
            if (kind == eAmmo) roundTrip<CAmmo>(KINDS[kind].version, version);
            if (kind == eBox) roundTrip<CAmmoBox>(KINDS[kind].version, version);
            restoreVersions();
            gSit->init();
        },
        [] {
            actorblockio::releaseAfterStop();
            restoreVersions();
        });
    return 0;
}

// Each class at its current version (one with CRLF line ends), the gun at version 5 with the
// descriptive name it drops and at version 2, and the box at version 1.
std::vector<std::string> fuzzSeeds() {
    registerActorClasses();
    gSit->init();
    const std::string gun = gunBlock(), ammo = ammoBlock(), box = boxBlock();
    return {
        "CGun 7\n" + gun,
        "CGun 7\n" + withCrlf(gun),
        "CGun 5\n" +
            cutFrom(gun, "// simTimer", "\t\"Old pistol\"    // descriptiveName !LOCALIZE!\n"),
        "CGun 2\n" + cutFrom(gun, "// carriedByActor"),
        "CAmmo 1\n" + ammo,
        "CAmmoBox 4\n" + box,
        "CAmmoBox 1\n" + cutFrom(box, "// item"),
    };
}
