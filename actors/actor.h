// actor.h - CMorvexActor, the base class of every object a mission places into a set (heroes,
// monsters, characters, weapons, pickups, props, triggers, effects): its name, 4D location,
// orientation with its rotation matrix, creation condition and drawing and processing flags, the
// 59 virtual operations through which the set, the mission, the simulation step, the editors and
// other actors talk to any actor, and the shared machinery derived classes call (transforms, the
// render transform, editor drawing and slewing, checksums, pointer validation).
//
// Conventions: world units are floats; local +z is the actor's forward direction and +y is up;
// angles are radians, pitch, heading, bank in memory, wrapped into [-pi, pi] before use.
//
// Lifecycle: the constructor enters the actor in the registry of live actors (checkActor); the
// destructor marks it destroyed (createStatus 76938599) and remembers its address and name until
// a new actor takes the address. Actors made by class factories live in the debug allocator:
// allocate with CMorvexActor::operator new (file, line), which answers null when out of memory,
// and release with destroyActor. Main thread only.
//
// Fatal reports (this module's file and line): the checkActor texts below,
// "CMorvexActor::processActionButton - should never be called for this base class!",
// "CMorvexActor::customRayIntersect should not be called for this base class",
// "CMorvexActor::customIntersectCylinderXZ should not be called for this base class",
// "CMorvexActor::customGetFloorHeight should not be called for this base class",
// "CMorvexActor::getActorType called.  Should never be called for this base class!".
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "actors/boundingbox.h"
#include "actors/vector.h"
#include "scene/floatmath.h"

struct SActorType;
struct SCollisionInfo;
struct SCollisionReturnInfo;
struct SDamageInfo;
struct SIntersectXZCylinder;
struct SReflectorInfo;
struct SLaserInfo;
class CActorPropertyList;
class CFlies;
class CHero;
class CInventory;
class CPathMap;

constexpr int ACTOR_NAME_SIZE = 32;
constexpr int ACTOR_NAME_MAX = 29;            // printable characters a valid name may hold
constexpr int32_t ACTOR_ALIVE = 7905571;      // createStatus of a live actor
constexpr int32_t ACTOR_DESTROYED = 76938599; // createStatus after the destructor
constexpr int ACTOR_MAX_AIM_POINTS = 10;
constexpr int CREATE_EVENT_SIZE = 100;
constexpr float ACTOR_MAX_DISTANCE = 99999.0f; // a position farther from the origin is corrupt

// An actor's place: world position and the index of the mission set it belongs to.
struct SLocation4D {
    float x, y, z;
    int32_t set;
};

// The set renderer's per-actor record: a snapshot of the position and angles, the passes the
// actor drew in, and the changed mark.
struct SActorRenderRecord {
    CVector position;
    float angles[3];
    int32_t renderFlags;
    int32_t changed;
};

// The holding player's control record, offered to a reflector (game/controls.h).
struct SPlayerControls;

class CMorvexActor {
public:
    CMorvexActor();
    CMorvexActor(const CMorvexActor&) = delete;
    CMorvexActor& operator=(const CMorvexActor&) = delete;

    // Allocation through the debug allocator, tagged with the caller's site; null when out of
    // memory (the new-expression then constructs nothing). Release with destroyActor.
    static void* operator new(size_t size, const char* file, int line) noexcept;
    static void operator delete(void* block, const char* file, int line) noexcept;
    static void operator delete(void* block) noexcept;

