// inventory.cpp - the least inventory: the items in order, the current one, their ownership and
// the inventory block.
#include "game/inventory.h"

#include <cstring>

#include "actors/actor.h"
#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/actortype.h"
#include "actors/mission.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"

namespace {

constexpr int INVENTORY_LINE_SIZE = 256; // a line of the block: 255 characters

// The next line of the block into line (its end cut off); the property error of "inventory"
// naming what at the end of the file or for a longer line.
void readBlockLine(std::FILE* file, char (&line)[INVENTORY_LINE_SIZE], const char* what) {
    if (!std::fgets(line, sizeof line, file)) propertyIoError("inventory", what);
    const size_t length = std::strlen(line);
    if (length == 0 || line[length - 1] != '\n') propertyIoError("inventory", what);
    line[length - 1] = 0;
    if (length >= 2 && line[length - 2] == '\r') line[length - 2] = 0;
}

// A line holding one integer (blanks around it allowed).
int32_t readIntLine(std::FILE* file, const char* what) {
    char line[INVENTORY_LINE_SIZE];
    readBlockLine(file, line, what);
    int32_t value = 0;
    int used = 0;
    if (std::sscanf(line, " %d %n", &value, &used) != 1 || line[used] != 0)
        propertyIoError("inventory", what);
    return value;
}

// A name an actor may carry: 1 to ACTOR_NAME_MAX characters from space to tilde.
bool validActorName(const char* name) {
    const size_t length = std::strlen(name);
    if (length == 0 || length > size_t(ACTOR_NAME_MAX)) return false;
    for (size_t i = 0; i < length; ++i)
        if (name[i] < ' ' || name[i] > '~') return false;
    return true;
}

bool isWeapon(CMorvexActor* item) { return isActorKindOf(item, gTypeCWeapon.hash) != 0; }

} // namespace

CInventory::~CInventory() { reset(); }

int CInventory::addItem(CMorvexActor* item, int) {
    if (!item) return 0;
    CHECK_ACTOR(item);
    if (mCount >= INVENTORY_MAX_ITEMS) return 0;
    gSit->unlinkActor(item);
    mItems[mCount++] = item;
    if (mCurrent < 0) mCurrent = 0;
    return 1;
}

CMorvexActor* CInventory::findByName(const char* name) const {
    for (int i = 0; i < mCount; ++i)
        if (equalFolded(mItems[i]->name, name)) return mItems[i];
    return nullptr;
}

void CInventory::removeItem(CMorvexActor* item, int destroy) {
    for (int i = 0; i < mCount; ++i) {
        if (mItems[i] != item) continue;
        for (int j = i + 1; j < mCount; ++j) mItems[j - 1] = mItems[j];
        mItems[--mCount] = nullptr;
        if (mCount == 0)
            mCurrent = -1;
        else if (mCurrent >= mCount)
            mCurrent = 0;
        if (destroy) destroyActor(item);
        return;
    }
}

void CInventory::reset() {
    // Items still in the mission's list are the mission's to destroy.
    for (int i = 0; i < mCount; ++i) {
        if (!mItemsNotOwned) destroyActor(mItems[i]);
        mItems[i] = nullptr;
    }
    mCount = 0;
    mCurrent = -1;
    mItemsNotOwned = false;
}

CMorvexActor* CInventory::getCurrentItem() const {
    return mCurrent >= 0 ? mItems[mCurrent] : nullptr;
}

void CInventory::selectNext(CMorvexActor* only, int, int step) {
    const int n = mCount;
    if (n == 0) return;
    int at = mCurrent < 0 ? 0 : mCurrent;
    for (int tried = 0; tried < n; ++tried) {
        at = ((at + step) % n + n) % n;
        CMorvexActor* item = mItems[at];
        if (only && item != only) continue;
        if (!isWeapon(item)) continue;
        mCurrent = at;
        return;
    }
}

int CInventory::useKey(int32_t lockMask, int) { return lockMask == 0 ? 1 : 0; }

