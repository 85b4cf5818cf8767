// actor.cpp - the actor base: construction and destruction with the live-actor registry, pointer
// validation, the base bodies of the virtual operations, transforms, checksums and editor slewing.
#include "actors/actor.h"

#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/actorutil.h"
#include "actors/mission.h"
#include "actors/propertylist.h"
#include "foundation/debugmem.h"
#include "foundation/gtfo.h"
#include "foundation/input.h"
#include "foundation/strutil.h"
#include "foundation/winproc.h"
#include "raster/renderer.h"
#include "sets/collision.h"
#include "sets/pathmap.h"
#include "skeletal/damage.h"
#include "skeletal/freeviewer.h"
#include "sound/sound.h"
#include "ui/edtools.h"
#include "weapons/flies.h"
#include "weapons/gore.h"
#include "weapons/shot.h"

// Supplies the base behaviour of placed objects and guards the pointers to them. A registry keyed
// by address follows an actor through its life: operator new files the block size, the constructor
// marks the address live, the destructor marks it dead and saves the name, and operator delete
// clears the size. checkActor asks that registry before it reads any field of the actor. Many
// virtual bodies return neutral answers for derived classes to override, while others stop the
// program where an override is required. The transforms work from matrix, which updateOrientation
// must rebuild whenever orient changes.
int32_t gEditorTextColumn = 8;

namespace {

// The registry of actors: every address an actor was constructed at, with whether the actor
// there lives or was destroyed (and then the name it had), and the size of the allocation that
// operator new made there (0 when the actor did not come from it or the block went back). One
// record per address, found by open addressing; a record is never removed (a destroyed actor's
// name must stay), a new actor at the address takes it over. Its memory comes from the C heap,
// out of the debug allocator's live list and leak report (the registry is not the program's
// data), and lives until the process ends, so that actors destroyed during static destruction
// still find it.
class CActorRegistry {
public:
    // eUnknown is the state between operator new and the end of the base constructor. It is also
    // what zeroed memory reads as, so it must stay first.
    enum EState : uint8_t { eUnknown, eLive, eDead };

    struct SRecord {
        const void* address; // null: a free slot
        // Filed under the block's address, while state is filed under the actor's; one record
        // holds both when the actor base starts the block.
        size_t blockSize;
        EState state;
    };

    // The record of the address, made (unknown, size 0) when it has none.
    SRecord& at(const void* address) {
        // Keeps the table at most half full, so a probe always meets a free slot and ends. With
        // 1024 slots, the 513th record gives 2 * 513 = 1026 and doubles the table first. The test
        // precedes the lookup, so any call may move the records and invalidate references returned
        // earlier.
        if (2 * (mUsed + 1) > mCapacity) grow();
        size_t slot = slotOf(address, mCapacity);
        while (mRecords[slot].address != address) {
            if (mRecords[slot].address == nullptr) {
                mRecords[slot] = SRecord{address, 0, eUnknown};
                ++mUsed;
                break;
            }
            // Linear probing; the mask wraps the last slot round to 0.
            slot = (slot + 1) & (mCapacity - 1);
        }
        return mRecords[slot];
    }
    // The record of the address, or null.
    SRecord* find(const void* address) {
        if (mCapacity == 0) return nullptr;
        // A free slot proves the address absent, because records are never removed and so leave no
        // gaps in a probe run.
        for (size_t slot = slotOf(address, mCapacity); mRecords[slot].address;
             slot = (slot + 1) & (mCapacity - 1))
            if (mRecords[slot].address == address) return &mRecords[slot];
        return nullptr;
    }
    // The remembered name of a record of this registry.
    char* deadName(const SRecord& record) {
        // Names lie in a parallel array under the same slot number, so record must be a reference
        // into the table; a copy would give a meaningless index.
        return mDeadNames + size_t(&record - mRecords) * ACTOR_NAME_SIZE;
    }

private:
    static size_t slotOf(const void* address, size_t capacity) {
        // Drops the low three bits, which are equal for addresses aligned to 8 and would add
        // nothing to the spread.
        const uint64_t key = uint64_t(reinterpret_cast<uintptr_t>(address)) >> 3;
        // Takes the product's bits from 32 upward, where the multiplication has mixed the key
        // well. The mask replaces a modulo only because capacity is a power of two.
        return size_t((key * 0x9E3779B97F4A7C15ull) >> 32) & (capacity - 1);
    }

