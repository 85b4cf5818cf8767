// eventlist_bench.cpp - condition evaluation: testCondition over twenty typical conditions against
// a reference that only scans the same texts with their functions' formats (sscanf), in the same
// run; the ratio shows what the grammar, the fact lookups and the queries add to the scanning.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "actors/eventlist.h"
#include "bench/timepair.h"

namespace {

struct SCondition {
    const char* text;
    const char* format; // the function's format after the name, null for facts
    const char* args;   // the text after the function's name
};

const SCondition CONDITIONS[] = {
    {"TRUE", nullptr, nullptr},
    {"doorOpen", nullptr, nullptr},
    {"!doorOpen & TRUE", nullptr, nullptr},
    {"alarm | doorOpen", nullptr, nullptr},
    {"(a & b) | (c & !d)", nullptr, nullptr},
    {"METBOB && !alarm", nullptr, nullptr},
    {"cmp(keys >= 3)", " ( %s %s %[^ )] )%n", "(keys >= 3)"},
    {"cmp(3 == 3)", " ( %s %s %[^ )] )%n", "(3 == 3)"},
    {"cmp(x < 10) & doorOpen", " ( %s %s %[^ )] )%n", "(x < 10)"},
    {"randBool(0.5)", " ( %f )%n", "(0.5)"},
    {"randBool(0.25) | TRUE", " ( %f )%n", "(0.25)"},
    {"exists(@guard)", " ( %[^ )] )%n", "(@guard)"},
    {"isDead(@guard)", " ( %[^ )] )%n", "(@guard)"},
    {"isTalking(@guard) | alarm", " ( %[^ )] )%n", "(@guard)"},
    {"reachedDest(@walker)", " ( %[^ )] )%n", "(@walker)"},
    {"isFadeFinished( )", " ( )%n", "( )"},
    {"isNudityEnabled()", " ( )%n", "()"},
    {"cmp(count != 0) & !isDead(@guard)", " ( %s %s %[^ )] )%n", "(count != 0)"},
    {".doorOpen & .TRUE", nullptr, nullptr},
    {"isSfxActive(hum)", " ( %[^ )] )%n", "(hum)"},
};

void BM_TestCondition(benchmark::State& state) {
    gEventList.init();
    gEventList.setPersistentEvent("doorOpen", 1);
    gEventList.setCounter("keys", 4);
    gEventList.setTimerEvent("alarm", 100.0f);
    benchpair::timePair(
        state,
        [] {
            int truths = 0;
            for (const SCondition& c : CONDITIONS) truths += gEventList.testCondition(c.text);
            benchmark::DoNotOptimize(truths);
        },
        [] {
            char a[100], b[100], c3[100];
            int used = 0;
            for (const SCondition& c : CONDITIONS) {
                if (!c.format) {
                    benchmark::DoNotOptimize(std::strlen(c.text));
                    continue;
                }
                float f = 0;
                if (std::strstr(c.format, "%f"))
                    std::sscanf(c.args, c.format, &f, &used);
                else if (std::strstr(c.format, "%s"))
                    std::sscanf(c.args, c.format, a, b, c3, &used);
                else if (std::strstr(c.format, "%["))
                    std::sscanf(c.args, c.format, a, &used);
                else
                    std::sscanf(c.args, c.format, &used);
                benchmark::DoNotOptimize(used);
            }
        });
}
BENCHMARK(BM_TestCondition);

} // namespace
