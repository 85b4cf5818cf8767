// draculabride.h - CDraculaBride, the ghostly flying bride ("nbride2.dfm" and its pairs): she
// waits in a coffin until her rise event, flies at her victim, swoops, lunges, bites and claws,
// taunts, and vanishes in smoke to reappear where the player stood. Her whispering voice lines fly
// through the room toward the camera along random splines (six voices shared by all brides). A
// crossbow bolt through the heart deals twenty times its damage; Lithium or a crossbow kill
// launches her in flames until she explodes into at most 30 parts that fade away in 5 s.
// Main thread only; the voices' positions and velocities, which the mixer thread follows through
// pointers, change only under the sound lock.
//
// The nudity setting picks the model of each pair at set-up: "nbride2.dfm", "nbride3.dfm" and
// "nbride4.dfm" while on, their "x" forms ("nbride2x.dfm", ...) while off.
//
// References: partList points into the mission's actor list; an entry is cleared when that actor
// is deleted.
//
// Stored form (after the monster base's keys), by the version read: "speed" (below 2),
// "modelName", "guardDistance" (2 to 5), "riseEvent" (from 3), "initialState" (3 only: 1 jumps to
// the motion "vincoffin", else "incoffin"), "motionState" (from 4), "clothCount" and the cloth
// names (4 only), "freakyVoiceNumber" (from 7), "exploded", "partCount", "fadeTimer" and one
// "partList" line per part (from 8), "mistState", "vanishTimer", "newPos" (from 9). A part count
// outside 0..30, a part that is no body part, a voice number outside 1..5 or a text longer than
// its field is a malformed value. Written at version 9.
//
// Fatal: a model without one of the shared bones or the nine parts stops at set-up.
#pragma once

#include <cstdint>
#include <cstdio>

#include "monsters/enemy.h"

constexpr int DRACULABRIDE_PARTS = 9;
constexpr int DRACULABRIDE_BONES = 8;
constexpr int DRACULABRIDE_MAX_PARTS = 30;
constexpr int DRACULABRIDE_EVENT_SIZE = 101; // riseEvent: at most 100 characters
constexpr int FREAKY_VOICES = 6;
constexpr float DRACULABRIDE_FADE_SECONDS = 5.0f;

extern const char* const DRACULABRIDE_PART_NAMES[DRACULABRIDE_PARTS];
extern const char* const DRACULABRIDE_BONE_NAMES[DRACULABRIDE_BONES];

class CDraculaBride;

// A voice that flies: its sound, the position and velocity the mixer follows, the spline
// parameter, the four control points and the bride that owns it (null: free).
struct SFreaky {
    uint32_t handle = 0;
    CVector position{0.0f, 0.0f, 0.0f};
    CVector velocity{0.0f, 0.0f, 0.0f};
    float t = 0.0f;
    CVector points[4] = {};
    CDraculaBride* owner = nullptr;
};

// The six voices of all brides.
extern SFreaky gFreakyVoices[FREAKY_VOICES];

class CDraculaBride : public CEnemy {
public:
    // Motion states of the bride models' motion lists.
    enum {
        eHover = 0,
        eKnockedBack = 1,
        eBite = 2,
        eLunge = 3,
        eFlinch = 4,
        eLaunched = 7,
        eAfterSwoop = 8,
        eSwoop = 9,
        eDying = 10,
        eRise = 11,
        eCoffin = 12,
        eTaunt = 13,
        eFlyAt = 14,
        eWaitRise = 15,
        eDead = 16,
        eDeadPool = 17,
        eCoffin2 = 18,
        eClawHead = 19,
        eClawHead2 = 20,
        eSwipe = 21,
        eVanish = 23,
        eAfterAttack = 25,
        eWaiting = 26
    };
    // Indices into bones, in DRACULABRIDE_BONE_NAMES order.
    enum {
        eBoneHead,
        eBoneLHand,
        eBoneRHand,
        eBoneLUpperArm,
        eBoneRUpperArm,
        eBoneSpine,
        eBoneSpine1,
        eBoneSpine2
    };
    enum { eTorsoPart = 6 };

    // "nbride2.dfm", floor radius 0.5, collision radius 1.0, 135 hit points, voice 1.
    CDraculaBride();
    // The model of the pair the nudity setting asks, CEnemy::setup, the bones and parts, the
    // voice and taunt timers.
    void setup() override;
    void process() override;
    // See renderMist; nothing once exploded.
    int render() override;
    // None while in her mist; else the character's.
    int getCollisionType(SCollisionInfo& shape) override;
    // None while in her mist; else the head, "Bip01 Spine" and "Bip01 Spine2".
    int getAimPoints(CVector* points) override;
    SActorType* getActorType() override;
    // A deleted part leaves the part list; then CEnemy's.
    void actorDeleted(CMorvexActor* actor) override;
    // CEnemy's sheet, "Model", "Rise event", "State", "Which bride voice (1..5)".
    void buildPropertyList(CActorPropertyList* list) override;
    void addFilesToExtractList(std::FILE* list) override;
    // Her voices stop and are freed.
    ~CDraculaBride() override;
    void archive() override;
    void takeDamage(SDamageInfo& damage) override;
    // 2 when marked dead; 1 in states 7 and 10; 2 in 16 and 17; else 0.
    int getDeathState() override;

    // A voice line that flies from her head toward the camera (dropped when all six play or
    // sound is off); voiceTimer 1 to 7 s.
    void startFreakyVoice(const char* sound, float volume);
    // Her voices along their splines; ended ones freed; voiceTimer counts down.
    void updateFreakyVoices(float dt);
    // Every voice stopped and freed (the class's teardown).
    static void resetFreakyVoices();
    // Bursts into body parts, the first 30 of them kept in partList, translucent.
    void explode(const CVector* direction, float force, int flag);
    // "bride-%d?.wav" when the voice timer has run out, a second one with chance 0.2.
    void voiceLine();

    int32_t parts[DRACULABRIDE_PARTS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    char riseEvent[DRACULABRIDE_EVENT_SIZE];
    int32_t freakyVoiceNumber = 1;
    int32_t mistState = 0;
    float vanishTimer = 0.0f;
    float voiceTimer = 0.0f;
    float tauntTimer = 0.0f;
    CVector newPos{0.0f, 0.0f, 0.0f};
    int32_t justAttacked = 0;
    int32_t partCount = 0;
    CMorvexActor* partList[DRACULABRIDE_MAX_PARTS] = {};
    int32_t exploded = 0;
    float fadeTimer = 0.0f;
    int32_t bones[DRACULABRIDE_BONES] = {-1, -1, -1, -1, -1, -1, -1, -1};
};
