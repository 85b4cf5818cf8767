// mission.cpp - the global mission record: its life, the actor list, sets, steps, heroes and runs.
// The mission file is read and written in missionfile.cpp.
#include "actors/mission.h"

#include <charconv>
#include <cstring>

#include "actors/actorclasses.h"
#include "actors/eventlist.h"
#include "actors/script.h"
#include "actors/simrandom.h"
#include "foundation/debugmem.h"
#include "foundation/gtfo.h"
#include "foundation/input.h"
#include "foundation/msgtable.h"
#include "foundation/screendevice.h"
#include "foundation/strutil.h"
#include "game/game.h"
#include "game/hero.h"
#include "game/heroplaceholder.h"
#include "game/herotable.h"
#include "game/loadscreen.h"
#include "game/netgame.h"
#include "raster/backend.h"
#include "raster/screen.h"
#include "raster/texturecache.h"
#include "scene/models/keyframedmanager.h"
#include "sets/set.h"
#include "skeletal/modelmanager.h"
#include "ui/bitfont.h"
#include "ui/edtools.h"
#include "ui/fonttable.h"
#include "ui/picklist.h"
#include "weapons/firesystem.h"

// Keeps the mission's actors in a doubly linked list and drives a mission from preparation to its
// end. run() plays one mission after another: it takes the local hero out of the list, clears the
// rest, loads the next mission, and calls createHeros() and then prepare(), which refuses to go on
// without heroes. Within a mission, process() carries out queued deletions, rebuilds the current
// set's actor list and then performs a requested teleport. gSet.actors and gHeros hold plain
// pointers into the actor list, so they are rebuilt or emptied when actors are destroyed in bulk.
CMorvexMission gMission;
CMorvexMission* const gSit = &gMission;
// Filled by setNextMission() and read by run() after the game loop; while it is empty, no mission
// follows.
char nextMissionName[MISSION_NAME_SIZE] = {};

namespace {

constexpr int PRESS_KEY_COLOUR = 248;
constexpr int PRESS_KEY_RIGHT = 639;
constexpr int PRESS_KEY_BASE = 475;

CHero* asHero(CMorvexActor* actor) {
    return static_cast<CHero*>(actorCast(actor, gTypeCHero.hash));
}

CHeroPlaceholder* asPlaceholder(CMorvexActor* actor) {
    return static_cast<CHeroPlaceholder*>(actorCast(actor, gTypeCHeroPlaceholder.hash));
}

// The local hero entry follows the table.
void setLocalHero() {
    // An index outside the table gives null, which prepare() answers with a message and run() with
    // a fatal error.
    gLocalHero =
        gLocalHeroIndex >= 0 && gLocalHeroIndex < MAX_HEROS ? gHeros[gLocalHeroIndex] : nullptr;
}

// Compares addresses only and never looks inside the actor asked about. run() uses it to learn
// whether the mission has taken over the carried hero.
bool inList(const CMorvexActor* actor) {
    for (const CMorvexActor* a = gSit->firstActor; a; a = a->next)
        if (a == actor) return true;
    return false;
}

} // namespace

// --- Life -------------------------------------------------------------------------------------

void CMorvexMission::init() {
    // Only resets the fields and frees nothing: actors still linked would be lost, so they must be
    // released beforehand.
    editing = 0;
    firstActor = nullptr;
    lastActor = nullptr;
    // A set of -1 means that no teleport is waiting; process() acts on 0 and above.
    teleport = SLocation4D{0, 0, 0, -1};
    rootName[0] = 0;
    deleteCount = 0;
    deleteQueue.clear();
    importing = 0;
    editorMode = 0;
    actorsPrepared = 0;
    readingInventory = 0;
    nextInventoryActor = nullptr;
    actorTableCount = 0;
    version = -1;
    nextMissionName[0] = 0;
}

