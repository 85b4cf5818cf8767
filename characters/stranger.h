// stranger.h - CStranger, the player character: the hero class a player steers in a mission.
// The game loop fills its controls record; the stranger's step turns it into motion-state
// requests on its skeletal model ("stranger.dfm"), into the use of weapons and objects and into
// the action button's interactions. This module holds the class itself: registration, fields,
// construction and set-up, the stored block, the step and the order of its stages, the pending
// actions and the motion signals that move them on, the gating flags, and the hero's damage,
// death and being held by a monster. Beside it: movement (strangermove.cpp), weapons
// (strangerweapon.cpp), the upper-body pose (strangerpose.cpp), carrying (strangercarry.cpp), the
// action button (strangeraction.cpp), and the lights, coat and drawing (strangerdraw.cpp).
//
// Motion states are addressed by index in the player's motion list (STRANGER_STATE_*); the list
// also carries "STAND", "GETGRABBED", "GETGRABBED_FRONT", "GETGRABBED_BACK", the "DIE..." states
// and "DEAD" on the matching states, the 17 draw motions, "pickup" (at least 23 frames),
// "turnlstart" and "turnrstart". The 20 named bones are looked up with the fatal flag at set-up.
//
// Inconsistent pending actions show "actionPending = %d\nstranger line %d" (and the two texts of
// a missing object or door) in the toolkit's warning box; after it is closed the step goes on.
//
// References (weapon, ladderToDescend and the hero base's) point into the mission's actor list.
// The bone, motion and part indices are shared by every instance (one skeleton). Main thread
// only.
//
// Stored form: the hero base's block, then by the class version read (9 written): versions 2 to
// 4 "objectToPickUp", "doorToOpen", "leverToPull", "ladderToClimb"; version 2 "lhCarryObject",
// "rhCarryObject"; from 4 "ladderToDescend"; from 6 "gunsDrawn"; from 7 "weapon"; from 8
// "actionPending"; from 9 "layerActionIndex", "layerActionT".
#pragma once

#include <cstdint>

#include "game/hero.h"
#include "scene/floatmath.h"
#include "scene/models/keyframedinstance.h"

// Motion states of the player's motion list.
enum {
    STRANGER_STATE_STAND = 0,
    STRANGER_STATE_HOLD_OPERABLE = 6,
    STRANGER_STATE_FALL = 15,
    STRANGER_STATE_PICKUP_GROUND = 19,
    STRANGER_STATE_RUMMAGE = 27,
    STRANGER_STATE_GRABBED = 34,
    STRANGER_STATE_KICK_FREE = 35,
    STRANGER_STATE_HURT = 36,
    STRANGER_STATE_DIE_A = 37,
    STRANGER_STATE_DIE_B = 38,
    STRANGER_STATE_DIE_KIND1 = 39,
    STRANGER_STATE_SITTING = 46
};

// Pending actions (actionPending).
enum {
    STRANGER_PENDING_NONE = 0,
    STRANGER_PENDING_STASH = 1,
    STRANGER_PENDING_PLACE = 2,
    STRANGER_PENDING_TOSS = 3,
    STRANGER_PENDING_PICKUP = 4,
    STRANGER_PENDING_DOOR = 5,
    STRANGER_PENDING_PUT_DOWN = 6,
    STRANGER_PENDING_MELEE = 7
};

// The named bones, in the order of STRANGER_BONE_NAMES.
enum {
    eStrangerHead,
    eStrangerLClavicle,
    eStrangerRClavicle,
    eStrangerLUpperArm,
    eStrangerRUpperArm,
    eStrangerLForeArm,
    eStrangerRForeArm,
    eStrangerLFoot,
    eStrangerRFoot,
    eStrangerLThigh,
    eStrangerRThigh,
    eStrangerLCalf,
    eStrangerRCalf,
    eStrangerLHand,
    eStrangerRHand,
    eStrangerNeck,
    eStrangerSpine2,
    eStrangerSpine1,
    eStrangerSpine,
    eStrangerPelvis,
    eStrangerBoneCount
};
extern const char* const STRANGER_BONE_NAMES[eStrangerBoneCount];

