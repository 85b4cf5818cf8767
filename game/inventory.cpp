// inventory.cpp - the least inventory: the items in order and the current one.
#include "game/inventory.h"

#include "actors/actor.h"
#include "actors/actorclasses.h"
#include "actors/actortype.h"
#include "foundation/strutil.h"

void CInventory::addItem(CMorvexActor* item, int) {
    if (!item) return;
    mItems.push_back(item);
    if (mCurrent < 0) mCurrent = 0;
}

CMorvexActor* CInventory::findByName(const char* name) const {
    for (CMorvexActor* item : mItems)
        if (equalFolded(item->name, name)) return item;
    return nullptr;
}

void CInventory::removeItem(CMorvexActor* item, int destroy) {
    for (size_t i = 0; i < mItems.size(); ++i) {
        if (mItems[i] != item) continue;
        mItems.erase(mItems.begin() + static_cast<long>(i));
        if (mItems.empty())
            mCurrent = -1;
        else if (mCurrent >= static_cast<int>(mItems.size()))
            mCurrent = 0;
        if (destroy) destroyActor(item);
        return;
    }
}

void CInventory::reset() {
    mItems.clear();
    mCurrent = -1;
}

CMorvexActor* CInventory::getCurrentItem() const {
    return mCurrent >= 0 ? mItems[static_cast<size_t>(mCurrent)] : nullptr;
}

void CInventory::selectNext(CMorvexActor* only, int, int step) {
    const int n = static_cast<int>(mItems.size());
    if (n == 0) return;
    int at = mCurrent < 0 ? 0 : mCurrent;
    for (int tried = 0; tried < n; ++tried) {
        at = ((at + step) % n + n) % n;
        CMorvexActor* item = mItems[static_cast<size_t>(at)];
        if (only && item != only) continue;
        if (!isActorKindOf(item, gTypeCWeapon.hash)) continue;
        mCurrent = at;
        return;
    }
}