// Leaves nextMissionName alone, because run() clears the old mission before it reads the name of
// the next one.
void CMorvexMission::release() {
    CHECK_HEAP();
    deleteAllActors();
    setCount = 0;
    rootName[0] = 0;
    readingInventory = 0;
    nextInventoryActor = nullptr;
    actorTableCount = 0;
    CHECK_HEAP();
}

void CMorvexMission::clear() { release(); }

void CMorvexMission::dropActorToFloor(CMorvexActor*) { ++dropActorToFloorCalls; }
void CMorvexMission::saveUndo(CMorvexActor* actor) { selectedActor = actor; }
void CMorvexMission::playSound(const char*) { ++playSoundCalls; }
void CMorvexMission::buildEventXRef() {}

void CMorvexMission::placeActorAtMouse(CMorvexActor*) { ++placeActorAtMouseCalls; }

// --- The actor list ---------------------------------------------------------------------------

void CMorvexMission::addActor(CMorvexActor* actor) {
    if (!actor) return;
    CHECK_ACTOR(actor);
    // The name must be settled before the actor is linked and indexed, since the index finds it by
    // that name.
    if (actor->name[0] == 0) assignDefaultName(actor);
    // Actors join at the tail, so the list keeps the order in which they were added. The actor
    // must not be linked already, as both its links are overwritten.
    actor->prev = lastActor;
    actor->next = nullptr;
    if (lastActor)
        lastActor->next = actor;
    else
        firstActor = actor;
    lastActor = actor;
    if (mActorNamesOn) indexActor(actor);
}

void CMorvexMission::unlinkActor(CMorvexActor* actor) {
    if (!actor) return;
    CHECK_ACTOR(actor);
    // Membership is proved by walking the list, so an actor that is not in it returns below with
    // its links and the name index untouched.
    CMorvexActor* member = firstActor;
    while (member && member != actor) {
        CHECK_ACTOR(member);
        member = member->next;
    }
    if (!member) return;
    forgetActorNames();
    if (actor->prev)
        actor->prev->next = actor->next;
    else
        firstActor = actor->next;
    if (actor->next)
        actor->next->prev = actor->prev;
    else
        lastActor = actor->prev;
    // Cleared links let the actor be added again, as happens to the carried hero. A loop that
    // removes actors must therefore read next before the removal.
    actor->next = nullptr;
    actor->prev = nullptr;
}

void CMorvexMission::removeActor(CMorvexActor* actor, int destroy) {
    // Whoever holds an actor about to be freed forgets it first.
    if (actor && destroy)
        for (CMorvexActor* other = firstActor; other; other = other->next)
            if (other != actor) other->actorDeleted(actor);
    // Unlinking accepts null and actors outside the list. With destroy 0 the actor stays alive and
    // belongs to the caller; otherwise it is destroyed last, after every step that still needs the
    // pointer.
    unlinkActor(actor);
    gFire.actorDeleted(actor); // the bullet holes stuck to it go with it
    if (destroy) destroyActor(actor);
}

void CMorvexMission::deleteAllActors() {
    // Every actor goes, each in list order as removeActor takes it, but none is offered the
    // others' departure: whoever could hold a departing actor goes too, and the offers would
    // make the release of a mission grow with the square of its actors.
    while (CMorvexActor* actor = firstActor) {
        // Unlinking moves firstActor on to the next actor, which is what ends this loop.
        unlinkActor(actor);
        gFire.actorDeleted(actor);
        destroyActor(actor);
    }
    // The actor list is empty now, so this rebuild leaves the set's list without pointers to
    // destroyed actors.
    buildSetActorList();
    // The table's entries pointed at the actors just destroyed.
    gHeroCount = 0;
    for (CMorvexActor*& hero : gHeros) hero = nullptr;
    gLocalHero = nullptr;
    // Makes the next real change of set run setupActors() again.
    actorsPrepared = 0;
    gSet.clearObstacles();
    // Deletions still queued name actors that no longer exist, so they are dropped, not carried
    // out.
    deleteQueue.clear();
    deleteCount = 0;
}