    // Doubles the table (at least 1024 records) and moves every record with its name.
    void grow() {
        const size_t capacity = mCapacity ? 2 * mCapacity : 1024;
        // Zeroed memory matters here: a null address marks a slot as free.
        auto* records = static_cast<SRecord*>(std::calloc(capacity, sizeof(SRecord)));
        auto* names = static_cast<char*>(std::calloc(capacity, ACTOR_NAME_SIZE));
        if (!records || !names) GTFO("Out of memory for the actor registry");
        for (size_t i = 0; i < mCapacity; ++i) {
            if (!mRecords[i].address) continue;
            // A slot depends on the capacity, so each record is placed afresh. Addresses are
            // unique in the old table, so looking for a free slot is enough.
            size_t slot = slotOf(mRecords[i].address, capacity);
            while (records[slot].address) slot = (slot + 1) & (capacity - 1);
            records[slot] = mRecords[i];
            // The name has to follow its record, since deadName finds it by slot number alone.
            std::memcpy(names + slot * ACTOR_NAME_SIZE, mDeadNames + i * ACTOR_NAME_SIZE,
                        ACTOR_NAME_SIZE);
        }
        // The old arrays go only after everything is copied. mUsed stays as it is, because no
        // record is lost or added.
        std::free(mRecords);
        std::free(mDeadNames);
        mRecords = records;
        mDeadNames = names;
        mCapacity = capacity;
    }

    SRecord* mRecords = nullptr;
    char* mDeadNames = nullptr; // ACTOR_NAME_SIZE bytes per record
    size_t mCapacity = 0;       // a power of two, or 0
    // Counts dead addresses as well as live ones, so it never falls.
    size_t mUsed = 0;
};

CActorRegistry& actorRegistry() {
    // Built on first use, so an actor constructed during static initialisation finds it ready
    // whatever the order of the source files.
    static CActorRegistry* registry = new (std::malloc(sizeof(CActorRegistry))) CActorRegistry();
    return *registry;
}

// The registry's record of the block forgets the allocation.
void forgetBlock(void* block) {
    // Uses find rather than at, so that freeing a block never creates a record. The state and the
    // remembered name stay for later reports on a dangling pointer.
    if (CActorRegistry::SRecord* record = actorRegistry().find(block)) record->blockSize = 0;
}

// Whether the place lies inside the world: no farther from the origin than the actor check
// allows (NaN is not).
bool insideWorld(const CVector& p) {
    // Squares in double, because large float coordinates could overflow to infinity in float. A
    // distance of exactly ACTOR_MAX_DISTANCE still passes.
    const double distance = std::sqrt(double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z);
    return distance <= double(ACTOR_MAX_DISTANCE);
}

// Pos on the property sheet: a place outside the world is refused with an error box (the next
// actor check would stop the editor on it).
int checkPositionEntry(CMorvexActor*, const void* value) {
    // 1 accepts the typed value and 0 refuses it.
    if (insideWorld(*static_cast<const CVector*>(value))) return 1;
    gEdTools->error("Pos must lie within %g of the origin.", double(ACTOR_MAX_DISTANCE));
    return 0;
}

// Scan codes read by the slew.
constexpr int KEY_NO_SLEW = 41;
constexpr int KEY_G = 34;
constexpr int MOUSE_RIGHT_BIT = 2;

} // namespace

// --- Construction, destruction, allocation ---------------------------------------------------

