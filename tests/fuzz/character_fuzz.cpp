// character_fuzz.cpp - fuzz target of the character's stored properties: each input is read as
// one block of the test character class CTestNPC (tests/skeletal/charactertest.h), with an actor
// "lamp" in the mission for carried-item references to find. An input whose first line is
// "CCharacter <version>" (2 to 6) is read at that version of the character's properties. A
// block that loads saves, loads again and saves again to the same text; a refused one stops with
// its report (the end of that input).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/debugmem.h"
#include "platform/headless.h"
#include "tests/fuzz/actorblockio.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/skeletal/charactertest.h"

namespace {

using chartest::CTestItem;
using chartest::CTestNPC;

using actorblockio::pressEnter;
using actorblockio::roundTrip;
using actorblockio::withCrlf;
constexpr const char VERSION_PREFIX[] = "CCharacter ";

// The version of a "CCharacter <version>" first line, with the block's offset; 6 without such a
// line; 0 for a version outside 2..6.
int blockVersion(const std::string& input, size_t* blockStart) {
    *blockStart = 0;
    if (input.compare(0, sizeof VERSION_PREFIX - 1, VERSION_PREFIX) != 0)
        return gTypeCCharacter.currentVersion;
    const size_t end = input.find('\n');
    if (end != sizeof VERSION_PREFIX) return 0; // one digit, then the line end
    const char digit = input[sizeof VERSION_PREFIX - 1];
    if (digit < '2' || digit > '6') return 0;
    *blockStart = end + 1;
    return digit - '0';
}

// A character carrying the lamp in hand 1, saved.
std::string carryingBlock() {
    gSit->init();
    CTestItem lamp;
    copyString(lamp.name, sizeof lamp.name, "lamp");
    gSit->addActor(&lamp);
    CTestNPC npc;
    copyString(npc.name, sizeof npc.name, "npc2");
    npc.carryHands[1].item = &lamp;
    const std::string text = chartest::blockOf(npc);
    gSit->init();
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CToolkit::prepare();
    chartest::npcType();
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t blockStart = 0;
    const int version = blockVersion(input, &blockStart);
    if (version == 0) return 0;
    fuzz::putFile("case.txt", input.substr(blockStart));
    fuzz::runInput(
        [version] {
            plat::headless::reset();
            plat::headless::setFrameHook(pressEnter, nullptr);
            fuzz::CToolkit toolkit;
            gSit->init();
            CTestItem lamp;
            copyString(lamp.name, sizeof lamp.name, "lamp");
            gSit->addActor(&lamp);
            useCurrentTypeVersions();
            gVersionCCharacter = version;
            roundTrip<CTestNPC>();
            gSit->init();
        },
        actorblockio::releaseAfterStop);
    return 0;
}

// The archive cases: a full block, one carrying an item, the version-5 form, and CRLF copies.
std::vector<std::string> fuzzSeeds() {
    const std::string good = chartest::goodBlock();
    const std::string carrying = carryingBlock();
    const std::string v5 = "CCharacter 5\n" + chartest::version5Of(good);
    return {good, carrying, v5, withCrlf(good), withCrlf(carrying)};
}
