// waypoint_bench.cpp - the way point graph search (CWayPoint::nextWayPointToward) over 500
// generated way points on a 25 x 20 grid 10 units apart, each linked to its neighbours within
// 25 units, from a point out of walking reach of all of them (so that the search and the final
// scan run whole), against a binary-heap (Dijkstra) search over the same links followed by the
// same scan. Ratio: reference time / our time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <queue>
#include <utility>
#include <vector>

#include "actors/actorclasses.h"
#include "bench/timepair.h"
#include "props/waypoint.h"
#include "sets/set.h"

namespace {

using benchpair::seconds;

constexpr int COLUMNS = 25;
constexpr int ROWS = 20;
constexpr float SPACING = 10.0f;

// The reference: Dijkstra with a binary heap from the target, then the first lowest reachable
// way point in list order (the walking test as ours does it).
CWayPoint* heapSearch(const CVector& point, CWayPoint* target, std::vector<float>& cost,
                      const std::vector<CWayPoint*>& all) {
    const size_t n = all.size();
    cost.assign(n, WAYPOINT_NO_COST);
    const auto indexOf = [&](CWayPoint* w) { return size_t(w->setListIndex); };
    using SEntry = std::pair<float, CWayPoint*>;
    std::priority_queue<SEntry, std::vector<SEntry>, std::greater<SEntry>> heap;
    cost[indexOf(target)] = 0.0f;
    heap.push({0.0f, target});
    while (!heap.empty()) {
        const auto [c, w] = heap.top();
        heap.pop();
        if (c > cost[indexOf(w)]) continue;
        for (int i = 0; i < w->adjCount; ++i) {
            CWayPoint* next = w->links[i].wayPoint;
            const float reached = c + w->links[i].length;
            if (reached < cost[indexOf(next)]) {
                cost[indexOf(next)] = reached;
                heap.push({reached, next});
            }
        }
    }
    CWayPoint* best = nullptr;
    float bestCost = WAYPOINT_REACHED_COST;
    for (size_t i = 0; i < n; ++i)
        if (cost[i] < bestCost && CWayPoint::canWalk(point, all[i]->position())) {
            best = all[i];
            bestCost = cost[i];
        }
    return best;
}

void BM_NextWayPointToward(benchmark::State& state) {
    registerActorClasses();
    std::vector<CWayPoint*> all;
    gSet.wayPoints.clear();
    for (int r = 0; r < ROWS; ++r)
        for (int c = 0; c < COLUMNS; ++c) {
            CWayPoint* w = new (__FILE__, __LINE__) CWayPoint();
            std::snprintf(w->name, sizeof w->name, "w%d_%d", r, c);
            w->setPosition(CVector(SPACING * float(c), 0, SPACING * float(r)), CVector(0, 0, 0));
            w->setListIndex = int32_t(all.size());
            all.push_back(w);
            gSet.wayPoints.add(w);
        }
    for (CWayPoint* a : all)
        for (CWayPoint* b : all) {
            const CVector d(a->location.x - b->location.x, 0, a->location.z - b->location.z);
            if (a != b && std::fabs(d.x) <= WAYPOINT_LINK_REACH &&
                std::fabs(d.z) <= WAYPOINT_LINK_REACH && a->adjCount < MAX_WAYPOINT_LINKS)
                CWayPoint::addAdj(a, b);
        }
    CWayPoint* target = all.back();
    const CVector farAway(-1000.0f, 0.0f, -1000.0f);
    std::vector<float> cost;
    benchpair::timePair(
        state, [&] { benchmark::DoNotOptimize(CWayPoint::nextWayPointToward(farAway, target)); },
        [&] { benchmark::DoNotOptimize(heapSearch(farAway, target, cost, all)); });
    gSet.wayPoints.clear();
    for (CWayPoint* w : all) destroyActor(w);
}
BENCHMARK(BM_NextWayPointToward)->Unit(benchmark::kMillisecond);

} // namespace
