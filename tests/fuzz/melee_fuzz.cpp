// melee_fuzz.cpp - fuzz target of the melee weapon's block in the actor text format: each input
// starts with a line "CMelee <version>" giving the version the block is read at (1 to the
// class's current one; the weapon base's part at its current version), followed by the block. A
// block that loads saves, loads into a second weapon and saves again to the same text; a refused
// one stops with its report (the end of that input).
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
#include "weapons/melee.h"

namespace {

using actorblockio::loadFromFile;
using actorblockio::pressEnter;
using actorblockio::saveToFile;
using actorblockio::withCrlf;

// The version of the first line, with the block's offset; false unless it reads
// "CMelee <version>" with a version of 1..current.
bool readHeader(const std::string& input, int& version, size_t& blockStart) {
    const size_t end = input.find('\n');
    if (end == std::string::npos) return false;
    const std::string line = input.substr(0, end);
    const std::string prefix = "CMelee ";
    if (line.compare(0, prefix.size(), prefix) != 0) return false;
    const std::string digits = line.substr(prefix.size());
    if (digits.empty() || digits.size() > 2) return false;
    for (char c : digits)
        if (c < '0' || c > '9') return false;
    version = std::stoi(digits);
    blockStart = end + 1;
    return version >= 1 && version <= gTypeCMelee.currentVersion;
}

std::string meleeBlock() {
    CMelee club;
    copyString(club.name, sizeof club.name, "Club");
    club.allowedAttackTypes = 3;
    club.strengthLo = 20.0f;
    club.strengthHi = 12.5f;
    club.canAttachLight = 1;
    club.dismemberProb = 0.25f;
    club.canGoInInventory = 1;
    club.damageType = 5;
    copyString(club.hitOtherSound, sizeof club.hitOtherSound, "clang?.wav");
    return saveToFile(club);
}

// The block without its lines from the one holding `from` up to its closing line.
std::string cutFrom(const std::string& block, const char* from) {
    const size_t at = block.find(from);
    if (at == std::string::npos) return block;
    const size_t lineStart = block.rfind('\n', at) + 1;
    return block.substr(0, lineStart) + block.substr(block.rfind("} "));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CToolkit::prepare();
    registerActorClasses();
    const std::string input(reinterpret_cast<const char*>(data), size);
    int version = 0;
    size_t blockStart = 0;
    if (!readHeader(input, version, blockStart)) return 0;
    fuzz::putFile("case.txt", input.substr(blockStart));
    fuzz::runInput(
        [version] {
            plat::headless::reset();
            plat::headless::setFrameHook(pressEnter, nullptr);
            fuzz::CToolkit toolkit;
            gSit->init();
            useCurrentTypeVersions();
            CMelee first;
            gVersionCMelee = version;
            loadFromFile(first, "case.txt");
            useCurrentTypeVersions();
            const std::string text = saveToFile(first);
            CMelee back;
            loadFromFile(back, "out.txt");
            if (saveToFile(back) != text) std::abort();
            gSit->init();
        },
        [] { actorblockio::releaseAfterStop(); });
    return 0;
}

// The block at every version (the current one also with CRLF line ends).
std::vector<std::string> fuzzSeeds() {
    registerActorClasses();
    gSit->init();
    const std::string block = meleeBlock();
    return {
        "CMelee 7\n" + block,
        "CMelee 7\n" + withCrlf(block),
        "CMelee 6\n" + cutFrom(block, "// thrustHitCharacterSound"),
        "CMelee 5\n" + cutFrom(block, "// ammoType\n\t\"thrust"),
        "CMelee 4\n" + cutFrom(block, "// canGoInInventory"),
        "CMelee 3\n" + cutFrom(block, "// dismemberProb"),
        "CMelee 2\n" + cutFrom(block, "// strengthLo"),
        "CMelee 1\n" + cutFrom(block, "// allowedAttackTypes"),
    };
}