int CMorvexMission::countActors() const {
    int count = 0;
    for (const CMorvexActor* a = firstActor; a; a = a->next) ++count;
    return count;
}

CMorvexActor* CMorvexMission::findActor(const char* name) const {
    // Both ways give null when nobody has the name; the walk ignores case and returns the first
    // match in list order.
    if (mActorNamesOn) return findIndexed(name);
    for (CMorvexActor* a = firstActor; a; a = a->next)
        if (equalFolded(a->name, name)) return a;
    return nullptr;
}

// Finds the highest number in use behind the prefix and takes the next one. With prefix "Enemy"
// and actors Enemy0, enemy7 and Enemy12b, the last is skipped for its trailing letter, the highest
// is 7 and the result is "Enemy8". With no match n stays -1 and the result is "Enemy0".
void CMorvexMission::makeUniqueName(char* out, size_t size, const char* prefix) const {
    const size_t prefixLength = std::strlen(prefix);
    // Wider than the parsed number, so adding 1 to 2147483647 does not overflow.
    int64_t n = -1;
    for (const CMorvexActor* a = firstActor; a; a = a->next) {
        const size_t length = std::strlen(a->name);
        if (length <= prefixLength) continue;
        char head[ACTOR_NAME_SIZE];
        copyStringN(head, sizeof head, a->name, prefixLength);
        if (!equalFolded(head, prefix)) continue;
        const char* digits = a->name + prefixLength;
        const char* end = a->name + length;
        int32_t number = 0;
        const auto result = std::from_chars(digits, end, number);
        // from_chars accepts a minus sign, so the first character is tested for a digit
        // separately. The other two tests reject numbers too large for 32 bits and names with
        // something after the digits.
        if (*digits < '0' || *digits > '9' || result.ec != std::errc() || result.ptr != end)
            continue;
        if (number > n) n = number;
    }
    // The search is still needed because oversized numbers were skipped above: after 2147483647
    // the next name, ending in 2147483648, may already exist.
    do {
        ++n;
        std::snprintf(out, size, "%s%lld", prefix, static_cast<long long>(n));
    } while (findActor(out));
}

void CMorvexMission::assignDefaultName(CMorvexActor* actor) const {
    const char* className = actor->getTypeName();
    // One leading C is dropped, so type name "CHeroPlaceholder" leads to "HeroPlaceholder0" when
    // no such name is taken.
    if (className[0] == 'C') ++className;
    makeUniqueName(actor->name, sizeof actor->name, className);
}

// STAND-IN: the mission editor's name check replaces this.
int CMorvexMission::checkActorName(CMorvexActor* owner, const void* newName) {
    const char* text = static_cast<const char*>(newName);
    const size_t length = std::strlen(text);
    if (length == 0 || length > size_t(ACTOR_NAME_MAX)) return 0;
    // Allows '!' to '~' without quotes and braces; bytes above '~' fail whether char is signed or
    // not. A double quote would also break the quoted actor names in the event list's saved block.
    for (const char* p = text; *p; ++p)
        if (*p <= ' ' || *p > '~' || *p == '"' || *p == '\'' || *p == '{' || *p == '}') return 0;
    // An actor may keep its own name; only a different actor holding it makes the name unusable.
    const CMorvexActor* other = gSit->findActor(text);
    return other == nullptr || other == owner ? 1 : 0;
}

// --- Sets and steps ---------------------------------------------------------------------------

void CMorvexMission::setupActors() {
    CHECK_HEAP();
    const char* step = translate("Setting up actors");
    drawLoadScreen(gLevelIndicator, step, 0);
    const int count = countActors();
    int done = 0;
    for (CMorvexActor* a = firstActor; a; a = a->next) {
        CHECK_ACTOR(a);
        a->setup();
        ++done;
        // Redraws at about a quarter, half and three quarters: with 10 actors after the 2nd, 5th
        // and 7th. Testing done < count leaves out a redraw after the last actor.
        if (done < count && (done == count / 4 || done == count / 2 || done == count * 3 / 4))
            drawLoadScreen(gLevelIndicator, step, 0);
    }
    actorsPrepared = 1;
    CHECK_HEAP();
}

