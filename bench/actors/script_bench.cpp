// script_bench.cpp - one frame of CScript::process over 200 mixed statements (messages, flags,
// settings of the game, event-list statements, labels and blocks) and the end, against the same
// statements dispatched through a std::unordered_map of the command names and run by the same
// commands, without the interpreter's bookkeeping. Ratio: reference time / our time.
#include <benchmark/benchmark.h>

#include <cctype>
#include <chrono>
#include <string>
#include <unordered_map>
#include <vector>

#include "actors/eventlist.h"
#include "actors/script.h"
#include "actors/scriptcommands.h"
#include "bench/timepair.h"
#include "game/game.h"
#include "tests/support/testhome.h"

// Writes a script of repeated sample statements, loads it once into the shared gScript and times
// two ways of running it in each pass. First the interpreter steps through it from the start; then
// the loaded statements are looked up by lower-cased name and their commands run directly on
// gScript. The summed times become averages and a ratio at the end.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

using benchpair::seconds;

// The fill loop picks entries by i % 10, so this table needs ten of them; 200 lines make twenty
// rounds.
const char* const MIX[] = {
    "display(Hello there, traveller)",
    "setSayTimeOverride(1.5)",
    "allowHeroDamage(TRUE)",
    "incCounter(steps)",
    "setTimeFactor(2)",
    "lockFocusActor(FALSE)",
    "{",
    "allowEnemyAttack(TRUE)",
    "}",
    "setSayTimeOverride()",
};

// Takes the leading letters and digits, so "display(Hello there, traveller)" gives "display" and
// length 7, the offset of the bracket. The terminating zero also stops the loop.
std::string lowered(const char* statement, size_t* length) {
    std::string name;
    while (std::isalnum(static_cast<unsigned char>(statement[name.size()])))
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(statement[name.size()])));
    *length = name.size();
    return name;
}

void BM_ScriptProcess(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += std::string(MIX[i % 10]) + "\n";
    testhome::writeFile("world/bench.scr", text + "end\n");
    gScript.load("bench.scr", 1);
    gGame->slamDT(0.05f);
    std::unordered_map<std::string, const SScriptCommand*> byName;
    for (const SScriptCommand& command : scriptCommands()) {
        size_t length = 0;
        byName[lowered(command.name, &length)] = &command;
    }
    double oursTime = 0, referenceTime = 0;
    long dispatched = 0;
    for (auto _ : state) {
        // Both fields carry over from the previous pass, so they are rewound before the clock
        // starts.
        gScript.nextCmd = 0;
        gScript.ended = 0;
        const auto t0 = std::chrono::steady_clock::now();
        gScript.process();
        const auto t1 = std::chrono::steady_clock::now();
        float budget = 0.05f;
        for (const SScriptStatement& s : gScript.statements) {
            const char* statement = s.text.c_str();
            // Braces are statements of their own but name no command, so the lookup passes over
            // them.
            if (statement[0] == '{' || statement[0] == '}') continue;
            size_t length = 0;
            const auto found = byName.find(lowered(statement, &length));
            if (found == byName.end()) continue;
            SScriptCall call{gScript, budget, statement + length, statement};
            dispatched += found->second->run(call);
        }
        benchmark::ClobberMemory();
        const auto t2 = std::chrono::steady_clock::now();
        oursTime += seconds(t1 - t0);
        referenceTime += seconds(t2 - t1);
        // Runs after both spans are measured, so its cost counts for neither side.
        gEventList.init();
    }
    benchmark::DoNotOptimize(dispatched);
    if (!gScript.ended) state.SkipWithError("the script did not run to its end");
    gScript.release();
    state.counters["ours_us"] = oursTime * 1e6 / double(state.iterations());
    state.counters["map_us"] = referenceTime * 1e6 / double(state.iterations());
    state.counters["ratio"] = referenceTime / oursTime;
}
BENCHMARK(BM_ScriptProcess)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace
