// actordamage_test.cpp - the actor base's stick shape, contact and beam damage and footsteps:
// which actors a blade's tip or beam reaches and what each gets, the friendly-to-hero rule, the
// blood sprayed, the console line of a damaged trigger, and the footprints and sound names of
// footsteps (the blood system's pools are read; the sound names are watched through their test
// hook).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "actors/trigger.h"
#include "foundation/console.h"
#include "foundation/strutil.h"
#include "props/crate.h"
#include "props/glass.h"
#include "sets/groundtypes.h"
#include "sound/sound.h"
#include "sound/sound3d.h"
#include "tests/sets/querytest.h"
#include "tests/support/testhome.h"
#include "weapons/flamecan.h"
#include "weapons/gore.h"

GRIM_TEST_PROGRAM_FOLDER();

using namespace querytest;

namespace {

// --- What the blood system holds and the sound names asked -------------------------------------

std::vector<std::string> sSounds;
SfxHandle sHandle = 0;

// The live droplets, in ring order.
std::vector<const CBloodParticle*> droplets() {
    std::vector<const CBloodParticle*> out;
    for (int i = 0; i < gGore->particleNext; ++i)
        if (gGore->particles[i].life > 0.0f) out.push_back(&gGore->particles[i]);
    return out;
}

float speedOf(const CVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
SfxHandle hookPlayAt(const void*, const char* sound, const CVector&) {
    sSounds.push_back(sound);
    return sHandle;
}

// --- Test actors ------------------------------------------------------------------------------

// A blade: its box's far end (local z) is the tip; it may have a carrier.
class CBlade : public CMorvexActor {
public:
    SActorType* getActorType() override { return &gTypeCMelee; }
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override {
        box = localBox;
        return box;
    }
    CMorvexActor* getCarrier() override { return carrier; }
    void getAttackInfo(int mode, SDamageInfo& info, CMorvexActor* victim) override {
        CMorvexActor::getAttackInfo(mode, info, victim);
        info.amount = amount;
    }
    void attackHit(int, SDamageInfo&, CMorvexActor* victim) override { hits.push_back(victim); }

    CBoundingBox3D localBox{CVector(-0.1f, -0.1f, 0.0f), CVector(0.1f, 0.1f, 3.0f)};
    CMorvexActor* carrier = nullptr;
    float amount = 9.0f;
    std::vector<CMorvexActor*> hits;
};

// A character that records the damage it is offered.
class CVictim : public CShapeActor {
public:
    CVictim() {
        localBox = CBoundingBox3D{CVector(-0.2f, -0.2f, -0.2f), CVector(0.2f, 0.2f, 0.2f)};
    }
    int isFriendly() override { return friendly; }
    int damageInCylinder(const CVector& point, float radius, SDamageInfo& damage) override {
        ++offered;
        lastRadius = radius;
        if (distanceBetween(point, position()) > radius) {
            damage.amount = 0.0f;
            return 0;
        }
        taken += damage.amount;
        return 1;
    }
    void takeDamage(SDamageInfo& damage) override {
        taken += damage.amount;
        last = damage;
        ++offered;
    }
    int getDeathState() override { return deathState; }

    int friendly = 0, deathState = 0, offered = 0;
    float taken = 0.0f, lastRadius = 0.0f;
    SDamageInfo last;
};

class CTestGlass : public CGlass {
public:
    int isBreakable() override { return breakable; }
    void shatter(const CVector& at) override {
        ++shattered;
        where = at;
        breakable = 0;
    }
    int getCollisionType(SCollisionInfo&) override { return shattered ? 0 : 1; }
    int breakable = 1, shattered = 0;
    CVector where{0, 0, 0};
};

class CTestCrate : public CCrate {
public:
    void explode() override { ++explosions; }
    int explosions = 0;
};

// A can that is never set up: the actor base's box stands in for its model's.
class CTestCan : public CFlameCan {
public:
    void ignite() override { ++ignitions; }
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override {
        return CMorvexActor::getBoundingBox(box);
    }
    int ignitions = 0;
};

void put(CMorvexActor& actor, const CVector& at, const CVector& angles = CVector(0, 0, 0)) {
    actor.setPosition(at, angles);
}

void placeAll(const std::vector<CMorvexActor*>& list) {
    gSet.actors.clear();
    for (CMorvexActor* a : list) gSet.actors.add(a);
    gSet.buildActorLists();
    gSet.buildCollisionList();
}

// A floor rectangle at height y over x in [x0, x1], z in [z0, z1].
void addRect(float y, float x0, float x1, float z0, float z1, int groundType) {
    const CVector down(0, -1, 0);
    addFacing(CVector(x0, y, z0), CVector(x1, y, z0), CVector(x1, y, z1), down, groundType);
    addFacing(CVector(x0, y, z0), CVector(x1, y, z1), CVector(x0, y, z1), down, groundType);
}

// Dirt at height 0 for x up to 0, and a pit from x 0.5 on whose floor lies pitDepth below.
void buildPit(float pitDepth) {
    addRect(0.0f, -60.0f, 0.0f, -60.0f, 60.0f, GROUND_DIRT);
    addRect(-pitDepth, 0.5f, 20.0f, -60.0f, 60.0f, GROUND_WOOD);
}

std::string consoleText() {
    std::string all;
    for (int i = 0; i < gConsole->height; ++i) all += gConsole->text[i];
    return all;
}

class ActorDamage : public testing::Test {
protected:
    void SetUp() override {
        resetWorld([] { buildPit(3.0f); });
        sSounds.clear();
        sHandle = 0;
        gGore->reset();
        setSoundPlayAtTestHook(hookPlayAt);
        setListenerPos(0.0, 0.0, 0.0);
        std::memset(gConsole->text, 0, sizeof gConsole->text);
        gConsole->line = gConsole->column = 0;
        put(blade, CVector(0, 5, 0));
        copyString(blade.name, sizeof blade.name, "blade");
    }
    void TearDown() override {
        gGore->reset();
        setSoundPlayAtTestHook(nullptr);
        gSet.actors.clear();
        gSet.buildCollisionList();
        gSet.resetRayQuery();
        gWater.height = 0.0f;
    }
    CBlade blade;
};

TEST_F(ActorDamage, StickShapeByExtents) {
    struct SCase {
        CVector size;
        int shape;
    } cases[] = {
        {CVector(0.5f, 0.5f, 3.0f), 2},  {CVector(0.5f, 0.5f, 6.0f), 0},
        {CVector(0.5f, 0.5f, 1.5f), 4},  {CVector(0.5f, 0.5f, 2.0f), 0},
        {CVector(0.9f, 0.9f, 0.95f), 0}, {CVector(1.0f, 0.5f, 3.0f), 0},
        {CVector(0.5f, 1.0f, 1.5f), 0},
    };
    for (const SCase& c : cases) {
        blade.localBox = CBoundingBox3D{CVector(0, 0, 0), c.size};
        EXPECT_EQ(blade.getStickShape(), c.shape) << c.size.x << " " << c.size.y << " " << c.size.z;
    }
}

TEST_F(ActorDamage, ContactPassReachesCharactersWithinTwoOfTheTip) {
    // The blade at (0, 5, 0) facing +z: its tip is (0, 5, 3).
    CVictim near, far, friendly, hero;
    put(near, CVector(1.5f, 5, 3));
    put(far, CVector(0, 5, 5.5f));
    friendly.friendly = 1;
    put(friendly, CVector(0, 5, 2));
    friendly.bloodType = 1;
    hero.record = &gTypeCStranger;
    put(hero, CVector(0, 5, 3.5f));
    placeAll({&blade, &near, &far, &friendly, &hero});

    // Carried by a hero: the friendly character is spared, and the carrier is never offered.
    blade.carrier = &hero;
    EXPECT_EQ(blade.dealDamage(0), 0);
    EXPECT_EQ(near.taken, 9.0f);
    EXPECT_EQ(near.lastRadius, 2.0f);
    EXPECT_EQ(far.offered, 1);
    EXPECT_EQ(far.taken, 0.0f);
    EXPECT_EQ(friendly.offered, 0);
    EXPECT_EQ(hero.offered, 0);
    // Only an applied amount bleeds: trunc(9 x 0.5 + 1) droplets from the tip along the blade
    // (a unit direction: speed 1, within pi/4 of +z in pitch and heading).
    ASSERT_EQ(droplets().size(), 5u);
    for (const CBloodParticle* drop : droplets()) {
        EXPECT_NEAR(drop->position.z, 3.0f, 1e-6f);
        EXPECT_NEAR(speedOf(drop->velocity), 1.0f, 1e-5f);
        EXPECT_GT(drop->velocity.z, 0.49f);
        EXPECT_EQ(drop->bloodType, 0);
    }
    EXPECT_EQ(blade.hits, std::vector<CMorvexActor*>{&near});

    // Carried by someone else, the friendly one is hurt too, with its own blood.
    CVictim ally;
    blade.carrier = &ally;
    gGore->reset();
    blade.amount = 5.0f;
    blade.dealDamage(0);
    EXPECT_EQ(friendly.taken, 5.0f);
    // Near, friendly and the hero now, trunc(5 x 0.5 + 1) each.
    const std::vector<const CBloodParticle*> drops = droplets();
    ASSERT_EQ(drops.size(), 9u);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(drops[size_t(i)]->bloodType, i / 3 == 1 ? 1 : 0) << i;
}

TEST_F(ActorDamage, ContactPassDamagesAcceptingTriggersAndBreaksGlass) {
    CTrigger accepting, picky, otherKind, away;
    for (CTrigger* t : {&accepting, &picky, &otherKind, &away}) {
        t->whoTriggers = TRIGGER_BY_DAMAGE;
        t->triggerSize = CVector(8, 8, 8);
    }
    otherKind.whoTriggers = TRIGGER_BY_BULLET;
    copyString(accepting.name, sizeof accepting.name, "door");
    copyString(picky.damageActorWildcard, sizeof picky.damageActorWildcard, "axe*");
    // Trigger boxes are (-4, -0.1, -4)..(4, 8.1, 4): the tip (0, 5, 3) lies 1.5 from one at z = 8.5.
    put(accepting, CVector(0, 0, 8.5f));
    put(picky, CVector(0, 0, 8.5f));
    put(otherKind, CVector(0, 0, 8.5f));
    put(away, CVector(0, 0, 9.5f));
    CTestGlass glass, toughGlass;
    toughGlass.breakable = 0;
    put(glass, CVector(5.5f, 0, 3));
    put(toughGlass, CVector(-5.5f, 0, 3));
    placeAll({&accepting, &picky, &otherKind, &away, &glass, &toughGlass});
    blade.dealDamage(2);
    EXPECT_EQ(accepting.hitPoints, 91.0f);
    EXPECT_EQ(picky.hitPoints, 100.0f);
    EXPECT_EQ(otherKind.hitPoints, 100.0f);
    EXPECT_EQ(away.hitPoints, 100.0f);
    EXPECT_NE(consoleText().find("blade causing  9.00 damage to door"), std::string::npos)
        << consoleText();
    EXPECT_EQ(glass.shattered, 1);
    EXPECT_NEAR(glass.where.z, 3.0f, 1e-6f);
    EXPECT_EQ(toughGlass.shattered, 0);
    EXPECT_EQ(blade.hits, (std::vector<CMorvexActor*>{&accepting, &glass, &toughGlass}));
}

TEST_F(ActorDamage, BeamStopsAfterFourTraces) {
    // The beam runs from 3 behind the tip to the tip: z 0 to 3 at height 5.
    CVictim victims[5];
    for (int i = 0; i < 5; ++i) put(victims[i], CVector(0, 5, 0.4f + 0.5f * float(i)));
    placeAll({&victims[0], &victims[1], &victims[2], &victims[3], &victims[4]});
    EXPECT_EQ(blade.dealDamage(1), 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(victims[i].taken, 9.0f) << i;
    EXPECT_EQ(victims[4].offered, 0);
    EXPECT_EQ(blade.hits.size(), 4u);
    const SDamageInfo& d = victims[0].last;
    EXPECT_NEAR(d.direction.z, 10.0f, 1e-5f);
    EXPECT_NEAR(d.direction.x, 0.0f, 1e-6f);
    EXPECT_NEAR(d.hitPoint.z, -0.2f, 1e-5f) << "the hit point in the victim's frame";
    EXPECT_EQ(d.hitPart, -1);
    // The query's parameters are back at rest: passes never fill the ignore list.
    EXPECT_EQ(gSet.ignoreCount, 0);
    EXPECT_EQ(gSet.collisionBoxesOnly, 0);
    for (int i = 0; i < 5; ++i) blade.dealDamage(1);
}

TEST_F(ActorDamage, BeamEndsAtTheDeadAndTheSpared) {
    CVictim dead, behind;
    dead.deathState = 2;
    put(dead, CVector(0, 5, 1));
    put(behind, CVector(0, 5, 2));
    placeAll({&dead, &behind});
    blade.dealDamage(1);
    EXPECT_EQ(dead.offered, 0);
    EXPECT_EQ(behind.offered, 0);

    CVictim hero, friendly;
    hero.record = &gTypeCStranger;
    blade.carrier = &hero;
    friendly.friendly = 1;
    put(friendly, CVector(0, 5, 1));
    placeAll({&friendly, &behind, &hero});
    blade.dealDamage(1);
    EXPECT_EQ(friendly.offered, 0);
    EXPECT_EQ(behind.offered, 0);
}

TEST_F(ActorDamage, BeamPassesTriggersAndSetsOffCratesAndCans) {
    CTrigger trigger;
    trigger.whoTriggers = TRIGGER_BY_DAMAGE;
    copyString(trigger.name, sizeof trigger.name, "gate");
    // Boxes of (-4, 0, -4)..(4, 8, 4) placed here meet the beam at z = 0.2.
    const CVector ahead(0, 1, 4.2f);
    put(trigger, ahead);
    CVictim behind;
    put(behind, CVector(0, 5, 1.5f));
    placeAll({&trigger, &behind});
    blade.dealDamage(1);
    EXPECT_EQ(trigger.hitPoints, 91.0f);
    EXPECT_EQ(behind.taken, 9.0f) << "the trigger is passed";
    EXPECT_NE(consoleText().find("blade causing  9.00 damage to gate"), std::string::npos);

    CTestGlass glass;
    CTestCrate crate;
    CTestCan can;
    put(glass, ahead);
    put(crate, ahead);
    put(can, ahead);
    placeAll({&glass});
    blade.dealDamage(1);
    EXPECT_EQ(glass.shattered, 1) << "breaks, and the beam goes on";
    EXPECT_NEAR(glass.where.z, 0.2f, 1e-5f);
    glass.shattered = 0;
    glass.breakable = 0;
    placeAll({&glass, &behind});
    behind.taken = 0;
    blade.dealDamage(1);
    EXPECT_EQ(behind.taken, 0.0f) << "an unbreakable pane ends the beam";

    // Neither ends the beam nor is passed: the next trace meets it again.
    placeAll({&crate});
    blade.dealDamage(1);
    EXPECT_EQ(crate.explosions, 4);
    placeAll({&can});
    blade.dealDamage(1);
    EXPECT_EQ(can.ignitions, 4);
}

TEST_F(ActorDamage, FootstepOutOfEarshotDoesNothing) {
    CShapeActor walker;
    put(walker, CVector(101, 0, 0));
    gGore->addBloodPool(walker.position(), 0);
    sHandle = 77;
    EXPECT_EQ(walker.footstep(1.0f), 0);
    EXPECT_EQ(walker.footstepAt(CVector(0, 0, 0), 1.0f), 0);
    EXPECT_EQ(walker.playFootstep(walker.position(), GROUND_DIRT, 1.0f), 0);
    EXPECT_EQ(gGore->footstepCount, 0);
    EXPECT_TRUE(sSounds.empty());
    EXPECT_EQ(walker.bloodOnFeet, 0);
    put(walker, CVector(100, 0, 0));
    EXPECT_EQ(walker.footstep(1.0f), 77) << "100 units away is still heard";
}

TEST_F(ActorDamage, BloodyPrintsFadeOverEightSteps) {
    CShapeActor walker;
    put(walker, CVector(-5, 0, 1));
    placeAll({&walker});
    // One step in a green pool, then out of it.
    gGore->addBloodPool(walker.position(), 1);
    walker.footstep(0.5f);
    gGore->poolCount = 0;
    for (int i = 1; i < 9; ++i) walker.footstep(0.5f);
    ASSERT_EQ(gGore->footstepCount, 9);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(gGore->footsteps[i].bloody, 1);
        EXPECT_EQ(gGore->footsteps[i].shade, 65535 - 8192 * i);
        EXPECT_EQ(gGore->footsteps[i].bloodType, 1);
    }
    EXPECT_EQ(gGore->footsteps[8].bloody, 0) << "dirt, no blood left";
    EXPECT_EQ(gGore->footsteps[8].shade, 16384);
    EXPECT_EQ(walker.bloodOnFeet, 0);
    EXPECT_EQ(sSounds[0], "footstep-str-!-dt-?.wav @ 0.500000");
    EXPECT_EQ(gSet.ignoreCount, 0);
}

TEST_F(ActorDamage, FootstepSoundNamesTheGround) {
    CShapeActor walker;
    put(walker, CVector(1, 0, 1));
    sHandle = 4242;
    EXPECT_EQ(walker.playFootstep(walker.position(), GROUND_CONCRETE, 1.0f), 4242);
    EXPECT_EQ(sSounds.back(), "footstep-str-!-ct-?.wav @ 1.000000");
    EXPECT_EQ(gGore->footstepCount, 0) << "no plain print off dirt";
    gWater.height = 2.0f;
    walker.playFootstep(walker.position(), GROUND_CONCRETE, 1.0f);
    EXPECT_EQ(sSounds.back(), "footstep-str-!-wt-?.wav @ 1.000000");
}

TEST_F(ActorDamage, FootstepAtTakesTheGroundUnderThePointUnlessItDropsAway) {
    CShapeActor walker;
    put(walker, CVector(-1, 0, 5));
    placeAll({&walker});
    // Over the pit (its floor 3 below): the ground under the walker, dirt.
    walker.footstepAt(CVector(3, 0, 0), 1.0f);
    EXPECT_EQ(sSounds.back(), "footstep-str-!-dt-?.wav @ 1.000000");
    // A step onto a floor 0.5 below is a step onto it.
    gRaytrace.init();
    buildPit(0.5f);
    gRaytrace.crunch(GEOMETRY_CELL_SIZE);
    walker.footstepAt(CVector(3, 0, 0), 1.0f);
    EXPECT_EQ(sSounds.back(), "footstep-str-!-wd-?.wav @ 1.000000");
    EXPECT_EQ(gSet.ignoreCount, 0) << "each footstep leaves the ignore list empty";
}

} // namespace