// Collects the current set's actors. With active set, wasCreated decides: 0 is undecided, 1 is
// present and 2 is left out for good.
void CMorvexMission::fillSetList(bool active) {
    gSet.actors.clear();
    for (CMorvexActor* a = firstActor; a; a = a->next) {
        CHECK_ACTOR(a);
        if (a->location.set != currentSet) continue;
        if (active) {
            if (a->wasCreated == 2) continue;
            if (a->wasCreated == 0) {
                // An empty or "none" event means no condition. It has to be caught here, because
                // testCondition() answers false for both and the actor would never appear.
                if (a->createEvent[0] != 0 && !equalFolded(a->createEvent, "none") &&
                    !gEventList.testCondition(a->createEvent))
                    continue; // undecided: asked again next step
                // The chance is drawn once, when the condition first holds, and the outcome is
                // kept, so the actor does not come and go from step to step.
                a->wasCreated = randomChance(a->createProb) ? 1 : 2;
                if (a->wasCreated == 2) continue;
            }
        }
        if (gSet.actors.count >= MAX_SET_ACTORS) {
            if (active)
                GTFO("CMorvexMission::buildActiveSetActorList - Too many actors in current set!");
            GTFO("CMorvexMission::buildSetActorList - Too many actors in current set!");
        }
        gSet.actors.add(a);
    }
    // Both are built from gSet.actors and so must follow the completed loop.
    gSet.buildCollisionList();
    gSet.buildActorLists();
}

// Takes every actor of the set, even one undecided or left out, and changes no wasCreated. The
// next active build narrows the list again.
void CMorvexMission::buildSetActorList() { fillSetList(false); }

void CMorvexMission::buildActiveSetActorList() { fillSetList(true); }

void CMorvexMission::changeSet(int index) {
    // Asking for the current set does nothing, so run() can call this straight after prepare()
    // without loading the set twice.
    if (index == currentSet) return;
    // An actor's set must index the set list; anything else would load a name never read.
    if (index < 0 || index >= setCount)
        GTFO("CMorvexMission::changeSet - set index %d outside the mission's %d sets", index,
             setCount);
    // Must be set before the list is built, since fillSetList() selects actors by currentSet.
    currentSet = index;
    gSet.load(setNames[index]);
    buildSetActorList();
    if (!actorsPrepared) setupActors();
    for (int i = 0; i < gSet.actors.count; ++i) gSet.actors.actors[i]->addObstacles();
}

// Only notes the destination; process() moves the hero after its deletions. A second request
// before then replaces the first.
void CMorvexMission::requestTeleport(const SLocation4D& location) { teleport = location; }

void CMorvexMission::markActorToDelete(CMorvexActor* actor, int destroy) {
    CHECK_ACTOR(actor);
    deleteQueue.push_back(SPendingDeletion{actor, destroy});
    deleteCount = int32_t(deleteQueue.size());
}

void CMorvexMission::process() {
    if (deleteCount > 0) {
        // Removing may queue more (an actor dropping what it carried): those run too.
        for (size_t i = 0; i < deleteQueue.size(); ++i) {
            // A copy, not a reference: removing the actor may queue another one, and a growing
            // vector can move its elements.
            const SPendingDeletion pending = deleteQueue[i];
            CHECK_ACTOR(pending.actor);
            // The script hears of the actor while it still exists; removeActor() destroys it on
            // the next line.
            if (pending.destroy) gScript.actorDeleted(pending.actor);
            removeActor(pending.actor, pending.destroy);
        }
        deleteQueue.clear();
        deleteCount = 0;
    }
    // Comes after the deletions, so the set's list holds none of the actors just destroyed.
    buildActiveSetActorList();
    if (teleport.set >= 0) {
        if (gLocalHero) {
            CHECK_ACTOR(gLocalHero);
            gLocalHero->location = teleport;
            // Within the same set the new location is all that is needed; the set is loaded and
            // its scene started only when the set differs.
            if (teleport.set != currentSet) {
                clearFrameBuffer();
                drawString("Changing sets...", 0, 0);
                drawString("Insert wipe here...", 0, 11);
                pagePresent();
                changeSet(teleport.set);
                gSet.resetLights();
                gSet.initScene();
                gScript.focusChanged = 2;
            }
        }
        // Reset even when there is no local hero, so a request is dealt with once and never waits
        // for a hero to appear.
        teleport = SLocation4D{0, 0, 0, -1};
    }
}

