// scriptxref_bench.cpp - CScript::buildEventXRef over a 2,000-statement script (every statement
// matched against the command table, records made and sorted) against parsing each statement
// with its own template alone (the least any matcher does). Ratio: reference time / our time.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "actors/script.h"
#include "editors/missions/scripttemplates.h"
#include "bench/timepair.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

struct SLine {
    const char* text;
    int templateIndex; // in gCommandTemplates
};

const SLine MIX[] = {
    {"flagOn(doorOpen)", 39},
    {"raise(alarm;lightsOff)", 70},
    {"if(!isDead(bob) && alarm)", 53},
    {"incCounter(steps)", 54},
    {"walkTo(bob, door1, 2.5)", 115},
    {"setTimer(t1, 4)", 97},
    {"playSfx(door.wav, creak)", 68},
    {"wait(1.5)", 114},
    {"setActorVariable(@guard, joe)", 79},
    {"say(bob, hello.wav, Hello, there)", 77},
};
constexpr int STATEMENTS = 2000;

void BM_BuildEventXRef(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < STATEMENTS; ++i) text += std::string(MIX[i % 10].text) + "\n";
    testhome::writeFile("world/bench.scr", text);
    gScript.load("bench.scr", 1);
    size_t records = 0;
    int matched = 0;
    benchpair::timePair(
        state,
        [&] {
            gScript.buildEventXRef();
            records = gScript.xrefs.size();
        },
        [&] {
            SCmdParse parse;
            for (const SScriptStatement& s : gScript.statements)
                matched +=
                    parse.parse(s.text.c_str(),
                                gCommandTemplates[MIX[(s.line - 1) % 10].templateIndex]) == 3;
            benchmark::DoNotOptimize(parse);
        });
    state.counters["records"] = static_cast<double>(records);
    benchmark::DoNotOptimize(matched);
}
BENCHMARK(BM_BuildEventXRef)->Unit(benchmark::kMillisecond);

} // namespace
