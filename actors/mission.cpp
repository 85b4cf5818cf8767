// mission.cpp - the global mission record: reset and unload, and the actor list.
#include "actors/mission.h"

#include <charconv>
#include <cstring>

#include "actors/actor.h"
#include "foundation/debugmem.h"
#include "foundation/standin.h"
#include "foundation/strutil.h"

CMorvexMission gMission;
CMorvexMission* const gSit = &gMission;

// STAND-IN: the mission loader (actors, set list, files) replaces reset and unload, which only
// clear the counts and names of a mission that cannot be loaded yet.
void CMorvexMission::reset() {
    firstActor = nullptr;
    lastActor = nullptr;
    mSetCount = 0;
    mFlags = 0;
    mRootName[0] = 0;
}

void CMorvexMission::unload() {
    CHECK_HEAP();
    while (firstActor) removeActor(firstActor, 1);
    mSetCount = 0;
    mRootName[0] = 0;
    CHECK_HEAP();
}

// STAND-IN: the mission loader replaces load, createHeros, setupActors and writeFileList.
void CMorvexMission::load(const char*, int) { noteStandIn("CMorvexMission::load"); }
void CMorvexMission::createHeros() { noteStandIn("CMorvexMission::createHeros"); }
void CMorvexMission::setupActors() { noteStandIn("CMorvexMission::setupActors"); }
void CMorvexMission::writeFileList(std::FILE*, int) {
    noteStandIn("CMorvexMission::writeFileList");
}

void CMorvexMission::dropActorToFloor(CMorvexActor*) { ++dropActorToFloorCalls; }

void CMorvexMission::placeActorAtMouse(CMorvexActor*) { ++placeActorAtMouseCalls; }

// --- The actor list ---------------------------------------------------------------------------

void CMorvexMission::addActor(CMorvexActor* actor) {
    if (!actor) return;
    CHECK_ACTOR(actor);
    if (actor->name[0] == 0) assignDefaultName(actor);
    actor->prev = lastActor;
    actor->next = nullptr;
    if (lastActor)
        lastActor->next = actor;
    else
        firstActor = actor;
    lastActor = actor;
}

void CMorvexMission::unlinkActor(CMorvexActor* actor) {
    if (!actor) return;
    CHECK_ACTOR(actor);
    CMorvexActor* member = firstActor;
    while (member && member != actor) {
        CHECK_ACTOR(member);
        member = member->next;
    }
    if (!member) return;
    if (actor->prev)
        actor->prev->next = actor->next;
    else
        firstActor = actor->next;
    if (actor->next)
        actor->next->prev = actor->prev;
    else
        lastActor = actor->prev;
    actor->next = nullptr;
    actor->prev = nullptr;
}

void CMorvexMission::removeActor(CMorvexActor* actor, int destroy) {
    unlinkActor(actor);
    if (destroy) destroyActor(actor);
}

int CMorvexMission::countActors() const {
    int count = 0;
    for (const CMorvexActor* a = firstActor; a; a = a->next) ++count;
    return count;
}

CMorvexActor* CMorvexMission::findActor(const char* name) const {
    for (CMorvexActor* a = firstActor; a; a = a->next)
        if (equalFolded(a->name, name)) return a;
    return nullptr;
}

void CMorvexMission::makeUniqueName(char* out, size_t size, const char* prefix) const {
    const size_t prefixLength = std::strlen(prefix);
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
        if (*digits < '0' || *digits > '9' || result.ec != std::errc() || result.ptr != end)
            continue;
        if (number > n) n = number;
    }
    do {
        ++n;
        std::snprintf(out, size, "%s%lld", prefix, static_cast<long long>(n));
    } while (findActor(out));
}

void CMorvexMission::assignDefaultName(CMorvexActor* actor) const {
    const char* className = actor->getTypeName();
    if (className[0] == 'C') ++className;
    makeUniqueName(actor->name, sizeof actor->name, className);
}

// STAND-IN: the mission editor's name check replaces this.
int CMorvexMission::checkActorName(CMorvexActor* owner, const void* newName) {
    const char* text = static_cast<const char*>(newName);
    const size_t length = std::strlen(text);
    if (length == 0 || length > size_t(ACTOR_NAME_MAX)) return 0;
    for (const char* p = text; *p; ++p)
        if (*p <= ' ' || *p > '~' || *p == '"' || *p == '\'' || *p == '{' || *p == '}') return 0;
    const CMorvexActor* other = gSit->findActor(text);
    return other == nullptr || other == owner ? 1 : 0;
}
