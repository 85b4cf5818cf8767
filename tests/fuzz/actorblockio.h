// actorblockio.h - what the actor block fuzz targets share: Enter for every warning box the
// headless display shows, an actor's block saved to "out.txt" and read back as text, or loaded
// from a file, the round trip of a block through two actors, what a stop inside a block leaves
// to release, and CRLF copies of seeds; and the whole frame of the targets whose input names a
// class and a stored version on its first line ("CDoor 7"), with seeds cut back to older
// versions. Any file that does not open ends the run (a fault of the harness).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/actortype.h"
#include "actors/mission.h"
#include "foundation/debugmem.h"
#include "foundation/strutil.h"
#include "platform/headless.h"
#include "props/actordestination.h"
#include "tests/actors/widget.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/support/textdamage.h"

namespace actorblockio {

constexpr int ENTER_KEY = 28;

// A frame hook: every frame a box shows gets Enter.
inline void pressEnter(uint32_t, void*) {
    plat::headless::injectKey(ENTER_KEY, true);
    plat::headless::injectKey(ENTER_KEY, false);
}

// The block of the actor saved to out.txt, read back as text.
inline std::string saveToFile(CMorvexActor& actor) {
    std::FILE* out = DEBUG_FOPEN("out.txt", "wt");
    if (!out) std::abort();
    actor.save(out);
    DEBUG_FCLOSE(out);
    std::FILE* in = DEBUG_FOPEN("out.txt", "rb");
    if (!in) std::abort();
    const std::string text = widgettest::streamText(in);
    DEBUG_FCLOSE(in);
    return text;
}

inline void loadFromFile(CMorvexActor& actor, const char* path) {
    std::FILE* in = DEBUG_FOPEN(path, "rt");
    if (!in) std::abort();
    actor.load(in);
    DEBUG_FCLOSE(in);
}

// Loads the block of `path` into a fresh actor of class T, saves it, loads that into another
// and saves again: the two saves must be the same text (otherwise the run aborts, a finding).
template <typename T>
void roundTrip(const char* path = "case.txt") {
    T actor;
    loadFromFile(actor, path);
    const std::string first = saveToFile(actor); // saving writes the current version
    T back;
    loadFromFile(back, "out.txt");
    if (saveToFile(back) != first) std::abort();
}

// The afterStop of a block input whose readers take their versions from the type records: a
// stop inside a block leaves the context and the mission's list pointing into the input's
// actors, and the versions the input was read at.
inline void releaseAfterStop() {
    gActorIo = SActorIoContext{nullptr, 0, nullptr, {}};
    useCurrentTypeVersions();
    gSit->init();
}

// The text with every line end as CR LF.
using textdamage::withCrlf;

// ---------------------------------------------------------------------------------------------
// Targets whose input starts with "<class> <version>\n"
// ---------------------------------------------------------------------------------------------

// Reads case.txt into a new actor of T (on the debug heap, as the mission makes them) at the
// stored version `version` (set in versionVar, the variable its reader takes the version from),
// saves it, reads that into another at the current version and saves again: the two saves must
// be the same text (otherwise the run aborts, a finding). With setUp, the first actor's set-up
// runs on what was read before it is saved (the meshes of the water and the stairs).
template <typename T>
void roundTripAt(int32_t& versionVar, int version, bool setUp = false) {
    T* first = new (__FILE__, __LINE__) T();
    versionVar = version;
    loadFromFile(*first, "case.txt");
    useCurrentTypeVersions();
    if (setUp) first->setup();
    const std::string text = saveToFile(*first); // saving writes the current version
    T* back = new (__FILE__, __LINE__) T();
    loadFromFile(*back, "out.txt");
    if (saveToFile(*back) != text) std::abort();
    destroyActor(first);
    destroyActor(back);
}

// One class such a target reads: its name on the first line, the oldest version accepted, the
// type record whose current version is the newest accepted, and the round trip of its block at a
// stored version.
struct SBlockClass {
    const char* name;
    int oldest;
    const SActorType* newest;
    std::function<void(int version)> roundTrip;
};

// The class of the input's first line "<class> <version>" among `classes`, the version (one or
// two digits, within the class's) and the block's offset; null for any other first line.
inline const SBlockClass* readHead(const std::string& input,
                                   const std::vector<SBlockClass>& classes, int* version,
                                   size_t* blockStart) {
    const size_t end = input.find('\n');
    if (end == std::string::npos) return nullptr;
    const size_t blank = input.find(' ');
    if (blank == std::string::npos || blank > end) return nullptr;
    const std::string name = input.substr(0, blank),
                      digits = input.substr(blank + 1, end - blank - 1);
    const SBlockClass* found = nullptr;
    for (const SBlockClass& c : classes)
        if (name == c.name) found = &c;
    if (!found || digits.empty() || digits.size() > 2) return nullptr;
    for (char c : digits)
        if (c < '0' || c > '9') return nullptr;
    *version = std::stoi(digits);
    if (*version < found->oldest || *version > found->newest->currentVersion) return nullptr;
    *blockStart = end + 1;
    return found;
}

// The whole of one input: a first line naming one of `classes` and a version, then the block,
// which goes through the class's round trip with an actor of class Other named "other" in the
// mission (references to missing actors show their warning box, answered with Enter); a refused
// block stops with its report, the end of that input. Any other input is skipped.
template <typename Other = CActorDestination>
void runBlockInput(const uint8_t* data, size_t size, const std::vector<SBlockClass>& classes) {
    fuzz::CToolkit::prepare();
    registerActorClasses();
    const std::string input(reinterpret_cast<const char*>(data), size);
    int version = 0;
    size_t blockStart = 0;
    const SBlockClass* blockClass = readHead(input, classes, &version, &blockStart);
    if (!blockClass) return;
    fuzz::putFile("case.txt", input.substr(blockStart));
    fuzz::runInput(
        [blockClass, version] {
            plat::headless::reset();
            plat::headless::setFrameHook(pressEnter, nullptr);
            fuzz::CToolkit toolkit;
            gSit->init();
            Other other;
            copyString(other.name, sizeof other.name, "other");
            gSit->addActor(&other);
            blockClass->roundTrip(version);
            gSit->unlinkActor(&other);
            useCurrentTypeVersions();
            gSit->init();
        },
        releaseAfterStop);
}

// The saved block of a new actor of T named "prop", filled by fill.
template <typename T, typename Fill>
std::string blockOf(Fill fill) {
    T* actor = new (__FILE__, __LINE__) T();
    copyString(actor->name, sizeof actor->name, "prop");
    fill(*actor);
    const std::string text = saveToFile(*actor);
    destroyActor(actor);
    return text;
}

// The block with every line that holds one of the keys ("... // key") removed: a seed of an
// older version, which did not have them.
inline std::string withoutKeys(std::string text, const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        for (;;) {
            const size_t at = text.find("// " + key + "\n");
            if (at == std::string::npos) break;
            const size_t start = text.rfind('\n', at) + 1;
            text.erase(start, text.find('\n', at) + 1 - start);
        }
    }
    return text;
}

} // namespace actorblockio