constexpr int STRANGER_DRAW_MOTIONS = 17;
constexpr float STRANGER_POST_HIT_SECONDS = 2.0f;
constexpr float STRANGER_BUG_BITE_SECONDS = 0.15f;
constexpr float STRANGER_KICK_FREE_SECONDS = 1.5f;
// The layer action of a held crate: no jumping, the arms spread round the box.
constexpr int32_t STRANGER_CRATE_ACTION = 14;

// One draw motion of the upper-body layer: from pose, to pose, motion, one-shot.
struct SStrangerDrawMotion {
    int32_t from;
    int32_t to;
    const char* motion;
    bool oneShot;
};
extern const SStrangerDrawMotion STRANGER_DRAW_MOTION_TABLE[STRANGER_DRAW_MOTIONS];

// The per-hand aim state (the weapon layer). aimLock: 0 none, 1 target seen, 2 locked.
struct SAimState {
    float pitchInput = 0.0f;
    float yawInput = 0.0f;
    float pitch = 0.0f;
    float yaw = 0.0f;
    float aimBlend = 0.0f;
    int32_t aimLock = 0;
};

// The indices every instance shares, written by each set-up.
struct SStrangerShared {
    int32_t bones[eStrangerBoneCount] = {};
    int32_t turnLeftStart = -1;
    int32_t turnRightStart = -1;
    int32_t headPart = -1;
};
extern SStrangerShared gStrangerShared;

class CWeapon;

class CStranger : public CHero {
public:
    // The hero base, the hat instance, "stranger.dfm", "gat.kfm" on the inventory's current
    // weapon, the 17 draw motions, "strcoat.cth" in the cloth list, the fields' defaults.
    CStranger();

    // --- Overrides ------------------------------------------------------------------------------
    // The hero base's set-up; the shared indices (bones fatal when missing); the hands' bones
    // "Bip01 L Hand" and "Bip01 R Hand"; posed at frame 22 of "pickup"; the hat bound to
    // "stranger-hat.kfm".
    void setup() override;
    // updateTimers; then the step four times at a quarter of the frame time while a jump,
    // pick-up or rummage state is current or a melee attack is pending, else once; the game's
    // frame time is put back afterwards.
    void process() override;
    // Keeps only the heading of the angles, then the character base's placement.
    void setPosition(const CVector& position, const CVector& angles) override;
    // When the actor is the weapon in use: weapon cleared, the drawn flag 0; then the base's.
    void releaseCarriedActor(CMorvexActor* actor) override;
    void actorDeleted(CMorvexActor* actor) override;
    SActorType* getActorType() override;
    ~CStranger() override;
    void archive() override;
    // The hero's damage (see stranger.cpp for its ten steps).
    void takeDamage(SDamageInfo& damage) override;
    // 0 while "strangerCannotDie" holds; else the character base's.
    int getDeathState() override;
    // Refused (0) while a pick-up or door is pending or an action other than a toss is pending;
    // else the hero base's grab; when it starts the hands drop all but the weapon, grabTime 0.
    int setGrabbed(CMorvexActor* grabber, int grabType) override;
    // When the hand holds the weapon in use: weapon cleared, the drawn flag 0; then the base's.
    void dropCarriedItem(int hand, const CVector* throwVelocity) override;
    // The weapon-drawn pair: stores gunsDrawn; 0 while the flashlight is on switches it off
    // with "flashlit.wav".
    void setDrawnWeapon(int drawn) override;
    int getDrawnWeapon() override;
    // The hero base's; then ladderToDescend, weapon, actionPending and the layer action 0, the
    // motion at "stand" frame 0 and state 0 requested.
    void clearHoldState() override;

