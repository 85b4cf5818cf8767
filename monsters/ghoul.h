// ghoul.h - CGhoul, the flesh-eating monster ("guul.dfm" and its four other bodies): it hunts,
// claws with either hand or grabs and bites, eats a dead hero, loses arms, head and upper torso
// to hits, lies twitching when killed and gets up again while it has lives left, withdraws to a
// dark way point ("darkPoint*") to heal and goes berserk when hit there; light stuns it. Also the
// severing of a two-armed body that the imp and the smiley share with it.
//
// Timers marked 16.16 count in 16.16 fixed-point seconds against gFrameTime. darkWayPoint points
// into the mission's actor list (cleared when that actor is deleted). Main thread only.
//
// Stored form, after CEnemy's: "speed" (below 4), "modelName", "guardDistance" (2 to 6),
// "livesLeft" (from 3), "motion state" (from 5), and from 6 "partStatus", "spasmCount",
// "livesLeft", "ariseTimer" (the 16.16 value as an int). Written at version 7.
#pragma once

#include <cstdint>
#include <cstdio>

#include "monsters/enemy.h"

// The parts one severing hit can take from a body with two two-piece arms, a head and a torso,
// in the order a hit naming no part draws them: upper arm A, its lower arm, upper arm B, its
// lower arm, the head, the upper torso (-1: the model lacks it).
struct SLimbCut {
    int32_t limbs[6] = {-1, -1, -1, -1, -1, -1};
    int32_t lowerTorso = -1;  // the other torso part: a hit there keeps its amount
    int32_t struckMode = 0;   // the body part mark of the struck part (1: nobody may pick it up)
    int32_t lowerArmMode = 0; // of a lower arm taken along with its upper arm
    int32_t piecesMode = 0;   // of the pieces a severed torso throws off
    bool headKills = true;    // a lost head makes the amount 9999
    bool certain = false;     // sever for certain, whatever the settings (else the chances below)
    float torsoChance = 0.02f; // the upper torso's severing chance
};
constexpr int LIMB_HEAD = 4;
constexpr int LIMB_TORSO = 5;

// The severing of a hit (see ghoul.cpp): a part drawn for a record that names none while its
// severing chance is above 0; the chance the record's, 0.05 for the head, torsoChance for
// the upper torso (0 while the game's bloodFlag is off, 1 while every hit severs), or 1 when
// certain; the part cut onto a launched body part (an upper arm with its lower arm; an upper
// torso throwing off both arms and the head), "limb?.wav", the bleeding factor x 7. Then the
// amount is scaled: head x 2.5, the torso parts unchanged, anything else and no part x 0.5.
// Answers whether the part came off.
bool cutLimbs(CEnemy& body, const SLimbCut& cut, SDamageInfo& damage);

// The character's bone origin in world space (its position without a bound model or bone).
CVector characterBoneWorld(CCharacter& character, int32_t bone);

constexpr int GHOUL_PARTS = 11;
constexpr int GHOUL_BONES = 11;
extern const char* const GHOUL_PART_NAMES[GHOUL_PARTS];
extern const char* const GHOUL_MODELS[5];

class CGhoul : public CEnemy {
public:
    // Motion states of the ghoul's motion list.
    enum {
        eStand = 0,
        eWalk = 1,
        eClawRight = 2,
        eHit1 = 3,
        eHit2 = 4,
        eFall1 = 6,
        eFall2 = 7,
        eFallStaked = 8,
        eDead = 9,
        eLying = 10,
        eGrab = 11,
        eClawLeft = 12,
        eEat1 = 13,
        eEat2 = 14,
        eTwitch = 15,
        eArise = 16,
        eRun = 17
    };
    // The parts, in GHOUL_PART_NAMES order.
    enum {
        eRHighArm = 0,
        eRLoArm,
        eLHighArm,
        eLLoArm,
        eRThigh,
        eRShin,
        eLThigh,
        eLShin,
        eLoTorso,
        eHighTorso,
        eHead
    };
    // The shared bones, in the order set-up looks them up.
    enum {
        bHead = 0,
        bLForeArm,
        bRForeArm,
        bLUpperArm,
        bRUpperArm,
        bLFoot,
        bRFoot,
        bLHand,
        bRHand,
        bSpine,
        bSpine2
    };