CMorvexActor::CMorvexActor()
    : name{}, location{0.0f, 0.0f, 0.0f, 0}, orient(0.0f, 0.0f, 0.0f), matrix{},
      processPriority(100), createStatus(ACTOR_ALIVE), setListIndex(0), wasCreated(0),
      createProb(1.0f), createEvent{}, floorActor(nullptr), pendingMove(0.0f, 0.0f, 0.0f),
      pendingTurn(0.0f, 0.0f, 0.0f), drawNormal(1), drawLate(0), collisionExempt(0),
      noProcess(0), scale{0x10000, 0x10000, 0x10000}, bloodOnFeet(0),
      bloodKind(0), footstepTag{'s', 't', 'r', 0}, renderRecord{CVector(0.0f, 0.0f, 0.0f),
                                                                {0.0f, 0.0f, 0.0f},
                                                                31,
                                                                0},
      editorHidden(0), next(nullptr), prev(nullptr) {
    copyString(createEvent, sizeof createEvent, "none");
    // The matrix starts zeroed, so it is built here to make the transforms valid before setup
    // runs.
    matrix.setRotation(orient);
    // Changes only the state: the block size that operator new filed a moment earlier must
    // survive. A dead record at a reused address becomes live again here.
    actorRegistry().at(this).state = CActorRegistry::eLive;
}

// Runs after the destructors of derived classes, so their bodies can still use CHECK_ACTOR on the
// actor.
CMorvexActor::~CMorvexActor() {
    createStatus = ACTOR_DESTROYED;
    CActorRegistry& registry = actorRegistry();
    // The reference stays good to the end of the body, because nothing after this line calls at
    // again and could grow the table.
    CActorRegistry::SRecord& record = registry.at(this);
    record.state = CActorRegistry::eDead;
    char* remembered = registry.deadName(record);
    // Copies 31 bytes whatever they hold and ends them by hand, so even a name without a
    // terminator can be printed later.
    std::memcpy(remembered, name, ACTOR_NAME_SIZE - 1);
    remembered[ACTOR_NAME_SIZE - 1] = 0;
}

void* CMorvexActor::operator new(size_t size, const char* file, int line) noexcept {
    void* block = debugNew(size, file, line);
    // size is that of the whole derived object; destroyActor relies on it to cover the derived
    // fields too.
    if (block) actorRegistry().at(block).blockSize = size;
    return block;
}

// The language calls this form only when a constructor throws after the matching operator new.
void CMorvexActor::operator delete(void* block, const char* file, int line) noexcept {
    if (!block) return;
    forgetBlock(block);
    debugFree(block, file, line);
}

// Reached by the plain delete in destroyActor. The virtual destructor makes block the start of the
// complete object, and the debug allocator is given this file as the site.
void CMorvexActor::operator delete(void* block) noexcept {
    if (!block) return;
    forgetBlock(block);
    debugFree(block, __FILE__, __LINE__);
}

void destroyActor(CMorvexActor* actor) {
    if (!actor) return;
    // Must come before the delete: a second destroy of the same pointer stops here, with the
    // remembered name, instead of freeing twice.
    CHECK_ACTOR(actor);
    // Sounds that follow the actor's fields play on where they are now, so that nothing reads
    // the actor once it is freed.
    const CActorRegistry::SRecord* record = actorRegistry().find(actor);
    // Tracked sounds hold addresses inside the actor, such as that of location.x, so the range
    // must span the whole block. Without a recorded size only the base part is known.
    pinSfxPointersInto(actor, record && record->blockSize ? record->blockSize : sizeof *actor);
    delete actor;
}

// --- Validation ------------------------------------------------------------------------------

SSafeActorName safeActorName(const CMorvexActor* actor) {
    SSafeActorName out{};
    std::memcpy(out.text, actor->name, ACTOR_NAME_SIZE - 1);
    return out;
}