    // --- The step -------------------------------------------------------------------------------
    // One pass of the 21 stages with dt seconds.
    virtual void step(float dt);
    // Advances the motion by dt, handling each signal reached.
    void handleMotionSignals(float dt);
    // One signal (see stranger.cpp's table).
    void handleMotionSignal(int32_t signal);
    // The gating flags of this step.
    void computeGating();
    // Sets actionPending to value; when it was not `expected`, the warning with `line` first.
    // keepOnMismatch: the old value stays (a release moment).
    void changePending(int32_t expected, int32_t value, int line, bool keepOnMismatch);
    // The box "actionPending = %d\nstranger line %d".
    void warnPending(int line);

    // --- Locomotion (strangermove.cpp) ----------------------------------------------------------
    // Stage 8: one mode of ladder up, ladder down, held, grabbed, scripted walk, player control.
    void moveByMode(float dt);
    // The player's controls in states 0 to 5 on the ground: the desired state, the turn (the
    // arms keep their aim in the world), side-stepping, the jump (refused with a crate held) and
    // the health item; states 7 to 14 mark the hero off the ground.
    void controlMovement(float dt);
    // The timed slide onto a ladder: a part of slideOffset and the turn toward slideHeading.
    void slideOntoLadder(float dt);
    // The world height of a ladder's top (its height above its place; another actor's place).
    static float ladderTop(CMorvexActor& ladder);
    // Stage 10: the side-step's root motion doubled, the turn layer, the turn applied.
    void rootMotionAndTurn(float dt);
    // The turn-on-the-spot layer: turnAngle, turnMotion, turnBlend, turnDelay, turnTime.
    void updateTurnLayer(float dt);
    void endTurnLayer();
    // The turn motion's pose blended into the current pose (the head keeps its direction).
    void blendTurnPose();
    // Stage 11: on a ladder the root motion alone; else, when canMove, the move by state with
    // gravity 32, the ground test, landing and air time.
    void integrateMovement(float dt);
    // A landing from state 15, 9 or 13: the fall's damage, the landing state and footstep.
    void land(int32_t fromState);
    // Signals 1 (left foot) and 7 (right foot): on a ladder its ground type at 1.0; on the
    // ground 1.7 running or 1.0 walking; none in the air.
    void footstepSignal(int32_t foot);

    // --- Weapons (strangerweapon.cpp) -----------------------------------------------------------
    // Stage 12: the draw control toggles gunsDrawn (holstering puts the flashlight out).
    void drawAndLightButtons(float dt);
    // Stage 13: the drawn item, then up to two passes of the draw layer toward the target pose
    // (the toss charge, the events inside draw motions, weapons in and out of the inventory).
    void updateWeaponLayer(float dt);
    // The events of layer action `action` as its progress went from `before` to t.
    void drawMotionEvents(int32_t action, float before, float t);
    // The item a melee swing uses: `weapon` of hold type 7, or the right hand's object without
    // a weapon; else null.
    CMorvexActor* meleeItem();
    // Stage 19: a melee swing, or the weapon's shot from the hand due (pistols alternate).
    void handleFire();
    // Stage 19: hand 0 (left arm) or 1 (right arm) turns toward its target or steered aim.
    void updateAim(int hand, float dt);
    // The best aim point of the set's actors from start (hero's frame) within the yaw limits:
    // its angles; false when none is free.
    bool searchAimTarget(const CVector& start, const SAimState& aim, float low, float high,
                         CVector& angles);
    // Stage 19: the weapon's own step; dynamite whose fuse burnt down goes off in the hand.
    void processWeapon(float dt);
    // Places `weapon` (when in neither carry hand) on hand 0 (right) or 1 (left).
    void attachWeaponToHand(int hand);
    // Mouse aim: the left pistol aims where the right one's line hits. Fatal
    // "CStranger::aimLeftPistol - no weapon?" without a weapon.
    void aimLeftPistol();
    // Stage 16: gunRaise moves toward the pull of obstacles in front of a pistol (0 without one
    // or when not allowed): up within 0.05 s, down within 0.5 s.
    void updateGunRaise(float dt, bool allowed);

