// boxmission_test.cpp - a small mission with a box: saved to a mission file with a hero
// placeholder, read back, set up and stepped over the floor, where the box falls and comes to
// rest.
#include <gtest/gtest.h>

#include <string>

#include "actors/actortype.h"
#include "actors/mission.h"
#include "foundation/strutil.h"
#include "props/boxactor.h"
#include "sets/set.h"
#include "tests/support/propworld.h"
#include "tests/support/testhome.h"

using propworld::CPropWorld;

namespace {

class BoxMission : public CPropWorld {
protected:
    void TearDown() override {
        gSet.actors.clear();
        gSit->release();
        CPropWorld::TearDown();
    }
};

CMorvexActor* named(const char* className, const char* name, const CVector& at) {
    CMorvexActor* actor = createActor(className);
    copyString(actor->name, sizeof actor->name, name);
    actor->location = SLocation4D{at.x, at.y, at.z, 0};
    gSit->addActor(actor);
    return actor;
}

TEST_F(BoxMission, ABoxReadFromItsMissionFallsOntoTheFloor) {
    gSit->actorsPrepared = 1;
    named("CHeroPlaceholder", "Start", CVector(0, 0, -3));
    auto* crate = static_cast<CBoxActor*>(named("CBoxActor", "Crate", CVector(1, 4, 2)));
    crate->weightInPounds = 10.0f;
    crate->orient = CVector(0.3f, 0.2f, 0.0f);
    crate->setup(); // its rigid box is stored with it
    gSit->save("boxdrop.msn");
    const std::string text = testhome::readFile("world/boxdrop.msn");
    EXPECT_NE(text.find("CBoxActor 15\n"), std::string::npos);
    EXPECT_NE(text.find("{ CBoxActor \"Crate\"\n"), std::string::npos);
    gSit->release();

    gSit->load("boxdrop.msn", 1);
    auto* read = static_cast<CBoxActor*>(gSit->findActor("Crate"));
    ASSERT_NE(read, nullptr);
    EXPECT_FLOAT_EQ(read->weightInPounds, 10.0f);
    gSet.actors.add(read);
    rebuildLists();
    read->setup();
    EXPECT_EQ(read->simBoxState, BOX_SET_UP);
    EXPECT_GT(read->simBox.position.y, 4.0f) << "the stored body, where it was saved";
    for (int i = 0; i < 100; ++i) step(read);
    CBoundingBox3D box;
    read->getBoundingBox(box);
    // At rest on the floor: the lowest corner of the turned box touches y = 0.
    float lowest = 1e9f;
    for (int corner = 0; corner < 8; ++corner) {
        CVector local, world;
        read->localToWorld(world, box.getCorner(local, corner));
        lowest = std::min(lowest, world.y);
    }
    EXPECT_NEAR(lowest, 0.0f, 0.05f);
    EXPECT_LT(read->location.y, 1.0f);
}

} // namespace