void checkActor(const CMorvexActor* actor, const char* file, int line) {
    if (!actor) {
        GTFO("NULL actor pointer detected, %s line %d", file, line);
    }
    const uintptr_t address = reinterpret_cast<uintptr_t>(actor);
    CActorRegistry& registry = actorRegistry();
    // Looks up the address without dereferencing it, since a stale or wild pointer may not be
    // readable. The fields are read only once the registry says live.
    const CActorRegistry::SRecord* record = registry.find(actor);
    if (!record || record->state != CActorRegistry::eLive) {
        // Covers both an address never seen and a block whose constructor has not finished;
        // neither has a remembered name to show.
        if (!record || record->state != CActorRegistry::eDead) {
            GTFO("Invalid actor pointer %08" PRIXPTR " detected at %s, line %d", address, file,
                 line);
        }
        GTFO("Dangling/corrupt actor pointer detected at %s line %d:\nptr = %08" PRIXPTR
             "\nname = %s\ncreateStatus = %d",
             file, line, address, registry.deadName(*record), int(ACTOR_DESTROYED));
    }
    // The registry says live but the field disagrees, so the actor's memory has been overwritten.
    if (actor->createStatus != ACTOR_ALIVE) {
        GTFO("Dangling/corrupt actor pointer detected at %s line %d:\nptr = %08" PRIXPTR
             "\nname = %s\ncreateStatus = %d",
             file, line, address, safeActorName(actor).text, int(actor->createStatus));
    }
    const CVector p = actor->position();
    if (!insideWorld(p)) {
        GTFO("Dangling/corrupt actor pointer detected at %s line %d:\nptr = %08" PRIXPTR
             "\nname = %s\npos = %g,%g,%g",
             file, line, address, safeActorName(actor).text, double(p.x), double(p.y), double(p.z));
    }
    int length = 0;
    bool printable = true;
    // Stops at the field's end, so a name without a terminator counts 32 and is rejected below. A
    // length of 29 passes, 30 does not, and an empty name is accepted.
    while (length < ACTOR_NAME_SIZE && actor->name[length] != '\0') {
        const char c = actor->name[length];
        if (c < ' ' || c > '~') printable = false;
        ++length;
    }
    if (!printable || length > ACTOR_NAME_MAX) {
        GTFO("Dangling/corrupt actor pointer detected at %s line %d:\nptr = %08" PRIXPTR
             "\nname = %s",
             file, line, address, safeActorName(actor).text);
    }
}

// --- Virtual operations ----------------------------------------------------------------------

void CMorvexActor::setup() {
    CHECK_ACTOR(this);
    bloodOnFeet = 0;
    // archive fills orient without touching the matrix, so a loaded actor needs this before its
    // transforms are used.
    updateOrientation();
    if (CPathMap* path = getPath()) {
        path->setTarget(position(), 1);
    }
}

void CMorvexActor::process() { CHECK_ACTOR(this); }

int CMorvexActor::render() {
    CHECK_ACTOR(this);
    return 0;
}

int CMorvexActor::renderTransparent() {
    CHECK_ACTOR(this);
    return 0;
}

void CMorvexActor::renderBackground(int) { CHECK_ACTOR(this); }

CBoundingBox3D& CMorvexActor::getBoundingBox(CBoundingBox3D& box) {
    box.minimum = CVector(-4.0f, 0.0f, -4.0f);
    box.maximum = CVector(4.0f, 8.0f, 4.0f);
    return box;
}

int CMorvexActor::playSound(const char* name) { return int(gSound.playAt(this, name, position())); }
// Hands over the address of x, with y and z following it, so the sound can follow the actor. The
// address must stay valid until destroyActor pins the sound.
int CMorvexActor::playSoundTracked(const char* name) {
    return int(gSound.playAtPtr(this, name, &location.x));
}
int CMorvexActor::playSoundDelayed(const char* name, float delay) {
    return int(gSound.playAtDelayed(this, name, position(), delay));
}
int CMorvexActor::playSoundTrackedDelayed(const char* name, float delay) {
    return int(gSound.playAtPtrDelayed(this, name, &location.x, delay));
}