    // "guul.dfm", floor 0.75, collision 1.5, activity 50 and 100; the fields' defaults (the
    // burp timer 20 to 35 s, the twitch timer 4 to 10 s, 1 to 3 lives, at random).
    CGhoul();
    // Binds the model, the bones and the parts (missing ones fatal), CEnemy::setup, then no
    // stun, no dark way point, not berserk, no cries.
    void setup() override;
    void process() override;
    // Only once no twitches nor lives are left, as CEnemy draws.
    void renderBackground(int rebuilding) override;
    void archive() override;
    // While grabbing shows: the mean of the midpoints of each hand and its forearm (world); 1.
    // Else 0.
    int getAttackPoint(CVector& worldPoint) override;
    // (0, 0.7, 0.3) in the head bone's frame.
    CVector& getTargetPoint(CVector& out) override;
    void takeDamage(SDamageInfo& damage) override;
    // The spine, then the arms, the head and the upper torso that are whole, starting at the
    // ghoul's place in the set's list (modulo 4).
    int getAimPoints(CVector* points) override;
    void buildPropertyList(CActorPropertyList* list) override;
    // One of the five bodies at even chances.
    void randomize() override;
    void addFilesToExtractList(std::FILE* list) override;
    // Also forgets the dark way point when it is the deleted actor.
    void actorDeleted(CMorvexActor* actor) override;
    ~CGhoul() override;
    SActorType* getActorType() override;

    // The last reachable, free "darkPoint*" way point in the set's order becomes darkWayPoint
    // (nothing while berserk; only when darkTimer has run out, then 1 to 2 s until the next).
    // Fatal "CGhoul::findDarkWayPoint - Can't get temp path map" without a path map.
    void findDarkWayPoint(float dt);
    // Tries to get up: the collision cylinder swept 0.05 to each of the four sides; all clear:
    // getting up with fresh hit points; else ariseTimer 3 (16.16 units) and no victim.
    void tryToArise();
    // The flinch over the computed pose: the flinch motion at the time 1 - flinchWeight blended
    // into the branch from "Bip01 Spine" with the weight 1 - (1 - flinchWeight)^3; flinchWeight
    // then falls by dt / 0.7 s, not below 0. Nothing without a flinch.
    void applyFlinch(float dt);
    bool whole(int part) const;
    int lowerArmsLeft() const;

    // Fields, in this order, after CEnemy.
    uint32_t walkSound = 0;
    int32_t burpTimer;  // 16.16
    int32_t spasmTimer; // 16.16
    int32_t ariseTimer; // 16.16; negative: waiting for the victim
    int32_t feedState = -1;
    float flinchWeight = 0.0f;
    int32_t flinchMotion = -1;
    int32_t livesLeft;
    int32_t spasmCount = 2;
    int32_t parts[GHOUL_PARTS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    uint32_t alertSound = 0;
    uint32_t madSound = 0;
    uint32_t dieSound = 0;
    float lightStun = 0.0f;
    CMorvexActor* darkWayPoint = nullptr;
    float darkTimer = 0.0f;
    int32_t berserk = 0;
    float stuckTimer = 0.0f;
    CVector lastPosition{0.0f, 0.0f, 0.0f};
    // The shared bones (-1 before set-up).
    int32_t bones[GHOUL_BONES] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

private:
    void handleEvent(int32_t event);
    void feed();
    void walkOrRun(int32_t state, float dt);
    void claw(int32_t state, float& approach);
    void lieDead();
    void chooseAttack(float r);
    void bleedStumps();
    CVector handPoint(bool right);
};

// The ghoul's hand offsets in their bones' frames: (-0.6, 0, 0) left, (0.6, 0, 0) right.
extern const CVector GHOUL_LEFT_HAND_OFFSET;
extern const CVector GHOUL_RIGHT_HAND_OFFSET;
