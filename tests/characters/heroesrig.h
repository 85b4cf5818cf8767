// heroesrig.h - shared by the tests of the scripted heroes and the phantom: a rig with the scripted
// heroes' bones (and "Bip01 Spine1") and numbered states written into the program folder (the
// blade fighter's with her blades and cloths), the sounds played, the set's lists filled from the
// mission, and the clean start and end of a test.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "actors/eventlist.h"
#include "actors/simrandom.h"
#include "characters/scripted.h"
#include "foundation/frametime.h"
#include "game/game.h"
#include "game/herotable.h"
#include "sound/sound.h"
#include "tests/skeletal/charactertest.h"
#include "tests/skeletal/cloth_testutil.h"
#include "tests/support/monsterrig.h"
#include "weapons/firesystem.h"
#include "weapons/gore.h"

namespace heroesrig {

inline std::vector<std::string> sPlayed;

inline SfxHandle recordSound(const void*, const char* sound, const CVector&) {
    sPlayed.push_back(sound);
    return SfxHandle(sPlayed.size());
}

inline int timesPlayed(const std::string& sound) {
    int n = 0;
    for (const std::string& s : sPlayed) n += s == sound ? 1 : 0;
    return n;
}

// What a class's rig has beyond the shared one: bones (children of the root), parts on bones
// ("" the root) and bone origins in model space.
struct SExtra {
    std::vector<const char*> bones;
    std::vector<std::pair<const char*, const char*>> parts;
    std::vector<std::pair<const char*, CVector>> origins;
};

// "data\<name>.skl" and "models\<name>.dfm": the bones, one state per name (4 frames each), and
// the hero's gun model "gat.kfm".
inline void writeRig(const std::string& name, const std::vector<std::string>& states,
                     const SExtra& extra = {}) {
    monsterrig::SRig r;
    for (const char* bone : SCRIPTED_BONE_NAMES) r.bones.push_back(bone);
    r.bones.push_back("Bip01 Spine1");
    for (const char* bone : extra.bones) r.bones.push_back(bone);
    for (const std::string& state : states) r.states.push_back({state.c_str(), 4});
    r.parts = {{"head01", "Bip01 head"}, {"body", ""}};
    for (const auto& part : extra.parts) r.parts.push_back(part);
    CSkeleton s;
    monsterrig::fillSkeleton(r, s);
    CDeformableModel m;
    monsterrig::fillModel(r, m, (name + ".skl").c_str());
    for (const auto& [bone, origin] : extra.origins) {
        const int32_t b = monsterrig::boneIndex(r, bone);
        s.referenceBoneOrigins[b] = origin;
        m.boneOrigins[b] = origin;
    }
    testhome::writeFile("data/" + name + ".skl", skeltest::skeletonText(s));
    m.skeleton = &s;
    testhome::writeFile("models/" + name + ".dfm", dfmtest::modelText(m));
    m.skeleton = nullptr;
    CKeyFramedModel empty;
    empty.saveText("models\\gat.kfm");
}

// The blade fighter's rig: states 0 to 40, the blade bones out along her x axis at shoulder
// height (the parent of both is the root), the blade parts, and the cape and hair on small grids.
inline void writeSvetlana() {
    std::vector<std::string> states;
    for (int i = 0; i <= 40; ++i) states.push_back(i == 0 ? "STAND" : "state" + std::to_string(i));
    SExtra extra;
    extra.bones = {"Bipblade01", "BipR14"};
    extra.parts = {{"lblade01", "Bipblade01"}, {"rblade02", "BipR14"}};
    extra.origins = {{"Bipblade01", CVector(-6.0f, 2.0f, 0.0f)},
                     {"BipR14", CVector(6.0f, 2.0f, 0.0f)}};
    writeRig("svetlana", states, extra);
    clothtest::saveGrid("models\\svetmesh.kfm", 3);
    for (const char* cloth : {"models/svetcape.cth", "models/svethair.cth"})
        testhome::writeFile(cloth, clothtest::cthText(2, "svetmesh.kfm", clothtest::topRow(3)));
}

// The shape-shifter's two bodies, "moloch_h.dfm" and "moloch_d.dfm": states 0 to 2.
inline void writeMoloch() {
    writeRig("moloch_h", {"STAND", "walk", "back"});
    writeRig("moloch_d", {"STAND", "walk", "back"});
}

// The phantom's rig, "baron.dfm": his states 0 to 7; and his appearing shell "baronshell.kfm".
inline void writeBaron() {
    writeRig("baron", {"STAND", "forward", "backward", "fast", "attack", "appear1", "appear",
                       "leave"});
    CKeyFramedModel empty;
    empty.saveText("models\\baronshell.kfm");
}

// The gunman's rig, "scat.dfm": states 0 to 15, then his two coat-pocket draw motions; and the
// phantom's model for his summoning weapon.
inline void writeScat() {
    std::vector<std::string> states;
    for (int i = 0; i <= 15; ++i) states.push_back(i == 0 ? "STAND" : "state" + std::to_string(i));
    states.push_back("draw_stand2coatPocket");
    states.push_back("draw_coatPocket2aimPistols");
    writeRig("scat", states);
    writeBaron();
}

// The set's lists hold every actor of the mission (all of the set the first one is in).
inline void fillSetLists() {
    gSit->currentSet = gSit->firstActor ? gSit->firstActor->location.set : 0;
    gSit->buildActiveSetActorList();
}

// The hero (of any class) named, at the origin facing +z, in the mission, set up, on the floor;
// the first one placed is the hero table's, which keeps the characters near it active.
template <typename T>
T* place(T* h, const char* name = "hero") {
    copyString(h->name, sizeof h->name, name);
    h->setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
    gSit->addActor(h);
    h->setup();
    h->floorHeight = 0.0f;
    h->onGround = 1;
    if (!gHeros[0]) {
        gHeros[0] = h;
        gHeroCount = 1;
    }
    return h;
}

// The start of a test: an empty program folder and mission, the flat monster set, no events,
// effects or sounds, frames of 0.1 s.
inline void start() {
    chartest::freshStart();
    monsterrig::monsterSet(false);
    gEventList.init();
    gGore->reset();
    gFire.reset();
    gFrameSeconds = 0.1f;
    setSimRandomSeed(7);
    sPlayed.clear();
    setSoundPlayAtTestHook(recordSound);
    *gGame = CGame();
}

// The end of a test: no heroes, actors, events, effects or skeletons left.
inline void finish() {
    setSoundPlayAtTestHook(nullptr);
    for (CMorvexActor*& entry : gHeros) entry = nullptr;
    gHeroCount = 0;
    gLocalHero = nullptr;
    gSit->deleteAllActors();
    gSit->init();
    gEventList.init();
    gGore->reset();
    gFire.reset();
    *gGame = CGame();
    freeAllSkeletons();
}

} // namespace heroesrig