// Type 1 needs nothing from the shape record, so it is left untouched.
int CMorvexActor::getCollisionType(SCollisionInfo&) {
    CHECK_ACTOR(this);
    return 1;
}

int CMorvexActor::getGroundType() {
    CHECK_ACTOR(this);
    return 0;
}

int CMorvexActor::blocksCameraView() {
    CHECK_ACTOR(this);
    return 0;
}

int CMorvexActor::isMover() {
    CHECK_ACTOR(this);
    return 0;
}

void CMorvexActor::addObstacles() { CHECK_ACTOR(this); }

int CMorvexActor::getAimPoints(CVector*) {
    CHECK_ACTOR(this);
    return 0;
}

int CMorvexActor::isMoving() {
    CHECK_ACTOR(this);
    return 0;
}

float CMorvexActor::getUseDistance(CMorvexActor*, const CVector&) {
    CHECK_ACTOR(this);
    return -1.0f;
}

// The base use distance is -1, so a class that answers a real distance needs its own version of
// this.
int CMorvexActor::processActionButton(CHero*) {
    CHECK_ACTOR(this);
    GTFO("CMorvexActor::processActionButton - should never be called for this base class!");
}

// location.set is kept, so this moves the actor within its set only. The check sees the old
// position; a new one outside the world is reported at the next check.
void CMorvexActor::setPosition(const CVector& newPosition, const CVector& angles) {
    CHECK_ACTOR(this);
    location.x = newPosition.x;
    location.y = newPosition.y;
    location.z = newPosition.z;
    orient = angles;
    updateOrientation();
}

void CMorvexActor::onAddedToInventory(CInventory*) { CHECK_ACTOR(this); }

int CMorvexActor::isUntargetable() { return 0; }

void CMorvexActor::getAttackInfo(int, SDamageInfo& info, CMorvexActor*) {
    CHECK_ACTOR(this);
    info.amount = 5.0f;
    info.bleed = 0.4f;
    info.damageKind = DAMAGE_KIND_MELEE;
    info.severChance = 0.2f;
    info.source = this;
    // Asked through the virtual call, so a carried weapon names its holder; the base answers null.
    info.sourceCarrier = getCarrier();
}

void CMorvexActor::attackHit(int, SDamageInfo&, CMorvexActor*) {}

int CMorvexActor::getPickupType(CMorvexActor*) {
    CHECK_ACTOR(this);
    return 0;
}

void CMorvexActor::setCarrier(CMorvexActor*) { CHECK_ACTOR(this); }

void CMorvexActor::dropAt(const CVector*) { CHECK_ACTOR(this); }

void CMorvexActor::releaseCarriedActor(CMorvexActor*) { CHECK_ACTOR(this); }

CMorvexActor* CMorvexActor::getCarrier() {
    CHECK_ACTOR(this);
    return nullptr;
}

void CMorvexActor::getReflectorInfo(SReflectorInfo& info) {
    CHECK_ACTOR(this);
    info.held = 0;
    info.holder = nullptr;
    info.spanMin = -2.0f;
    info.spanMax = 4.0f;
    for (float& b : info.bounds) b = 0.0f;
}

int CMorvexActor::attachBeam(CMorvexActor*) {
    CHECK_ACTOR(this);
    return 0;
}

int CMorvexActor::reflectBeam(CVector&, const SPlayerControls*) {
    CHECK_ACTOR(this);
    return 0;
}

void CMorvexActor::detachBeam(CMorvexActor*) { CHECK_ACTOR(this); }

CFlies* CMorvexActor::getFlies(float a, float b) {
    CHECK_ACTOR(this);
    // An existing swarm is returned as it is, and a and b are then ignored.
    if (CFlies* flies = CFlies::findFollowing(this)) return flies;
    // The count is cut to a whole number, so 7.9 asks for 7 flies.
    return gGore->addFlies(this, int(a), b, nullptr);
}

