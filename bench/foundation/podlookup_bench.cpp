// podlookup_bench.cpp - member lookup through the mount table (20 mounted archives of 5,000
// members, each asked in list order with a binary search) against one std::unordered_map of
// case-folded names, on the same mixed-case queries (hits spread over every archive, and misses)
// in the same run. Reports lookups per second of each and the ratio (mount table / map).
#include <benchmark/benchmark.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/timepair.h"
#include "foundation/pod.h"
#include "foundation/podfile.h"
#include "tests/foundation/podfile_testwriter.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

using benchpair::seconds;

constexpr int PODS = 20;
constexpr int MEMBERS = 5000;
constexpr int QUERIES = 100000;

std::string memberName(int pod, int member) {
    char name[64];
    std::snprintf(name, sizeof name, "ART\\P%02d\\TEX%05d.RAW", pod, member);
    return name;
}

std::string folded(const std::string& s) {
    std::string f = s;
    for (char& c : f)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return f;
}

struct SFixture {
    CPod table;
    std::unordered_map<std::string, std::pair<int, int>> map; // folded name -> (pod, member)
    std::vector<std::string> queries;

    SFixture() {
        for (int p = 0; p < PODS; ++p) {
            std::vector<podwriter::SMember> members;
            for (int m = 0; m < MEMBERS; ++m) members.push_back({memberName(p, m), "x", m});
            char file[32];
            std::snprintf(file, sizeof file, "lookup%02d.pod", p);
            testhome::writeFile(file, podwriter::buildPod2(members));
            table.mountPod(file);
            for (int m = 0; m < MEMBERS; ++m)
                map.emplace(folded(memberName(p, m)), std::pair(p, m));
        }
        std::mt19937 random(7);
        for (int q = 0; q < QUERIES; ++q) {
            int p = int(random() % (PODS + 2)); // two in twenty-two miss
            std::string name = memberName(p, int(random() % MEMBERS));
            for (char& c : name)
                if (random() & 1) c = char(std::tolower((unsigned char)c));
            queries.push_back(name);
        }
    }
};

void BM_MountTableAgainstHashMap(benchmark::State& state) {
    static SFixture fixture;
    double tableTime = 0, mapTime = 0;
    int64_t tableHits = 0, mapHits = 0;
    SFileInfo info;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (const std::string& q : fixture.queries) {
            std::memcpy(info.name, q.c_str(), q.size() + 1);
            tableHits += fixture.table.findFile(&info);
        }
        auto t1 = std::chrono::steady_clock::now();
        for (const std::string& q : fixture.queries) mapHits += fixture.map.count(folded(q)) != 0;
        auto t2 = std::chrono::steady_clock::now();
        tableTime += seconds(t1 - t0);
        mapTime += seconds(t2 - t1);
    }
    if (tableHits != mapHits) state.SkipWithError("the two lookups disagree");
    const double lookups = double(QUERIES) * double(state.iterations());
    state.counters["table_Mlookups_s"] = lookups / tableTime / 1e6;
    state.counters["map_Mlookups_s"] = lookups / mapTime / 1e6;
    state.counters["ratio"] = mapTime / tableTime; // > 1: the mount table is faster
}
BENCHMARK(BM_MountTableAgainstHashMap)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