    // --- Virtual operations, in slot order ---------------------------------------------------
    // Clears bloodOnFeet, updateOrientation, and sets the path map of getPath (if any) to the
    // position.
    virtual void setup();
    virtual void process();
    // Draw passes; non-zero when something was drawn. The base draws nothing.
    virtual int render();
    virtual int renderTransparent();
    virtual void renderBackground(int rebuilding);
    // The local box, (-4, 0, -4)..(4, 8, 4) for the base; returns box.
    virtual CBoundingBox3D& getBoundingBox(CBoundingBox3D& box);
    // Footsteps: the effect handle, or 0.
    virtual int footstep(float volume);
    virtual int footstepAt(const CVector& localPoint, float volume);
    virtual int playFootstep(const CVector& point, int groundType, float volume);
    // The sound at the actor's position (fixed, or following the actor; at once or after delay
    // seconds): the effect handle, or 0.
    virtual int playSound(const char* name);
    virtual int playSoundTracked(const char* name);
    virtual int playSoundDelayed(const char* name, float delay);
    virtual int playSoundTrackedDelayed(const char* name, float delay);
    // 0 none, 1 box (the base), 2 the vertical cylinder described in shape, 3 custom tests.
    virtual int getCollisionType(SCollisionInfo& shape);
    // The floor height under the actor within radius; normalOut (may be null) the floor normal.
    virtual float findFloor(float radius, CVector* normalOut);
    virtual int getGroundType();
    virtual int blocksCameraView();
    virtual int isMover();
    virtual void addObstacles();
    // Fills at most ACTOR_MAX_AIM_POINTS world points; the count.
    virtual int getAimPoints(CVector* points);
    // Editor: each aim point in front of the camera as a 9-pixel X in the current colour.
    virtual void drawAimPoints();
    virtual int isMoving();
    // The distance at which user may use the actor from point; -1.0 when it cannot be used.
    virtual float getUseDistance(CMorvexActor* user, const CVector& point);
    // The hero's action button on the actor: non-zero when the press is used up.
    virtual int processActionButton(CHero* hero);
    // Copies both and updates the orientation.
    virtual void setPosition(const CVector& position, const CVector& angles);
    virtual void onAddedToInventory(CInventory* inventory);
    virtual int isUntargetable();
    virtual int getStickShape();
    virtual int dealDamage(int mode);
    // Amount 5.0, bleed 0.4, severing chance 0.2, kind 103, source this, source carrier getCarrier().
    virtual void getAttackInfo(int mode, SDamageInfo& info, CMorvexActor* victim);
    virtual void attackHit(int mode, SDamageInfo& info, CMorvexActor* victim);
    // 0 cannot be taken; 1 to 4 the kind of taking.
    virtual int getPickupType(CMorvexActor* taker);
    virtual void setCarrier(CMorvexActor* carrier);
    virtual void dropAt(const CVector* point);
    virtual void releaseCarriedActor(CMorvexActor* actor);
    virtual CMorvexActor* getCarrier();
    virtual void getReflectorInfo(SReflectorInfo& info);
    virtual int attachBeam(CMorvexActor* source);
    // Offered new angles by the hero that holds the reflector; non-zero when accepted.
    virtual int reflectBeam(CVector& angles, const SPlayerControls* controls);
    virtual void detachBeam(CMorvexActor* source);
    // The fly swarm of the current set following the actor, else a new one gathering a flies at
    // pace b (CGore::addFlies); null when none.
    virtual CFlies* getFlies(float a, float b);
    virtual int pointInCylinder(const CVector& localPoint, float extraRadius);
    virtual int rayHitsCylinder(const CVector& start, const CVector& end, CVector* hitOut);
    // The beam stops at the actor: passFraction and reflectFraction become 0, passToken the
    // incidence.
    virtual void laserHit(SLaserInfo& info);
    virtual float customRayIntersect(const CVector& start, const CVector& dir, CVector* normalOut);
    virtual int customIntersectCylinderXZ(SIntersectXZCylinder& query);
    virtual float customGetFloorHeight(const CVector& point, float radius, CVector* normalOut);
    // The path map whose target is this actor, or null.
    virtual CPathMap* getPath();
    // The name's characters, the position's 12 bytes, orient's 12 bytes, wasCreated's 4 bytes.
    virtual void addToChecksum(uint32_t& crc);
    virtual SActorType* getActorType();
    // A set below the actor's own was removed from the mission: its index drops by one.
    virtual void setRemoved(int setIndex);
    // Another actor is being deleted: a carrier being deleted drops this actor.
    virtual void actorDeleted(CMorvexActor* actor);
    // Editor: moves the actor with the slew keys and the mouse.
    virtual void slew();
    virtual void buildPropertyList(CActorPropertyList* list);
    // Non-zero: the mission editor keeps a newly created actor.
    virtual int editorCreate();
    // Draws the editor help from row (pixels); returns the row after the last line.
    virtual int showEditorHelp(int row);
    // Writes the files the actor uses, one per line.
    virtual void addFilesToExtractList(std::FILE* list);
    virtual ~CMorvexActor();
    // Writes or reads the stored properties through the current value input/output context.
    virtual void archive();