void CMorvexActor::laserHit(SLaserInfo& info) {
    CHECK_ACTOR(this);
    info.passFraction = 0.0f;
    info.passToken = info.incidence;
    info.reflectFraction = 0.0f;
}

float CMorvexActor::customRayIntersect(const CVector&, const CVector&, CVector*) {
    CHECK_ACTOR(this);
    GTFO("CMorvexActor::customRayIntersect should not be called for this base class");
}

int CMorvexActor::customIntersectCylinderXZ(SIntersectXZCylinder&) {
    CHECK_ACTOR(this);
    GTFO("CMorvexActor::customIntersectCylinderXZ should not be called for this base class");
}

float CMorvexActor::customGetFloorHeight(const CVector&, float, CVector*) {
    CHECK_ACTOR(this);
    GTFO("CMorvexActor::customGetFloorHeight should not be called for this base class");
}

CPathMap* CMorvexActor::getPath() {
    CHECK_ACTOR(this);
    return nullptr;
}

// A CRC depends on order, so sums compare only if the fields are fed in this sequence.
// location.set is not part of it.
void CMorvexActor::addToChecksum(uint32_t& crc) {
    CHECK_ACTOR(this);
    crcAddString(crc, name);
    crcAddVector(crc, position());
    crcAddVector(crc, orient);
    crcAddInt(crc, wasCreated);
}

SActorType* CMorvexActor::getActorType() {
    CHECK_ACTOR(this);
    GTFO("CMorvexActor::getActorType called.  Should never be called for this base class!");
}

void CMorvexActor::setRemoved(int setIndex) {
    // Keeps the index on the same set after the list closes up: for an actor in set 5, removing
    // set 2 gives 4, while removing set 5 or 7 changes nothing.
    if (setIndex < location.set) --location.set;
}

void CMorvexActor::actorDeleted(CMorvexActor* actor) {
    // The null test is needed because an actor without a carrier also answers null, and a null
    // argument would otherwise match it.
    if (actor != nullptr && actor == getCarrier()) dropAt(nullptr);
}

void CMorvexActor::slew() {
    // Puts the creation decision back to undecided, even for a carried actor that is not moved
    // below.
    wasCreated = 0;
    if (getCarrier()) return;
    if (!gKeyboard->isDown(KEY_NO_SLEW)) {
        // Borrows the free viewer's key handling: the actor's place and angles go in, update moves
        // them, and the result is copied back.
        CFreeViewer viewer;
        viewer.x = location.x;
        viewer.y = location.y;
        viewer.z = location.z;
        viewer.pitch = orient.x;
        viewer.heading = orient.y;
        viewer.roll = orient.z;
        viewer.update();
        location.x = viewer.x;
        location.y = viewer.y;
        location.z = viewer.z;
        orient = CVector(viewer.pitch, viewer.heading, viewer.roll);
        // Needed after the copy, since the viewer's angles may lie outside the wrapped range and
        // the matrix still holds the old turn.
        updateOrientation();
    }
    // This and the mouse placement stand outside the test above, so they work even while
    // KEY_NO_SLEW is held.
    if (gKeyboard->wasPressed(KEY_G)) gMission.dropActorToFloor(this);
    if (gMouseButtons & MOUSE_RIGHT_BIT) gMission.placeActorAtMouse(this);
}

void CMorvexActor::buildPropertyList(CActorPropertyList* list) {
    list->owner = this;
    // The limit counts the terminator: 29 characters and a zero, which is the longest name
    // checkActor accepts.
    list->addString("Name", name, ACTOR_NAME_MAX + 1, CMorvexMission::checkActorName);
    // Pos and PHB edit the position and the angles in place: the position's x, y, z lie
    // together at the start of the 4D location.
    list->addVector("Pos", reinterpret_cast<CVector*>(&location.x), checkPositionEntry);
    list->addVector("PHB", &orient, nullptr);
    list->addCondition("Creation event", createEvent);
    // The chance is listed only beside a real creation event, and this is decided when the list is
    // built.
    if (createEvent[0] != 0 && std::strcmp(createEvent, "none") != 0)
        list->addFloatRange("Probability", &createProb, 0.0f, 1.0f, nullptr);
}

