// inventory.cpp - the inventory: taking items and merging ammunition and weapons, selection,
// using items and keys, the battery, the HUD timers, the saved-game block, and the item text
// table with the item queries.
#include "game/inventory.h"

#include <cstdarg>
#include <cstring>

#include "actors/actor.h"
#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/actortype.h"
#include "actors/eventlist.h"
#include "actors/mission.h"
#include "foundation/console.h"
#include "foundation/debugmem.h"
#include "foundation/fileio.h"
#include "foundation/frametime.h"
#include "foundation/gtfo.h"
#include "foundation/msgtable.h"
#include "foundation/strutil.h"
#include "game/customkeys.h"
#include "game/filmreel.h"
#include "game/game.h"
#include "game/hero.h"
#include "game/herotable.h"
#include "props/boxactor.h"
#include "scene/models/keyframedinstance.h"
#include "ui/bitfont.h"
#include "ui/fonttable.h"
#include "weapons/pickups.h"
#include "weapons/weapon.h"

// Starts with null hooks, so code here tests a hook before calling it and falls back to mask 0, a
// null model or an unused health item.
SInventoryItemHooks gInventoryItemHooks = {};

// Decides in process whether the battery drains or recharges. One of the two lights is enough, and
// both together drain no faster.
bool inventoryLightOn() { return gGame->flashlightFlag != 0 || gGame->infraredFlag != 0; }

namespace {

// The newline counts towards the 255, so a line carries at most 254 characters of text.
constexpr int INVENTORY_LINE_SIZE = 256; // a line of the block: 255 characters
constexpr int INVENTORY_NAME_SIZE = 100; // a name of the name list: 99 characters
constexpr float SWITCH_STEP_SECONDS = 0.1f;
// Time a full charge of 100 lasts without batteries; those carried add their dischargeTime.
constexpr float BATTERY_BASE_SECONDS = 30.0f;
// Time from empty to full without batteries; those carried shorten it.
constexpr float BATTERY_RECHARGE_SECONDS = 120.0f;
constexpr float HEALTH_NOT_NEEDED = 98.0f; // hit points above which no health item is used

// --- Item classes ---------------------------------------------------------------------------

bool isKind(CMorvexActor* item, const SActorType& type) {
    return isActorKindOf(item, type.hash) != 0;
}
CWeapon* asWeapon(CMorvexActor* item) {
    return static_cast<CWeapon*>(actorCast(item, gTypeCWeapon.hash));
}
CAmmo* asAmmo(CMorvexActor* item) { return static_cast<CAmmo*>(actorCast(item, gTypeCAmmo.hash)); }
CBattery* asBattery(CMorvexActor* item) {
    return static_cast<CBattery*>(actorCast(item, gTypeCBattery.hash));
}

// Without a hook a key has mask 0, which shares no bit with a lock and so opens none that needs a
// key.
int32_t keyMaskOf(CMorvexActor* key) {
    return gInventoryItemHooks.keyMask ? gInventoryItemHooks.keyMask(key) : 0;
}

// Adds rounds to a weapon; a CTommyGun never ends above its cap.
void addRounds(CWeapon* weapon, int32_t rounds) {
    // The cap applies after the sum, so surplus rounds are lost. Other weapons have no upper limit
    // here.
    weapon->ammoCount += rounds;
    if (isKind(weapon, gTypeCTommyGun) && weapon->ammoCount > TOMMY_GUN_MAX_AMMO)
        weapon->ammoCount = TOMMY_GUN_MAX_AMMO;
}

// A new weapon of the class, named uniquely, set up, loaded with the rounds, carried by owner.
CWeapon* makeWeapon(const char* className, int32_t rounds, CHero* owner) {
    // The weapon is not entered in a list: the caller has to store it.
    CMorvexActor* actor = createActor(className);
    CWeapon* weapon = asWeapon(actor);
    if (!weapon) GTFO("CInventory::addItem - %s is no weapon", className);
    gSit->assignDefaultName(weapon);
    weapon->setup();
    // Set after setup, so that a count chosen there does not replace the given rounds.
    weapon->ammoCount = rounds;
    weapon->setCarrier(owner);
    return weapon;
}

// The game's frame step forced to seconds around one call, as the switch of weapons steps the
// weapon put away.
void stepActor(CMorvexActor* actor, float seconds) {
    // Both forms of the frame step are saved and put back, because other actors read the same
    // globals later in the frame.
    const int32_t frameTime = gFrameTime;
    const float frameSeconds = gFrameSeconds;
    gFrameSeconds = seconds;
    // Fixed point with 65536 to the second: 0.1 s becomes 6553, the fraction cut off.
    gFrameTime = int32_t(double(seconds) * 65536.0);
    actor->process();
    gFrameTime = frameTime;
    gFrameSeconds = frameSeconds;
}

// --- The item text table --------------------------------------------------------------------

struct SItemText {
    char model[ITEM_TEXT_SIZE];
    char name[ITEM_TEXT_SIZE];
    char description[ITEM_TEXT_SIZE];
};
SItemText sItemTexts[ITEM_TEXT_MAX];
// Only the first sItemTextCount records are valid; those behind may hold leftovers of an earlier
// table or a broken line.
int sItemTextCount = 0;

// One double-quoted field at p (blanks before it skipped) into out; false when there is none or
// it does not fit.
bool readQuoted(const char*& p, const char* end, char* out) {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    if (p >= end || *p != '"') return false;
    ++p;
    int length = 0;
    // A newline inside the quotes ends the loop, and the check after it then fails the field: a
    // field cannot run over a line end. There is no escape for a quote.
    while (p < end && *p != '"' && *p != '\n') {
        // Keeps one byte for the terminator. A field that is too long fails rather than being cut,
        // with p left in the middle of it.
        if (length >= ITEM_TEXT_SIZE - 1) return false;
        out[length++] = *p++;
    }
    if (p >= end || *p != '"') return false;
    ++p;
    out[length] = 0;
    return true;
}

// The first record whose model matches without regard to case wins, so a later duplicate has no
// effect.
const SItemText* findItemText(const char* model) {
    for (int i = 0; i < sItemTextCount; ++i)
        if (equalFolded(sItemTexts[i].model, model)) return &sItemTexts[i];
    return nullptr;
}

const char* modelFileOf(CMorvexActor* item) {
    CKeyFramedModelInstance* model = getModel(item);
    return model ? model->modelName : "";
}

// The usage hint's pieces, each through the message table.
void appendText(char* hint, const char* text) {
    // The size cannot be seen through the pointer, so hint must be a buffer of INVENTORY_HINT_SIZE
    // that already holds a terminated string. Text beyond the room left is the copy's to cut.
    const size_t used = std::strlen(hint);
    copyString(hint + used, INVENTORY_HINT_SIZE - used, text);
}
void appendTranslated(char* hint, const char* text) { appendText(hint, translate(text)); }
void appendKey(char* hint, int32_t code) { appendText(hint, deviceName(code)); }

// "Press <next> and <previous> to cycle through your inventory.  Press <use>".
void cycleHint(char* hint) {
    // Starts the hint afresh, whereas selectHint adds to what is there. The text ends with the
    // key's name, so the callers' endings begin with a space.
    hint[0] = 0;
    appendTranslated(hint, "Press ");
    appendKey(hint, gGame->keyNextItem);
    appendTranslated(hint, " and ");
    appendKey(hint, gGame->keyPrevItem);
    appendTranslated(hint, " to cycle through your inventory.  Press ");
    appendKey(hint, gGame->keyUseItem);
}

// "Select your <weapon> with <next> and <previous>.".
void selectHint(char* hint, const char* weaponName) {
    appendTranslated(hint, "Select your ");
    appendText(hint, weaponName);
    appendTranslated(hint, " with ");
    appendKey(hint, gGame->keyNextWeapon);
    appendTranslated(hint, " and ");
    appendKey(hint, gGame->keyPrevWeapon);
    appendTranslated(hint, ".");
}

} // namespace