    // --- The upper-body pose (strangerpose.cpp) --------------------------------------------------
    // Stage 15: the motion's pose, the turn on the spot, the draw layer, the reflector's pose.
    void buildPose(float dt);
    // The draw layer's weight: by the action's ends and progress, less the hurt and grabbed
    // states' weights, the crate's lift and set-down phases; not below 0.
    float drawLayerWeight();
    // The draw layer blended into the pose (spine, arms, hands). Fatal "CStranger::
    // makeDrawDecision - draw motion out of range!" for a layer action outside 0..16.
    void makeDrawDecision();
    // Arm 0 (left) or 1 (right) turned to its aim record, pulled up by gunRaise.
    void aimArm(int arm);

    // --- Carrying (strangercarry.cpp) ------------------------------------------------------------
    // Starts picking up the nearest object round the reach point (3 up, 2 ahead) matching the
    // class expression: 1 when a pick-up motion started (pickupTimer 4, actionPending 4); 0 while
    // refused (timer running, an object chosen, hands not empty or not free, not standing), when
    // nothing fits or when the object lies beyond the arm's reach. Fatal "Hell froze - invalid
    // pickUpType: %d".
    int startPickup(const char* classExpression);
    // The reach test of a waist-level pick-up: false (objectToPickUp cleared, the console line
    // "%s out of reach - canceling pickup") when the arm's length and the distance from the
    // shoulder to carryPoint differ by more than 2.
    bool armReaches();
    // Signal 19: an ammunition box being rummaged gives its contents to the inventory.
    void takeFromAmmoBox();
    // Places the right-hand object on an accepting destination ahead, else puts it down on free
    // floor ahead: 1 when its motion started.
    int tryPlaceOrPutDown();
    // Signal 3: the right-hand object let go (set to the place position when placing).
    void releasePlaced();
    // The height of a box actor's model top above its widest vertex (model units / 256); 0 for
    // other objects.
    static float modelFloorOffset(CMorvexActor* object);
    // Starts a toss of a throwable right-hand object or of dynamite: 1 when started.
    int startToss();
    // The launch velocity of a toss in the world: (0, 0, tossPower) turned by the right arm's
    // pitch, then to the world.
    CVector tossVelocity();
    // The throw of a tossed item: dynamite is fired off with the velocity, a throwable dropped.
    void throwHeldItem();
    // The arc of a toss being aimed, through the fire system: its flight time, or -1 when none is
    // drawn.
    float drawTossPreview();
    // The grip of item in carry hand 0 (left) or 1 (right): the object's place in the hand bone's
    // frame. Fatal "Don't know how to carry light %s" for a light of no carried kind.
    CXform gripTransform(int hand, CMorvexActor* item);
    // The grip combined with the hand bone; a crate held in both hands sits between them.
    CXform getCarryObjToBodyXForm(int hand) override;
    // Pose stage 4: the arms (and spine) reach by the current state.
    void reachByState();

    // --- The action button (strangeraction.cpp) ----------------------------------------------------
    // Stage 14: toss, doors, placing, picking up, using, talking, operables, levers, ladders,
    // reflectors and body parts, in that order, while the fire/action control is held.
    void handleActionButton(float dt);
    // The hero base's door search (its move kind); a seam for the tests.
    virtual int doorMoveInFront();
    // The ladder ahead to climb up (state 42) or down (state 43): 1 when one was taken.
    int tryClimbLadder();
    int tryDescendLadder();
    // The slide onto a ladder taken: toward standPoint (ladder frame) in 1 s, turning toward the
    // ladder's edge point (side, height); the control is cleared.
    void startLadderSlide(CMorvexActor& ladder, const CVector& standPoint, float side, float height);
    // Holding an operable actor or a reflector (movement modes).
    void holdOperable(float dt);
    void holdReflector(float dt);
    // reflectorBlend rises by 2 a second while a reflector is held, else falls by 2 a second.
    void updateReflectorBlend(float dt);

