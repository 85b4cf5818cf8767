// bugs_test.cpp - the roach swarm on a host monster with one or two detail levels: the model list
// compaction, the reach that starts the climb (exactly 2 away chases instead), the level chosen
// (701 vertices are too many), the swarm graph without duplicate or surplus neighbours, the graph's
// fatal vertex limit, the bites, the origin moved under the roaches, a host deleted while swarmed,
// the stored block with its malformed counts, and 50 roaches drawn on a floor with a step.
#include "tests/skeletal/draw_testutil.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "actors/eventlist.h"
#include "actors/simrandom.h"
#include "foundation/console.h"
#include "foundation/frametime.h"
#include "game/game.h"
#include "game/herotable.h"
#include "monsters/bugs.h"
#include "raster/backend.h"
#include "scene/models/keyframedmanager.h"
#include "raster/renderer.h"
#include "skeletal/deformable.h"
#include "tests/scene/models/kfm_testutil.h"
#include "tests/skeletal/charactertest.h"
#include "tests/support/fatalchild.h"
#include "tests/support/golden.h"
#include "tests/support/monsterrig.h"
#include "tests/support/swarmrig.h"
#include "weapons/gore.h"


namespace {

using swarmrig::CBugsHost;
using swarmrig::writeHost;

// Joins the console's rows in index order with nothing between them, so a test can search for a
// message without knowing which row it landed in.
std::string consoleText() {
    std::string all;
    for (int i = 0; i < gConsole->height; ++i) all += gConsole->text[i];
    return all;
}

// The swarm is a member of the fixture, while most hosts are locals of the test bodies. gSet and
// gHeros hold plain addresses of both, so a host must outlive the last process() of its test, and
// whoever links the swarm into gSit must unlink it again before TearDown() deletes gSit's actors.
class Bugs : public testing::Test {
protected:
    void SetUp() override {
        chartest::freshStart();
        monsterrig::monsterSet(false);
        monsterrig::write(swarmrig::HOST_RIG, "guul", "guul.dfm");
        // Level 0 gets 701 vertices and level 1 gets 40, so any test that climbs this host works
        // on the small level. A test that needs another host writes the file again before it sets
        // its host up.
        writeHost("host.dfm", {701, 40});
        // These tests look at positions and states, not at pictures, so models without polygons
        // are enough. The three names are the ones a new CBugs carries in its first three slots.
        for (const char* roach : {"roach.kfm", "hroach.kfm", "mroach.kfm"}) {
            CKeyFramedModel empty;
            empty.saveText((std::string("models\\") + roach).c_str());
        }
        swarmrig::bugsHostType();
        gEventList.init();
        gSet.characters.clear();
        gGore->reset();
        gGame->allowEnemyAttackFlag = 1;
        // Each process() advances the swarm by this much, so 20 calls make one second. The tests
        // below derive their durations from it, and the one that counts bites sets its own step.
        gFrameSeconds = 0.05f;
        setSimRandomSeed(11);
        copyString(mSwarm.name, sizeof mSwarm.name, "swarm");
        mSwarm.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
    }
    // By now a host that was a local of the test body is gone, while the character list and
    // gHeros[0] may still hold its address. They are emptied before gSit deletes its actors and
    // starts again.
    void TearDown() override {
        gSet.characters.clear();
        gSet.resetRayQuery();
        gHeroCount = 0;
        gHeros[0] = nullptr;
        gSit->deleteAllActors();
        gSit->init();
        gEventList.init();
        gGore->reset();
        freeAllSkeletons();
    }
    // The host at the point, set up, the one hero (so that the swarm stays awake), and the swarm
    // set up with swarming and chasing allowed.
    void ready(CBugsHost& host, const CVector& at) {
        copyString(host.name, sizeof host.name, "host");
        host.setPosition(at, CVector(0, 0, 0));
        host.setup();
        gSet.characters.add(&host);
        // The slot and the count go together: a test that takes the hero away has to reset both.
        gHeros[0] = &host;
        gHeroCount = 1;
        // Nothing is stepped here. The swarm finds its victim in the caller's first process(), so
        // a test can still alter the host or its model between ready() and that call.
        mSwarm.setup();
        gSet.characters.add(&mSwarm);
        mSwarm.allowChase = mSwarm.allowSwarm = 1;
    }
    // Every roach on its next vertex, so that all of them bite.
    void everyRoachAboard() {
        // A negative vertex marks a roach that is still off the body, so copying nextVertex into
        // vertex puts it aboard without the walk. Call this only after the process() that started
        // the climb, because that is what gives the roaches a vertex on the host to head for.
        for (int32_t k = 0; k < mSwarm.count; ++k) mSwarm.bugs[k].vertex = mSwarm.bugs[k].nextVertex;
    }