// --- Life -----------------------------------------------------------------------------------

CInventory::~CInventory() { clear(); }

void CInventory::reset() {
    clear();
    if (!ammoStore) {
        // The store is never drawn: its model is bound when the HUD first needs its name
        // (ammoStoreName), so a hero is made where the ammunition models are not at hand.
        ammoStore = asAmmo(createActor("CAmmo"));
        if (!ammoStore) GTFO("CInventory::reset - no ammo store");
        // A current weapon holding rounds differs from 0 at the next process, which then brings up
        // the weapon HUD for the local hero.
        lastAmmoCount = 0;
    }
}

void CInventory::clear() {
    while (itemCount > 0) removeItem(items[itemCount - 1], !itemsNotOwned);
    currentItem = nullptr;
    // Must come after the loop, which reads the flag to decide whether to destroy: cleared
    // earlier, it would destroy items that belong to the mission.
    itemsNotOwned = 0;
    currentWeapon = nullptr;
    destroyActor(ammoStore);
    ammoStore = nullptr;
}

int CInventory::indexOf(const CMorvexActor* item) const {
    for (int i = 0; i < itemCount; ++i)
        if (items[i] == item) return i;
    return -1;
}

// The owner is tested first, so an inventory without one does not count as local while gLocalHero
// is null too.
bool CInventory::isLocalOwner() const {
    return owner && gLocalHero == static_cast<CMorvexActor*>(owner);
}

// --- Taking items ---------------------------------------------------------------------------

void CInventory::append(CMorvexActor* item) {
    // There is no room check here; addItem has made it. The item leaves the mission's lists as it
    // enters this one, so it is not held by both.
    items[itemCount++] = item;
    gSit->unlinkActor(item);
    item->onAddedToInventory(this);
}

