// actorblock_fuzz.cpp - fuzz target of the actor text format: each input is read as one block of
// the test class CWidget (a value of every kind, tests/actors/widget.h), with an actor "other"
// in the mission for references to find, or, when its first line names the class CBoxHolder, as
// a block of that class (a rigid box's state, tests/actors/boxholder.h). A reference to a missing actor shows its warning box,
// answered with Enter on the headless display. A block that loads saves, loads again and saves
// again to the same text; a refused one stops with its report (the end of that input). An input
// whose first line is "CTrigger <version>" is read instead as a trigger block of that class
// version (2 to 11; others are ignored), which then round-trips at the current version.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/mission.h"
#include "actors/trigger.h"
#include "foundation/debugmem.h"
#include "platform/headless.h"
#include "tests/actors/boxholder.h"
#include "tests/actors/triggerblock.h"
#include "tests/actors/widget.h"
#include "tests/fuzz/actorblockio.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

using boxtest::CBoxHolder;
using widgettest::CWidget;

using actorblockio::loadFromFile;
using actorblockio::pressEnter;
using actorblockio::roundTrip;
using actorblockio::saveToFile;
using actorblockio::withCrlf;
// A saved widget named w1 with every reference form (the partner is "other").
std::string goodBlock() {
    gSit->init();
    CWidget other;
    copyString(other.name, sizeof other.name, "other");
    gSit->addActor(&other);
    CWidget widget;
    copyString(widget.name, sizeof widget.name, "w1");
    widget.partner = &other;
    widget.cloths.add("coat.cth");
    widget.rules.insert(1, "isDead(Zombie1)", "raise(open), raise(close)");
    std::FILE* stream = std::tmpfile();
    widget.save(stream);
    const std::string text = widgettest::streamText(stream);
    std::fclose(stream);
    gSit->init();
    return text;
}

// A saved holder of a tumbling box.
std::string goodBoxBlock() {
    CBoxHolder holder;
    copyString(holder.name, sizeof holder.name, "crate1");
    holder.body.setupCuboid(CVector(4, 5, 6), CVector(0.1f, 0.5f, -0.2f), CVector(2, 1, 3), 96.0f);
    const CVector velocity(1, -2, 3), spin(0.5f, 0, -1);
    holder.body.setVelocity(&velocity, &spin);
    std::FILE* stream = std::tmpfile();
    holder.save(stream);
    const std::string text = widgettest::streamText(stream);
    std::fclose(stream);
    return text;
}

constexpr const char TRIGGER_PREFIX[] = "CTrigger ";

// The version of a "CTrigger <version>" first line, with the block's offset; 0 when the input
// has no such line or the version is outside 2..11.
int triggerVersion(const std::string& input, size_t* blockStart) {
    if (input.compare(0, sizeof TRIGGER_PREFIX - 1, TRIGGER_PREFIX) != 0) return 0;
    const size_t end = input.find('\n');
    if (end == std::string::npos) return 0;
    const std::string digits =
        input.substr(sizeof TRIGGER_PREFIX - 1, end - (sizeof TRIGGER_PREFIX - 1));
    if (digits.size() != 1 && digits.size() != 2) return 0;
    for (char c : digits)
        if (c < '0' || c > '9') return 0;
    const int version = std::stoi(digits);
    if (version < 2 || version > gTypeCTrigger.currentVersion) return 0;
    *blockStart = end + 1;
    return version;
}

// Reads the trigger block of case.txt at the version, then round-trips it.
void runTrigger(int version) {
    CTrigger trigger;
    gVersionCTrigger = version;
    loadFromFile(trigger, "case.txt");
    const std::string first = saveToFile(trigger); // saving writes the current version
    CTrigger back;
    loadFromFile(back, "out.txt");
    if (saveToFile(back) != first) std::abort();
    gVersionCTrigger = gTypeCTrigger.currentVersion;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CToolkit::prepare();
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t blockStart = 0;
    const int version = triggerVersion(input, &blockStart);
    if (input.compare(0, sizeof TRIGGER_PREFIX - 1, TRIGGER_PREFIX) == 0 && version == 0) return 0;
    fuzz::putFile("case.txt", input.substr(blockStart));
    const bool holdsBox = input.substr(0, input.find('\n')).find("CBoxHolder") != std::string::npos;
    fuzz::runInput(
        [version, holdsBox] {
            if (version != 0) {
                runTrigger(version);
                return;
            }
            plat::headless::reset();
            plat::headless::setFrameHook(pressEnter, nullptr);
            fuzz::CToolkit toolkit;
            gSit->init();
            CWidget other;
            copyString(other.name, sizeof other.name, "other");
            gSit->addActor(&other);
            if (holdsBox)
                roundTrip<CBoxHolder>();
            else
                roundTrip<CWidget>();
            gSit->init();
        },
        [] {
            // A stop inside a block leaves the context and the mission's list pointing into the
            // input's actors.
            gActorIo = SActorIoContext{nullptr, 0, nullptr, {}};
            gVersionCTrigger = gTypeCTrigger.currentVersion;
            gSit->init();
        });
    return 0;
}

// The good blocks, and the same with CRLF line ends.
std::vector<std::string> fuzzSeeds() {
    const std::string good = goodBlock(), box = goodBoxBlock();
    std::vector<std::string> seeds = {good, withCrlf(good), box, withCrlf(box)};
    // A trigger block of every version, for the kinds whose fields differ between versions.
    for (int version = 2; version <= gTypeCTrigger.currentVersion; ++version)
        for (int who : {0, 1, 5, 7})
            seeds.push_back("CTrigger " + std::to_string(version) + "\n" +
                            triggerblock::block(version, who));
    return seeds;
}