void CMorvexMission::createFromSet(const char* setName) {
    setCount = 1;
    copyString(setNames[0], sizeof setNames[0], setName);
    currentSet = 0;
    deleteAllActors();
    gScript.release();
    // With no actors left, this just shows the loading step and sets actorsPrepared, so
    // changeSet() does not do it again.
    setupActors();
    // Differs from 0, so that changeSet(0) loads the set instead of returning at once.
    currentSet = -1;
    changeSet(0);
}

void CMorvexMission::setNextMission(const char* name) {
    copyString(nextMissionName, sizeof nextMissionName, name);
}

int CMorvexMission::loadScript(int skipCheck) {
    // Four more bytes for ".scr"; MISSION_NAME_SIZE already has room for the terminator.
    char name[MISSION_NAME_SIZE + 4];
    std::snprintf(name, sizeof name, "%s.scr", rootName);
    return gScript.load(name, skipCheck);
}

// Frees textures, models and skeletons but leaves the actor list alone; release() is what destroys
// actors.
void CMorvexMission::resetWorld() {
    CHECK_HEAP();
    flushTextureCache();
    freeAllKeyFramedModels();
    freeAllDeformableModels();
    freeAllSkeletons();
    CHECK_HEAP();
}

// Needs createHeros() to have run. Returns 0 when there is no hero, no local hero or no loadable
// script, and run() then ends.
int CMorvexMission::prepare() {
    if (gHeroCount <= 0) {
        gEdTools->message("Can't run mission - no heros");
        return 0;
    }
    if (!gLocalHero) {
        gEdTools->message("Can't run mission - no local hero");
        return 0;
    }
    setupActors();
    teleport = SLocation4D{0, 0, 0, -1};
    // Comes after setupActors(), so events raised during setup are dropped as well. Game flags
    // survive and thus carry over from mission to mission.
    gEventList.clearAllButGameFlags();
    gGame->letterboxMode = 0;
    // The actors are already set up at this point, so changeSet() does not repeat it.
    changeSet(gLocalHero->location.set);
    drawLoadScreen(gLevelIndicator, translate("Loading script"), 0);
    if (!loadScript(gGame->loadingSavedGameFlag)) return 0;
    gScript.reset();
    gScript.initSection();
    gSet.releaseHeldCamera();
    return 1;
}

// --- Heroes -----------------------------------------------------------------------------------

int CMorvexMission::createOneHero(int index, int heroType, CMorvexActor* carriedHero) {
    // gHeroCount must be set and the hero's slot emptied before this call; createHeros() does
    // both.
    if (index >= gHeroCount) GTFO("CMorvexMission::createOneHero - too many heros!");
    if (gHeros[index]) GTFO("CMorvexMission::createOneHero - hero already created!");
    CHeroPlaceholder* place = nullptr;
    for (CMorvexActor* a = firstActor; a && !place; a = a->next) {
        CHeroPlaceholder* candidate = asPlaceholder(a);
        if (candidate && candidate->index == index) place = candidate;
    }
    if (!place) {
        gEdTools->message("Can't find hero placeholder for hero %d", index);
        return 0;
    }
    // A carried hero is moved to the placeholder and keeps its own state, while without one the
    // placeholder makes a new hero of the given type.
    CMorvexActor* hero = carriedHero;
    if (hero) {
        CHECK_ACTOR(hero);
        hero->setPosition(place->position(), place->orient);
        hero->location.set = place->location.set;
        if (CMorvexActor* character = actorCast(hero, gTypeCCharacter.hash)) {
            CCharacter* walker = static_cast<CCharacter*>(character);
            if (walker->modelInstance.getMotionList()) walker->modelInstance.setMotion(0, 0.0f);
            // An earlier follow target may have been destroyed with the previous mission, so the
            // hero must not keep it.
            walker->setFollowTarget(nullptr, -1.0f, 1e30f);
        }
    } else {
        hero = place->createHero(heroType);
    }
    gSit->addActor(hero);
    gHeros[index] = hero;
    return 1;
}