// Shows the found message and builds a usage hint for the local hero, except in letterbox mode.
// The blocks below run in order and restart the text, so an item that fits several classes keeps
// the last hint.
void CInventory::announce(CMorvexActor* item) {
    if (!isLocalOwner() || gGame->letterboxMode != 0) return;
    char text[INVENTORY_HINT_SIZE + 32];
    CAmmo* ammo = asAmmo(item);
    if (ammo)
        std::snprintf(text, sizeof text, "You've found : %d %s", ammo->ammoCount,
                      getItemName(item));
    else
        std::snprintf(text, sizeof text, "You've found : %s", getItemName(item));
    gGame->displayMessage(text, INVENTORY_FOUND_SECONDS);

    char hint[INVENTORY_HINT_SIZE] = {};
    if (isKind(item, gTypeCHealthItem)) {
        cycleHint(hint);
        appendTranslated(hint, " to use this item to restore some health.");
    }
    if (isKind(item, gTypeCGasMask)) {
        cycleHint(hint);
        appendTranslated(hint, " to put on and off the mask.");
    }
    if (isKind(item, gTypeCKeyActor)) {
        hint[0] = 0;
        appendTranslated(hint, "With your guns put away, press ");
        appendKey(hint, gGame->keyFire);
        appendTranslated(hint, " to open a previously locked door.");
    }
    if (isKind(item, gTypeCBoxActor)) {
        cycleHint(hint);
        appendTranslated(hint, " to use this item.");
    }
    if (ammo) {
        // The weapon's display name comes from a weapon of the class made for the purpose.
        CMorvexActor* weapon = createActor(ammo->weaponClassName);
        char weaponName[ITEM_TEXT_SIZE];
        // Copied because getItemName may answer with its static buffer, which the next lookup can
        // overwrite, and because the weapon is destroyed on the next line.
        copyString(weaponName, sizeof weaponName, getItemName(weapon));
        destroyActor(weapon);
        hint[0] = 0;
        appendTranslated(hint, "This ammo is for your ");
        appendText(hint, weaponName);
        appendTranslated(hint, ".  ");
        selectHint(hint, weaponName);
    }
    if (isKind(item, gTypeCWeapon)) {
        hint[0] = 0;
        selectHint(hint, getItemName(item));
    }
    copyString(hintText, sizeof hintText, hint);
    // Display time grows with the width in pixels: a hint twice as wide stays twice as long.
    // Without the font the time is 0.
    const int width = gMediumFont ? gMediumFont->getTextWidth(hintText) : 0;
    hintTime = INVENTORY_HINT_SECONDS_PER_PIXEL * float(width);
}

// The full test comes first, so a full inventory refuses even ammunition that could merge. After
// an answer of 1 the item may be marked for deletion, and callers should not keep it.
int CInventory::addItem(CMorvexActor* item, int announceIt) {
    CHECK_ACTOR(item);
    if (itemCount >= INVENTORY_MAX_ITEMS) return 0;
    if (item->getCarrier() != static_cast<CMorvexActor*>(owner)) {
        // Released from its former carrier before the new one is set.
        item->dropAt(nullptr);
        if (owner) item->setCarrier(owner);
    }
    // Before the merging, while the item still has its own count: finding 8 rounds for a stock of
    // 12 reports 8, not 20.
    if (announceIt) announce(item);
    if (CAmmo* ammo = asAmmo(item)) {
        if (addAmmo(ammo)) return 1;
    } else if (CWeapon* weapon = asWeapon(item)) {
        if (addWeapon(weapon)) return 1;
    }
    append(item);
    // Reached for appended weapons only. The first weapon becomes current by itself; a later one
    // leaves the selection alone.
    if (CWeapon* weapon = asWeapon(item); weapon && !currentWeapon)
        selectNext(weapon, WEAPON_GROUP_ANY, 1);
    return 1;
}

// The merge rules of picked-up ammunition: 1 when it went into another item (it is deleted at
// the end of the step), 0 when it stays an item of its own.
int CInventory::addAmmo(CAmmo* ammo) {
    ammo->setWeaponClass(ammo->weaponClassName);
    // Rules in order: ammunition of the same class and type takes the rounds; else a carried
    // weapon of that class and type; else, with the class carried in other types, a new weapon for
    // this type; else dynamite becomes a weapon. What remains is kept as ammunition.
    for (int i = 0; i < itemCount; ++i) {
        CAmmo* other = asAmmo(items[i]);
        if (!other || std::strcmp(other->weaponClassName, ammo->weaponClassName) != 0 ||
            other->ammoType != ammo->ammoType)
            continue;
        // 12 rounds in stock and 8 found leave one item with 20.
        other->ammoCount += ammo->ammoCount;
        consolePrintf(gConsole, "Found existing ammo, but no weapon\n");
        gSit->markActorToDelete(ammo, 1);
        return 1;
    }
    bool weaponCarried = false;
    for (int i = 0; i < itemCount && !weaponCarried; ++i)
        weaponCarried =
            asWeapon(items[i]) && equalFolded(items[i]->getTypeName(), ammo->weaponClassName);
    if (weaponCarried) {
        for (int i = 0; i < itemCount; ++i) {
            CWeapon* weapon = asWeapon(items[i]);
            if (!weapon || !equalFolded(weapon->getTypeName(), ammo->weaponClassName) ||
                weapon->ammoType != ammo->ammoType)
                continue;
            addRounds(weapon, ammo->ammoCount);
            gSit->markActorToDelete(ammo, 1);
            consolePrintf(gConsole, "Found weapon to put this ammo into\n");
            return 1;
        }
        // A weapon object holds one ammunition type, so a second type of the same class needs its
        // own object. selectNextAmmo steps between these.
        CWeapon* weapon = makeWeapon(ammo->weaponClassName, ammo->ammoCount, owner);
        weapon->ammoType = ammo->ammoType;
        // Takes the place the ammunition would have used, so the room addItem checked for is
        // enough.
        items[itemCount++] = weapon;
        gSit->markActorToDelete(ammo, 1);
        consolePrintf(gConsole,
                      "Found new type of ammo for existing weapon.  Making new weapon for it\n");
        return 1;
    }
    if (std::strcmp(ammo->weaponClassName, "CDynamite") == 0) {
        CWeapon* dynamite = makeWeapon("CDynamite", ammo->ammoCount, owner);
        // The ammunition may still be in the mission's lists this step: it goes with the step's
        // other deletions.
        gSit->markActorToDelete(ammo, 1);
        consolePrintf(gConsole, "Found dynamite.  Creating weapon for it.\n");
        // Goes through addItem rather than straight into the list, so that it is announced and
        // becomes current when no weapon is selected.
        addItem(dynamite, 1);
        return 1;
    }
    return 0;
}