    CBugs mSwarm;
};

TEST_F(Bugs, FourEmptyModelNamesLeaveNoModel) {
    // Of the three default names the middle one is cleared. setup() closes the gap, so the third
    // name lands in slot 1 and two models are left.
    mSwarm.bugModels[1].setModelName("");
    mSwarm.setup();
    EXPECT_EQ(mSwarm.modelCount, 2);
    EXPECT_STREQ(mSwarm.bugModels[1].modelName, "mroach.kfm") << "the names move down";
    for (CKeyFramedModelInstance& model : mSwarm.bugModels) model.setModelName("");
    mSwarm.setup();
    EXPECT_EQ(mSwarm.modelCount, 0);
    // With no model left the index still has to be a valid slot number, so each roach falls back
    // to 0.
    for (int32_t k = 0; k < mSwarm.count; ++k) EXPECT_EQ(mSwarm.bugs[k].model, 0);
    EXPECT_EQ(mSwarm.collisionExempt, 1) << "dormant for the set's actor queries";
    // The floor has not been sampled yet at this point. Tests that need the grid call
    // updateFloorGrid() themselves after setup().
    EXPECT_EQ(mSwarm.gridCellX, -9999);
}

TEST_F(Bugs, FreshRoachesStandWithinThreeOfTheOriginInsideTheBounds) {
    mSwarm.setup();
    for (int32_t k = 0; k < mSwarm.count; ++k) {
        // bug.pos is an offset from mSwarm.location, not a world position. The origin is at zero
        // here, so the two agree; other tests add the location first.
        const SBug& bug = mSwarm.bugs[k];
        EXPECT_LE(std::fabs(bug.pos.x), 3.0f);
        EXPECT_LE(std::fabs(bug.pos.z), 3.0f);
        EXPECT_GT(bug.pos.x, mSwarm.bounds.minimum.x);
        EXPECT_LT(bug.pos.z, mSwarm.bounds.maximum.z);
    }
}

TEST_F(Bugs, AVictimExactlyTwoAwayIsChasedNotClimbed) {
    CBugsHost host;
    // The reach is a strict comparison: at exactly 2.0 the swarm only chases, and at 1.99 it
    // climbs.
    ready(host, CVector(2.0f, 0, 0));
    mSwarm.process();
    EXPECT_EQ(mSwarm.victim, &host);
    EXPECT_EQ(mSwarm.state, CBugs::eGround);
    EXPECT_GT(mSwarm.location.x, 0.0f) << "the origin crept toward the victim";
    // The origin has moved since the first step, so the new place is measured from where the swarm
    // is now. Had it crept to x = 0.1, the host would go to 2.09, which is again 1.99 away.
    host.setPosition(CVector(mSwarm.location.x + 1.99f, 0, 0), CVector(0, 0, 0));
    mSwarm.process();
    EXPECT_EQ(mSwarm.state, CBugs::eSwarming);
    EXPECT_EQ(mSwarm.host, &host);
    EXPECT_EQ(mSwarm.processPriority, host.processPriority + 1);
}

TEST_F(Bugs, TheFirstLevelOfAtMostSevenHundredVerticesIsClimbed) {
    CBugsHost host;
    ready(host, CVector(1.0f, 0, 0));
    mSwarm.process();
    ASSERT_EQ(mSwarm.state, CBugs::eSwarming);
    EXPECT_EQ(mSwarm.hostLevel, 1);
    EXPECT_EQ(mSwarm.graphVertexCount, 40);
    // The message is built from the actors' names, which the fixture set to "swarm" and "host",
    // and from the chosen level.
    EXPECT_NE(consoleText().find("swarm swarming on host at LOD 1"), std::string::npos);
    // The roaches head for the lowest vertices: the first row of 20, within 42 model units.
    for (int32_t k = 0; k < mSwarm.count; ++k) {
        const int32_t v = mSwarm.bugs[k].nextVertex;
        EXPECT_LT(v, 20) << k;
        // This is an integer division: 40 / 15 gives 2, so on this level no roach begins with more
        // than two climb steps.
        EXPECT_LE(mSwarm.bugs[k].climbSteps, 40 / 15);
    }
}

TEST_F(Bugs, AHostWhoseOnlyLevelHasSevenHundredAndOneVerticesIsNotClimbed) {
    // The file has to be replaced before the host is set up, since that is when the model is read.
    // With a single level of 701 vertices there is no smaller one to fall back on.
    writeHost("host.dfm", {701});
    CBugsHost host;
    ready(host, CVector(1.0f, 0, 0));
    mSwarm.process();
    // The host is still found and kept as the victim. What fails is the choice of a level, so the
    // swarm stays on the ground.
    EXPECT_EQ(mSwarm.victim, &host);
    EXPECT_EQ(mSwarm.state, CBugs::eGround);
}

TEST_F(Bugs, TheGraphHoldsEachNeighbourOnceAndAtMostEight) {
    CBugsHost host;
    ready(host, CVector(1.0f, 0, 0));
    mSwarm.process();
    ASSERT_EQ(mSwarm.state, CBugs::eSwarming);
    // The strip's triangles share edges: vertex v meets v - 2 .. v + 2 once each.
    for (int32_t v = 2; v < 38; ++v) {
        const SSwarmVertex& node = mSwarm.swarmGraph[v];
        // A set hides duplicates by itself, so the stored count is checked as well: a repeated
        // neighbour would leave the set right but raise the count above 4.
        const std::set<int32_t> seen(node.neighbours, node.neighbours + node.count);
        EXPECT_EQ(node.count, 4) << v;
        EXPECT_EQ(seen, (std::set<int32_t>{v - 2, v - 1, v + 1, v + 2})) << v;
        EXPECT_EQ(node.triangle, v - 2) << "the first triangle that gave it an edge";
    }
    // Vertex 0 starts with its two strip neighbours, 1 and 2. Of the twelve new edges, six fill
    // the list up to 8 and the other six are dropped without an error.
    for (int32_t w = 1; w <= 12; ++w) mSwarm.addSwarmGraphEdge(0, 100 + w, 7);
    EXPECT_EQ(mSwarm.swarmGraph[0].count, 8);
    // Edges toward vertices 101 to 112 do not raise the number of vertices in the graph.
    EXPECT_EQ(mSwarm.graphVertexCount, 40);
}

TEST_F(Bugs, AGraphVertexBeyondSevenHundredIsFatal) {
    const std::string text = testhome::fatalTextOf([&] {
        CBugsHost host;
        ready(host, CVector(1.0f, 0, 0));
        // Level 1 is the one that gets climbed, so the bad index goes into one of its triangles.
        // With 700 vertices allowed the valid indices are 0 to 699, which makes 700 the first that
        // is refused. It must be planted after ready() has loaded the model and before process()
        // builds the graph from it.
        host.modelInstance.modelPtr->triList[1][3].index[1] = 700;
        mSwarm.process();
    });
    EXPECT_NE(text.find("CBugs::addSwarmGraphEdge - Too many verts in swarm graph."),
              std::string::npos)
        << text;
}

TEST_F(Bugs, SixRoachesOnTheHostBiteForThreeTenthsEveryFifthOfASecond) {
    // The count is set before ready(), because setup() places the roaches.
    mSwarm.count = 6;
    CBugsHost host;
    ready(host, CVector(1.0f, 0, 0));
    mSwarm.process();
    ASSERT_EQ(mSwarm.state, CBugs::eSwarming);
    everyRoachAboard();
    // The step that started the climb may already have left a record, and that one must not enter
    // the sum.
    host.records.clear();
    float total = 0.0f;
    // Twenty steps of 0.1 make 2 seconds. At one bite every 0.2 seconds that is 10 bites, and 10
    // times 0.3 gives the 3.0 expected below.
    gFrameSeconds = 0.1f;
    for (int i = 0; i < 20; ++i) mSwarm.process(); // 2 s
    for (const SDamageInfo& bite : host.records) {
        EXPECT_FLOAT_EQ(bite.amount, 0.3f);
        EXPECT_EQ(bite.source, &mSwarm);
        EXPECT_EQ(bite.sourceCarrier, &mSwarm);
        total += bite.amount;
    }
    EXPECT_EQ(host.records.size(), 10u);
    EXPECT_NEAR(total, 3.0f, 1e-4f) << "1.5 a second";
}

TEST_F(Bugs, RoachesCrawlAlongTheHostsEdgesInTheirWorldPlaces) {
    mSwarm.count = 12;
    CBugsHost host;
    ready(host, CVector(1.0f, 0, 0.5f));
    // Ten seconds at 0.05 a step, long enough for all twelve roaches to walk to the host and step
    // onto it.
    for (int i = 0; i < 200; ++i) mSwarm.process();
    ASSERT_EQ(mSwarm.state, CBugs::eSwarming);
    int aboard = 0;
    for (int32_t k = 0; k < mSwarm.count; ++k) {
        const SBug& bug = mSwarm.bugs[k];
        if (bug.vertex < 0) continue;
        ++aboard;
        EXPECT_GE(bug.edgeFraction, 0.0f);
        EXPECT_LE(bug.edgeFraction, 1.0f);
        // A roach aboard lies on the straight edge between its two vertices, at edgeFraction of
        // the way. With a.y = 1, b.y = 3 and a fraction of 0.25 it stands at 1.5. hostVertex()
        // gives points relative to the host, hence the host's location in the sum, while the
        // roach's own offset is relative to the swarm.
        const CVector a = mSwarm.hostVertex(bug.vertex), b = mSwarm.hostVertex(bug.nextVertex);
        const float f = bug.edgeFraction;
        const CVector on(host.location.x + a.x + (b.x - a.x) * f, host.location.y + a.y + (b.y - a.y) * f,
                         host.location.z + a.z + (b.z - a.z) * f);
        EXPECT_NEAR(mSwarm.location.x + bug.pos.x, on.x, 1e-4f) << k;
        EXPECT_NEAR(mSwarm.location.y + bug.pos.y, on.y, 1e-4f) << k;
        EXPECT_NEAR(mSwarm.location.z + bug.pos.z, on.z, 1e-4f) << k;
    }
    // The loop skips roaches that are off the body, so without this count it would pass even if
    // none had arrived.
    EXPECT_EQ(aboard, mSwarm.count) << "every roach reached the body";
}

TEST_F(Bugs, ARoachStepsOntoTheBodyWhereItWalkedTo) {
    mSwarm.count = 30;
    CBugsHost host;
    ready(host, CVector(1.5f, 0, 1.5f));
    int boarded = 0;
    for (int i = 0; i < 200; ++i) {
        // Both arrays hold exactly the 30 roaches set above; raising the count means enlarging
        // them. World positions are kept because process() may move the origin, which changes the
        // offsets of roaches that stand still.
        CVector before[30];
        for (int32_t k = 0; k < mSwarm.count; ++k)
            before[k] = CVector(mSwarm.location.x + mSwarm.bugs[k].pos.x,
                                mSwarm.location.y + mSwarm.bugs[k].pos.y,
                                mSwarm.location.z + mSwarm.bugs[k].pos.z);
        // Taken before the step, so the step that switches from chasing to swarming is not judged:
        // only roaches that were already heading for the body are.
        const bool swarming = mSwarm.state == CBugs::eSwarming;
        int32_t wasOff[30];
        for (int32_t k = 0; k < mSwarm.count; ++k) wasOff[k] = mSwarm.bugs[k].vertex < 0;
        mSwarm.process();
        if (!swarming) continue;
        for (int32_t k = 0; k < mSwarm.count; ++k) {
            if (!wasOff[k] || mSwarm.bugs[k].vertex < 0) continue;
            ++boarded;
            const CVector after(mSwarm.location.x + mSwarm.bugs[k].pos.x,
                                mSwarm.location.y + mSwarm.bugs[k].pos.y,
                                mSwarm.location.z + mSwarm.bugs[k].pos.z);
            // The allowance is 0.5 for the step aboard plus one frame's walk at 3 a second: 0.5 +
            // 3 * 0.05 + 0.001 = 0.651.
            EXPECT_LT(distanceBetween(before[k], after), 0.5f + 3.0f * gFrameSeconds + 1e-3f)
                << "roach " << k << " jumped onto the body";
        }
    }
    // The count rises on each change from off to aboard. A roach that fell off and climbed again
    // would be counted twice.
    EXPECT_EQ(boarded, mSwarm.count);
}

TEST_F(Bugs, NoRoachesNeverBite) {
    mSwarm.count = 0;
    CBugsHost host;
    ready(host, CVector(1.0f, 0, 0));
    // One second, in which six roaches would have bitten five times. An empty swarm still climbs
    // its host but leaves no damage record at all.
    for (int i = 0; i < 20; ++i) mSwarm.process();
    EXPECT_EQ(mSwarm.state, CBugs::eSwarming);
    EXPECT_TRUE(host.records.empty());
}

TEST_F(Bugs, MovingTheOriginKeepsEveryRoachInItsWorldPlace) {
    mSwarm.setup();
    std::vector<CVector> world;
    for (int32_t k = 0; k < mSwarm.count; ++k)
        world.push_back(CVector(mSwarm.location.x + mSwarm.bugs[k].pos.x,
                                mSwarm.location.y + mSwarm.bugs[k].pos.y,
                                mSwarm.location.z + mSwarm.bugs[k].pos.z));
    // The grid must be filled before the move, so that there is a sample whose shift can be
    // checked.
    mSwarm.updateFloorGrid();
    const float sample = mSwarm.floorGrid[3][4];
    mSwarm.moveOrigin(CVector(1.25f, 0.5f, -2.75f));
    for (int32_t k = 0; k < mSwarm.count; ++k) {
        EXPECT_NEAR(mSwarm.location.x + mSwarm.bugs[k].pos.x, world[k].x, 1e-5f);
        EXPECT_NEAR(mSwarm.location.y + mSwarm.bugs[k].pos.y, world[k].y, 1e-5f);
        EXPECT_NEAR(mSwarm.location.z + mSwarm.bugs[k].pos.z, world[k].z, 1e-5f);
    }
    // The samples are heights relative to the origin. Raising the origin by 0.5 lowers a floor
    // sample of 0 to -0.5, which is the same world height.
    EXPECT_FLOAT_EQ(mSwarm.floorGrid[3][4], sample - 0.5f);
}

TEST_F(Bugs, RoachesFollowTheFloorGridsHighestSample) {
    mSwarm.setup();
    mSwarm.updateFloorGrid();
    for (auto& row : mSwarm.floorGrid)
        for (float& sample : row) EXPECT_FLOAT_EQ(sample, 0.0f) << "the flat test floor";
    mSwarm.floorGrid[5][6] = 0.75f;
    // The samples are 0.5 apart, so this point lies 0.2 of a cell past index 5 on both axes.
    // floorAt() takes the highest of the four samples around it rather than blending them, which
    // gives the full 0.75.
    const float x = mSwarm.gridOriginX + 0.5f * 5 + 0.1f;
    const float z = mSwarm.gridOriginZ + 0.5f * 5 + 0.1f;
    EXPECT_EQ(mSwarm.floorAt(x, z), 0.75f) << "columns 5 and 6, rows 5 and 6";
    // This pins the order of the indices, x first and z second. The shifted point lies between x
    // samples 6 and 7 and z samples 4 and 5, which leaves out [5][6]. With the indices swapped it
    // would touch the raised sample and read 0.75.
    EXPECT_EQ(mSwarm.floorAt(x + 0.5f, z - 0.5f), 0.0f);
    // A point far below the grid's origin reads the corner sample instead of indexing outside the
    // array.
    EXPECT_EQ(mSwarm.floorAt(-100.0f, -100.0f), mSwarm.floorGrid[0][0]);
}

TEST_F(Bugs, DeletingTheHostWhileSwarmedDropsIt) {
    // This host is made by createActor() instead of being a local, because gSit is going to delete
    // it.
    CBugsHost* host = static_cast<CBugsHost*>(createActor("CBugsHost"));
    gSit->addActor(host);
    gSit->addActor(&mSwarm);
    ready(*host, CVector(1.0f, 0, 0));
    mSwarm.process();
    ASSERT_EQ(mSwarm.state, CBugs::eSwarming);
    // The lists are emptied before the deletion, so that nothing the swarm searches still names
    // the dead host. From removeActor() on, the test must not touch the pointer either.
    gSet.characters.clear();
    gHeros[0] = nullptr;
    gHeroCount = 0;
    gSit->removeActor(host, 1);
    EXPECT_EQ(mSwarm.host, nullptr);
    EXPECT_EQ(mSwarm.state, CBugs::eGround);
    mSwarm.followTarget = &mSwarm; // awake without a hero
    // One more step shows that the swarm runs on without its host.
    mSwarm.process();
    mSwarm.followTarget = nullptr;
    // The swarm belongs to the fixture, so it has to leave gSit before TearDown() deletes the
    // actors there.
    gSit->unlinkActor(&mSwarm);
}

TEST_F(Bugs, TheSwarmIsNeverHurt) {
    mSwarm.setup();
    SDamageInfo damage;
    damage.amount = 50.0f;
    mSwarm.takeDamage(damage);
    EXPECT_EQ(mSwarm.hitPoints, 100.0f);
    EXPECT_EQ(mSwarm.getDeathState(), 0);
    // Damage leaves the death state at 0. Setting the swarm's own state to eDead is what turns it
    // into 2.
    mSwarm.state = CBugs::eDead;
    EXPECT_EQ(mSwarm.getDeathState(), 2);
}

TEST_F(Bugs, TheBlockSavesLoadsAndSavesTheSameAndRefusesBadCounts) {
    mSwarm.count = 120;
    mSwarm.bugModels[2].setModelName("");
    // setup() is not called here, so the count has to be matched to the cleared name by hand.
    mSwarm.modelCount = 2;
    copyString(mSwarm.animateEvent, sizeof mSwarm.animateEvent, "isNight");
    const std::string block = chartest::blockOf(mSwarm);
    CBugs copy;
    widgettest::loadText(copy, block);
    EXPECT_EQ(copy.count, 120);
    EXPECT_EQ(copy.modelCount, 2);
    // A new CBugs already has a name in slot 2, which would survive the load if reading only
    // filled in the names it found.
    EXPECT_STREQ(copy.bugModels[2].modelName, "") << "names cleared before reading";
    EXPECT_STREQ(copy.animateEvent, "isNight");
    EXPECT_EQ(chartest::blockOf(copy), block);
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"count", "401"}, {"count", "-1"}, {"modelCount", "5"}}) {
        SCOPED_TRACE(key + " " + value);
        // One value is replaced in an otherwise good block, so the refusal can only come from that
        // value. The load runs inside fatalTextOf() because it ends in a fatal error.
        const std::string bad = monsterrig::replacedLine(block, key, value);
        const std::string text = testhome::fatalTextOf([&] {
            CBugs loaded;
            widgettest::loadText(loaded, bad);
        });
        EXPECT_NE(text.find("Error loading actor property"), std::string::npos) << text;
    }
}

