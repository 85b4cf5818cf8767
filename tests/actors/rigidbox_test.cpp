// rigidbox_test.cpp - the rigid-box body: sub-steps, free fall, the bounce of one, two and more
// contacts, rest, the spin cap, set-up from points, a body with no floor, and the state block
// saved, loaded and refused.
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include <cmath>
#include <string>

#include "actors/rigidbox.h"
#include "foundation/failreason.h"
#include "foundation/strutil.h"
#include "tests/support/fatalchild.h"
#include "tests/actors/boxholder.h"
#include "tests/actors/widget.h"
#include "tests/sets/querytest.h"
#include "tests/support/testhome.h"
#include "tests/support/textdamage.h"

// Drives a falling box through its life: set-up, simulate, which splits a frame into calls of
// integrate, contact with the floor, and rest. A contact does not change the velocity at once;
// integrate leaves a force and torque on the body, and the next step applies them, so the order of
// steps matters in the bounce test. The floor is found in the shared world, which the fixture
// rebuilds before each test. The last tests write the body as text, load it back and damage it
// line by line, first alone and then inside an actor's block.
GRIM_TEST_PROGRAM_FOLDER();

using testing::HasSubstr;

namespace {

// With edges of 2, a cube lying flat has its centre 1 above the floor.
const CVector CUBE(2, 2, 2);
// Set-up takes a weight and divides it by the gravity of 32 to get the mass.
constexpr float MASS_ONE = 32.0f; // the weight of a body of mass 1

void expectNear(const CVector& a, const CVector& b, float tolerance, const char* what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

class RigidBox : public testing::Test {
protected:
    // Puts a floor at height 0, from -50 to 50, under every test; a test that wants none resets
    // the world again.
    void SetUp() override {
        querytest::resetWorld([] { querytest::addFloor(0.0f, -50.0f, 50.0f, 2); });
    }
};

// A frame is halved until a step is no longer than 0.0125. So 0.05 becomes 0.025, then 0.0125, in
// 4 steps, and 0.02 becomes 2 steps of 0.01.
TEST_F(RigidBox, StepsAreHalvedDownToAnEightiethOfASecond) {
    struct SCase {
        float dt;
        int subSteps;
    } cases[] = {{0.05f, 4}, {0.0125f, 1}, {0.02f, 2}, {0.01f, 1}};
    for (const SCase& c : cases) {
        CBox simulated, stepped;
        simulated.setupCuboid(CVector(0, 20, 0), CVector(0, 0, 0), CUBE, MASS_ONE);
        stepped.setupCuboid(CVector(0, 20, 0), CVector(0, 0, 0), CUBE, MASS_ONE);
        simulated.simulate(c.dt);
        const float h = c.dt / float(c.subSteps);
        for (int i = 0; i < c.subSteps; ++i) stepped.integrate(h);
        // Exact equality is fair here: the step counts are powers of two, so the division above
        // gives the same float as repeated halving.
        EXPECT_EQ(simulated.position.y, stepped.position.y) << c.dt;
        // Free fall in n steps of h drops 32 h^2 n (n + 1) / 2.
        const float n = float(c.subSteps);
        // Velocity is updated before position, so step k moves the body by 32 h^2 k. For 0.05 in 4
        // steps that is 32 * 0.00015625 * 10 = 0.05, a little more than the 0.04 of exact free
        // fall.
        EXPECT_NEAR(20.0f - simulated.position.y, 32.0f * h * h * n * (n + 1.0f) / 2.0f, 1e-5f)
            << c.dt;
    }
}

TEST_F(RigidBox, FallsWithThirtyTwo) {
    CBox box;
    box.setupCuboid(CVector(0, 40, 0), CVector(0.3f, 0.2f, 0.1f), CUBE, 64.0f);
    EXPECT_EQ(box.mass, 2.0f);
    // The moment of a cuboid about x is (y^2 + z^2) * mass / 12, here 8 * 2 / 12 = 1.333.
    EXPECT_NEAR(box.inertia[0], (4.0f + 4.0f) * 2.0f / 12.0f, 1e-6f);
    box.simulate(0.1f);
    EXPECT_NEAR(box.velocity.y, -3.2f, 1e-5f);
    EXPECT_NEAR(box.velocity.x, 0.0f, 1e-5f);
    // The local velocity is the same vector seen from the tilted box: its direction differs, its
    // length does not.
    EXPECT_NEAR(box.localVelocity.length(), 3.2f, 1e-5f);
    EXPECT_NEAR(box.floorHeight, 0.0f, 1e-5f);
    EXPECT_EQ(box.awake, 1);
}

// The fewer corners touch, the livelier the bounce: four keep 0.2 of the speed, two 0.25 and one
// 0.5. The angles of each case choose how many corners touch first.
TEST_F(RigidBox, BounceByTheNumberOfContacts) {
    struct SCase {
        const char* what;
        CVector angles;
        float bounce;
    } cases[] = {
        {"flat: four corners", CVector(0, 0, 0), 0.2f},
        {"on an edge: two corners", CVector(0, 0, 0.3f), 0.25f},
        {"on a corner", CVector(0.3f, 0, 0.4f), 0.5f},
    };
    for (const SCase& c : cases) {
        CBox box;
        box.setupCuboid(CVector(0, 3, 0), c.angles, CUBE, MASS_ONE);
        const float dt = 0.0125f;
        // The limit of 400 steps of 0.0125 is 5 seconds of fall, so a body that never touches
        // fails the assertion instead of hanging the test.
        int steps = 0;
        while (box.force.length() == 0.0f && steps++ < 400) box.integrate(dt);
        ASSERT_GT(box.force.length(), 0.0f) << c.what;
        // The force turns the local velocity into bounce x its reflection over the next step.
        CVector n;
        // The box keeps its velocity in its own frame, so the floor's normal has to be turned into
        // that frame before the two are combined.
        box.rotation.inverseTransformVector(n, CVector(0, 1, 0));
        const CVector v = box.localVelocity;
        const CVector reflected = vecReflect(v, n);
        // Works out by hand what the next integrate will make of the stored force. Falling flat at
        // 10, the reflection is 10 upwards and the force must leave 2.
        const CVector next = vecAdd(v, vecScale(box.force, dt / box.mass));
        expectNear(next, vecScale(reflected, c.bounce), 1e-3f, c.what);
        EXPECT_EQ(box.angularVelocity.length(), 0.0f) << c.what;
        // The flat case is picked out by its factor of 0.2. Its four corners lie evenly about the
        // centre and their turning effects cancel, while an edge or a corner off the centre leaves
        // a torque. The spin is still 0 because that torque waits for the next step.
        EXPECT_EQ(box.torque.length() == 0.0f, c.bounce == 0.2f) << c.what;
        // Upward, in the world.
        CVector world;
        box.rotation.transformVector(world, next);
        EXPECT_GT(world.y, 0.0f) << c.what;
    }
}

TEST_F(RigidBox, ComesToRestOnItsCorners) {
    CBox box;
    box.setupCuboid(CVector(0, 1.5f, 0), CVector(0, 0, 0), CUBE, MASS_ONE);
    float time = 0.0f;
    // Ends when the body falls asleep or after 5 simulated seconds; the assertion below tells the
    // two apart.
    while (box.awake && time < 5.0f) {
        box.simulate(0.05f);
        time += 0.05f;
    }
    ASSERT_EQ(box.awake, 0);
    EXPECT_LT(box.localVelocity.length(), 1.0f);
    int onFloor = 0;
    for (const SScrape& c : box.contacts)
        if (std::fabs(c.worldPoint.y - box.floorHeight) <= 0.1f) ++onFloor;
    EXPECT_GE(onFloor, 4);
    EXPECT_NEAR(box.position.y, 1.0f, 0.1f);
    const CVector rest = box.position;
    // Once asleep, even a whole second must not move the body at all, hence the exact comparison.
    box.simulate(1.0f);
    EXPECT_EQ(box.position.y, rest.y) << "a resting body stays until it is set up again";
}

TEST_F(RigidBox, SpinIsCappedAtEightPi) {
    CBox box;
    box.setupCuboid(CVector(0, 40, 0), CVector(0, 0, 0), CUBE, MASS_ONE);
    // The fast spin has length 50 and is scaled down to 8 pi, about 25.13. Its direction stays, so
    // x to z remains 30 to 40, or 0.75. The slow one, 20, is below the cap and must come through
    // unchanged.
    const CVector fast(30, 0, 40), slow(0, 20, 0);
    // A null velocity sets the spin alone.
    box.setVelocity(nullptr, &fast);
    box.integrate(0.0125f);
    EXPECT_NEAR(box.angularVelocity.length(), 25.132741228f, 1e-5f);
    EXPECT_NEAR(box.angularVelocity.x / box.angularVelocity.z, 0.75f, 1e-5f);
    box.setVelocity(nullptr, &slow);
    box.integrate(0.0125f);
    EXPECT_EQ(box.angularVelocity.y, 20.0f);
}

TEST_F(RigidBox, SetupFromPoints) {
    const CVector points[9] = {{1, 2, 3}, {4, 2, 3},    {1, 5, 3}, {1, 2, 9}, {2, 3, 4},
                               {3, 3, 3}, {1.5f, 4, 8}, {2, 2, 2}, {0, 0, 0}};
    CBox box;
    // Takes the first eight of the nine points. They span 1 to 4, 2 to 5 and 2 to 9, which gives
    // the size 3, 3, 7; the ninth, at the origin, would widen it.
    box.setupN(CVector(0, 10, 0), CVector(0, 0, 0), 8, points, 16.0f);
    EXPECT_EQ(box.contactCount, 8);
    expectNear(box.size, CVector(3, 3, 7), 0.0f, "extent of the points");
    // Points are given relative to the body: (1, 2, 9) with the body at height 10 and no rotation
    // lies at (1, 12, 9).
    expectNear(box.contacts[3].worldPoint, CVector(1, 12, 9), 1e-6f, "world point");
    EXPECT_EQ(box.mass, 0.5f);
    const std::string fatal = testhome::fatalTextOf([&] {
        CBox nine;
        nine.setupN(CVector(0, 10, 0), CVector(0, 0, 0), 9, points, 16.0f);
    });
    EXPECT_THAT(fatal, HasSubstr("CBox::setupN - Too many scrape points"));
}

TEST_F(RigidBox, WithoutFloorItFallsForEver) {
    // Replaces the fixture's floor with an empty world, so the body, started at height 0, meets
    // nothing. After 2 seconds its speed is 2 * 32 = 64.
    querytest::resetWorld([] {});
    CBox box;
    box.setupCuboid(CVector(0, 0, 0), CVector(0, 0, 0), CUBE, MASS_ONE);
    box.simulate(2.0f);
    EXPECT_EQ(box.floorHeight, BOX_NO_FLOOR);
    EXPECT_NEAR(box.velocity.y, -64.0f, 1e-3f);
    EXPECT_EQ(box.awake, 1);
}

// --- The state block ---------------------------------------------------------------------------

std::string stateText(const CBox& box, const char* prefix) {
    std::FILE* stream = std::tmpfile();
    box.saveState(stream, prefix);
    std::string text = widgettest::streamText(stream);
    std::fclose(stream);
    return text;
}

// Answers false on a refused text, and the cause is then in pendingFailReason.
bool loadState(CBox& box, const std::string& text) {
    std::FILE* stream = textdamage::streamOf(text);
    const bool ok = box.loadState(stream, "\t");
    std::fclose(stream);
    return ok;
}

TEST_F(RigidBox, StateBlockKeepsTheBody) {
    const CVector points[4] = {{-1, -1, -1}, {1, -1, -1}, {0, -1, 2}, {0, 1, 0}};
    CBox box;
    box.setupN(CVector(1, 30, -2), CVector(0.25f, -1.5f, 0.75f), 4, points, 48.0f);
    const CVector v(3, -2, 1), spin(0.5f, 1, -2);
    box.setVelocity(&v, &spin);
    const std::string text = stateText(box, "\t");
    // The position is written as x, y, z but the angles as x, z, y: the 0.75 given last comes
    // second in the text. Loading has to swap them back, which the orientation check below covers.
    EXPECT_THAT(text, testing::StartsWith("\tboxVersion\n\t1\n\tboxStateInfo\n\t1.000000,30.000000,"
                                          "-2.000000\n\t0.250000,0.750000,-1.500000\n"));
    CBox back;
    ASSERT_TRUE(loadState(back, text)) << pendingFailReason();
    expectNear(back.position, box.position, 1e-6f, "position");
    expectNear(back.orientation, box.orientation, 1e-6f, "orientation");
    expectNear(back.size, box.size, 1e-6f, "size");
    EXPECT_EQ(back.mass, box.mass);
    expectNear(back.localVelocity, box.localVelocity, 1e-5f, "local velocity");
    expectNear(back.velocity, v, 1e-5f, "velocity");
    expectNear(back.angularVelocity, spin, 1e-6f, "angular velocity");
    EXPECT_EQ(back.awake, 1);
    // The text holds the size, not the points, so four points come back as the eight corners of a
    // box of the same extent.
    EXPECT_EQ(back.contactCount, 8) << "restored as a cuboid";
    EXPECT_EQ(stateText(back, "\t"), text);
    box.awake = 0;
    ASSERT_TRUE(loadState(back, stateText(box, "")));
    EXPECT_EQ(back.awake, 0);
}

TEST_F(RigidBox, DamagedStateLinesAreRefused) {
    CBox box;
    box.setupCuboid(CVector(1, 2, 3), CVector(0, 0, 0), CUBE, MASS_ONE);
    const std::string good = stateText(box, "\t");
    auto with = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // The block's lines are 1 and 2 the version, 3 the heading, 4 the position, 5 the angles, 6
    // the size, 7 the weight and 10 the awake flag. The number 1e99 is too large for a float. The
    // weight 1e-44 is above 0 as a float, but divided by 32 it rounds to a mass of 0. Sizes 0, 0,
    // 2 leave no inertia about the long axis.
    struct SCase {
        std::string text;
        const char* reason;
    } cases[] = {
        {"", "line 1 is missing"},
        {with("boxStateInfo", "boxState"), "line 3 is not \"boxStateInfo\""},
        {with("\t1\n", "\tone\n"), "line 2 is not a whole number"},
        {with("1.000000,2.000000,3.000000", "1.0,2.0"), "line 4 does not hold 3 numbers"},
        {with("1.000000,2.000000,3.000000", "1,2,3,4"), "line 4 does not hold 3 numbers"},
        {with("1.000000,2.000000,3.000000", "nan,2,3"), "line 4 does not hold 3 numbers"},
        {with("1.000000,2.000000,3.000000", "1e99,2,3"), "line 4 does not hold 3 numbers"},
        {with("32.000000", "32 kg"), "line 7 does not hold 1 numbers"},
        {with("\tboxVersion", std::string(300, '\t') + "boxVersion"),
         "line 1 is longer than 255 characters"},
        {good.substr(0, good.rfind("\t1\n")), "line 10 is missing"},
        // A step divides by the mass and the moments of inertia.
        {with("32.000000", "0"), "line 7: the weight must be above 0"},
        {with("32.000000", "-32"), "line 7: the weight must be above 0"},
        {with("32.000000", "1e-44"), "line 7: the weight must be above 0"},
        {with("2.000000,2.000000,2.000000", "-2,2,2"), "line 6: a size is below 0"},
        {with("2.000000,2.000000,2.000000", "0,0,2"),
         "line 6: the sizes leave the box without inertia"},
        {with("2.000000,2.000000,2.000000", "0,0,0"),
         "line 6: the sizes leave the box without inertia"},
    };
    for (const SCase& c : cases) {
        CBox back;
        // Clears the reason of the previous case, which could otherwise pass for this one's.
        clearFailReason();
        EXPECT_FALSE(loadState(back, c.text)) << c.text;
        EXPECT_THAT(pendingFailReason(), HasSubstr(c.reason)) << c.text;
    }
    // Blanks around the numbers and CRLF line ends are read.
    CBox back;
    std::string crlf;
    for (char ch : with("1.000000,2.000000,3.000000", " 1 , 2 ,3 ")) {
        if (ch == '\n') crlf += '\r';
        crlf += ch;
    }
    EXPECT_TRUE(loadState(back, crlf)) << pendingFailReason();
    expectNear(back.position, CVector(1, 2, 3), 0.0f, "position");
    // A body flat on one axis (a flat body part) has inertia about every axis and moves.
    CBox flat;
    // With sizes 0, 2, 2 the sums of squares about the axes are 8, 4 and 4, so no division by zero
    // follows.
    ASSERT_TRUE(loadState(flat, with("2.000000,2.000000,2.000000", "0,2,2")))
        << pendingFailReason();
    flat.simulate(0.05f);
    EXPECT_TRUE(std::isfinite(flat.position.y));
    EXPECT_LT(flat.position.y, 2.0f);
    // A body asleep takes no step: one never set up (weight and size 0) loads and stays put.
    CBox never;
    ASSERT_TRUE(loadState(never, stateText(CBox(), ""))) << pendingFailReason();
    never.simulate(0.05f);
    EXPECT_EQ(never.awake, 0);
    EXPECT_EQ(never.position.y, 0.0f);
}

// The holder writes the same block one tab deeper, between braces, and loading it again must give
// the same text. Damage that loadState answers with false is fatal here, and the message names the
// property. An unreadable weight and a weight of 0 end in the same text.
TEST_F(RigidBox, ActorBlockHoldsTheStateBetweenBraces) {
    boxtest::CBoxHolder holder;
    copyString(holder.name, sizeof holder.name, "crate1");
    holder.body.setupCuboid(CVector(4, 5, 6), CVector(0, 0.5f, 0), CUBE, 96.0f);
    const std::string text = widgettest::saveText(holder);
    EXPECT_THAT(text, HasSubstr("\t{ // body\n\t\tboxVersion\n\t\t1\n"));
    boxtest::CBoxHolder back;
    widgettest::loadText(back, text);
    EXPECT_EQ(back.body.mass, 3.0f);
    EXPECT_EQ(widgettest::saveText(back), text);
    struct SCase {
        std::string from, to, fatal;
    } cases[] = {
        {"{ // body", "( // body",
         "Property description: body\nProperty type: sim box state "
         "info opening brace\n"},
        {"\t}\n}", "\t)\n}", "Property type: sim box state info closing brace\n"},
        {"96.000000", "heavy", "Property description: body\nProperty type: sim box state info\n"},
        {"96.000000", "0", "Property description: body\nProperty type: sim box state info\n"},
    };
    for (const SCase& c : cases) {
        std::string damaged = text;
        damaged.replace(damaged.find(c.from), c.from.size(), c.to);
        EXPECT_THAT(testhome::fatalTextOf([&] {
                        // The victim is made inside the fatal call, so a half-loaded holder never
                        // reaches the test itself.
                        boxtest::CBoxHolder victim;
                        widgettest::loadText(victim, damaged);
                    }),
                    HasSubstr(c.fatal))
            << damaged;
    }
}

} // namespace