// The merge rules of a picked-up weapon: 1 when it is dealt with, 0 when it is appended.
int CInventory::addWeapon(CWeapon* weapon) {
    // Melee weapons are not merged and carry on in the list, marked with 0 where merged items get
    // 1. As the answer is 1, addItem does not go on to select one.
    if (isKind(weapon, gTypeCMelee)) {
        items[itemCount++] = weapon;
        gSit->markActorToDelete(weapon, 0);
        weapon->onAddedToInventory(this);
        return 1;
    }
    const char* className = weapon->getTypeName();
    for (int i = 0; i < itemCount; ++i) {
        CWeapon* same = asWeapon(items[i]);
        if (!same || std::strcmp(same->getTypeName(), className) != 0 ||
            same->ammoType != weapon->ammoType)
            continue;
        // A second weapon of the same class and type only gives its rounds: 30 found on top of 100
        // make 130, or the cap for a CTommyGun.
        addRounds(same, weapon->ammoCount);
        consolePrintf(gConsole, "Found same weapon, increasing ammoCount\n");
        gSit->markActorToDelete(weapon, 1);
        return 1;
    }
    int converted = 0;
    for (int i = 0; i < itemCount; ++i) {
        CAmmo* ammo = asAmmo(items[i]);
        if (!ammo || std::strcmp(ammo->weaponClassName, className) != 0) continue;
        CWeapon* made = makeWeapon(className, ammo->ammoCount, owner);
        made->ammoType = ammo->ammoType;
        made->onAddedToInventory(this);
        destroyActor(ammo);
        // The new weapon takes the ammunition's own place, so the count and the order of the list
        // stay as they were and the loop can go on.
        items[i] = made;
        consolePrintf(gConsole, "Converting existing ammo for %s to weapon\n", className);
        ++converted;
    }
    // Without a conversion the picked-up weapon is appended by addItem; with one, the weapons made
    // here stand for it and it is deleted.
    if (converted == 0) return 0;
    gSit->markActorToDelete(weapon, 1);
    return 1;
}

// The current weapon, current item and mask pointers are dropped even when the item is not in the
// list, but it is destroyed only when found. With destroy 0 the caller takes the item over.
void CInventory::removeItem(CMorvexActor* item, int destroy) {
    if (item == static_cast<CMorvexActor*>(currentWeapon)) currentWeapon = nullptr;
    if (item == currentItem) currentItem = nullptr;
    if (item == wornGasMask) wornGasMask = nullptr;
    const int at = indexOf(item);
    if (at < 0) return;
    // Closing the gap keeps the order: removing B from A, B, C moves C to place 1 and clears place
    // 2. Loops that remove must look at the same place again.
    for (int j = at + 1; j < itemCount; ++j) items[j - 1] = items[j];
    items[--itemCount] = nullptr;
    if (destroy) destroyActor(item);
}

CMorvexActor* CInventory::findByName(const char* name) const {
    for (int i = 0; i < itemCount; ++i)
        if (equalFolded(items[i]->name, name)) return items[i];
    return nullptr;
}

int CInventory::hasItemOfType(const char* classExpression) const {
    for (int i = 0; i < itemCount; ++i)
        if (isActorOfType(items[i], classExpression)) return 1;
    return 0;
}

// --- Selection ------------------------------------------------------------------------------

void CInventory::makeCurrent(CWeapon* weapon) {
    if (weapon == currentWeapon) return;
    // The old weapon gets one last step of 0.1 s while it is still current; selecting the weapon
    // already held causes none.
    if (currentWeapon) stepActor(currentWeapon, SWITCH_STEP_SECONDS);
    currentWeapon = weapon;
    updateAmmoStore();
}

// Walks round the list in the direction of step to the next weapon of the group, or to only when
// given. If nothing fits, the current weapon stays; an empty list clears it.
void CInventory::selectNext(CMorvexActor* only, int group, int step) {
    if (itemCount == 0) {
        currentWeapon = nullptr;
        return;
    }
    showWeaponHud(1);
    // Without a current weapon the walk starts behind the end: step 1 wraps to place 0, step -1
    // lands on the last item.
    int at = currentWeapon ? indexOf(currentWeapon) : itemCount;
    if (at < 0) at = itemCount;
    // The list holds no more than this many items, so the walk covers a full circle and can end on
    // the starting weapon.
    for (int tried = 0; tried < INVENTORY_MAX_ITEMS; ++tried) {
        at += step;
        // With 5 items, place 4 and step 1 give 5, which wraps to 0; place 0 and step -1 give -1,
        // which wraps to 4.
        if (at >= itemCount) at = 0;
        if (at < 0) at = itemCount - 1;
        CWeapon* weapon = asWeapon(items[at]);
        if (!weapon || !isWeaponOfType(weapon, group) || (only && items[at] != only)) continue;
        makeCurrent(weapon);
        return;
    }
}