    // --- Non-virtual operations --------------------------------------------------------------
    // The actor block of the text format (actors/actorio.h). save sets every class's version to
    // its current one and writes "{ <class> \"<name>\"", the archived properties one tab deeper,
    // and "} <class> \"<name>\"" at the current indentation; fatal without a name
    // ("CMorvexActor::save - tried to save actor of class %s with no name") or on a file error
    // ("IO Error after writing actor of type %s"). load reads a block of this actor's class into
    // it (the name included) and leaves the version variables as the reader set them; fatal
    // "Start of actor file tag mismatch for class %s", "End of actor file tag mismatch for class
    // %s name \"%s\"" (the closing line names another class or actor) and "IO Error after
    // reading %s \"%s\"".
    void save(std::FILE* file);
    void load(std::FILE* file);
    // The class name of getActorType.
    const char* getTypeName();
    // Wraps the three angles and rebuilds the matrix.
    void updateOrientation();
    // out = matrix x v; out = transpose(matrix) x v; out = matrix x p + position;
    // out = transpose(matrix) x (p - position). Each returns out.
    CVector& rotateToWorld(CVector& out, const CVector& v) const;
    CVector& rotateToLocal(CVector& out, const CVector& v) const;
    CVector& localToWorld(CVector& out, const CVector& p) const;
    CVector& worldToLocal(CVector& out, const CVector& p) const;
    CVector position() const { return CVector(location.x, location.y, location.z); }
    // --- Ray tests (actors/actorray.cpp) ---------------------------------------------------
    // The world box of the collision shape: types 1 and 3 the box around getBoundingBox turned
    // and moved; type 2 the cylinder's box from shape; any other type every bound 1e8.
    CBoundingBox3D& getCollisionShape(CBoundingBox3D& boxOut, const SCollisionInfo& shape,
                                      int type);
    // Fraction along start .. start + dir (world) of the first hit on the collision shape of
    // the type, refined by the exact model of shape unless the set tests boxes only; 2.0 for no
    // hit. Culled by queryBox when given, else by the segment's box. hitOut.normal is world
    // space. A type outside 0..3: "CMorvexActor::rayIntersect - Invalid collision type!".
    float rayIntersect(const CVector& start, const CVector& dir, SCollisionReturnInfo& hitOut,
                       SCollisionInfo& shape, int type, const CBoundingBox3D* queryBox);
    // getCollisionType for a fresh record of rayType, then rayIntersect (2.0 for type 0).
    float intersectSegment(const CVector& start, const CVector& dir, SCollisionReturnInfo& hitOut,
                           int rayType, const CBoundingBox3D* queryBox);
    // The renderer moves to the actor's position and pushes its three angles; restore pops.
    void setRenderTransform();
    void restoreRenderTransform();
    // Editor drawing: corner brackets of getBoundingBox under the render transform; the six
    // faces of that box translucent with per-vertex colour (0..255 each, alpha 16.16); corner
    // brackets of a world box; the first fifth of the segment a -> b.
    void drawBoundingBox(int colour);
    void drawTintedBox(int red, int green, int blue, int32_t alpha);
    void drawBoxEdges(const CBoundingBox3D& worldBox, int colour);
    void drawWorldSegment(const CVector& a, const CVector& b);

    // Fields, in this order.
    char name[ACTOR_NAME_SIZE];
    SLocation4D location;
    CVector orient;          // pitch, heading, bank
    CMatrix matrix;          // from orient
    int32_t processPriority; // 100; platforms 50, triggers 150
    int32_t createStatus;    // ACTOR_ALIVE, ACTOR_DESTROYED after the destructor
    int32_t setListIndex;    // index in the set's actor list, stored by the set each step
    int32_t wasCreated;      // 0 not decided, 1 created, 2 not created
    float createProb;
    char createEvent[CREATE_EVENT_SIZE]; // condition; "none" or empty: always
    CMorvexActor* floorActor;            // the platform under the actor
    CVector pendingMove;
    CVector pendingTurn;
    int32_t drawNormal;
    int32_t drawLate;
    int32_t collisionExempt;
    int32_t noProcess;
    int32_t scale[3]; // 16.16
    int32_t bloodOnFeet;
    int32_t bloodKind;
    char footstepTag[4];
    SActorRenderRecord renderRecord;
    int32_t editorHidden;
    CMorvexActor* next;
    CMorvexActor* prev;
};

// The segment localStart .. localStart + localDir against the vertical cylinder of shape through
// the local origin (inside, side, then caps): the fraction of the first hit, or 2.0; normalOut
// (may be null) the local normal.
float intersectSegmentCylinderXZ(const SCollisionInfo& shape, const CVector& localStart,
                                 const CVector& localDir, CVector* normalOut);

// Validates an actor pointer; fatal (with the caller's file and line in the text) on a null
// pointer: "NULL actor pointer detected, %s line %d"; a pointer that is no actor: "Invalid actor
// pointer %08X detected at %s, line %d"; a destroyed or corrupt actor: "Dangling/corrupt actor
// pointer detected at %s line %d:\nptr = %08X\nname = %s\ncreateStatus = %d"; a position farther
// than 99999.0 from the origin (or not a number): the same with "\npos = %g,%g,%g" in place of
// the status; a name with a character outside space..tilde or of 30 or more characters: the same
// without the last line. Pointers print in full hex, at least eight digits. A destroyed actor is
// reported from what its destructor remembered, without reading its memory.
void checkActor(const CMorvexActor* actor, const char* file, int line);
#define CHECK_ACTOR(actor) checkActor((actor), __FILE__, __LINE__)

// Null is ignored; otherwise checkActor, the destructor, and the memory back to the debug
// allocator.
void destroyActor(CMorvexActor* actor);

// A copy of the actor's name that always ends with a terminator: at most 31 characters of the
// name field in a zeroed 50-byte buffer. The actor must be live or at least mapped memory.
struct SSafeActorName {
    char text[50];
};
SSafeActorName safeActorName(const CMorvexActor* actor);

// The editor's text column (pixels) at which help lines are drawn.
extern int32_t gEditorTextColumn;
// Help lines, 11 pixels apart: the key at the column and the text one eighth of the screen
// width further, or the text alone at the column. Each returns the next row.
int drawHelpLine(int row, const char* key, const char* text);
int drawHelpText(int row, const char* text);
