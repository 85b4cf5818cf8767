// door.h - CDoor, a door leaf, gate, sliding elevator door or coffin lid driven by a parameter
// from 0 (closed) to maxParam (open). Its open and close conditions come from the event list;
// characters ask it how they must move (getMoveType) and where to stand (getOpenStandPos), then
// open it by raising its open event (raiseOpenEvent); monsters and hostages shake it (rattle);
// the hero's key use plays its locked sound. A closed door is a ray-trace obstacle of the set; a
// moving door stops rather than move into a character.
//
// Stored properties: version 11 written; versions 1 to 11 read (versions 5 and 6 carry a
// scriptOpenEvent that becomes one open rule "true"). Fatal reports: "CDoor::reposition -
// Unknown type", "CDoor::getOpenStandPos - invalid doorType", "CDoor::getMoveType - invalid
// door!". Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>

#include "actors/actor.h"
#include "actors/rulelist.h"
#include "scene/models/keyframedinstance.h"

constexpr int DOOR_EVENT_SIZE = 100;
constexpr int DOOR_MAX_OPEN_RULES = 5;
constexpr float DOOR_SHORTEST_MOVE = 0.001f; // seconds; shorter open and close times use this

// doorType values.
constexpr int32_t DOOR_NORMAL = 0;   // "Normal": a swinging leaf, param in quarter turns
constexpr int32_t DOOR_GATE = 1;     // "Gate": rises by param feet
constexpr int32_t DOOR_ELEVATOR = 2; // "Elevator": slides sideways by param feet
constexpr int32_t DOOR_COFFIN = 3;   // "Coffin Lid (vertical)": tilts up by param quarter turns

// doorState values.
constexpr int32_t DOOR_CLOSED = 0;
constexpr int32_t DOOR_OPENING = 1;
constexpr int32_t DOOR_OPEN = 2;
constexpr int32_t DOOR_CLOSING = 3;

// getMoveType answers.
constexpr int DOOR_MOVE_NONE = 0;    // the actor cannot open it from where it stands
constexpr int DOOR_MOVE_AT_ONCE = 1; // a coffin lid: opened by its open event at once
constexpr int DOOR_MOVE_PUSH = 2;    // a leaf swinging away from the actor
constexpr int DOOR_MOVE_PULL = 3;    // a leaf swinging toward the actor
constexpr int DOOR_MOVE_SLIDE_A = 4; // an elevator door sliding one way ...
constexpr int DOOR_MOVE_SLIDE_B = 5; // ... or the other
constexpr int DOOR_MOVE_LIFT = 6;    // a closed gate
constexpr int DOOR_MOVE_LOWER = 7;   // an open gate

class CDoor : public CMorvexActor {
public:
    // The defaults below; the model is named "churchd01.kfm"; origPos and origOrient the pose
    // at construction.
    CDoor();

    // The model bound, the base setup, then the default event names made the door's own:
    // "defaultDoorOpen" becomes "<name>Open" and "defaultDoorClose" "<name>Close".
    void setup() override;
    // One step of gFrameSeconds: the state, the events raised while open or closed, the pose,
    // and a step taken back when it would move into a character.
    void process() override;
    int render() override;
    // When rebuilding and the one-shot door is done: oneShot 3 and the model drawn.
    void renderBackground(int rebuilding) override;
    // The bound model's box at frame 0; an empty box at the origin without one.
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override;
    int getCollisionType(SCollisionInfo& shape) override;
    int getGroundType() override;
    int blocksCameraView() override;
    int isMover() override; // allowBulletHoles
    // Outside the mission editor a closed door is repositioned and made an obstacle.
    void addObstacles() override;
    SActorType* getActorType() override;
    // The base slew; a closed door takes its new pose as the closed pose; param follows the
    // state (an opening or closing door is set closed).
    void slew() override;
    void buildPropertyList(CActorPropertyList* list) override;
    void addFilesToExtractList(std::FILE* list) override;
    ~CDoor() override;
    void archive() override;

    // Places the door for doorType and param, sets standPoint and applies a pending rattle.
    void reposition();
    // Raises openEvent as an event list: the open condition holds in the next frame.
    void raiseOpenEvent();
    // The next reposition shakes the door once by up to amount.
    void rattle(float amount);
    // Plays lockedSound at the door unless the locked sound last started by any door still
    // plays.
    void playLockedSound();
    // Where an actor coming from actorPos must stand, into out: a negative offset z negates the
    // whole offset first; normal doors, gates and elevator doors: standPoint minus the offset
    // turned to world axes on the door's local negative-z side (local z <= 0), else plus it;
    // coffin lids: standPoint. At the door's height.
    void getOpenStandPos(CVector& out, const CVector& offset, const CVector& actorPos);
    // How the actor may operate the door (DOOR_MOVE_*). A refused side answers 0; unless no
    // side is allowed the door then also plays its locked sound and shows "The door is locked
    // from the other side." for 5 seconds.
    int getMoveType(CMorvexActor* actor);
    // The point the hero measures its reach to and a character turns to face: the door's place.
    CVector referencePoint() const { return position(); }

    // Fields, in this order.
    CKeyFramedModelInstance model;
    int32_t groundType;
    int32_t doorType;
    int32_t doorSide;  // elevator doors: 0 "Left", 1 "Right"
    int32_t doorState; // DOOR_CLOSED .. DOOR_CLOSING
    int32_t doorSwing; // normal doors: 0 "Clockwise", 1 "Counter Clockwise"
    char openEvent[DOOR_EVENT_SIZE];
    char closeEvent[DOOR_EVENT_SIZE];
    char eventToTriggerWhenOpen[DOOR_EVENT_SIZE];
    char eventToTriggerWhenClosed[DOOR_EVENT_SIZE];
    CRuleList openRules; // fired by the hero instead of opening
    char openSound[DOOR_EVENT_SIZE];
    char closeSound[DOOR_EVENT_SIZE];
    char lockedSound[DOOR_EVENT_SIZE];
    int32_t keyMask; // the keys that open its lock; 0 none needed
    CVector origPos;
    CVector origOrient; // pitch, heading, bank of the closed door
    float param;
    float maxParam;
    float openSpeed;  // seconds of a full opening
    float closeSpeed; // seconds of a full closing
    CVector standPoint;
    int32_t oneShot;
    float rattleAmount;
    int32_t blockVirtualDirectorFlag;
    int32_t plotAsBoxInShadow;
    int32_t allowedSides; // bit 0: from local +z; bit 1: from local -z
    int32_t allowBulletHoles;

private:
    // 1 when a character's cylinder stands in the door's swept box.
    bool blockedByCharacter();
};
