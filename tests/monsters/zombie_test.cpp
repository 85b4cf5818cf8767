// zombie_test.cpp - the zombie on a test rig: the object shapes, the damage multipliers and the
// blood setting, no attack and bleeding out without forearms or head, rising from the grave,
// being untargetable there, losing a pick-up to another zombie, the fatal throw of a model
// without a hand, and its stored blocks.
#include "tests/ui/edtools_testutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "actors/eventlist.h"
#include "actors/mission.h"
#include "actors/simrandom.h"
#include "foundation/console.h"
#include "foundation/frametime.h"
#include "game/game.h"
#include "game/herotable.h"
#include "monsters/zombie.h"
#include "props/grave.h"
#include "tests/skeletal/charactertest.h"
#include "tests/support/monsterrig.h"
#include "tests/support/testhome.h"
#include "weapons/gore.h"

namespace {

using monsterrig::SRig;

// Agrees to both grab questions, so the prey never stands in the way of a zombie's attack.
class CPrey : public chartest::CTestNPC {
public:
    int canBeGrabbedBy(CMorvexActor*) override { return 1; }
    int canBeGrabbedNow(CMorvexActor*, int) override { return 1; }
};

// Counts the calls and does not run the real start(), so a test can tell one start from several.
class CGraveDouble : public CGrave {
public:
    void start() override { ++starts; }
    int starts = 0;
};

// A loose object of the given box that a zombie may take.
class CLooseObject : public CMorvexActor {
public:
    explicit CLooseObject(const CVector& size) : mSize(size) {}
    SActorType* getActorType() override { return &gTypeCCrate; }
    // The box stands on y = 0 and is centred in x and z. A size of (0.5, 0.5, 3) gives z from -1.5
    // to 1.5 and y from 0 to 0.5.
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override {
        box.minimum = CVector(-mSize.x / 2, 0, -mSize.z / 2);
        box.maximum = CVector(mSize.x / 2, mSize.y, mSize.z / 2);
        return box;
    }
    int getPickupType(CMorvexActor*) override { return 3; }
    // A test sets the field below to make it look as if someone else had taken the object.
    CMorvexActor* getCarrier() override { return carrier; }
    CMorvexActor* carrier = nullptr;
    CVector mSize;
};

// The names stand in the order of the state enumerators, since the code below and the throw test
// index the rows with them. The list must keep its 29 entries in place.
SRig zombieRig() {
    SRig rig;
    for (int i = 0; i < ZOMBIE_BONES; ++i) rig.bones.push_back(ZOMBIE_BONE_NAMES[i]);
    const char* names[29] = {"stand",  "walk",   "swing",  "grab",   "hurt",   "s5",
                             "die",    "die2",   "dead",   "lookForHead", "pickup", "throw",
                             "pickload", "heave", "grave",  "rise",   "pickass", "s17",
                             "bang1",  "bang2",  "wait",   "chase1", "CHASE_2", "chase3",
                             "feed1",  "feed2",  "s26",    "s27",    "crowd"};
    for (int i = 0; i < 29; ++i) {
        monsterrig::SStateRow row{names[i], 10};
        // The walk and the three chases get a forward speed; the other states keep the row's
        // default.
        if (i == CZombie::eWalk || (i >= CZombie::eChase1 && i <= CZombie::eChase3))
            row.forwardSpeed = 3.0f;
        rig.states.push_back(row);
    }
    for (int i = 0; i < ZOMBIE_PARTS; ++i) rig.parts.push_back({ZOMBIE_PART_NAMES[i], "Bip01 Spine"});
    // The loop hangs each part on the spine. The head is then moved to its own bone, by index, so
    // the parts must have been added in enumerator order.
    rig.parts[CZombie::pHead].second = "Bip01 Head";
    return rig;
}

// The rows are joined without a break, so a message that runs on into the next row is still found
// in one piece.
std::string consoleText() {
    std::string all;
    for (int i = 0; i < gConsole->height; ++i) all += gConsole->text[i];
    return all;
}

// Blood is on and dismemberment off unless a test changes them, so an ordinary hit does not take a
// part away by surprise. TearDown puts both flags back.
class Zombie : public testing::Test {
protected:
    void SetUp() override {
        chartest::freshStart();
        monsterrig::monsterSet(false);
        monsterrig::write(zombieRig(), "zombie1", "zombie1.dfm");
        // The same rig under a second model name, for the test in which the model's name leaves
        // the zombie without a hand to throw with.
        monsterrig::write(zombieRig(), "vosk", "vosk.dfm");
        gEventList.init();
        gSet.characters.clear();
        gSet.enemies.clear();
        gSet.actors.clear();
        gGore->reset();
        gGame->allowEnemyAttackFlag = 1;
        gGame->bloodFlag = 1;
        gGame->gratuitousDismembermentFlag = 0;
        gFrameSeconds = 0.05f;
        gFrameTime = 0x0CCC;
        setSimRandomSeed(17);
        // The console is wiped, so a message left by an earlier test cannot satisfy a search in
        // this one.
        std::memset(gConsole->text, 0, sizeof gConsole->text);
        gConsole->line = gConsole->column = 0;
    }
    void TearDown() override {
        // The lists point at zombies and prey that live in the tests and the fixture, so they are
        // emptied before the actors are deleted.
        gSet.characters.clear();
        gSet.enemies.clear();
        gSet.actors.clear();
        gSet.collisionList.clear();
        gSet.resetRayQuery();
        gHeroCount = 0;
        gHeros[0] = nullptr;
        gLocalHero = nullptr;
        gSit->editing = 0;
        gSit->deleteAllActors();
        gSit->init();
        gEventList.init();
        gGore->reset();
        gGame->bloodFlag = 1;
        gGame->gratuitousDismembermentFlag = 0;
        freeAllSkeletons();
    }
    // The name is set first because the console messages quote it. The zombie goes into three
    // lists, and a test that makes several zombies must empty all three between them.
    void ready(CZombie& zombie, const char* name, const CVector& at = CVector(0, 0, 0)) {
        copyString(zombie.name, sizeof zombie.name, name);
        zombie.setPosition(at, CVector(0, 0, 0));
        zombie.setup();
        gSet.characters.add(&zombie);
        gSet.enemies.add(&zombie);
        gSet.actors.add(&zombie);
    }
    // No victim is set here, so a zombie has to notice the prey by itself.
    void enterPrey(const CVector& at) {
        copyString(mPrey.name, sizeof mPrey.name, "hero");
        mPrey.setPosition(at, CVector(0, 0, 0));
        gSet.characters.add(&mPrey);
        gHeros[0] = &mPrey;
        gHeroCount = 1;
    }
    // Dismemberment is switched on for this one hit, and a sever chance of 1 leaves nothing to
    // luck. zombie.parts turns the part's enumerator into the number that the model uses.
    void cut(CZombie& zombie, int part) {
        gGame->gratuitousDismembermentFlag = 1;
        SDamageInfo damage;
        damage.severChance = 1.0f;
        damage.hitPart = zombie.parts[part];
        zombie.takeDamage(damage);
        gGame->gratuitousDismembermentFlag = 0;
        // A failure here leaves only this helper; the calling test runs on.
        ASSERT_FALSE(zombie.whole(part));
    }
    CPrey mPrey;
};

// The long side must lie along z: 0.5 by 0.5 by 3 gives shape 1, but the same box standing upright
// gives 0. A length of 1.5 gives shape 3, 6.5 is too long, and at 1.5 a thickness of 0.8 is too
// much.
TEST(ZombieShapes, BoxSizesGiveClubsAndThrowables) {
    const struct {
        CVector size;
        int shape;
    } cases[] = {{CVector(0.5f, 0.5f, 3.0f), 1},  {CVector(0.5f, 0.5f, 1.5f), 3},
                 {CVector(1, 1, 1), 0},           {CVector(0.5f, 0.5f, 6.5f), 0},
                 {CVector(0.5f, 3.0f, 0.5f), 0},  {CVector(0.8f, 0.8f, 1.5f), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size.z);
        EXPECT_EQ(zombieObjectShape(c.size), c.shape);
    }
}

// Dismemberment is on and the named hits carry a sever chance of 1, so blood being off is what
// keeps the body whole.
TEST_F(Zombie, TheHeadCountsTwoAndAHalfArmsAndUnnamedHitsHalfAndNothingIsSeveredWithoutBlood) {
    gGame->bloodFlag = 0;
    gGame->gratuitousDismembermentFlag = 1;
    CZombie zombie;
    ready(zombie, "zombie");
    // With an amount of 10 the costs show the multipliers directly: 25 is 2.5 times, 5 is half and
    // 10 is the plain amount.
    const struct {
        int part;
        float cost;
    } cases[] = {{CZombie::pHead, 25.0f}, {CZombie::pLArm, 5.0f}, {CZombie::pTorso, 10.0f},
                 {CZombie::pWaist, 10.0f}, {-1, 5.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        // The points are restored for each case, so the cost is read from 100 and the hits do not
        // add up.
        zombie.hitPoints = 100.0f;
        SDamageInfo damage;
        damage.amount = 10.0f;
        // A record naming no part and carrying no severing chance stays unnamed.
        damage.severChance = c.part < 0 ? 0.0f : 1.0f;
        damage.hitPart = c.part < 0 ? -1 : zombie.parts[c.part];
        zombie.takeDamage(damage);
        EXPECT_EQ(zombie.hitPoints, 100.0f - c.cost);
        // The whole body is checked and not just the part that was hit.
        for (int p = 0; p < ZOMBIE_PARTS; ++p) EXPECT_TRUE(zombie.whole(p)) << p;
    }
}

TEST_F(Zombie, ASeveringHitOnABodyWithoutAWaistIsWorth999BeforeItsMultiplier) {
    SRig rig = zombieRig();
    // The part is removed from the rig by its index, which works because zombieRig adds the parts
    // in enumerator order. The zombie then has to report -1 for it.
    rig.parts.erase(rig.parts.begin() + CZombie::pWaist);
    monsterrig::write(rig, "zombie2", "zombie2.dfm");
    const struct {
        int part;
        float amount;
    } cases[] = {{CZombie::pHead, 999.0f * 2.5f}, {CZombie::pLArm, 999.0f * 0.5f},
                 {CZombie::pTorso, 999.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        // A new zombie for each case, since a severing hit leaves the body changed.
        CZombie zombie;
        // The model name is given before ready(), because setup() inside it works with the model
        // named by then.
        zombie.modelInstance.setModelName("zombie2.dfm");
        ready(zombie, "zombie");
        ASSERT_EQ(zombie.parts[CZombie::pWaist], -1);
        gGame->gratuitousDismembermentFlag = 1;
        SDamageInfo damage;
        damage.amount = 1.0f;
        damage.severChance = 1.0f;
        damage.hitPart = zombie.parts[c.part];
        zombie.takeDamage(damage);
        // takeDamage writes the raised amount back into the record. The amount of 1 becomes 999
        // and is then multiplied: 2497.5 for the head, 499.5 for the arm and 999 for the torso.
        EXPECT_FLOAT_EQ(damage.amount, c.amount);
        gSet.characters.clear();
        gSet.enemies.clear();
        gSet.actors.clear();
    }
}

// The first round cuts off both forearms and the second hides the head. In each round the zombie
// has to run out of hit points after six seconds with nobody hitting it.
TEST_F(Zombie, WithoutForearmsOrHeadItNeverAttacksAndBleedsOutAfterSixSeconds) {
    for (int headless = 0; headless < 2; ++headless) {
        SCOPED_TRACE(headless);
        CZombie zombie;
        ready(zombie, "zombie");
        enterPrey(CVector(40, 0, 40)); // near enough to keep it awake, beyond its sight
        zombie.guardDistance = 1.0f;
        zombie.sightRange = 1.0f;
        if (headless) {
            // The head taken away without the hit that kills (as a severed part leaves it).
            zombie.modelInstance.partVisible[zombie.parts[CZombie::pHead]] = 0;
        } else {
            cut(zombie, CZombie::pLForeArm);
            cut(zombie, CZombie::pRForeArm);
        }
        // Whatever the cuts cost is given back, so the bleeding alone has to bring the points to
        // zero.
        zombie.hitPoints = 100.0f;
        zombie.modelInstance.setDesiredState(-1, 0);
        zombie.modelInstance.setMotion(CZombie::eStand, 0);
        float alive = 0.0f;
        // Six seconds are 120 steps of 0.05. The limit of 200 steps, or ten seconds, ends the loop
        // for a zombie that never bleeds out, and the checks below then fail.
        for (int i = 0; i < 200 && zombie.hitPoints > 0.0f; ++i) {
            zombie.process();
            alive += gFrameSeconds;
            const int32_t wanted = zombie.modelInstance.desiredState;
            if (!headless) {
                EXPECT_NE(wanted, CZombie::eGrab);
                EXPECT_NE(wanted, CZombie::eSwing);
            }
        }
        EXPECT_EQ(zombie.hitPoints, 0.0f);
        // The tolerance is a little more than one step, so the end may fall one step early or
        // late.
        EXPECT_NEAR(alive, 6.0f, 0.06f);
        EXPECT_EQ(zombie.bleedOutTimer, -1.0f);
        gSet.characters.clear();
        gSet.enemies.clear();
        gSet.actors.clear();
    }
}

TEST_F(Zombie, AGraveZombieRisesOnlyForACharacterWithinItsGuardDistance) {
    const struct {
        // The third place is 8 away on the ground but 12 up, about 14.4 in a straight line, so
        // with a guard distance of 10 the height must count too.
        CVector at;
        bool rises;
    } cases[] = {{CVector(0, 0, 8), true}, {CVector(0, 0, 30), false}, {CVector(0, 12, 8), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at.z + c.at.y);
        CZombie zombie;
        CGraveDouble grave;
        ready(zombie, "zombie");
        zombie.modelInstance.setMotion(CZombie::eGrave, 0);
        zombie.graveActor = &grave;
        zombie.guardDistance = 10.0f;
        enterPrey(c.at);
        EXPECT_TRUE(zombie.isUntargetable());
        for (int i = 0; i < 40; ++i) zombie.process();
        // Forty steps run with the prey in place, so a count of exactly 1 also shows that the
        // grave is not started again in each step.
        EXPECT_EQ(grave.starts, c.rises ? 1 : 0);
        EXPECT_EQ(zombie.modelInstance.desiredState == CZombie::eRise, c.rises);
        // Rising widens the guard distance from 10 to 100; a zombie that stays down keeps its own.
        EXPECT_EQ(zombie.guardDistance, c.rises ? 100.0f : 10.0f);
        gSet.characters.clear();
        gSet.enemies.clear();
        gSet.actors.clear();
    }
}

TEST_F(Zombie, ACrowdedZombieWaitsUntilItsFourSidesAreFree) {
    monsterrig::monsterSet(true); // the wall across z = 5
    for (int blocked = 0; blocked < 2; ++blocked) {
        SCOPED_TRACE(blocked);
        CZombie zombie;
        // Blocked: the collision cylinder (radius 1) 0.02 short of the wall.
        ready(zombie, "zombie", CVector(0, 0, blocked ? 3.98f : -10.0f));
        // The prey is about 5.0 away in the blocked case and 3.6 in the free one, near in both, so
        // the wall makes the difference and not the distance.
        enterPrey(CVector(3, 0, blocked ? 0.0f : -12.0f));
        zombie.modelInstance.setDesiredState(-1, 0);
        zombie.modelInstance.setMotion(CZombie::eCrowded, 0);
        zombie.process();
        if (blocked) {
            // A blocked zombie sets the wait to 3 and takes no victim, although the prey is close.
            EXPECT_EQ(zombie.crowdTimer, 3.0f);
            EXPECT_EQ(zombie.victim, nullptr);
            EXPECT_NE(zombie.modelInstance.desiredState, CZombie::eStand);
        } else {
            EXPECT_EQ(zombie.victim, &mPrey);
            EXPECT_EQ(zombie.modelInstance.desiredState, CZombie::eStand);
        }
        gSet.characters.clear();
        gSet.enemies.clear();
        gSet.actors.clear();
    }
}

TEST_F(Zombie, InTheGraveItIsDrawnOnlyWhileEditing) {
    CZombie zombie;
    ready(zombie, "zombie");
    zombie.modelInstance.setMotion(CZombie::eGrave, 0);
    gSit->editing = 0;
    EXPECT_EQ(zombie.render(), 0);
    EXPECT_TRUE(zombie.isUntargetable());
    // setMotion changes the state at once, so isUntargetable() follows without a process() step in
    // between.
    zombie.modelInstance.setMotion(CZombie::eStand, 0);
    EXPECT_FALSE(zombie.isUntargetable());
}

TEST_F(Zombie, ASecondZombieTakingTheTargetSendsTheFirstBackToTheChase) {
    CZombie zombie;
    ready(zombie, "zombie");
    // The club lies 8 away, far beyond this reach, so the search can choose it but not yet pick it
    // up.
    zombie.pickupReach = 1.0f;
    CLooseObject club(CVector(0.5f, 0.5f, 3.0f));
    copyString(club.name, sizeof club.name, "club");
    club.setPosition(CVector(8, 0, 0), CVector(0, 0, 0));
    gSet.actors.add(&club);
    // The search is called directly with a step's length, so no other part of process() can change
    // the target between the checks.
    EXPECT_TRUE(zombie.searchObjects(0.05f));
    EXPECT_EQ(zombie.pickupTarget, &club);
    EXPECT_EQ(zombie.pickupShape, 1);
    EXPECT_NE(consoleText().find("zombie is going to try to pick up club"), std::string::npos);
    CZombie other;
    // The second zombie is never set up; it just has to be someone other than the first for the
    // club to report as its carrier.
    club.carrier = &other;
    EXPECT_FALSE(zombie.searchObjects(0.05f));
    EXPECT_EQ(zombie.pickupTarget, nullptr);
    EXPECT_NE(consoleText().find("zombie can't pick up club, sombody else beat me to it!"),
              std::string::npos);
    const int32_t chase = zombie.modelInstance.desiredState;
    // Any of the three chases will do, as the test does not settle which one is picked.
    EXPECT_TRUE(chase >= CZombie::eChase1 && chase <= CZombie::eChase3) << chase;
}

// The fatal text would end the test program, so both zombies live in a forked child and the parent
// looks for the text in its error output.
TEST_F(Zombie, AThrowWithoutAHandForTheShapeIsFatal) {
    testhome::SChildRun run = testhome::runForked([] {
        CZombie zombie;
        zombie.modelInstance.setModelName("vosk.dfm");
        zombie.setup();
        EXPECT_EQ(zombie.handFor(3), -1);
        SRig rig = zombieRig();
        // The throw motion gets signal 12, which the rig written by SetUp does not carry, so that
        // the motion reaches the point where the object is let go.
        rig.states[CZombie::eThrow].signals = {{1, 12}};
        monsterrig::write(rig, "vosk", "vosk.dfm");
        // The first zombie has already loaded the old model, so the skeletons are freed; otherwise
        // the thrower would get the one without the signal.
        freeAllSkeletons();
        CPrey hero;
        gHeros[0] = &hero;
        gHeroCount = 1;
        CZombie thrower;
        thrower.modelInstance.setModelName("vosk.dfm");
        thrower.setup();
        thrower.modelInstance.setMotion(CZombie::eThrow, 0);
        for (int i = 0; i < 20; ++i) thrower.process();
        return 0;
    });
    EXPECT_NE(run.err.find("WTF!"), std::string::npos) << run.err;
}

TEST_F(Zombie, TheBlockSavesLoadsAndSavesTheSame) {
    CZombie zombie;
    ready(zombie, "zombie");
    copyString(zombie.riseFromGraveCondition, sizeof zombie.riseFromGraveCondition, "door open");
    zombie.isMinerZombie = 1;
    zombie.alwaysChaseFast = 1;
    const std::string block = chartest::blockOf(zombie);
    // The current block has no guard distance line after the model name. Version 3 blocks have
    // one, as the next test shows.
    EXPECT_EQ(block.find("guardDistance\n", block.find("modelName")), std::string::npos);
    // The copy is made by its type name and must go back through destroyActor, which is also why
    // the cast below is sound.
    CMorvexActor* copy = createActor("CZombie");
    widgettest::loadText(*copy, block);
    CZombie* loaded = static_cast<CZombie*>(copy);
    EXPECT_STREQ(loaded->riseFromGraveCondition, "door open");
    EXPECT_EQ(loaded->isMinerZombie, 1);
    EXPECT_EQ(loaded->alwaysChaseFast, 1);
    EXPECT_EQ(chartest::blockOf(*copy), block);
    destroyActor(copy);
}

// An old block is made from a current one by editing its text, so the lines that did not change
// between the versions stay as the code writes them.
TEST_F(Zombie, AVersion3BlockReadsTheCarriedActor) {
    CZombie zombie;
    ready(zombie, "zombie");
    std::string block = chartest::blockOf(zombie);
    // Version 3: the guard distance after the model, the carried actor after the part status,
    // nothing after it.
    const size_t model = block.find('\n', block.find("// modelName")) + 1;
    block.insert(model, "\t40    // guardDistance\n");
    // rfind goes back to the line break before the riseFromGraveCondition line, so the cut takes
    // in that whole line. It runs through the end of the alwaysChaseFast line.
    const size_t parts = block.rfind('\n', block.find("// riseFromGraveCondition")) + 1;
    const size_t end = block.find('\n', block.find("// alwaysChaseFast")) + 1;
    block.replace(parts, end - parts, "\t\"(none)\"\t\t// carriedActor\n");
    CZombie loaded;
    // The version is a global that loading reads, so it is put back straight after the load and
    // before any check.
    const int32_t saved = gVersionCZombie;
    gVersionCZombie = 3;
    widgettest::loadText(loaded, block);
    gVersionCZombie = saved;
    EXPECT_EQ(loaded.guardDistance, 40.0f);
    // The name "(none)" has to load as no actor at all.
    EXPECT_EQ(loaded.carryHands[1].item, nullptr);
}

} // namespace
