// charactertest.h - shared by the character tests, the character fuzz target and the movement
// benchmark: CTestNPC (a character class registered as "CTestNPC" with a factory, which records
// the damage records it is handed), CTestItem (an actor that knows its carrier), the files a
// character's set-up reads, a flat test set and character blocks of the actor text format.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/actortype.h"
#include "actors/mission.h"
#include "foundation/frametime.h"
#include "foundation/strutil.h"
#include "scene/models/keyframedmodel.h"
#include "scene/world/raytrace.h"
#include "sets/pathmap.h"
#include "sets/set.h"
#include "skeletal/character.h"
#include "skeletal/modelmanager.h"
#include "tests/actors/widget.h"
#include "tests/sets/querytest.h"
#include "tests/skeletal/dfm_testutil.h"
#include "tests/support/testhome.h"

namespace chartest {

inline int32_t gVersionCTestNPC = 1;
inline SActorType gTypeCTestNPC;

class CTestNPC;
inline CMorvexActor* createTestNPC();

// The class record, registered on first use: a character with a factory.
inline SActorType* npcType() {
    static SActorType* type = [] {
        registerActorClasses();
        return registerActorType(&gTypeCTestNPC, "CTestNPC", createTestNPC, &gVersionCTestNPC, 1,
                                 &gTypeCCharacter);
    }();
    return type;
}

class CTestNPC : public CCharacter {
public:
    SActorType* getActorType() override { return npcType(); }
    void takeDamage(SDamageInfo& damage) override {
        records.push_back(damage);
        CCharacter::takeDamage(damage);
    }
    std::vector<SDamageInfo> records;
};

inline CMorvexActor* createTestNPC() { return new (__FILE__, __LINE__) CTestNPC(); }

// An item that remembers who carries it.
class CTestItem : public CMorvexActor {
public:
    SActorType* getActorType() override { return &gTypeCCrate; }
    void setCarrier(CMorvexActor* actor) override { carrier = actor; }
    CMorvexActor* getCarrier() override { return carrier; }
    CMorvexActor* carrier = nullptr;
};

// The keyframed model that draws stuck stakes ("models\stake_b.kfm"), an empty model.
inline void writeStakeModel() {
    testhome::writeFile("models/stake_b.kfm", ""); // makes the folder
    CKeyFramedModel empty;
    empty.saveText("models\\stake_b.kfm");
}

// "data\rig.skl" with its second bone named as given, and "models\npc.dfm" on it.
inline void writeModel(const char* headBone) {
    CSkeleton rig;
    dfmtest::fillRig(rig);
    copyString(rig.boneList[1].name, BONE_NAME_SIZE, headBone);
    testhome::writeFile("data/rig.skl", skeltest::skeletonText(rig));
    testhome::writeFile("models/npc.dfm", dfmtest::testModelText());
}

// A floor rectangle at height y over x in [x0, x1], z in [z0, z1].
inline void addRect(float y, float x0, float x1, float z0, float z1) {
    const CVector down(0, -1, 0);
    querytest::addFacing(CVector(x0, y, z0), CVector(x1, y, z0), CVector(x1, y, z1), down, 1);
    querytest::addFacing(CVector(x0, y, z0), CVector(x1, y, z1), CVector(x0, y, z1), down, 1);
}

// A wall across x in [x0, x1] at z, from y 0 to 10, met by moving along +z.
inline void addWall(float z, float x0, float x1) {
    const CVector along(0, 0, 1);
    querytest::addFacing(CVector(x0, 0, z), CVector(x1, 0, z), CVector(x1, 10, z), along, 1);
    querytest::addFacing(CVector(x0, 0, z), CVector(x1, 10, z), CVector(x0, 10, z), along, 1);
}

// The flat test set: a floor at height 0 over x and z in [-60, 60], every path map cleared.
inline void flatSet() {
    querytest::resetWorld([] { addRect(0.0f, -60.0f, 60.0f, -60.0f, 60.0f); });
    invalidateAllPathMaps();
}

// A character at the point with heading yaw, walking 1 unit and turning 0.5 rad a request.
inline void placeAt(CCharacter& c, const CVector& at, float yaw = 0.0f) {
    c.setPosition(at, CVector(0.0f, yaw, 0.0f));
    c.walkSpeed = 1.0f;
    c.maxTurnRate = 0.5f;
}

// The block of the character as saved (every class at its current version).
inline std::string blockOf(CMorvexActor& actor) { return widgettest::saveText(actor); }

// A saved test character named npc1 with some of every stored value.
inline std::string goodBlock() {
    CTestNPC npc;
    copyString(npc.name, sizeof npc.name, "npc1");
    npc.hitPoints = 40.0f;
    npc.maxHitPoints = 80.0f;
    npc.healthBarMode = 1;
    copyString(npc.descriptiveName, sizeof npc.descriptiveName, "The butler");
    copyString(npc.talkToMeEvent, sizeof npc.talkToMeEvent, "talkButler");
    npc.sizeScale = 1.25f;
    npc.grabbedType = 2;
    npc.clothList.add("apron.cth");
    return blockOf(npc);
}

// The text with the first line holding `key` removed (unchanged when none holds it).
inline std::string withoutLine(std::string text, const std::string& key) {
    const size_t at = text.find("// " + key + "\n");
    if (at == std::string::npos) return text;
    const size_t start = text.rfind('\n', at) + 1;
    text.erase(start, at + key.size() + 4 - start);
    return text;
}

// A fresh start of a character test: an empty program folder, no skeleton loaded, the test class
// registered, an empty mission, the stake model and the flat test set.
inline void freshStart() {
    testhome::startWithEmptyProgramFolder();
    freeAllSkeletons();
    npcType();
    gSit->init();
    writeStakeModel();
    flatSet();
}

// The version-5 form of a block: without the three values of version 6.
inline std::string version5Of(const std::string& block) {
    std::string text = withoutLine(block, "healthBarMode");
    text = withoutLine(text, "descriptiveName !LOCALIZE!");
    return withoutLine(text, "maxHitPoints");
}

} // namespace chartest
