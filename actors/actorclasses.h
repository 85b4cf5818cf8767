// actorclasses.h - the program's actor classes in their registration order, parents before
// children (the order of the class version list that mission files carry), each with its record
// gType<Class>, its format-version variable gVersion<Class> and its current version.
//
// The last column says how the registry creates one: abstract (no factory), forward (the class is
// not built yet: creating one stops with "Can't create actor of class %s: it is not built yet"),
// or built (the class's module defines CMorvexActor* create<Class>(), a new instance or null). A
// class's module changes its row from forward to built. Never reorder rows: mission files keep
// the order.
#pragma once

#include <cstdint>

#include "actors/actortype.h"

// Each row is handed to the macro given as X as four bare tokens, with no separator between rows,
// so X must supply its own semicolon or comma. The parent is only turned into text and looked up
// by findActorType during registration, so a misspelled parent still compiles; "none" skips the
// lookup and leaves the parent null. The last word is pasted onto macro names such as
// GRIM_FACTORY_, so a word other than the three known ones does not compile. A // comment after a
// row would swallow the rows below it, because the backslashes join the lines before comments are
// removed.
#define GRIM_ACTOR_CLASSES(X)                                                                      \
    X(CMorvexActor, none, 7, abstract)                                                             \
    X(CActorDestination, CMorvexActor, 4, built)                                                   \
    X(CAmmo, CMorvexActor, 1, built)                                                               \
    X(CAmmoBox, CMorvexActor, 4, built)                                                            \
    X(CAnvil, CMorvexActor, 1, forward)                                                            \
    X(CBackgroundActor, CMorvexActor, 2, built)                                                  \
    X(CBarrier, CMorvexActor, 2, built)                                                          \
    X(CBat, CMorvexActor, 4, built)                                                                \
    X(CBattery, CMorvexActor, 1, built)                                                            \
    X(CBodyPart, CMorvexActor, 5, built)                                                           \
    X(CBoxActor, CMorvexActor, 15, built)                                                          \
    X(CChain, CMorvexActor, 4, forward)                                                            \
    X(CCharacter, CMorvexActor, 6, abstract)                                                       \
    X(CCrate, CMorvexActor, 2, forward)                                                            \
    X(CCryptVessel, CMorvexActor, 4, forward)                                                      \
    X(CCurtain, CMorvexActor, 6, forward)                                                          \
    X(CDoor, CMorvexActor, 11, built)                                                              \
    X(CDrip, CMorvexActor, 6, forward)                                                             \
    X(CEmitter, CMorvexActor, 7, built)                                                            \
    X(CFilmReel, CMorvexActor, 2, built)                                                           \
    X(CFlame, CMorvexActor, 7, built)                                                              \
    X(CFlameCan, CMorvexActor, 1, built)                                                           \
    X(CFlies, CMorvexActor, 3, built)                                                              \
    X(CFrankenstienMachine, CMorvexActor, 1, forward)                                              \
    X(CGasMask, CMorvexActor, 1, built)                                                            \
    X(CGlass, CMorvexActor, 6, forward)                                                            \
    X(CGrave, CMorvexActor, 4, forward)                                                            \
    X(CHealthItem, CMorvexActor, 3, forward)                                                       \
    X(CHeroPlaceholder, CMorvexActor, 1, built)                                                    \
    X(CKeyActor, CMorvexActor, 3, forward)                                                         \
    X(CLadder, CMorvexActor, 2, built)                                                           \
    X(CLever, CMorvexActor, 8, forward)                                                            \
    X(CLightCone, CMorvexActor, 2, built)                                                        \
    X(CMansionPuzzleCircle, CMorvexActor, 3, forward)                                              \
    X(CMarquee, CMorvexActor, 1, built)                                                          \
    X(CMirrorHack, CMorvexActor, 1, forward)                                                       \
    X(CPendulum, CMorvexActor, 8, forward)                                                         \
    X(CPlatform, CMorvexActor, 11, built)                                                          \
    X(CSimBox, CMorvexActor, 3, forward)                                                           \
    X(CSpike, CMorvexActor, 1, forward)                                                            \
    X(CStairs, CMorvexActor, 2, built)                                                           \
    X(CTeleport, CMorvexActor, 1, forward)                                                         \
    X(CTeleportDest, CMorvexActor, 1, forward)                                                     \
    X(CTrap, CMorvexActor, 1, forward)                                                             \
    X(CTrash, CMorvexActor, 1, forward)                                                            \
    X(CTrigger, CMorvexActor, 11, built)                                                           \
    X(CVehicle, CMorvexActor, 3, forward)                                                          \
    X(CWaterActor, CMorvexActor, 6, built)                                                       \
    X(CWeapon, CMorvexActor, 7, abstract)                                                          \
    X(CEnemy, CCharacter, 10, abstract)                                                            \
    X(CHero, CCharacter, 12, abstract)                                                             \
    X(CNPC, CCharacter, 4, built)                                                                  \
    X(CArmour, CEnemy, 1, built)                                                                   \
    X(CBatCreature, CEnemy, 1, built)                                                              \
    X(CBatman, CEnemy, 3, built)                                                                   \
    X(CBeast, CEnemy, 1, built)                                                                    \
    X(CBiggs, CEnemy, 1, built)                                                                    \
    X(CBoneGuy, CEnemy, 5, built)                                                                  \
    X(CBride, CEnemy, 4, built)                                                                    \
    X(CBugs, CEnemy, 1, built)                                                                     \
    X(CDraculaBride, CEnemy, 9, built)                                                             \
    X(CDrone, CEnemy, 2, built)                                                                    \
    X(CGargoyle, CEnemy, 2, built)                                                                 \
    X(CGhoul, CEnemy, 7, built)                                                                    \
    X(CHotMorvex, CEnemy, 1, built)                                                                \
    X(CImp, CEnemy, 1, built)                                                                      \
    X(CLarva, CEnemy, 2, built)                                                                    \
    X(CMimic, CEnemy, 3, built)                                                                    \
    X(CMobster, CEnemy, 7, built)                                                                  \
    X(CSentinel, CEnemy, 2, built)                                                                 \
    X(CSmiley, CEnemy, 1, built)                                                                   \
    X(CSuccubus, CEnemy, 1, built)                                                                 \
    X(CTVBat, CEnemy, 5, built)                                                                    \
    X(CTentacle, CEnemy, 2, built)                                                                 \
    X(CVampireBoss, CEnemy, 4, built)                                                              \
    X(CWerewolf, CEnemy, 6, built)                                                                 \
    X(CZombie, CEnemy, 11, built)                                                                  \
    X(CZombieCow, CEnemy, 2, built)                                                                \
    X(CZombieDog, CEnemy, 2, built)                                                                \
    X(CBaron, CHero, 2, built)                                                                     \
    X(CColonel, CHero, 1, built)                                                                   \
    X(CGabriella, CHero, 3, built)                                                                 \
    X(CHaystack, CHero, 1, built)                                                                  \
    X(CIcePick, CHero, 1, built)                                                                   \
    X(CMoloch, CHero, 1, built)                                                                    \
    X(CScat, CHero, 1, built)                                                                      \
    X(CStranger, CHero, 9, built)                                                                  \
    X(CSvetlana, CHero, 1, built)                                                                  \
    X(CBassPlayer, CNPC, 1, built)                                                                 \
    X(CDrummer, CNPC, 1, built)                                                                    \
    X(CHighPriestOfGardath, CNPC, 1, built)                                                        \
    X(CHiram, CNPC, 1, built)                                                                      \
    X(CHostage, CNPC, 12, forward)                                                                 \
    X(CPassenger, CNPC, 6, forward)                                                                \
    X(CBaronWeapon, CWeapon, 1, built)                                                             \
    X(CCrossbow, CWeapon, 1, built)                                                                \
    X(CDynamite, CWeapon, 1, built)                                                                \
    X(CElephantGun, CWeapon, 1, built)                                                             \
    X(CFlameThrower, CWeapon, 1, built)                                                            \
    X(CFlashlight, CWeapon, 1, built)                                                              \
    X(CGun, CWeapon, 1, built)                                                                     \
    X(CLightGun, CWeapon, 1, built)                                                                \
    X(CMelee, CWeapon, 7, built)                                                                   \
    X(CShotgun, CWeapon, 1, built)                                                                 \
    X(CShovel, CWeapon, 1, built)                                                                  \
    X(CTommyGun, CWeapon, 1, built)                                                                \
    X(CTurret, CWeapon, 2, built)                                                                  \
    X(CFilmProjector, CActorDestination, 2, built)                                                 \
    X(CLightActor, CBoxActor, 2, built)                                                            \
    X(CTempleStone, CBoxActor, 1, forward)                                                         \
    X(CConveyor, CPlatform, 2, forward)                                                            \
    X(CMineCar, CPlatform, 1, forward)                                                             \
    X(CWayPoint, CTrigger, 2, built)

