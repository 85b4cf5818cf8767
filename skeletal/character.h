// character.h - CCharacter, the abstract base of every person and monster in a level: an actor
// that owns a skinned model instance (with its motion controller), a cloth list, two carry hands,
// stuck stakes, flames, layer actions and the state of walking, following, looking and burning.
//
// The character has no per-frame operation of its own: each derived class's process calls, in
// its order, updateTimers, its own decisions (walkToPoint, turnToward, followPath, ...), move,
// applyTurn, the pose and the drawing. Angles are radians and distances world units; the
// heading is the orientation's second component; local space has x to the side and z forwards.
// A frame's movement request is the local step and the turn, consumed by move and applyTurn.
//
// Ownership: the character owns its model instance, cloth list, fires, flames and stakes. Carried
// actors, followed actors, doors, look-at targets and the grabbing monster are pointers into the
// mission's actor list, cleared when that actor is deleted or released. Main thread only.
//
// Fatal reports: "%s is carrying %s, but %s thinks it is being carried by %s" at set-up; the
// actor text format's property error for a stored carry hand outside 0 and 1 or more than two
// carried hands.
#pragma once

#include <cstdint>

#include "actors/actor.h"
#include "scene/floatmath.h"
#include "skeletal/cloth.h"
#include "skeletal/damage.h"
#include "skeletal/deformableinstance.h"
#include "weapons/flame.h"

class CKeyFramedModelInstance;

constexpr int CHARACTER_CARRY_HANDS = 2;
constexpr int CHARACTER_MAX_STAKES = 5;
constexpr int CHARACTER_MAX_FIRES = 50;
constexpr int CHARACTER_MAX_LAYER_ACTIONS = 20;
constexpr int CHARACTER_PROBE_ROWS = 5;
constexpr int CHARACTER_NAME_SIZE = 100; // descriptiveName, talkToMeEvent
constexpr float CHARACTER_FLOOR_UNKNOWN = 9999.0f; // floorHeight: to be searched again
constexpr float CHARACTER_KILL_AMOUNT = 9999.0f;

// One hand: the bone the item follows (-1: this hand cannot carry), the body part that holds
// the hand (-1: no test), the carried actor, its grip relative to the bone and the blend into the
// carry position (0..1).
struct SCarryHand {
    int32_t bone = -1;
    int32_t part = -1;
    CMorvexActor* item = nullptr;
    CXform grip;
    float blendRate = 0.0f;
    float blend = 0.0f;
};

// A stake stuck in the body: its body part, bone and transform relative to the bone.
struct SStake {
    int32_t part = -1;
    int32_t bone = -1;
    CXform transform;
};

// One burning point: the part of its bone, the bone it follows, the offset in the bone's frame
// and its size (0.5 at ignition, up to 3.0).
struct SFire {
    int32_t part = -1;
    int32_t bone = -1;
    CVector offset{0.0f, 0.0f, 0.0f};
    float size = 0.0f;
};

// One edge of the gesture pose graph: poses from and to (0..19), the motion that carries the
// change, the direction it may be played (>= 0 forwards, <= 0 backwards), and the motion's index,
// frame count and duration, resolved when the distance table is built.
struct SLayerAction {
    int32_t from = 0;
    int32_t to = 0;
    char motionName[32] = {};
    int32_t direction = 0;
    int32_t motion = -1;
    int32_t frames = 0;
    float duration = 0.0f;
};

class CCharacter : public CMorvexActor {
public:
    CCharacter();

    // --- Overrides of the actor base, in slot order -------------------------------------------
    void setup() override;
    int render() override;
    int renderTransparent() override;
    void renderBackground(int rebuilding) override;
    // The box kept in the character (refreshed by updateBoundingBox).
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override;
    // 0 for a query of kind 2 or a dead character; kinds 1 and 3 the posed model (1); else the
    // cylinder of the size settings (2).
    int getCollisionType(SCollisionInfo& shape) override;
    // 0 when dead; 1 without a model; 0 while the "STAND" state weighs above 0.95; else 1.
    int isMoving() override;
    // Releases the own victim, places the character, clears velocity and marks the floor unknown.
    void setPosition(const CVector& position, const CVector& angles) override;
    void releaseCarriedActor(CMorvexActor* actor) override;
    // No fly swarm while burning; else the base's.
    CFlies* getFlies(float a, float b) override;
    // The base's values, hitPoints as its bit pattern; with a model its name, the current
    // motion's name and the controller's current frame number.
    void addToChecksum(uint32_t& crc) override;
    void actorDeleted(CMorvexActor* actor) override;
    void slew() override;
    void buildPropertyList(CActorPropertyList* list) override;
    ~CCharacter() override;
    void archive() override;

