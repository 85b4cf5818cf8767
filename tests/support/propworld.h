// propworld.h - the test world of the props' tests: a one-set mission over a flat floor at y = 0,
// the mission's test classes (a hero through the CStranger record, tests/actors/missiontest.h),
// a test character that records the harm offered to it (kills included), the sound effects
// started at positions, events raised (the event list's pending events), a fixed frame time,
// seeded generators,
// and generated keyframed model fixtures (frames, vertices, collision triangles or none, one
// texture) with the lantern filters, written into the program folder.
//
// A test program using it writes GRIM_TEST_PROGRAM_FOLDER() and adds propworld.cpp to its
// support (grim_test_folder(SUPPORT propworld.cpp)). Main thread only.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/actor.h"
#include "skeletal/character.h"
#include "skeletal/damage.h"

namespace propworld {

constexpr float FRAME_SECONDS = 0.05f; // the fixed step of every test
constexpr uint32_t SEED = 12345;       // both generators start from it

// One generated model: a box of half width `half` standing on y = 0 (height 2 x half), scaled
// by 1 + frame / 4 in frame `frame`, with one texture; collision: the model asks for its
// collision triangle list.
struct SKfmFixture {
    const char* name;
    int frames;
    bool collision;
    float half;
};
// question.kfm (1 frame), frames2.kfm, frames10.kfm, solid.kfm (collision list), flashlit.kfm
// and lantern.kfm (1 frame each); the texture of all is "question.raw".
extern const std::vector<SKfmFixture> gFixtures;
// The text of a fixture's .kfm file.
std::string kfmText(const SKfmFixture& fixture);
// Writes every fixture, the texture (32 x 32, .raw and .act) and "lantern0.raw" ..
// "lantern7.raw" (64 x 64 each) into the program folder.
void writeFixtures();

// One sound effect an actor started at a position (CSound::playAt, recorded in place of playing:
// nothing sounds, and no handle of it is ever playing).
struct SEffectStart {
    std::string name;
    CVector position{0.0f, 0.0f, 0.0f};
    uint32_t handle = 0; // 1, 2, ... in the order of the test's starts
};
// The starts of the current test, in order.
extern std::vector<SEffectStart> gEffectStarts;

// One record of harm offered to a test character.
struct SHarm {
    enum EKind { eTakeDamage, eKill, eInCylinder, eAlongSegment } kind;
    SDamageInfo damage;
    CVector a{0.0f, 0.0f, 0.0f}; // cylinder point or segment start
    CVector b{0.0f, 0.0f, 0.0f}; // segment end
    float radius = 0.0f;
    int deathKind = 0;
};

// A character that records what it is offered and applies nothing.
class CTestCharacter : public CCharacter {
public:
    SActorType* getActorType() override;
    void takeDamage(SDamageInfo& damage) override;
    void kill(int kind, const CVector* direction, float force) override;
    int damageInCylinder(const CVector& point, float radius, SDamageInfo& damage) override;
    int damageAlongSegment(const CVector& start, const CVector& end, SDamageInfo& damage,
                           CVector* hitOut) override;
    std::vector<SHarm> harms;
};

// The fixture of a props test: the world above made fresh for each test and put back after it.
class CPropWorld : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new actor of the class, named, at the position, in the mission and the set's lists
    // (freed by TearDown). Not set up.
    CMorvexActor* place(const char* className, const char* name, const CVector& at);
    template <typename T>
    T* placeAs(const char* className, const char* name, const CVector& at) {
        return static_cast<T*>(place(className, name, at));
    }
    // A test character at the position, in the set's lists (freed by TearDown).
    CTestCharacter* placeCharacter(const char* name, const CVector& at);
    // Takes an actor out of the set's lists (the caller frees it).
    void forget(CMorvexActor* actor);
    // Rebuilds the set's derived lists after actors were added.
    void rebuildLists();
    // One step for the actor: the event list's step (pending events become current), then its
    // process.
    void step(CMorvexActor* actor);
    // The actor's block saved and read back into a new actor of its class; the text of both.
    std::string savedText(CMorvexActor* actor);
    CMorvexActor* loadBlock(const char* className, const std::string& text);

    std::vector<CMorvexActor*> mOwned;
};

} // namespace propworld
