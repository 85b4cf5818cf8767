// boxactor_test.cpp - the box actor: its block at every version, the frame wrap, spin and the
// weightless box, pushing, falling and the damage of a fast box, carrying and throwing, who may
// take it, its sheet rows and extract lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/eventlist.h"
#include "actors/propertylist.h"
#include "foundation/debugmem.h"
#include "foundation/strutil.h"
#include "props/actordestination.h"
#include "props/boxactor.h"
#include "props/lightactor.h"
#include "sets/collision.h"
#include "sets/set.h"
#include "tests/actors/missiontest.h"
#include "tests/actors/widget.h"
#include "tests/support/propworld.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

using propworld::CPropWorld;
using propworld::SHarm;

namespace {

class BoxActor : public CPropWorld {
protected:
    // setup is left to the caller, so a test can first set the weight, spin or frame rate that
    // setup or the first step reads. Every box made here is named "Box".
    CBoxActor* box(const char* model = "question.kfm", const CVector& at = CVector(0, 0, 0)) {
        auto* b = placeAs<CBoxActor>("CBoxActor", "Box", at);
        b->model.setModelName(model);
        return b;
    }

    // The labels of the actor's sheet.
    static std::vector<std::string> labels(CMorvexActor* actor) {
        CActorPropertyList list;
        list.owner = actor;
        actor->buildPropertyList(&list);
        std::vector<std::string> out;
        for (int i = 0; i < list.count; ++i) out.push_back(list.entries[i].name);
        return out;
    }
    static bool has(const std::vector<std::string>& rows, const char* label) {
        for (const std::string& row : rows)
            if (row == label) return true;
        return false;
    }