int CMorvexMission::createHeros(CMorvexActor* carriedHero) {
    for (CMorvexActor*& hero : gHeros) hero = nullptr;
    gLocalHero = nullptr;
    if (gNetGame.role != 0) {
        gHeroCount = gNetGame.playerCount;
        if (gHeroCount >= MAX_HEROS)
            GTFO("CMorvexMission::createHeros - too many network players for MAX_HERO");
        for (int j = 0; j < gHeroCount; ++j) {
            if (!createOneHero(j, gNetGame.players[j].heroType, nullptr)) return 0;
            if (CHero* hero = asHero(gHeros[j])) {
                // Every network hero gets 1 here; the local one is set back to 0 once
                // setLocalHero() has found it.
                hero->controlType = 1;
                hero->aimMode = gNetGame.players[j].aimMode;
            }
        }
        gLocalHeroIndex = gNetGame.myIndex;
    } else {
        gLocalHeroIndex = 0;
        gHeroCount = 1;
        if (!createOneHero(0, gGame->heroNumber, carriedHero)) return 0;
        if (CHero* hero = asHero(gHeros[0])) hero->aimMode = gGame->aimMode;
    }
    setLocalHero();
    if (CHero* local = asHero(gLocalHero)) local->controlType = 0;
    CMorvexActor* a = firstActor;
    while (a) {
        // Read before the removal, which frees the placeholder and its links.
        CMorvexActor* following = a->next;
        if (asPlaceholder(a)) removeActor(a, 1);
        a = following;
    }
    // The set's list may still point at the placeholders just destroyed.
    buildSetActorList();
    return 1;
}

void CMorvexMission::checkHeroPlaceholders() {
    int heroCount = 0;
    for (CMorvexActor* a = firstActor; a; a = a->next) {
        const CHeroPlaceholder* place = asPlaceholder(a);
        // Index 0 is the one a single-player game looks for, so one such placeholder is enough.
        if (place && place->index == 0) return;
        if (asHero(a)) ++heroCount;
    }
    if (heroCount == 0) {
        gEdTools->message("Warning: mission has no hero placeholders, and no heros.");
        return;
    }
    CPickList heroes;
    for (CMorvexActor* a = firstActor; a; a = a->next)
        if (asHero(a)) heroes.add(a->name);
    const int chosen =
        heroes.run("Mission has no hero placeholders.\n\nSelect a hero to convert into a hero "
                   "placeholder, or\npress ESC to leave mission as is.\n\n(You will not be able "
                   "to play the mission without a hero placeholder.)",
                   -1, 0);
    if (chosen < 0) return;
    // The picked name comes from an actor still in the list, so a failed search can only mean an
    // internal error.
    CMorvexActor* hero = findActor(heroes.get(chosen));
    if (!hero) GTFO("Hell froze finding hero.");
    CMorvexActor* made = createActor("CHeroPlaceholder");
    CHeroPlaceholder* place = static_cast<CHeroPlaceholder*>(made);
    place->index = 0;
    // Location and orientation are copied while the hero still exists; it is destroyed a few lines
    // below.
    place->location = hero->location;
    place->orient = hero->orient;
    place->updateOrientation();
    removeActor(hero, 1);
    assignDefaultName(place);
    addActor(place);
    gEdTools->message(
        "Replaced hero OK.  You will need to save the mission for changes to be perminent.");
}