    // --- Operations the character adds, in slot order -----------------------------------------
    // Unless dying or dead, a record of the kind and amount goes to takeDamage.
    virtual void inflictDamage(int kind, float amount);
    // Unless dying or dead: the fire sound stops, a record of CHARACTER_KILL_AMOUNT with the
    // kind, direction (null: none) and force (negative: the record's default) goes to
    // takeDamage, then both hands drop their items.
    virtual void kill(int kind, const CVector* direction, float force);
    // 0 (heroes 1).
    virtual int isFriendly();
    virtual int canBeGrabbedBy(CMorvexActor* grabber);
    virtual int canBeGrabbedNow(CMorvexActor* grabber, int grabType);
    virtual int setGrabbed(CMorvexActor* grabber, int grabType);
    virtual void releaseFromGrabber();
    virtual CMorvexActor* getGrabbedBy();
    virtual void releaseVictim();
    virtual void victimQuery(CMorvexActor* victim);
    // Applies the record when the world point lies in the character's cylinder (grown by
    // radius); 1 then; else the record's amount becomes 0 and the result 0.
    virtual int damageInCylinder(const CVector& point, float radius, SDamageInfo& damage);
    // Applies the record when the segment crosses the character; hitOut (may be null) the hit.
    virtual int damageAlongSegment(const CVector& start, const CVector& end, SDamageInfo& damage,
                                   CVector* hitOut);
    virtual void takeDamage(SDamageInfo& damage);
    // 0 alive, 1 dying, 2 dead.
    virtual int getDeathState();
    virtual int moveToward(CMorvexActor* victim, const CVector& localGrabPoint);
    virtual int getAttackPoint(CVector& worldPoint);
    // The bone of the body part in the model (-1 without a model or part).
    virtual int getModelPart(int part);
    virtual void setPendingDoor(CMorvexActor* door);
    virtual void triggerPendingDoor();
    virtual int hasNoPendingDoor();
    // Empties the hand; throwVelocity in the character's local axes (may be null).
    virtual void dropCarriedItem(int hand, const CVector* throwVelocity);
    virtual CXform getCarryObjToBodyXForm(int hand);
    // Follows the actor (null: stops following) standing within minimum and walking, running
    // beyond maximum; a negative minimum turns in place toward it.
    virtual void setFollowTarget(CMorvexActor* actor, float minimum, float maximum);
    virtual void faceActor(CMorvexActor* actor);
    virtual void setFollowWarpTime(float seconds);
    // 1 with no follow target, or arrived (status 0) with no door pending.
    virtual int isFreeToAct();

    // What the mission script calls of looks and body parts.
    // The forced look-at target (null: the character chooses again); skeletal/characterlook.cpp.
    virtual void setLookAtActor(CMorvexActor* target);
    // The model's part of that name (case ignored), or -1 (also without a model); the part
    // count and a part's name ("" outside the parts); attachSeveredPart hands the part over to
    // a severed body part actor (skeletal/characterdamage.cpp).
    virtual int findModelPart(const char* name);
    virtual int getModelPartCount();
    virtual const char* getModelPartName(int part);
    virtual void attachSeveredPart(CMorvexActor* bodyPart, int part, int flag);

    // --- Non-virtual operations ---------------------------------------------------------------
    // The posed model's box into the character's box (with a model; else unchanged).
    void updateBoundingBox();
    // True when a model is named.
    bool hasModel() const { return modelInstance.getModelName()[0] != 0; }