// The roaches drawn on the drawing tests' screen: a floor with a step of 0.5 over x >= 0.5, seen
// from above and in front, every vertex lit full so that the roaches show in their texture.
class BugsDrawGolden : public drawtest::CDrawingTest {
protected:
    void SetUp() override {
        setSimRandomSeed(21);
        CDrawingTest::SetUp();
        freeAllSkeletons();
        freeAllKeyFramedModels(); // the roaches of other tests have no polygons
        chartest::writeStakeModel();
        querytest::resetWorld([] {
            // The arguments are the height, then the range in x, then the range in z. The second
            // rectangle lies 0.5 above the first, starting at x = 0.5.
            chartest::addRect(0.0f, -60.0f, 60.0f, -60.0f, 60.0f);
            chartest::addRect(0.5f, 0.5f, 60.0f, -60.0f, 60.0f);
        });
        invalidateAllPathMaps();
        monsterrig::write(swarmrig::HOST_RIG, "guul", "guul.dfm");
        // A roach: a flat quad 0.16 wide and 0.32 long on its feet, both faces drawn.
        kfmtest::SModel roach;
        roach.vertices = 4;
        // The model is 40 units wide for 0.16 in the world, so one unit is 0.004. The length of 80
        // units gives 0.32, and the quad floats 8 units, or 0.032, above its feet.
        roach.positions = {{-20, 8, -40}, {20, 8, -40}, {20, 8, 40}, {-20, 8, 40}};
        roach.polys.push_back(kfmtest::poly(0, {0, 1, 2, 3}));
        roach.textures = {"roach.raw"};
        roach.parts = {{4, 1}};
        roach.backface = 1;
        // All three names get the same model, so the picture does not depend on which one a roach
        // was given.
        for (const char* name : {"roach.kfm", "hroach.kfm", "mroach.kfm"})
            testhome::writeFile(std::string("models/") + name, kfmtest::text(roach, 8));
        kfmtest::writeTexture("roach", 4, 150, 80, 30);
        kfmtest::writeTexture("skin", 4, 255, 255, 255); // the swarm's own model, never drawn
        gRenderer->setCameraPosition(CVector(0, 5, -7));
        gRenderer->setCameraAngles(CVector(0.6f, 0, 0));
        gRenderer->translate(CVector(0, 0, 0));
        gSet.lightingOverride = 1;
        clearFrameBuffer();
        clearZRows();
    }
    // The full roach model and its texture must leave the caches, or a later test that writes an
    // empty model under the same name could be handed this one.
    void TearDown() override {
        gSet.lightingOverride = 0;
        gSit->init();
        freeAllSkeletons();
        freeAllKeyFramedModels();
        freeTextureCache();
        CDrawingTest::TearDown();
    }
};