    // --- Lights, coat and drawing (strangerdraw.cpp) ---------------------------------------------
    // Stage 12 after the draw control: the flashlight switch.
    void lightButton();
    // Stage 17: the coat's vertices grabbed by the hands and its wind on ladders.
    void updateCoatCloth();
    // Stage 21: the goggles' sounds follow the night-vision switch.
    void nightVisionSounds(float dt);
    // The character, the hat, the toss preview, the weapon with its laser (and the second
    // pistol), the gas mask; the coat is removed once the head is gone. 0 when not visible.
    int render() override;
    int renderTransparent() override;
    // A keyframed model at frame 0 on a bone of the current pose, offset by a translation and an
    // angle triple (CXform::set order).
    void drawAtBone(CKeyFramedModelInstance& model, int32_t bone, const CVector& at,
                    const CVector& turn);
    // The weapon's own drawing, with its aiming laser once aimed (or in the shotgun's recoil).
    void drawWeaponWithLaser(CWeapon& weapon);
    // Pose stage 5: under night vision the head looks along the body (or the right arm's aim).
    void nightVisionHead();

    // While held by a monster: turn toward or away, hold on, kick free.
    void struggle(float dt);
    // Signal 6: the kick into the grabber.
    void kickGrabber();
    // The right-hand object's box and centre into carryBox and carryPoint.
    void noteCarryBox();
    // The current motion state (-1 without a motion list) and its weight.
    int32_t currentState() const;
    float stateWeight(int32_t state) const;
    void requestState(int32_t state, int32_t now = 0);
    bool onLadder() const { return ladderToClimb || ladderToDescend; }

    // --- Fields, in this order, after the hero's ---------------------------------------------
    int32_t gunsDrawn;
    float tossPower;
    SAimState rightAim, leftAim;
    CMorvexActor* ladderToDescend;
    CMorvexActor* weapon;
    int32_t nextPistolHand;
    int32_t weaponFiring;
    int32_t actionPending;
    int32_t meleeSwing;
    float pickupTimer;
    float reflectorBlend;
    uint32_t gogglesLoopSound, gogglesOnSound;
    float turnAngle, turnBlend, turnDelay, turnTime;
    int32_t turnMotion;
    int32_t crateFromFront;
    float gunRaise;
    float airTime;
    float jumpSpeed;
    CVector carryPoint;
    CBoundingBox3D carryBox;
    float grabTime;
    CKeyFramedModelInstance hatModel;
    CVector slideOffset;
    float slideHeading, slideTime;
    uint32_t voiceSound;
    float lastFallSpeed;

    // The gating flags of the step.
    int32_t canMove = 1, canAim = 1, canControl = 1, canUse = 1;
    // The hands' midpoint (world) noted at stage 5 for the push of stage 18.
    CVector handsPoint{0.0f, 0.0f, 0.0f};
    // "DebugActionPending" held at this step.
    bool debugPending = false;
    // The model floor offset of the object last picked up; the lever last pulled; the box centre
    // of the item last waiting to come out of the inventory (the place point's offset).
    float carryFloorOffset = 0.0f;
    CMorvexActor* lastLever = nullptr;
    // STAND-IN: the item taken out of the inventory into the hand sets this; until then the
    // place point is the place position itself.
    CVector placeItemCentre{0.0f, 0.0f, 0.0f};
};

// The draw poses of an item's hold type: aimed and holstered (0 for no weapon).
int32_t strangerAimPose(CMorvexActor* item);
int32_t strangerHolsterPose(CMorvexActor* item);
// The spine's share of a steep aim with both arms' mean pitch: 0 from -20 to +15 degrees,
// reaching 0.6 at -60 and +70 degrees.
float strangerSpineBend(float meanPitch);

// The class's factory (the registry's row).
CMorvexActor* createCStranger();