// Weapons and ammunition are passed over, as they have their own selection. Without a current item
// the first usable one is taken whichever way step points.
void CInventory::selectNextItem(int step) {
    showItemHud();
    auto usable = [](CMorvexActor* item) {
        return !isKind(item, gTypeCWeapon) && !isKind(item, gTypeCAmmo);
    };
    const int start = currentItem ? indexOf(currentItem) : -1;
    if (start < 0) {
        for (int i = 0; i < itemCount; ++i)
            if (usable(items[i])) {
                currentItem = items[i];
                return;
            }
        return;
    }
    int at = start;
    for (int tried = 0; tried < INVENTORY_MAX_ITEMS; ++tried) {
        at += step;
        if (at >= itemCount) at = 0;
        if (at < 0) at = itemCount - 1;
        // Back at the start after a full circle: no other usable item exists and the selection
        // stays.
        if (at == start) return;
        if (usable(items[at])) {
            currentItem = items[at];
            return;
        }
    }
}

// Steps between weapons of the current one's class, which differ by ammunition type. With a single
// one the walk returns to it and makeCurrent does nothing.
void CInventory::selectNextAmmo(int step) {
    showWeaponHud(1);
    if (!currentWeapon) return;
    int at = indexOf(currentWeapon);
    if (at < 0) return;
    for (int tried = 0; tried < INVENTORY_MAX_ITEMS; ++tried) {
        at += step;
        if (at >= itemCount) at = 0;
        if (at < 0) at = itemCount - 1;
        CWeapon* weapon = asWeapon(items[at]);
        if (!weapon || std::strcmp(weapon->getTypeName(), currentWeapon->getTypeName()) != 0)
            continue;
        makeCurrent(weapon);
        return;
    }
}

void CInventory::toggleDetails() {
    if (!isLocalOwner()) return;
    showDetails = !showDetails;
    // Restarts the display that is up with its full time. showItemHud sets the weapon time to 0,
    // so no more than one of the two is restarted.
    if (itemHudTime > 0.0f) showItemHud();
    if (weaponHudTime > 0.0f) showWeaponHud(0);
}

// The store mirrors the current weapon for the HUD. Without a weapon it keeps its last values.
void CInventory::updateAmmoStore() {
    if (!currentWeapon || !ammoStore) return;
    ammoStore->ammoCount = currentWeapon->ammoCount;
    ammoStore->ammoType = currentWeapon->ammoType;
    copyString(ammoStore->weaponClassName, sizeof ammoStore->weaponClassName,
               currentWeapon->getTypeName());
}

const char* CInventory::ammoStoreName() {
    if (!ammoStore) return "";
    // updateAmmoStore copies only the class name, so the class is applied here before the name is
    // looked up.
    ammoStore->setWeaponClass(ammoStore->weaponClassName);
    return getItemName(ammoStore);
}

// --- Using items ----------------------------------------------------------------------------

int CInventory::select(CMorvexActor* item) {
    CHECK_ACTOR(item);
    if (isKind(item, gTypeCAmmo)) {
        if (!asAmmo(item)) GTFO("CInventory::select - Catch 22");
        updateAmmoStore();
        return 0;
    }
    if (CWeapon* weapon = asWeapon(item)) {
        selectNext(weapon, WEAPON_GROUP_ANY, 1);
        return 0;
    }
    if (isKind(item, gTypeCHealthItem)) {
        CCharacter* hero = static_cast<CCharacter*>(actorCast(gLocalHero, gTypeCCharacter.hash));
        if (!hero) return 0;
        // At exactly 98 hit points the item is still used; at 98.5 it stays in the inventory
        // untouched.
        if (hero->hitPoints > HEALTH_NOT_NEEDED) return 1;
        if (!gInventoryItemHooks.applyHealth) return 0;
        char text[INVENTORY_HINT_SIZE + 32];
        // The name is taken before the item is applied, since removeItem below destroys it.
        std::snprintf(text, sizeof text, "You have used : %s.", getItemName(item));
        gGame->displayMessage(text, INVENTORY_HUD_SECONDS);
        // A result of 0 or less means nothing is left in the item, so it goes; above 0 it stays
        // for another use.
        if (gInventoryItemHooks.applyHealth(item, hero) <= 0) {
            removeItem(item, 1);
            return 1;
        }
        return 0;
    }
    if (CGasMask* mask = static_cast<CGasMask*>(actorCast(item, gTypeCGasMask.hash))) {
        mask->onFlag = !mask->onFlag;
        // Set when the mask is taken off too; whether it is worn is told by onFlag, which
        // getWornGasMask tests.
        wornGasMask = item;
        return 0;
    }
    if (CBoxActor* box = static_cast<CBoxActor*>(actorCast(item, gTypeCBoxActor.hash))) {
        gEventList.raiseEventList(box->useEvent);
        return 0;
    }
    return 0;
}