void CMorvexMission::run() {
    for (;;) {
        if (gHeroCount < 1) GTFO("CMorvexMission::run - hero list empty");
        if (!gLocalHero) GTFO("CMorvexMission::run - no gLocalHero");
        changeSet(gLocalHero->location.set);
        // Emptied before play, so only a mission chosen during this game loop can follow.
        nextMissionName[0] = 0;
        buildActiveSetActorList();
        const int goOn = gGame->gameLoop();
        // The hero survives the clearing and is carried into the next mission.
        CMorvexActor* hero = gLocalHero;
        // Must come before clear(), which destroys every actor still in the list. From here run()
        // owns the hero until createHeros() adds it to the next mission.
        unlinkActor(hero);
        if (CHero* held = asHero(hero)) held->clearHoldState();
        clear();
        const auto endRun = [&] {
            // A hero that is in the list belongs to the mission; one outside it has no other owner
            // and is destroyed here.
            if (!inList(hero)) destroyActor(hero);
            if (gGame->showEndStats) gGame->showMissionStats();
        };
        if (goOn == 0 || nextMissionName[0] == 0) {
            endRun();
            return;
        }
        // Read before load() below, while gSet still describes the set just played. Leaving
        // "hq.geo" skips both the level statistics and the wait for a key.
        const bool fromHq = equalFolded(gSet.geometryName, "hq.geo");
        if (!fromHq) {
            gGame->showLevelStats();
            initLoadScreen(gLevelIndicator, 9, 1, -1);
        } else {
            initLoadScreen(gLevelIndicator, 9, 0, 1);
        }
        // Loading works from a copy because init() empties nextMissionName.
        char next[MISSION_NAME_SIZE];
        copyString(next, sizeof next, nextMissionName);
        load(next, 0);
        // The order matters: prepare() checks the heroes that createHeros() makes, and is not
        // called when that fails.
        if (!createHeros(hero) || !prepare()) {
            endRun();
            return;
        }
        if (!fromHq && gMediumFont) {
            const int y = PRESS_KEY_BASE - gMediumFont->getCharWidth('X');
            gMediumFont->drawTextRight(PRESS_KEY_RIGHT, y, PRESS_KEY_COLOUR, 0,
                                       translate("Press any key to continue..."));
            pagePresent();
            // Keys pressed while loading are thrown away, or waitKey() could return before the
            // player has seen the text.
            flushKeyQueue();
            waitKey();
        }
    }
}

// --- Queries ----------------------------------------------------------------------------------

int CMorvexMission::countDeadEnemies() {
    int count = 0;
    // Counts only enemies still in the list, so one that was removed after its death no longer
    // adds to the result. The cast relies on enemies being characters.
    for (CMorvexActor* a = firstActor; a; a = a->next)
        if (CMorvexActor* enemy = actorCast(a, gTypeCEnemy.hash))
            if (static_cast<CCharacter*>(enemy)->getDeathState() != 0) ++count;
    return count;
}

void CMorvexMission::writeFileList(std::FILE* list, int all) {
    for (CMorvexActor* a = firstActor; a; a = a->next) {
        CHECK_ACTOR(a);
        // With all at 0, heroes, enemies, NPCs and weapons are passed over and the remaining
        // actors still add their files.
        if (!all && (isActorKindOf(a, gTypeCHero.hash) || isActorKindOf(a, gTypeCEnemy.hash) ||
                     isActorKindOf(a, gTypeCNPC.hash) || isActorKindOf(a, gTypeCWeapon.hash)))
            continue;
        a->addFilesToExtractList(list);
    }
}

void CMorvexMission::addToChecksum(uint32_t& crc) {
    // One running value passes through the actors in list order.
    for (CMorvexActor* a = firstActor; a; a = a->next) a->addToChecksum(crc);
}