    // Locomotion (skeletal/charactermove.cpp).
    // The first per-frame call: 1 to go on with the frame, 0 to skip it.
    int updateTimers(float dt);
    // This frame's step and turn toward the world point: 1 arrived, 0 walking, -1 no way.
    // pathMap null: the cached map for the target. offset in the target's frame; tolerances.
    int walkToPoint(const CVector& target, CPathMap* pathMap, const CVector& offset,
                    float distTol, float angTol);
    void turnToward(const CVector& point);
    // Moves by the local displacement with collision against the set.
    void move(const CVector& localDelta);
    int needsMove();
    void applyTurn();
    void setOrientation(const CVector& angles);

    // Following (skeletal/characterfollow.cpp).
    void followActor(CMorvexActor* target, float minimum, float maximum, int32_t& status);
    int followPath(float dt);
    int wanderToActors(float dt, const char* pattern);
    int getOutOfTheWay(float dt);

    // --- Damage, burning, stakes and dismemberment (skeletal/characterdamage.cpp) -------------
    // Sets the character on fire at the bone nearest the point (local space) with the flame
    // kind and growth rate; a hero only when forced; nothing at 50 fires, without a model or
    // when that bone burns already.
    void igniteAt(const CVector& localPoint, int kind, float rate, int forced);
    // Lays fires (0.5 big) along the bone toward its longest child: trunc(length x 0.5) + 1 of
    // them, evenly spaced, while fewer than 50 burn. Each flame burns (flameState 1) with no
    // sound of its own.
    void igniteBone(int bone);
    // Grows and spreads the fires, chars the body and bursts it 1 s after charring.
    void updateFire(float dt);
    // Sticks a stake (at most 5) where the set's last ray hit a model part of the character.
    void addStake();
    // Stakes bleed: each with chance 0.1 per call.
    void bleed();
    // Blood from the stump of a severed part, with the chance: along local -x at 3.0 from the
    // bone's origin, or straight up at 7.0.
    void spawnGoreAtBone(int part, int bone, float chance);
    void spawnGoreAt(int part, int bone, float chance);
    // Glass shards of the posed model; the actor is gone.
    void shatter();
    // An explosion at the box's centre, then burst.
    void explode(const CVector* direction, float spread);
    // Every part flies off as a body part (a negative spread is 20.0), blood, the actor gone.
    void burst(const CVector* direction, float spread, int flag);
    // The part cut into a new body part, launched with the velocity (null: upward at random).
    void severPart(int part, const CVector* velocity, int flag);
    // Per bone, the heat of its fires (sum of size x 65535 / 3); true when the whole body is
    // charred (every bone at full heat, without geometry or on a severed part).
    bool computeBoneHeat(float* heat);
    // A fire's world point and whether its part is still on the body.
    CVector fireWorldPoint(int fire);
    bool partPresent(int part) const;

    // --- Drawing, breath, footsteps and voice (skeletal/characterdraw.cpp) --------------------
    // True when the character's box, carried into the world, may show in the current pass.
    bool isBoxOnScreen();
    // The whole drawing of the character under its render transform: the model and cloths
    // (not when burnt), the burn and shock passes outside the shadow pass, the stakes.
    void drawCharacter();
    // The glow of the fires: a charred body drawn flat with "CHAR2.RAW" (flags 201), else the
    // hot vertices lit by their bones' heat (flags 355). Only with fires.
    void drawBurnPass();
    // Electric shock: the skeleton grown by 1.1 drawn additive with a random bolt texture.
    void drawShockPass();
    void drawStakes();
    // The debug view ("headlite.raw", flags 615): each row of both probe tables as a triangle,
    // darker row by row; the collision cylinder as 24 side quads; a disc of 24 triangles at the
    // feet with the floor probe radius.
    void drawDebugProbes();
    // Visible breath in cold sets (below 32 degrees): puffs every 0.2 s from the head while
    // breathing out, phases of 1.5 s that hold under water.
    void updateBreath(float dt);
    // Breath bubbles rise from the head while it is under water.
    void updateBreathBubbles(float dt);
    // The footstep of a motion event (1, 7 at 1.0; 31, 37 at 1.7; left, right foot) on the
    // ground.
    void playFootEvent(int code);
    // Plays the voice line unless one started less than 0.1 s ago.
    void say(const char* sound);

