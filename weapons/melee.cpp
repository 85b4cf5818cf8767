// melee.cpp - the configurable melee weapon with its stored properties, editor sheet, attack
// record, hit sounds and blood drip, and the shovel.
#include "weapons/melee.h"

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/propertylist.h"
#include "actors/simrandom.h"
#include "foundation/console.h"
#include "foundation/gtfo.h"
#include "game/game.h"
#include "skeletal/character.h"
#include "skeletal/damage.h"
#include "weapons/gore.h"

namespace {

// Provides two swung weapons, one configurable and one fixed, that leave the attack itself to
// their carrier. For CMelee, getAttackInfo() fills in the damage before a hit and attackHit()
// answers afterwards with a sound and, for a character, a blood drip. That drip lives in
// bleedCount, bleedTimer and bleedInterval, which process() runs down until the count is 0 or
// setWeaponState() stops it. CShovel adds only fixed values to the base weapon.
constexpr float MELEE_RANGE = 5.0f;
constexpr float FIRST_DROP = 1.0f; // seconds after the hit
constexpr float DROP_GROWTH = 1.15f;
constexpr int32_t THRUST = 1;

// The numbers, not the labels, end up in damageType and in the archive, so renumbering an entry
// would change the meaning of weapons already stored.
const SPropertyChoice DAMAGE_TYPES[] = {
    {"Generic", 0}, {"Holy", 1},   {"Wood", 2},    {"Silver", 3},  {"Gold", 4},
    {"Flaming", 5}, {"Blanks", 6}, {"Lithium", 7}, {"Mercury", 8},
};

// The base values both melee weapons share.
void meleeBase(CWeapon& weapon) {
    weapon.holdType = MELEE_HOLD_TYPE;
    weapon.ammoCount = 0;
    weapon.range = MELEE_RANGE;
    weapon.pierces = 0;
    weapon.autoFire = 0;
    weapon.recoilKind = 0;
}

} // namespace

// --- The melee weapon ----------------------------------------------------------------------------

CMelee::CMelee() {
    model.setModelName("melee.kfm");
    meleeBase(*this);
    canAttachLight = 0;
}

CMelee::~CMelee() = default;

SActorType* CMelee::getActorType() { return &gTypeCMelee; }

// With the first gap at 1 s, drops fall about 1, 2.15 and 3.47 s after the hit, as the gaps grow
// to 1.15 and 1.3225. All 20 take roughly 102 s.
void CMelee::process() {
    CHECK_ACTOR(this);
    CWeapon::process();
    if (bleedCount <= 0) return;
    bleedTimer -= gGame->getFrameTime();
    if (bleedTimer > 0.0f) return;
    --bleedCount;
    bleedInterval *= DROP_GROWTH;
    // The timer is set anew rather than added to, so a long frame yields one drop at most and its
    // excess time is lost.
    bleedTimer = bleedInterval;
    CVector point, at;
    getMuzzlePoint(point);
    localToWorld(at, point);
    const CVector still(0.0f, 0.0f, 0.0f);
    gGore->addBloodParticle(at, &still, bloodType);
}

int CMelee::getStickShape() { return allowedAttackTypes; }

void CMelee::getAttackInfo(int mode, SDamageInfo& info, CMorvexActor* victim) {
    CWeapon::getAttackInfo(mode, info, victim);
    // These lines must follow the base call, whose values they replace. The amount is rolled on
    // each call, so asking twice for the same blow can give two different strengths.
    info.amount = getDamage();
    info.severChance = dismemberProb;
    info.effect = damageType;
}

void CMelee::attackHit(int mode, SDamageInfo&, CMorvexActor* victim) {
    CHECK_ACTOR(this);
    if (isActorKindOf(victim, gTypeCCharacter.hash)) {
        // A further hit on a character restarts the whole drip with the new victim's blood; a hit
        // on anything else leaves a running drip alone.
        bleedCount = MELEE_DRIP_COUNT;
        bloodType = static_cast<CCharacter*>(victim)->bloodType;
        bleedInterval = FIRST_DROP;
        bleedTimer = FIRST_DROP;
        playSound(mode == THRUST ? thrustHitCharacterSound : swingHitCharacterSound);
    } else if (victim) {
        playSound(hitOtherSound);
    }
}