TEST_F(BugsDrawGolden, FiftyRoachesOnAFloorWithAStep) {
    CBugs swarm;
    copyString(swarm.name, sizeof swarm.name, "swarm");
    swarm.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
    swarm.setup();
    ASSERT_EQ(swarm.count, 50);
    swarm.updateFloorGrid(); // as moving it in the editor does: without a victim nothing else does
    // Three seconds of walking. groundStep() is called directly because there is no hero here to
    // keep process() awake.
    for (int i = 0; i < 60; ++i) swarm.groundStep(0.05f);
    int onStep = 0;
    for (int32_t k = 0; k < swarm.count; ++k)
        onStep += swarm.location.y + swarm.bugs[k].pos.y > 0.25f;
    EXPECT_GT(onStep, 0) << "some roaches climbed the step";
    EXPECT_EQ(swarm.render(), 1);
    pagePresent();
    // The shown rectangle includes both ends: 439 - 200 + 1 = 240 columns and 329 - 150 + 1 = 180
    // rows.
    golden::expectImage("monsters/roaches", 240, 180, shownRect(200, 150, 439, 329));
    // Keeps a blank picture from passing, should a blank one ever be stored as the reference.
    EXPECT_GT(countShownNot(0, 200, 150, 439, 329), 200);
    swarm.count = 0;
    clearFrameBuffer();
    swarm.render();
    pagePresent();
    EXPECT_EQ(countShownNot(0, 200, 150, 439, 329), 0) << "no roaches: nothing drawn";
}

} // namespace