    // --- Look-at, gestures, layer actions and the frame's animation -----------------------------
    // (skeletal/characterlook.cpp)
    // The look-at choice of the frame (derived classes' process): a dying or dead character, or
    // lookNowhere, looks at nothing; a forced target is looked at; otherwise the choice is kept
    // while the look timer runs (dt seconds off it) and then made again among the set's
    // characters (the most interesting one in view; the timer then 1 to 2 s of the simulation's
    // random numbers). The head's yaw and pitch ease toward the target by 0.4 a call and its
    // weight by dt / 0.5 s. A target turned more than 80 degrees aside or 45 degrees up or down is
    // dropped. Fatal "CCharacter::findSomethingToLookAt - Should be a character" for a target of
    // another class.
    void findSomethingToLookAt(float dt, int lookNowhere);
    // How interesting the candidate is to look at from here: 10 for a character, 30 for a living
    // monster (40 hunting this one), at least 15 dying or dead, x 20 / (distance + 20), x 1.1 for
    // the present target; 0 when it is skipped (itself, untargetable, behind, beyond 30 units,
    // 80 degrees aside or 45 up or down, or out of sight). lookPoint receives its look point.
    float lookInterest(CMorvexActor* candidate, CVector& lookPoint);
    // The point a character looks at on another: 5.5 above its feet, or the world position of its
    // root bone when it is dying or dead and has a model.
    CVector lookPointOf(CCharacter* other);
    // The head bone's pose turned toward yaw and pitch by the look weight. Fatal
    // "CCharacter::applyLookAt - never set lookAtHeadBone for actor %s" without a head bone.
    void applyLookAt();
    // Starts the motion of that name as a gesture: 1, or 0 (no gesture) when the motion list
    // lacks it.
    int setScriptMotion(const char* motionName);
    // The gesture's time advances by dt seconds at its motion's rate; it ends at its last frame.
    void updateGesture(float dt);
    // The weight of the gesture now: 0.3 s of fade at each end, at most 0.85; 0 without one.
    float gestureBlendWeight();
    // Blends the gesture over the branch of gestureBranchRoot (-1: the whole skeleton). Fatal
    // "CCharacter::applyGesture - never set gestureBranchRoot for actor %s" below -1.
    void applyGesture();
    // Appends an edge of the pose graph (poses 0..19; direction >= 0 forwards, <= 0 backwards;
    // the motion name cut to 31 characters). Fatal "CCharacter::addLayerAction - too many" at
    // the 21st and "CCharacter::addLayerAction - invalid pose" outside 0..19.
    void addLayerAction(int from, int to, const char* motionName, int direction);
    // With a model named: resolves every action's motion (a missing one is fatal), and fills the
    // table of the shortest known time between poses (1e10: no way) with one relaxation pass.
    void buildLayerDistanceTable();
    // Plays the current action toward the wanted pose for time seconds: the pose reached (time
    // keeps what is left), or -1 while under way (time 0). Fatal
    // "CCharacter::advanceLayerAction - invalid layerActionIndex".
    int advanceLayerAction(float& time, int wanted);
    // At an end of the current action that is not the wanted pose: makes the cheapest action on
    // from there toward the wanted pose current. Fatal
    // "CCharacter::chooseNextLayerAction - invalid layerActionIndex".
    void chooseNextLayerAction(int wanted);
    // The pose's weight in the current layer action (0 when it is neither end).
    float getGestureWeight(int pose);
    // The frame's animation after the pose computation: gesture, look-at, bone matrices,
    // bounding box, carried items, then the cloths when drawn this frame or dying.
    void animate(float dt);

    // --- Carrying and grabbing (skeletal/charactercarry.cpp) ------------------------------------
    // Puts the actor into the hand (0 or 1), easing it from where it is into its carry place over
    // blendTime seconds (at once for 0 or less). The hand is emptied first; a severed holding
    // part refuses quietly. Fatal "CCharacter::pickupObjectNow - invalid hand index" and
    // "CCharacter::pickupObjectNow - invalid bone!".
    void pickupObjectNow(int hand, CMorvexActor* actor, float blendTime);
    // Takes the hand item's grip from where it is now and starts the blend. Fatal
    // "CCharacter::computePickup - invalid bone!" for a hand without a bone.
    void computePickup(int hand, float blendTime);
    // Places every carried item on its hand bone (the blend advanced by dt seconds).
    void updateCarriedItems(float dt);
    void dropAll();
    int isHoldingAnything();
    // The "Items Carried" entry's edit loop: 1 when it ran, 0 when no hand can carry. Defined by
    // the editor (editors/actors/carriededit.cpp).
    int editCarriedItems();

