// bugs_bench.cpp - the roach swarm's two steps: the ground step of 400 roaches (the floor grid,
// the walk of each roach, the bounds) and the swarming step of 400 roaches on a host of 700
// vertices (its level deformed again, every roach crawling over it), each against the host's
// deformVerticies of that level alone in the same run. Ratio: reference time / our time (a
// swarming step does the deform and then moves the roaches, so it stays below 1).
#include <benchmark/benchmark.h>

#include "bench/timepair.h"
#include "monsters/bugs.h"
#include "tests/support/swarmrig.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

using swarmrig::CBugsHost;

// The set, the stake model every character binds, the swarm's own model, the roaches' empty models and the 700-vertex host.
void prepare() {
    chartest::npcType();
    swarmrig::bugsHostType();
    chartest::writeStakeModel();
    monsterrig::monsterSet(false);
    gSet.characters.clear();
    monsterrig::write(swarmrig::HOST_RIG, "guul", "guul.dfm");
    swarmrig::writeHost("host.dfm", {700});
    for (const char* roach : {"roach.kfm", "hroach.kfm", "mroach.kfm"}) {
        CKeyFramedModel empty;
        empty.saveText((std::string("models\\") + roach).c_str());
    }
}

void BM_SwarmSteps(benchmark::State& state) {
    const bool swarming = state.range(0) != 0;
    prepare();
    CBugsHost host;
    copyString(host.name, sizeof host.name, "host");
    host.setPosition(CVector(1.0f, 0, 0.5f), CVector(0, 0, 0));
    host.setup();
    gSet.characters.add(&host);
    CBugs swarm;
    copyString(swarm.name, sizeof swarm.name, "swarm");
    swarm.count = BUGS_MAX;
    swarm.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
    swarm.setup();
    if (swarming) {
        swarm.victim = &host;
        swarm.allowSwarm = 1;
        if (!swarm.climbOn(&host)) state.SkipWithError("the host was not climbed");
        for (int32_t k = 0; k < swarm.count; ++k) swarm.bugs[k].vertex = swarm.bugs[k].nextVertex;
    }
    int32_t level = swarm.hostLevel;
    benchpair::timePair(
        state,
        [&] {
            if (swarming) {
                host.modelInstance.pointsLOD = -1; // deformed again, as after the host's frame
                swarm.swarmingStep(0.05f);
            } else {
                swarm.groundStep(0.05f);
            }
            benchmark::DoNotOptimize(swarm.bounds);
        },
        [&] {
            host.modelInstance.deformVerticies(level);
            benchmark::DoNotOptimize(host.modelInstance.pointList);
        });
    gSet.characters.clear();
}

BENCHMARK(BM_SwarmSteps)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
