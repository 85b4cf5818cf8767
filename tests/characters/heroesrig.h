// heroesrig.h - shared by the tests of the scripted heroes and the phantom: a rig with the scripted
// heroes' bones (and "Bip01 Spine1") and numbered states written into the program folder, the
// sounds played, the set's lists filled from the mission, and the clean start and end of a test.
#pragma once

#include <string>
#include <vector>

#include "actors/eventlist.h"
#include "actors/simrandom.h"
#include "characters/scripted.h"
#include "foundation/frametime.h"
#include "game/game.h"
#include "game/herotable.h"
#include "sound/sound.h"
#include "tests/skeletal/charactertest.h"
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

// "data\<name>.skl" and "models\<name>.dfm": the bones, one state per name (4 frames each), and
// the hero's gun model "gat.kfm".
inline void writeRig(const std::string& name, const std::vector<std::string>& states) {
    monsterrig::SRig r;
    for (const char* bone : SCRIPTED_BONE_NAMES) r.bones.push_back(bone);
    r.bones.push_back("Bip01 Spine1");
    for (const std::string& state : states) r.states.push_back({state.c_str(), 4});
    r.parts = {{"head01", "Bip01 head"}, {"body", ""}};
    monsterrig::write(r, name, name + ".dfm");
    CKeyFramedModel empty;
    empty.saveText("models\\gat.kfm");
}

// The set's lists hold every actor of the mission (all of the set the first one is in).
inline void fillSetLists() {
    gSit->currentSet = gSit->firstActor ? gSit->firstActor->location.set : 0;
    gSit->buildActiveSetActorList();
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