int CInventory::select(CMorvexActor*) { return 0; }

void CInventory::writeActorNames(std::FILE* file) {
    for (int i = 0; i < mCount; ++i)
        std::fprintf(file, "%s%s \"%s\"\n", gActorIo.indent, mItems[i]->getTypeName(),
                     mItems[i]->name);
}

void CInventory::detachFromMission() {
    for (int i = 0; i < mCount; ++i) gSit->unlinkActor(mItems[i]);
    mItemsNotOwned = false;
}

void CInventory::save(std::FILE* file) {
    CMorvexActor* current = getCurrentItem();
    const int currentWeapon = current && isWeapon(current) ? mCurrent : -1;
    std::fprintf(file, "%s{ // Inventory\n", gActorIo.indent);
    setIndent(1);
    const char* in = gActorIo.indent;
    std::fprintf(file, "%s// fileVersion\n%s%d\n", in, in, INVENTORY_FILE_VERSION);
    std::fprintf(file, "%s// itemCount\n%s%d\n", in, in, itemCount());
    std::fprintf(file, "%s// currentWeapon\n%s%d\n", in, in, currentWeapon);
    std::fprintf(file, "%s// battery strength\n%s%f\n", in, in, double(batteryStrength));
    std::fprintf(file, "%s// actor name list\n", in);
    writeActorNames(file);
    std::fprintf(file, "%s// actor data list\n", in);
    for (int i = 0; i < mCount; ++i) mItems[i]->save(file);
    setIndent(-1);
    std::fprintf(file, "%s} // End inventory\n", gActorIo.indent);
}

void CInventory::load(std::FILE* file) {
    reset();
    char line[INVENTORY_LINE_SIZE];
    readBlockLine(file, line, "inventory start");
    readBlockLine(file, line, "fileVersion comment");
    fileVersion = readIntLine(file, "fileVersion");
    readBlockLine(file, line, "itemCount comment");
    const int32_t count = readIntLine(file, "itemCount");
    if (count < 0 || count > INVENTORY_MAX_ITEMS) propertyIoError("inventory", "itemCount");
    readBlockLine(file, line, "currentWeapon comment");
    const int32_t currentWeapon = readIntLine(file, "currentWeapon");
    if (currentWeapon >= count) propertyIoError("inventory", "currentWeapon");
    if (fileVersion > 0) {
        readBlockLine(file, line, "battery strength comment");
        readBlockLine(file, line, "battery strength");
        float battery = 0.0f;
        int used = 0;
        if (std::sscanf(line, " %f %n", &battery, &used) != 1 || line[used] != 0)
            propertyIoError("inventory", "battery strength");
        batteryStrength = battery;
    }
    readBlockLine(file, line, "actor name list comment");
    const bool fromMission = gSit->readingInventory != 0;
    for (int32_t i = 0; i < count; ++i) {
        readBlockLine(file, line, "actor name");
        char className[100] = {};
        char actorName[100] = {};
        if (std::sscanf(line, " %99s \"%99[^\"]\"", className, actorName) != 2 ||
            !validActorName(actorName))
            propertyIoError("inventory", "actor name");
        CMorvexActor* item = nullptr;
        if (fromMission) {
            item = gSit->getNextLoadedInventoryActor(actorName);
        } else {
            item = createActor(className);
            copyString(item->name, sizeof item->name, actorName);
        }
        mItems[mCount++] = item;
        mItemsNotOwned = fromMission;
    }
    readBlockLine(file, line, "actor data list comment");
    for (int i = 0; i < mCount; ++i) mItems[i]->load(file);
    if (fileVersion > 1) readBlockLine(file, line, "inventory end");
    mCurrent = mCount == 0 ? -1 : 0;
    if (currentWeapon >= 0) {
        if (!isWeapon(mItems[currentWeapon])) GTFO("CInventory::load - Can't find your weapon");
        mCurrent = currentWeapon;
    }
}