int CMelee::getPickupType(CMorvexActor* taker) {
    // Both conditions must hold: with the default canGoInInventory of 0 even a hero gets 3.
    return canGoInInventory && isActorKindOf(taker, gTypeCHero.hash) ? 2 : 3;
}

void CMelee::buildPropertyList(CActorPropertyList* list) {
    CWeapon::buildPropertyList(list);
    list->addAttackTypes("Allowed attack types", &allowedAttackTypes);
    list->addFloat("Attack strength lo", &strengthLo, nullptr);
    list->addFloat("Attack strength hi", &strengthHi, nullptr);
    list->addBool("Can attach light", &canAttachLight);
    list->addFloatRange("Dismember prob 0.0 to 1.0", &dismemberProb, 0.0f, 1.0f, nullptr);
    list->addBool("Can go in inventory", &canGoInInventory);
    list->addEnum("Damage type", int(sizeof DAMAGE_TYPES / sizeof DAMAGE_TYPES[0]), DAMAGE_TYPES,
                  &damageType);
    list->addSound("thrustHitCharacterSound", thrustHitCharacterSound);
    list->addSound("swingHitCharacterSound", swingHitCharacterSound);
    list->addSound("hitOtherSound", hitOtherSound);
}

void CMelee::archive() {
    CWeapon::archive();
    const int32_t version = gVersionCMelee;
    // Each block belongs to the version that introduced it, and the order is the stored order. A
    // version 4 archive ends after dismemberProb, so the later fields keep the values they had.
    if (version >= 2) ioInt(&allowedAttackTypes, "allowedAttackTypes");
    if (version >= 3) {
        ioFloat(&strengthLo, "strengthLo");
        ioFloat(&strengthHi, "strengthHi");
        ioInt(&canAttachLight, "canAttachLight");
    }
    if (version >= 4) ioFloat(&dismemberProb, "dismemberProb");
    if (version >= 5) ioInt(&canGoInInventory, "canGoInInventory");
    // The key differs from the field's name; renaming it to match would change the stored form.
    if (version >= 6) ioInt(&damageType, "ammoType");
    if (version >= 7) {
        ioString(thrustHitCharacterSound, "thrustHitCharacterSound");
        ioString(swingHitCharacterSound, "swingHitCharacterSound");
        ioString(hitOtherSound, "hitOtherSound");
    }
}

void CMelee::setWeaponState(int state) {
    // A count of 0 is enough to stop the drip, since process() returns on it before looking at the
    // timer.
    bleedCount = 0;
    CWeapon::setWeaponState(state);
}

int CMelee::fire() { GTFO("CMelee::fire - should never be called..."); }

float CMelee::getDamage() { return randomFloat(strengthLo, strengthHi); }

void CMelee::traceBullet() {}

CMorvexActor* createCMelee() { return new (__FILE__, __LINE__) CMelee(); }

// --- The shovel ----------------------------------------------------------------------------------

CShovel::CShovel() {
    model.setModelName("shoveit.kfm");
    meleeBase(*this);
    ammoType = -1;
}

CShovel::~CShovel() = default;

SActorType* CShovel::getActorType() { return &gTypeCShovel; }

// Unlike CMelee, a stray call here is survivable: it leaves a warning and reports that no shot was
// made.
int CShovel::fire() {
    consolePrintf(gConsole, "Warning: called fire() for melee weapon %s\n", name);
    return 0;
}

float CShovel::getDamage() { return randomFloat(10.0f, 15.0f); }

void CShovel::traceBullet() {}

CMorvexActor* createCShovel() { return new (__FILE__, __LINE__) CShovel(); }