    // A block of the class written as a hand-made file of the version: the current block's head
    // (the base actor's keys) with body in place of the class's keys.
    std::string handMade(CMorvexActor* actor, const std::string& body) {
        // Saving comes first because it sets the class version to the current one; a caller sets
        // the old version after this returns. The cut is found by the default model name, so the
        // actor must still use question.kfm.
        const std::string text = savedText(actor);
        const size_t from = text.find("\t\"question.kfm\"");
        const size_t to = text.find("} CBoxActor");
        // An EXPECT is used because gtest's ASSERT macros need a function that returns nothing.
        EXPECT_NE(from, std::string::npos);
        return text.substr(0, from) + body + text.substr(to);
    }
};

// The time one step covers; the expected spins and throw distances below are computed from it.
constexpr float STEP = propworld::FRAME_SECONDS;

// The class keys of a version-3 box of weight 10 (no rigid box block yet).
const char VERSION3_BODY[] = "\t\"question.kfm\"    // modelName\n"
                             "\t10    // weightInPounds\n"
                             "\t20    // fps\n"
                             "\t0,0,0    // rpm\n"
                             "\t\"\"    // loopWavName\n"
                             "\t\"\"    // collisionWavName\n"
                             "\t1    // canBeCarried\n"
                             "\t\"(none)\"\t\t// carriedByActor\n"
                             "\t1    // canBePushed\n"
                             "\t\"(none)\"\t\t// pushedByActor\n"
                             "\t4    // groundType\n";

// Saved text is compared with the text of the reloaded actor, so a key that is written but not
// read back, or read in another order, shows up for each class. The two keys of older versions
// must not be written any more.
TEST_F(BoxActor, EachPropClassComesBackAsItWasSaved) {
    for (const char* className : {"CBoxActor", "CActorDestination", "CLightActor"}) {
        CMorvexActor* actor = place(className, "Prop", CVector(1, 2, 3));
        actor->setup();
        const std::string first = savedText(actor);
        CMorvexActor* back = loadBlock(className, first);
        back->setup();
        EXPECT_EQ(savedText(back), first) << className;
        EXPECT_EQ(first.find("canBeCarried"), std::string::npos);
        EXPECT_EQ(first.find("descriptiveName"), std::string::npos);
    }
}

TEST_F(BoxActor, OldBlocksAreReadByTheirVersion) {
    CBoxActor* source = box();
    // Version 3: no rigid box block, so setup builds it from the model's bounds.
    const std::string threeText = handMade(source, VERSION3_BODY); // saving sets version 15
    // The version is set after handMade, whose save would otherwise overwrite the 3.
    gVersionCBoxActor = 3;
    auto* three = static_cast<CBoxActor*>(loadBlock("CBoxActor", threeText));
    // Without a stored state block the body is not ready after loading, and setup has to build it.
    EXPECT_EQ(three->simBoxState, BOX_NOT_BUILDABLE);
    EXPECT_EQ(three->pickupType, PICKUP_CARRY);
    EXPECT_EQ(three->groundType, 4);
    // The two flags have no line in this block, so they must come out as 1 rather than 0.
    EXPECT_EQ(three->plotInShadowFlag, 1);
    EXPECT_EQ(three->collisionFlag, 1);
    three->setup();
    EXPECT_EQ(three->simBoxState, BOX_SET_UP);
    EXPECT_FLOAT_EQ(three->simBox.size.x, 1.0f);
    EXPECT_FLOAT_EQ(three->simBox.size.y, 1.0f);
    // The body's position is its centre while location is at the base, hence the half of the
    // height 1.
    EXPECT_FLOAT_EQ(three->simBox.position.y, three->location.y + 0.5f);

    // Version 6: "canBeCarried" 1 and 0, with the state block and both flags.
    CBoxActor* current = box();
    // This save sets the version back to the current one, so each older block below sets its own
    // version before loading.
    const std::string text = savedText(current);
    const size_t block = text.find("\t{ // simBox");
    const size_t blockEnd = text.find("\t0    // isTransparent");
    ASSERT_NE(block, std::string::npos);
    ASSERT_NE(blockEnd, std::string::npos);
    for (int carried : {1, 0}) {
        std::string body = VERSION3_BODY;
        // The 21 characters replaced are the whole text of the line up to its newline: tab, digit,
        // four spaces, the comment sign with its space, and the 12 letters of the key.
        body.replace(body.find("\t1    // canBeCarried"), 21,
                     "\t" + std::to_string(carried) + "    // canBeCarried");
        const size_t cut = text.find("\t\"question.kfm\"");
        // The slice taken from the current text holds the state block and the lines after it up to
        // isTransparent, which follow the version-3 keys in a version-6 block.
        const std::string six = text.substr(0, cut) + body + text.substr(block, blockEnd - block) +
                                text.substr(text.find("} CBoxActor"));
        gVersionCBoxActor = 6;
        auto* read = static_cast<CBoxActor*>(loadBlock("CBoxActor", six));
        // The old yes or no maps onto the pickup type: 1 becomes PICKUP_CARRY and 0 becomes
        // PICKUP_CANT.
        EXPECT_EQ(read->pickupType, carried ? PICKUP_CARRY : PICKUP_CANT) << carried;
        // No setup has run here, so this state comes from the block itself, unlike version 3.
        EXPECT_EQ(read->simBoxState, BOX_SET_UP);
    }

    // Version 9 reads "descriptiveName" after "dontUseNormals" and drops it.
    std::string nine = text;
    const size_t pickup = nine.find("\t0    // pickupType");
    ASSERT_NE(pickup, std::string::npos);
    nine.insert(nine.find("\t\"(none)\"\t\t// constrainExtentsActor"),
                "\t\"An old crate\"    // descriptiveName\n");
    // Everything from constrainExtentsActor on is removed, the closing line included, which is why
    // that line is added again below.
    nine.erase(nine.find("\t\"(none)\"\t\t// constrainExtentsActor"));
    nine += "} CBoxActor \"Box\"\n";
    gVersionCBoxActor = 9;
    auto* read = static_cast<CBoxActor*>(loadBlock("CBoxActor", nine));
    const std::string again = savedText(read);
    EXPECT_EQ(again.find("descriptiveName"), std::string::npos);
    // The keys cut from the old block must come back with the values a fresh box has, or the saved
    // text would differ.
    EXPECT_EQ(again, text);
}

// fps is added to the frame once per step, without the frame time: from 0, 23.25 wraps twice in
// ten frames to 3.25. A frame equal to the count wraps to 0, and a negative one counts back from
// the end, so -0.5 gives 9.5.
TEST_F(BoxActor, FramesWrapIntoTheModelsFrames) {
    struct SCase {
        float fps;
        float frame;
    } cases[] = {{-0.5f, 9.5f}, {10.0f, 0.0f}, {23.25f, 3.25f}, {0.5f, 0.5f}};
    for (const SCase& c : cases) {
        CBoxActor* b = box("frames10.kfm");
        b->setup();
        b->currentFrame = 0.0f;
        b->fps = c.fps;
        step(b);
        EXPECT_FLOAT_EQ(b->currentFrame, c.frame) << c.fps;
    }
}

TEST_F(BoxActor, AWeightlessBoxAnimatesAndSpinsButNeverFalls) {
    CBoxActor* b = box("frames10.kfm", CVector(0, 5, 0));
    b->rpm = CVector(10.0f, 20.0f, -30.0f);
    b->fps = 1.0f;
    b->setup();
    // Without weight, setup leaves the body cleared, so there is no simulation to move the box.
    EXPECT_EQ(b->simBoxState, BOX_CLEARED);
    step(b);
    step(b);
    EXPECT_FLOAT_EQ(b->currentFrame, 2.0f);
    // The angle is rpm times the elapsed time times the factor, here over two steps, and the sign
    // of the rpm is kept on each axis.
    EXPECT_NEAR(b->orient.x, 10.0f * 2 * STEP * BOX_SPIN_FACTOR, 1e-6f);
    EXPECT_NEAR(b->orient.y, 20.0f * 2 * STEP * BOX_SPIN_FACTOR, 1e-6f);
    EXPECT_NEAR(b->orient.z, -30.0f * 2 * STEP * BOX_SPIN_FACTOR, 1e-6f);
    EXPECT_FLOAT_EQ(b->location.y, 5.0f);
}

TEST_F(BoxActor, TheLoopSoundStartsAgainOnceItStopped) {
    CBoxActor* b = box("question.kfm", CVector(3, 1, 2));
    b->setup();
    step(b);
    EXPECT_TRUE(propworld::gEffectStarts.empty()) << "no loop sound named";
    copyString(b->loopWavName, sizeof b->loopWavName, "hum.wav");
    for (int i = 0; i < 3; ++i) step(b); // none of them plays on: each step starts it again
    ASSERT_EQ(propworld::gEffectStarts.size(), 3u);
    for (const propworld::SEffectStart& start : propworld::gEffectStarts) {
        EXPECT_EQ(start.name, "hum.wav");
        EXPECT_FLOAT_EQ(start.position.x, 3.0f);
    }
    // The handle kept is that of the latest start, the third here.
    EXPECT_EQ(b->loopSoundHandle, 3u);
}

TEST_F(BoxActor, AWeightedBoxFallsOntoTheFloorAndRests) {
    CBoxActor* b = box("question.kfm", CVector(2, 3, -1));
    // The weight must be set before setup, since setup decides by it whether the box gets a rigid
    // body.
    b->weightInPounds = 10.0f;
    b->setup();
    ASSERT_EQ(b->simBoxState, BOX_SET_UP);
    for (int i = 0; i < 80; ++i) step(b);
    // A resting box has its location on the floor at 0 because location is the base. The small
    // tolerances allow for settling, and x and z show that it did not slide.
    EXPECT_NEAR(b->location.y, 0.0f, 0.05f);
    EXPECT_NEAR(b->location.x, 2.0f, 0.05f);
    EXPECT_NEAR(b->location.z, -1.0f, 0.05f);
}

TEST_F(BoxActor, PushesMoveTheBoxByThePartThatWouldEnterIt) {
    // The box spans x -0.5..0.5; the pusher stands at x = -1 and pushes along +x.
    struct SCase {
        const char* what;
        CVector point, move;
        float moved; // along x
    } cases[] = {
        {"away from the origin", CVector(-1, 0.5f, 0), CVector(-0.5f, 0, 0), 0.0f},
        {"missing the box", CVector(-1, 5.0f, 0.5f), CVector(1.0f, 0, -1.0f), 0.0f},
        {"reaching it at the end", CVector(-1, 0.5f, 0), CVector(0.5f, 0, 0), 0.0f},
        {"entering at a quarter", CVector(-1, 0.5f, 0), CVector(2.0f, 0, 0), 2.0f * 0.76f},
    };
    for (const SCase& c : cases) {
        CBoxActor* b = box();
        b->weightInPounds = 10.0f;
        b->setup();
        b->push(c.point, c.move);
        EXPECT_NEAR(b->location.x, c.moved, 1e-5f) << c.what;
        // The body has to move along with the actor, or the two would disagree about where the box
        // is.
        EXPECT_NEAR(b->simBox.position.x, c.moved, 1e-5f) << c.what;
    }
}

TEST_F(BoxActor, AConstrainedBoxStaysInsideItsActorsBox) {
    CBoxActor* b = box();
    auto* area = placeAs<CActorDestination>("CActorDestination", "Area", CVector(0, 0, 0));
    b->setup();
    b->canBePushed = 1;
    b->constrainExtentsActor = area; // its box: x -1..1
    // The pusher is set 1 behind the box before each push so that each one would hit. The first
    // alone would carry it to 1.52.
    for (int i = 0; i < 5; ++i) b->push(CVector(b->location.x - 1.0f, 0.5f, 0), CVector(2, 0, 0));
    // The limit applies to the location, not to the box's faces: the location stops at the area's
    // edge, with half the box beyond it.
    EXPECT_FLOAT_EQ(b->location.x, 1.0f);
}

TEST_F(BoxActor, AFastBoxHurtsTheCharactersAlongItsWay) {
    propworld::CTestCharacter* victim = placeCharacter("Victim", CVector(5, 0, 0));
    for (float speed : {3.0f, 4.0f}) {
        // The victim serves both speeds, so harm from one pass must not be counted in the next.
        victim->harms.clear();
        CBoxActor* b = box("question.kfm", CVector(0, 2, 0));
        b->weightInPounds = 10.0f;
        b->setup();
        b->simBox.awake = 0; // the body holds its velocity and place
        b->simBox.velocity = CVector(speed, 0, 0);
        const CVector before = b->position();
        step(b);
        // A speed equal to the limit is still harmless; the box has to be faster.
        if (speed <= BOX_HARMLESS_SPEED) {
            EXPECT_TRUE(victim->harms.empty());
            continue;
        }
        ASSERT_EQ(victim->harms.size(), 1u);
        const SHarm& harm = victim->harms[0];
        EXPECT_EQ(harm.kind, SHarm::eAlongSegment);
        // At speed 4 the damage is 8. Nobody carries the box, so it is named as its own carrier as
        // well as the source.
        EXPECT_FLOAT_EQ(harm.damage.amount, 8.0f);
        EXPECT_EQ(harm.damage.source, b);
        EXPECT_EQ(harm.damage.sourceCarrier, b);
        // The harmed segment runs from where the box was before the step to where it is
        // afterwards, so a fast box cannot skip a character between two frames.
        EXPECT_FLOAT_EQ(harm.a.y, before.y);
        EXPECT_FLOAT_EQ(harm.b.y, b->location.y);
    }
}

TEST_F(BoxActor, ACarriedBoxNeitherCollidesNorFallsUntilDropped) {
    CBoxActor* b = box("question.kfm", CVector(0, 4, 0));
    auto* hero = place("CStranger", "Hero", CVector(0, 0, 0));
    b->weightInPounds = 10.0f;
    b->setup();
    b->setCarrier(hero);
    EXPECT_EQ(b->getCarrier(), hero);
    SCollisionInfo shape;
    EXPECT_EQ(b->getCollisionType(shape), 0);
    step(b);
    // The weight and the set-up body do not matter while the box is carried: a step leaves the
    // height alone.
    EXPECT_FLOAT_EQ(b->location.y, 4.0f);

    const CVector throwAt(0, 0, 5);
    b->dropAt(&throwAt);
    EXPECT_EQ(b->getCarrier(), nullptr);
    EXPECT_EQ(b->getCollisionType(shape), 1);
    // The vector passed to dropAt ends up as the body's velocity, not as a place to drop the box.
    EXPECT_FLOAT_EQ(b->simBox.velocity.z, 5.0f);
    EXPECT_FLOAT_EQ(b->simBox.velocity.y, 0.0f);
    // The throw also gives a spin of three times pi about x, across the throw along z, and none
    // about the vertical axis.
    EXPECT_FLOAT_EQ(b->simBox.angularVelocity.x, 9.424778f);
    EXPECT_FLOAT_EQ(b->simBox.angularVelocity.y, 0.0f);
    for (int i = 0; i < 3; ++i) step(b);
    // The body's centre started at 4 + 0.5, so anything below 4.5 means that it has begun to fall.
    EXPECT_LT(b->simBox.position.y, 4.5f) << "falling";
    EXPECT_NEAR(b->simBox.position.z, 3 * STEP * 5.0f, 0.01f) << "thrown";
}

TEST_F(BoxActor, CollisionUsesTheModelsTrianglesWhenItHasThem) {
    for (const char* model : {"question.kfm", "solid.kfm"}) {
        CBoxActor* b = box(model);
        b->setup();
        SCollisionInfo shape;
        EXPECT_EQ(b->getCollisionType(shape), 1);
        // Both models collide, but the model pointer is filled in only for solid.kfm; a null
        // pointer tells the caller that there are no model triangles to use.
        EXPECT_EQ(shape.keyFramedModelInstancePtr,
                  std::string(model) == "solid.kfm" ? &b->model : nullptr);
        // Clearing the flag switches collision off whichever kind of shape the model would give.
        b->collisionFlag = 0;
        EXPECT_EQ(b->getCollisionType(shape), 0);
    }
}

TEST_F(BoxActor, HeroesTakeAnyTypeOthersOnlyCarry) {
    CBoxActor* b = box();
    auto* hero = place("CStranger", "Hero", CVector(0, 0, 0));
    auto* other = place("CBoxActor", "Other", CVector(3, 0, 0));
    // The loop counts through the pickup types, so it covers them as long as their values stay
    // consecutive between these two.
    for (int32_t type = PICKUP_CANT; type <= PICKUP_HEAVY; ++type) {
        b->pickupType = type;
        EXPECT_EQ(b->getPickupType(hero), type);
        // For an actor that is not a hero, types other than PICKUP_CARRY are answered with 0, as
        // if the box could not be taken.
        EXPECT_EQ(b->getPickupType(other), type == PICKUP_CARRY ? PICKUP_CARRY : 0);
    }
}

// Each row depends on one condition: the fps row on the model having several frames, the melee row
// on pickup type 2, and the constrain and push sound rows on canBePushed. The cases mix the
// settings so that one condition cannot stand in for another.
TEST_F(BoxActor, SheetRowsFollowTheModelPickupAndPushing) {
    struct SCase {
        const char* model;
        int32_t pickup, pushable;
        bool fps, melee, constrain;
    } cases[] = {
        {"question.kfm", 0, 0, false, false, false},
        {"frames2.kfm", 1, 1, true, false, true},
        {"question.kfm", 2, 1, false, true, true},
        {"frames2.kfm", 2, 0, true, true, false},
    };
    for (const SCase& c : cases) {
        CBoxActor* b = box(c.model);
        b->setup();
        b->pickupType = c.pickup;
        b->canBePushed = c.pushable;
        const std::vector<std::string> rows = labels(b);
        EXPECT_EQ(has(rows, "Animation fps"), c.fps) << c.model;
        EXPECT_EQ(has(rows, "Melee attack types"), c.melee) << c.pickup;
        EXPECT_EQ(has(rows, "Constrain to this actor's box"), c.constrain) << c.pushable;
        EXPECT_EQ(has(rows, "push sound"), c.constrain) << c.pushable;
        EXPECT_TRUE(has(rows, "Block virtual director"));
    }
}

TEST_F(BoxActor, DeletingABoxStopsItsLoopSoundForGood) {
    CBoxActor* b = box();
    copyString(b->loopWavName, sizeof b->loopWavName, "hum.wav");
    b->loopSoundHandle = 0;
    // The event finds the box by its name and acts at once, with no step in between. The object
    // can still be read afterwards, with 2 in wasCreated as its mark.
    gEventList.raiseEventList("deleteActor(Box)");
    EXPECT_EQ(b->wasCreated, 2);
    // The name is emptied because a step starts the loop again whenever a name is set and the
    // sound is not playing.
    EXPECT_STREQ(b->loopWavName, "");
}

TEST_F(BoxActor, ExtractLinesNameTheModelAndItsTexture) {
    CBoxActor* b = box();
    const std::string path = testhome::hostFile("extract.txt");
    std::FILE* list = DEBUG_FOPEN(path.c_str(), "wt");
    ASSERT_NE(list, nullptr);
    b->addFilesToExtractList(list);
    // The file must be closed before it is read back, or buffered lines could be missing.
    DEBUG_FCLOSE(list);
    // The model comes first, then its texture as two files with the same base name, one line each.
    EXPECT_EQ(testhome::readFile("extract.txt"),
              "MODELS\\question.kfm\nART\\question.RAW\nART\\question.ACT\n");
}

} // namespace