    // --- Fields, in this order, after the actor base -------------------------------------------
    CDeformableModelInstance modelInstance;
    int32_t inBackground;
    int32_t onGround;
    float floorHeight;
    float turn;
    CVector step;
    CVector velocity; // only y is kept: the vertical speed of the last move
    float walkSpeed;
    float maxTurnRate;
    float hitPoints;
    float maxHitPoints;
    int32_t healthBarMode; // 0 "None", 1 "When hurt", 2 "Always"
    char descriptiveName[CHARACTER_NAME_SIZE];
    SCarryHand carryHands[CHARACTER_CARRY_HANDS];
    char talkToMeEvent[CHARACTER_NAME_SIZE];
    CMorvexActor* grabbedBy;
    int32_t grabbedType;
    CMorvexActor* followTarget;
    float followMinDistance;
    float followMaxDistance;
    float followWarpTimer;
    int32_t followStatus; // 0 arrived, 1 walking, 2 beyond the maximum, 3 failed
    CMorvexActor* pendingDoor;
    CVector doorStandOffset;
    int32_t gestureBranchRoot;
    int32_t gestureMotion;
    float gestureTime;
    CMorvexActor* lookAtTarget;
    CMorvexActor* forcedLookAtTarget;
    float lookYaw, lookPitch;
    float lookWeight;
    int32_t lookAtHeadBone;
    float lookTimer;
    CMorvexActor* wanderTarget;
    CMorvexActor* wanderDestination;
    float wanderTimer;
    CBoundingBox3D boundingBox;
    int32_t bloodType; // 0 red, 1 green, 2 none
    int32_t ethereal;
    float talkTimer;
    float sizeScale;
    int32_t drawn;
    int32_t canBurn;
    int32_t layerActionCount;
    SLayerAction layerActions[CHARACTER_MAX_LAYER_ACTIONS];
    int32_t layerActionIndex;
    float layerBlend;
    CClothList clothList;
    float breathPuffTimer, breathPhaseTimer;
    int32_t breathPhase; // 0 breathing out
    CVector sweepProbes[CHARACTER_PROBE_ROWS][3];
    CVector floorProbes[CHARACTER_PROBE_ROWS][3];
    float giveWayTimer;
    CVector giveWayDestination;
    float giveWayWait;
    float voiceTimer;
    float floorRadius;
    float collisionRadius;
    float activityHeight;
    float activityRadius;
    float stepHeight; // bottom of the collision cylinder above the feet
    float bodyHeight; // its top; below the bottom: the posed model's height
    int32_t stakeCount;
    SStake stakes[CHARACTER_MAX_STAKES];
    int32_t fireCount;
    int32_t fireFlameKind;
    float fireGrowthRate;
    SFire fires[CHARACTER_MAX_FIRES];
    CFlame flames[CHARACTER_MAX_FIRES];
    uint32_t fireSound;
    int32_t burnt;
    float burnOutTimer;
    float shockTimer;
    float layerDistanceTable[CHARACTER_MAX_LAYER_ACTIONS][CHARACTER_MAX_LAYER_ACTIONS];

private:
    // The collision cylinder's bottom and top above the feet (size-scaled; a top below the
    // bottom is the posed model's height, and still below, bottom + 0.5 x sizeScale).
    void cylinderExtent(float& bottom, float& top);
};

// The value limited to [-limit, limit] (the step and turn limits of a walk request).
inline float limitMagnitude(float value, float limit) {
    if (value > limit) return limit;
    if (value < -limit) return -limit;
    return value;
}

// The keyframed instance that draws every stuck stake, bound to "stake_b.kfm" at set-up.
CKeyFramedModelInstance* stakeModel();

// Where the characters' model passes send their polygons (null: the set's route); tests record
// them. A class that draws a second model of its own sends it the same way.
void setCharacterDrawRoute(CModelDrawRoute* route);
CModelDrawRoute* characterDrawRoute();