// Takes all four columns because the list passes them, but uses only the name. The declarations
// are extern so that many sources can include this header, while actorclasses.cpp defines each
// pair once from the same rows. Abstract and forward classes get a record too, which lets code
// test an actor against a class that has no factory: dealDamage compares with
// gTypeCCharacter.hash, an abstract row, and gTypeCGlass.hash, a forward one. The version variable
// is not const; it starts at the row's number, and registration passes on both its address and
// that number.
#define GRIM_DECLARE_ACTOR_CLASS(name, parent, version, creation)                                  \
    extern SActorType gType##name;                                                                 \
    extern int32_t gVersion##name;
// Expands to one pair of declarations per row: the CDoor row gives gTypeCDoor and gVersionCDoor,
// and in actorclasses.cpp that variable starts at 11. No semicolon follows because each expansion
// ends with its own. The helper macro is dropped right after, but GRIM_ACTOR_CLASSES has to stay
// defined, since actorclasses.cpp expands it again for the definitions, the factory declarations
// and the registration table. A new row therefore reaches all of these by itself; if it says
// built, its create function must also exist or the program does not link.
GRIM_ACTOR_CLASSES(GRIM_DECLARE_ACTOR_CLASS)
#undef GRIM_DECLARE_ACTOR_CLASS

// The number of rows (113).
extern const int ACTOR_CLASS_COUNT;

// 1 when the class's row says built (its module defines its factory); 0 for an abstract or
// forward row and for a name no row has. Code that may call a class not built yet asks this
// first.
int isActorClassBuilt(const char* name);

// Registers every row once, in order; later calls do nothing. The registry calls it before it
// answers, and a static initialiser calls it before the program's entry runs.
void registerActorClasses();