// The selected health item goes first, then the first one in list order; one item is tried per
// call.
void CInventory::autoUseHealth() {
    if (currentItem && isKind(currentItem, gTypeCHealthItem)) {
        consolePrintf(gConsole, "Auto use selected health\n");
        select(currentItem);
        return;
    }
    for (int i = 0; i < itemCount; ++i) {
        if (!isKind(items[i], gTypeCHealthItem)) continue;
        // The item may be destroyed and the list closed up behind it, so the loop must end after
        // this and not touch items[i] again.
        select(items[i]);
        consolePrintf(gConsole, "Auto use health\n");
        return;
    }
    consolePrintf(gConsole, "no more auto health left\n");
}

int CInventory::useKey(int32_t lockMask, int announceIt) {
    // A lock without a mask needs no key and opens with no message or sound.
    if (lockMask == 0) return 1;
    for (int i = 0; i < itemCount; ++i) {
        // One common bit is enough: lock 6 opens with key 2 (6 & 2 = 2) but not with key 1 (6 & 1
        // = 0). The key is kept; removeKeys takes keys away.
        if (!isKind(items[i], gTypeCKeyActor) || (keyMaskOf(items[i]) & lockMask) == 0) continue;
        if (announceIt) {
            gGame->displayMessage("You used a key.", INVENTORY_HUD_SECONDS);
            if (owner) owner->playSound("key-unlock.wav");
        }
        return 1;
    }
    if (announceIt) gGame->displayMessage("You need the right key", INVENTORY_HUD_SECONDS);
    return 0;
}

void CInventory::removeKeys(int32_t mask) {
    for (int i = 0; i < itemCount;) {
        if (isKind(items[i], gTypeCKeyActor) && (keyMaskOf(items[i]) & mask) != 0)
            removeItem(items[i], 1); // the next item moved into place i
        else
            ++i;
    }
}

CMorvexActor* CInventory::getWornGasMask() const {
    // The unchecked cast holds because select stores an item here only after it passed the
    // CGasMask cast.
    const auto* mask = static_cast<const CGasMask*>(wornGasMask);
    return mask && mask->onFlag ? wornGasMask : nullptr;
}

// --- The step -------------------------------------------------------------------------------

void CInventory::process() {
    const float dt = gFrameSeconds;
    if (currentWeapon) {
        // A changed count, from firing, pick-up or a switch of weapon, brings up the weapon HUD.
        // For a CLightGun the count is still recorded but shows nothing.
        if (currentWeapon->ammoCount != lastAmmoCount && !isKind(currentWeapon, gTypeCLightGun))
            showWeaponHud(0);
        lastAmmoCount = currentWeapon->ammoCount;
    }
    if (inventoryLightOn()) {
        float capacity = BATTERY_BASE_SECONDS;
        for (int i = 0; i < itemCount; ++i)
            if (CBattery* battery = asBattery(items[i])) capacity += battery->dischargeTime;
        // Strength runs from 0 to 100. One battery with dischargeTime 30 doubles the capacity to
        // 60 s, so a second of light costs about 1.67 instead of 3.33.
        batteryStrength -= 100.0f * dt / capacity;
        if (batteryStrength < 0.0f) batteryStrength = 0.0f;
    } else {
        // Rates add up, not times: a battery with rechargeTime 60 makes 1/120 + 1/60 = 1/40, a
        // full charge in 40 s.
        float rate = 1.0f / BATTERY_RECHARGE_SECONDS;
        for (int i = 0; i < itemCount; ++i)
            if (CBattery* battery = asBattery(items[i])) rate += 1.0f / battery->rechargeTime;
        batteryStrength += 100.0f * dt * rate;
        if (batteryStrength > 100.0f) batteryStrength = 100.0f;
    }
    for (int i = 0; i < itemCount; ++i) {
        // Light guns are stepped here even when not current, except in the hand state.
        CWeapon* gun = asWeapon(items[i]);
        if (gun && isKind(gun, gTypeCLightGun) && gun->weaponState != WEAPON_STATE_HAND)
            gun->process();
    }
    for (float* timer : {&weaponHudTime, &itemHudTime, &healthHudTime, &ammoNameTime}) {
        *timer -= dt;
        if (*timer < 0.0f) *timer = 0.0f;
    }
    // The text is wiped at the moment its time runs out, so an expired hint does not linger in the
    // buffer.
    if (hintTime > 0.0f) {
        hintTime -= dt;
        if (hintTime <= 0.0f) {
            hintTime = 0.0f;
            hintText[0] = 0;
        }
    }
}

// The recharge sum of process with a base time of the caller's choice, turned back into seconds:
// 120 with one battery of rechargeTime 120 gives 60.
float CInventory::batteryLife(float seconds) const {
    float rate = 1.0f / seconds;
    for (int i = 0; i < itemCount; ++i)
        if (CBattery* battery = asBattery(items[i])) rate += 1.0f / battery->rechargeTime;
    return 1.0f / rate;
}

// The weapon and item displays exclude each other: starting one ends the other. The health gauge
// runs on its own timer beside them. Other players' inventories leave their timers alone.
void CInventory::showWeaponHud(int withAmmoName) {
    if (!isLocalOwner()) return;
    weaponHudTime = INVENTORY_HUD_SECONDS;
    itemHudTime = 0.0f;
    if (withAmmoName) ammoNameTime = INVENTORY_HUD_SECONDS;
}

void CInventory::showItemHud() {
    if (!isLocalOwner()) return;
    itemHudTime = INVENTORY_HUD_SECONDS;
    weaponHudTime = 0.0f;
}