int CMorvexActor::editorCreate() { return 1; }

int CMorvexActor::showEditorHelp(int row) {
    row = drawHelpText(row, "Use standard slew keys to move:");
    row = drawHelpText(row, "  Arrow keys move around");
    row = drawHelpText(row, "  Q/A move up/down");
    row = drawHelpText(row, "  End/PgDn rotate hozontally (heading)");
    row = drawHelpText(row, "  F5/F8 Pitch");
    row = drawHelpText(row, "  Home/PgUp bank");
    row = drawHelpText(row, "");
    row = drawHelpText(row, "Use right mouse button to move to the mouse cursor.");
    row = drawHelpText(row, "");
    return drawHelpLine(row, "G", "Position to ground.");
}

void CMorvexActor::addFilesToExtractList(std::FILE*) {}

// One sequence serves reading and writing, so the order of the calls is the file format; new
// values need a version test like those below.
void CMorvexActor::archive() {
    ioLocation4D(&location, "location");
    ioEulerAngles(&orient, "orient");
    // Version 5 holds location, orient and fov; version 6 adds the three creation values after
    // fov; version 7 drops fov. Skipping this read would shift every later value of an old file.
    if (gVersionCMorvexActor < 7) {
        float fov = 0; // stored by old files only, no longer used
        ioFloat(&fov, "fov");
    }
    // Older actors keep the constructor's values: undecided, probability 1 and the event "none".
    if (gVersionCMorvexActor < 6) return;
    ioInt(&wasCreated, "wasCreated");
    ioFloat(&createProb, "createProb");
    ioString(createEvent, "createEvent");
}

// --- Non-virtual operations ------------------------------------------------------------------

const char* CMorvexActor::getTypeName() { return getActorType()->name; }

// Any code that writes orient directly must call this afterwards, or the transforms go on using
// the old matrix.
void CMorvexActor::updateOrientation() {
    orient.x = wrapAngle(orient.x);
    orient.y = wrapAngle(orient.y);
    orient.z = wrapAngle(orient.z);
    matrix.setRotation(orient);
}

CVector& CMorvexActor::rotateToWorld(CVector& out, const CVector& v) const {
    matrix.transformVector(out, v);
    return out;
}

CVector& CMorvexActor::rotateToLocal(CVector& out, const CVector& v) const {
    // For a pure rotation the transpose is the inverse, so this undoes rotateToWorld without a
    // matrix inversion.
    matrix.inverseTransformVector(out, v);
    return out;
}

CVector& CMorvexActor::localToWorld(CVector& out, const CVector& p) const {
    // The turned point goes to a temporary, so out may be the same object as p.
    CVector turned;
    matrix.transformVector(turned, p);
    out = CVector(turned.x + location.x, turned.y + location.y, turned.z + location.z);
    return out;
}

CVector& CMorvexActor::worldToLocal(CVector& out, const CVector& p) const {
    // Subtracts before turning back, the reverse order of localToWorld. With location (10, 0, 0)
    // and p (12, 0, 0), the vector turned is (2, 0, 0).
    const CVector d(p.x - location.x, p.y - location.y, p.z - location.z);
    matrix.inverseTransformVector(out, d);
    return out;
}

// Pushes orient itself rather than matrix, so drawing and the transforms above agree only while
// updateOrientation is kept up. Each call needs a matching restoreRenderTransform.
void CMorvexActor::setRenderTransform() {
    gRenderer->translate(position());
    gRenderer->pushTransform(orient, nullptr);
}

void CMorvexActor::restoreRenderTransform() { gRenderer->popTransform(); }
