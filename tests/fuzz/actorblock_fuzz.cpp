// actorblock_fuzz.cpp - fuzz target of the actor text format: each input is read as one block of
// the test class CWidget (a value of every kind, tests/actors/widget.h), with an actor "other"
// in the mission for references to find. A reference to a missing actor shows its warning box,
// answered with Enter on the headless display. A block that loads saves, loads again and saves
// again to the same text; a refused one stops with its report (the end of that input).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "actors/mission.h"
#include "foundation/debugmem.h"
#include "platform/headless.h"
#include "tests/actors/widget.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

using widgettest::CWidget;

constexpr int ENTER_KEY = 28;

// Every frame a box shows gets Enter.
void pressEnter(uint32_t, void*) {
    plat::headless::injectKey(ENTER_KEY, true);
    plat::headless::injectKey(ENTER_KEY, false);
}

// The block of the actor saved to out.txt, read back as text.
std::string saveToFile(CMorvexActor& actor) {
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

void loadFromFile(CMorvexActor& actor, const char* path) {
    std::FILE* in = DEBUG_FOPEN(path, "rt");
    if (!in) std::abort();
    actor.load(in);
    DEBUG_FCLOSE(in);
}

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CToolkit::prepare();
    fuzz::putFile("case.txt", std::string(reinterpret_cast<const char*>(data), size));
    fuzz::runInput(
        [] {
            plat::headless::reset();
            plat::headless::setFrameHook(pressEnter, nullptr);
            fuzz::CToolkit toolkit;
            gSit->init();
            CWidget other;
            copyString(other.name, sizeof other.name, "other");
            gSit->addActor(&other);
            CWidget widget;
            loadFromFile(widget, "case.txt");
            const std::string first = saveToFile(widget);
            CWidget back;
            loadFromFile(back, "out.txt");
            if (saveToFile(back) != first) std::abort();
            gSit->init();
        },
        [] {
            // A stop inside a block leaves the context and the mission's list pointing into the
            // input's actors.
            gActorIo = SActorIoContext{nullptr, 0, nullptr, {}};
            gSit->init();
        });
    return 0;
}

// The good block, and the same with CRLF line ends.
std::vector<std::string> fuzzSeeds() {
    const std::string good = goodBlock();
    std::string crlf;
    for (char c : good) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return {good, crlf};
}
