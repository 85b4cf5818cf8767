// inventory_fuzz.cpp - fuzz target of the inventory's two readers: an input that starts with a
// double quote is an item text table (itemlist.txt), any other the inventory block of the actor
// text format, read into an inventory whose items are test crates, the gun and batteries. A block
// that loads saves, loads into a second inventory and saves again to the same text; a refused
// one stops with its report (the end of that input).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/mission.h"
#include "foundation/debugmem.h"
#include "game/inventory.h"
#include "tests/actors/missiontest.h"
#include "tests/actors/widget.h"
#include "tests/fuzz/actorblockio.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

using actorblockio::withCrlf;

// The inventories of the target; after a stop their items are gone with the input's blocks.
CInventory sFirst, sBack;

void forget(CInventory& inventory) {
    inventory.itemCount = 0;
    inventory.currentWeapon = nullptr;
    inventory.currentItem = nullptr;
    inventory.wornGasMask = nullptr;
    inventory.ammoStore = nullptr;
    inventory.itemsNotOwned = 0;
}

std::string saveBlock(CInventory& inventory) {
    std::FILE* out = DEBUG_FOPEN("out.txt", "wt");
    if (!out) std::abort();
    inventory.save(out);
    DEBUG_FCLOSE(out);
    std::FILE* in = DEBUG_FOPEN("out.txt", "rb");
    if (!in) std::abort();
    const std::string text = widgettest::streamText(in);
    DEBUG_FCLOSE(in);
    return text;
}

void loadBlock(CInventory& inventory, const char* path) {
    std::FILE* in = DEBUG_FOPEN(path, "rt");
    if (!in) std::abort();
    inventory.load(in);
    DEBUG_FCLOSE(in);
}

// A block of a gun, a crate and a battery with the gun current.
std::string goodBlock() {
    gSit->init();
    CInventory inventory;
    inventory.reset();
    CMorvexActor* gun = createActor("CGun");
    copyString(gun->name, sizeof gun->name, "Your_weapon");
    inventory.addItem(gun, 0);
    CMorvexActor* crate = createActor("CCrate");
    copyString(crate->name, sizeof crate->name, "Lamp");
    inventory.addItem(crate, 0);
    CMorvexActor* battery = createActor("CBattery");
    copyString(battery->name, sizeof battery->name, "Cell");
    inventory.addItem(battery, 0);
    inventory.batteryStrength = 37.5f;
    const std::string text = saveBlock(inventory);
    inventory.clear();
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    missiontest::install();
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (!input.empty() && input[0] == '"') {
        if (parseItemTexts(input.data(), input.size()) > ITEM_TEXT_MAX) std::abort();
        parseItemTexts("", 0);
        return 0;
    }
    fuzz::putFile("case.txt", input);
    fuzz::runInput(
        [] {
            gSit->init();
            loadBlock(sFirst, "case.txt");
            const std::string text = saveBlock(sFirst);
            loadBlock(sBack, "out.txt");
            if (saveBlock(sBack) != text) std::abort();
            sFirst.clear();
            sBack.clear();
            gSit->init();
        },
        [] {
            gActorIo = SActorIoContext{nullptr, 0, nullptr, {}};
            forget(sFirst);
            forget(sBack);
            gSit->init();
        });
    return 0;
}

// The good block, with CRLF line ends, and as version 0 (no battery line); a small item list.
std::vector<std::string> fuzzSeeds() {
    missiontest::install();
    const std::string good = goodBlock();
    std::string zero = good;
    const size_t version = zero.find("\t2\n");
    if (version != std::string::npos) zero.replace(version, 3, "\t0\n");
    const size_t battery = zero.find("\t// battery strength\n");
    const size_t names = zero.find("\t// actor name list\n");
    if (battery != std::string::npos && names != std::string::npos)
        zero.erase(battery, names - battery);
    return {
        good, withCrlf(good), zero,
        "\"gat.kfm\", \"Pistol\", \"A small gun.\"\r\n\"bullet.kfm\", \"Bullets\", \"Ammo.\"\n"};
}