void CInventory::showHealthGauge() {
    if (!isLocalOwner()) return;
    healthHudTime = INVENTORY_HUD_SECONDS;
}

// --- The saved-game block -------------------------------------------------------------------

namespace {

// The next line of the block into line (its end cut off); the property error of "inventory"
// naming what at the end of the file or for a longer line.
void readBlockLine(std::FILE* file, char (&line)[INVENTORY_LINE_SIZE], const char* what) {
    // The code below counts on propertyIoError not returning, as the line is not usable after a
    // failed read.
    if (!std::fgets(line, sizeof line, file)) propertyIoError("inventory", what);
    const size_t length = std::strlen(line);
    // A missing newline means the line was too long for the buffer or the file ended inside it;
    // both are errors, so the last line needs its newline too.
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
    // %n stores how far the scan came, blanks included, and anything after that is refused: "12 x"
    // stops at 3, where the x stands.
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

} // namespace

void CInventory::writeActorNames(std::FILE* file) {
    // load scans this same form, for example CGun "Your_weapon"; a change here needs the matching
    // change there.
    for (int i = 0; i < itemCount; ++i)
        std::fprintf(file, "%s%s \"%s\"\n", gActorIo.indent, items[i]->getTypeName(),
                     items[i]->name);
}

// Takes over items that load got from the mission. It must run before setupItems, which stops on
// borrowed items, and it makes clear destroy them from then on.
void CInventory::detachFromMission() {
    for (int i = 0; i < itemCount; ++i) gSit->unlinkActor(items[i]);
    itemsNotOwned = 0;
}

void CInventory::setupItems() {
    if (itemsNotOwned) GTFO("CInventory::setupItems - we should own the items at this point!");
    for (int i = 0; i < itemCount; ++i) {
        CHECK_ACTOR(items[i]);
        items[i]->setup();
    }
}

// load reads the block by position and ignores the wording of the comment lines, but it counts
// them: adding, dropping or moving a line needs a new file version and the same step in load.
void CInventory::save(std::FILE* file) {
    // Stored as a place in the list, -1 for no weapon, so the items must be written in list order.
    const int current = currentWeapon ? indexOf(currentWeapon) : -1;
    std::fprintf(file, "%s{ // Inventory\n", gActorIo.indent);
    setIndent(1);
    // Read after setIndent, so the contents stand one level deeper than the braces.
    const char* in = gActorIo.indent;
    std::fprintf(file, "%s// fileVersion\n%s%d\n", in, in, INVENTORY_FILE_VERSION);
    std::fprintf(file, "%s// itemCount\n%s%d\n", in, in, itemCount);
    std::fprintf(file, "%s// currentWeapon\n%s%d\n", in, in, current);
    std::fprintf(file, "%s// battery strength\n%s%f\n", in, in, double(batteryStrength));
    std::fprintf(file, "%s// actor name list\n", in);
    writeActorNames(file);
    std::fprintf(file, "%s// actor data list\n", in);
    for (int i = 0; i < itemCount; ++i) items[i]->save(file);
    setIndent(-1);
    std::fprintf(file, "%s} // End inventory\n", gActorIo.indent);
}

void CInventory::load(std::FILE* file) {
    // The inventory is emptied first and gets a new ammo store; items held before the call are
    // gone even if the block turns out to be broken.
    clear();
    reset();
    char line[INVENTORY_LINE_SIZE];
    readBlockLine(file, line, "inventory start");
    readBlockLine(file, line, "fileVersion comment");
    fileVersion = readIntLine(file, "fileVersion");
    readBlockLine(file, line, "itemCount comment");
    const int32_t count = readIntLine(file, "itemCount");
    // Checked before the loop below, which writes to items without a bound of its own.
    if (count < 0 || count > INVENTORY_MAX_ITEMS) propertyIoError("inventory", "itemCount");
    readBlockLine(file, line, "currentWeapon comment");
    const int32_t current = readIntLine(file, "currentWeapon");
    // A negative value means no weapon; with 0 items just that is accepted, since place 0 is
    // already outside.
    if (current >= count) propertyIoError("inventory", "currentWeapon");
    // Version 0 has no battery lines, and the strength then keeps its present value. The closing
    // line is read from version 2 on.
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
    // While the mission reads its inventories, the items are its own actors, looked up by name and
    // only borrowed until detachFromMission. Otherwise they are created here and owned.
    itemsNotOwned = fromMission;
    for (int32_t i = 0; i < count; ++i) {
        readBlockLine(file, line, "actor name");
        char className[INVENTORY_NAME_SIZE] = {};
        char actorName[INVENTORY_NAME_SIZE] = {};
        int used = 0;
        // used stays 0 unless the closing quote was matched, which the count of 2 alone would not
        // show. For CGun "Your_weapon" without an indent it becomes 18.
        if (std::sscanf(line, " %99s \"%99[^\"]\"%n", className, actorName, &used) != 2 ||
            used == 0 || !validActorName(actorName) || !findActorType(className))
            propertyIoError("inventory", "actor name");
        CMorvexActor* item = nullptr;
        if (fromMission) {
            item = gSit->getNextLoadedInventoryActor(actorName);
        } else {
            item = createActor(className);
            copyString(item->name, sizeof item->name, actorName);
        }
        items[itemCount++] = item;
    }
    readBlockLine(file, line, "actor data list comment");
    // A second pass in the order of the names, after the whole list exists, as save wrote the
    // names first and the data behind them.
    for (int i = 0; i < itemCount; ++i) items[i]->load(file);
    if (fileVersion > 1) readBlockLine(file, line, "inventory end");
    if (current >= 0) {
        // The saved place must hold a weapon; another item there is fatal.
        currentWeapon = asWeapon(items[current]);
        if (!currentWeapon) GTFO("CInventory::load - Can't find your weapon");
    }
    updateAmmoStore();
}

// --- Item queries ---------------------------------------------------------------------------

CKeyFramedModelInstance* getModel(CMorvexActor* item) {
    if (CWeapon* weapon = asWeapon(item)) return &weapon->model;
    if (CAmmo* ammo = asAmmo(item)) return &ammo->model;
    if (CBoxActor* box = static_cast<CBoxActor*>(actorCast(item, gTypeCBoxActor.hash)))
        return &box->model;
    const bool hooked = isKind(item, gTypeCKeyActor) || isKind(item, gTypeCHealthItem);
    if (hooked)
        return gInventoryItemHooks.itemModel ? gInventoryItemHooks.itemModel(item) : nullptr;
    if (CGasMask* mask = static_cast<CGasMask*>(actorCast(item, gTypeCGasMask.hash)))
        return &mask->model;
    if (CFilmReel* reel = static_cast<CFilmReel*>(actorCast(item, gTypeCFilmReel.hash)))
        return &reel->model;
    if (isKind(item, gTypeCTrap))
        return gInventoryItemHooks.itemModel ? gInventoryItemHooks.itemModel(item) : nullptr;
    if (CBattery* battery = asBattery(item)) return &battery->model;
    GTFO("getModel - Can't classify : %s", item ? item->name : "(null)");
}

// A table text stays valid until the table is read again, but the fallback lives in one static
// buffer that the next missing name overwrites. Copy the result to keep it.
const char* getItemName(CMorvexActor* item) {
    static char sName[ITEM_TEXT_SIZE + 16];
    const char* model = modelFileOf(item);
    if (const SItemText* text = findItemText(model)) return text->name;
    std::snprintf(sName, sizeof sName, "Add to dict: %s", model);
    return sName;
}

const char* getItemDescription(CMorvexActor* item) {
    static char sDescription[ITEM_TEXT_SIZE + 16];
    const char* model = modelFileOf(item);
    if (const SItemText* text = findItemText(model)) return text->description;
    std::snprintf(sDescription, sizeof sDescription, "Add to dict: %s", model);
    return sDescription;
}

// Used by selectNext to filter by group. An unknown group matches nothing, so the selection then
// stays as it is.
int isWeaponOfType(CMorvexActor* weapon, int group) {
    switch (group) {
    case WEAPON_GROUP_PISTOL:
        return isKind(weapon, gTypeCGun);
    case WEAPON_GROUP_ASSAULT:
        return isKind(weapon, gTypeCShotgun) || isKind(weapon, gTypeCCrossbow) ||
               isKind(weapon, gTypeCTommyGun) || isKind(weapon, gTypeCElephantGun);
    case WEAPON_GROUP_FLAME:
        return isKind(weapon, gTypeCFlameThrower) || isKind(weapon, gTypeCLightGun);
    case WEAPON_GROUP_MELEE:
        return isKind(weapon, gTypeCMelee);
    case WEAPON_GROUP_GRENADE:
        return isKind(weapon, gTypeCDynamite);
    case WEAPON_GROUP_ANY:
        return isKind(weapon, gTypeCWeapon);
    default:
        return 0;
    }
}

int parseItemTexts(const char* text, size_t size) {
    sItemTextCount = 0;
    const char* p = text;
    const char* end = text + size;
    while (p < end && sItemTextCount < ITEM_TEXT_MAX) {
        // Filled in place but counted only once the whole line has proved good, so a broken line
        // leaves no half record in use.
        SItemText& record = sItemTexts[sItemTextCount];
        // Blanks may stand before a field but not between its closing quote and the comma. The
        // first line that breaks the form, an empty one included, ends the table; the records
        // before it stay.
        if (!readQuoted(p, end, record.model) || p >= end || *p++ != ',' ||
            !readQuoted(p, end, record.name) || p >= end || *p++ != ',' ||
            !readQuoted(p, end, record.description))
            break;
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r')) ++p;
        // After the third field only blanks, a carriage return, the newline or the end of the text
        // may follow.
        if (p < end && *p != '\n') break;
        ++sItemTextCount;
        if (p < end) ++p;
    }
    return sItemTextCount;
}

int loadItemTexts(const char* path) {
    // Cleared before the open, so a missing file leaves an empty table and names fall back to the
    // "Add to dict" text.
    sItemTextCount = 0;
    std::FILE* file = openInDir("", path, "rb");
    if (!file) return 0;
    // The table holds at most 100 lines of three 255-character fields and their quotes.
    static char sText[ITEM_TEXT_MAX * (3 * ITEM_TEXT_SIZE + 16)];
    // Text beyond the buffer is not read; a record cut off inside a field fails to parse and is
    // left out.
    const size_t size = std::fread(sText, 1, sizeof sText, file);
    DEBUG_FCLOSE(file);
    return parseItemTexts(sText, size);
}
