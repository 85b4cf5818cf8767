// eventlist.cpp - the event list: raising, stepping, the stored facts and actor specifiers.
#include "actors/eventlist.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "actors/actor.h"
#include "actors/actorclasses.h"
#include "actors/eventcommands.h"
#include "actors/actortype.h"
#include "actors/mission.h"
#include "foundation/console.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "game/game.h"
#include "game/herotable.h"
#include "game/netgame.h"
#include "sets/set.h"
#include "sound/sample.h"

namespace {

// The sentinel whose address is ACTOR_NOT_PRESENT.
char sNotPresentSentinel;

// Turns event text into queued names or immediate commands, and keeps the named facts that go with
// them. Text is split at semicolons and each item goes through execute(), which puts a plain name
// in the pending array; process() makes that array current and empties it. The facts live in
// packed arrays, valid up to their counts, searched without regard to case and closed up on
// removal. A full table goes to GTFO, which the code relies on not to return, while malformed item
// text gives 0 with the error text set.
bool isEventNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
}

// The cast matters: isspace is undefined for negative values, which a plain char above 127 can be.
bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Index of name in an array of names compared without regard to case, or -1.
template <int N>
int findName(const char (*names)[N], int count, const char* name) {
    // A null name counts as not found, so the find methods below accept null.
    if (!name) return -1;
    for (int i = 0; i < count; ++i)
        if (equalFolded(names[i], name)) return i;
    return -1;
}

// Removes entry index of parallel arrays by moving later ones down.
template <typename T>
void removeAt(T* items, int count, int index) {
    // Each entry is copied down before it is itself overwritten: with count 4 and index 1, entry 2
    // goes to 1, then 3 to 2. The caller lowers the count afterwards, once, when all parallel
    // arrays have been closed up with the old count.
    for (int i = index; i + 1 < count; ++i) std::memcpy(&items[i], &items[i + 1], sizeof(T));
}

// The out buffer must hold EVENT_NAME_SIZE bytes. A longer name would be cut silently, so callers
// test the length first.
void copyUpper(char* out, const char* name) {
    int i = 0;
    for (; name[i] && i < EVENT_NAME_SIZE - 1; ++i)
        out[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    out[i] = 0;
}

// Adds or removes an upper-cased name of a name list (persistent events, game flags).
void setNamed(char (*names)[EVENT_NAME_SIZE], int32_t& count, int limit, const char* full,
              const char* name, int on) {
    if (!name || !*name) return;
    if (std::strlen(name) >= EVENT_NAME_SIZE) GTFO("Event name %s too long!", name);
    const int index = findName(names, count, name);
    if (on) {
        // A name already present is left alone, which keeps names unique and lets a repeat succeed
        // even when the table is full.
        if (index >= 0) return;
        if (count >= limit) GTFO("%s", full);
        copyUpper(names[count++], name);
    } else if (index >= 0) {
        removeAt(names, count, index);
        --count;
    }
}

} // namespace

// Only the address has meaning: it differs from null and from every real actor. Compare with it,
// but never read through it, since a single char lies behind it.
CMorvexActor* const ACTOR_NOT_PRESENT = reinterpret_cast<CMorvexActor*>(&sNotPresentSentinel);

CEventList gEventList;

// Only the counts are reset; the array contents stay behind as unused bytes, which
// clearAllButGameFlags() depends on.
void CEventList::init() {
    eventCount = currentEventCount = gameFlagCount = persistentEventCount = 0;
    timerCount = counterCount = actorVariableCount = sfxCount = 0;
    mCheckOnly = false;
    mErrorText[0] = 0;
}

// Putting the count back is enough to restore the flags, because init() leaves the names
// themselves in place.
void CEventList::clearAllButGameFlags() {
    const int32_t flags = gameFlagCount;
    init();
    gameFlagCount = flags;
}

// The constant 0 lets a caller record the message and report failure in one return statement. Text
// longer than the buffer is cut.
int CEventList::setError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(mErrorText, sizeof mErrorText, format, args);
    va_end(args);
    return 0;
}

// Sets end to the semicolon or the terminator before anything can fail, so the caller can step
// past a bad item. For "door_open ; x" the semicolon is at 10 and trimming the blank leaves 9
// characters. Semicolons split even inside parentheses.
int CEventList::runItem(const char* p, const char** end) {
    *end = std::strchr(p, ';');
    if (!*end) *end = p + std::strlen(p);
    size_t length = static_cast<size_t>(*end - p);
    while (length > 0 && isBlank(p[length - 1])) --length;
    char item[EVENT_ITEM_SIZE];
    if (length >= sizeof item)
        return setError("Event list item too long (more than %d characters): %.40s...",
                        EVENT_ITEM_SIZE - 1, p);
    std::memcpy(item, p, length);
    item[length] = 0;
    // An item with nothing in it, as between the semicolons of "a;;b", counts as success.
    return length == 0 ? 1 : execute(item);
}

// Null text is treated as empty. A failing item is printed to the console and the loop goes on
// with the next one, so one bad item does not block those after it.
int CEventList::raiseEventList(const char* text) {
    mCheckOnly = false;
    const char* p = text ? text : "";
    for (;;) {
        while (isBlank(*p)) ++p;
        if (!*p) return 1;
        const char* end;
        const int ok = runItem(p, &end);
        // Steps over a semicolon but stays on a terminator, so the next pass ends there instead of
        // reading past the string.
        p = *end ? end + 1 : end;
        if (!ok) {
            if (mCheckOnly) return 0;
            consolePrintf(gConsole, "%s\n", mErrorText);
        }
    }
}

// Stops at the first failing item and returns its message, or null if all pass. The message is the
// list's own buffer, so it must be used before another item runs.
const char* CEventList::checkEventList(const char* text) {
    if (!text || !*text) return nullptr;
    // raiseEventList clears the mode at its start; the check runs its loop in check-only mode.
    mErrorText[0] = 0;
    const char* p = text;
    for (;;) {
        while (isBlank(*p)) ++p;
        if (!*p) return nullptr;
        const char* end;
        // The mode is switched on around each single item, so both ways out of the loop leave it
        // off.
        mCheckOnly = true;
        const int ok = runItem(p, &end);
        mCheckOnly = false;
        if (!ok) return mErrorText;
        p = *end ? end + 1 : end;
    }
}

int CEventList::execute(const char* item) {
    mErrorText[0] = 0;
    if (!item || !*item || equalFolded(item, "none")) return 1;
    // One leading dot is dropped, so ".alarm" and "alarm" raise the same event.
    if (*item == '.') ++item;
    if (std::strchr(item, '(')) return runEventCommand(*this, item);
    // A name raised twice before process() is queued once.
    if (isPendingEvent(item)) return 1;
    if (std::strlen(item) > EVENT_NAME_SIZE - 1) return setError("Event name %s is too long", item);
    if (eventCount >= MAX_EVENTS) GTFO("Too many events");
    char* slot = events[eventCount];
    // Filling the slot does not queue the name; only raising eventCount below does. After an
    // invalid name or a check-only run, the next name simply overwrites it.
    copyUpper(slot, item);
    for (const char* c = item; *c; ++c)
        if (!isEventNameChar(*c)) return setError("Event name %s is not valid", item);
    if (!mCheckOnly) ++eventCount;
    return 1;
}

// Replaces the current events with the pending ones, so a name raised now becomes current at the
// next call and lasts until the one after. Timers then lose the frame time; one that runs out is
// just removed, and no event is raised for it here.
void CEventList::process() {
    currentEventCount = eventCount;
    std::memcpy(currentEvents, events, sizeof(events[0]) * static_cast<size_t>(eventCount));
    eventCount = 0;
    const float step = gGame->getFrameTime();
    for (int i = 0; i < timerCount;) {
        timerTimes[i] -= step;
        if (timerTimes[i] <= 0.0f) {
            // The index stays put after a removal, because the next timer has moved into this slot
            // and still has to be counted down.
            removeAt(timerNames, timerCount, i);
            removeAt(timerTimes, timerCount, i);
            --timerCount;
        } else {
            ++i;
        }
    }
}

void CEventList::setPersistentEvent(const char* name, int on) {
    setNamed(persistentEvents, persistentEventCount, MAX_PERSISTENT_EVENTS,
             "Too many persistent events!", name, on);
}

void CEventList::setGameFlag(const char* name, int on) {
    setNamed(gameFlags, gameFlagCount, MAX_GAME_FLAGS, "Too many game flags!", name, on);
}

void CEventList::clearGameFlags() { gameFlagCount = 0; }

// A positive time starts the timer or replaces its remaining time; zero removes it.
void CEventList::setTimerEvent(const char* name, float seconds) {
    // NaN and infinity must be kept out: neither would ever compare as run out in process(), so
    // the timer would never leave the table.
    if (!std::isfinite(seconds) || seconds < 0.0f)
        GTFO("CEventList::setTimerEvent - invalid duration for %s: %f", name ? name : "",
             static_cast<double>(seconds));
    if (!name || !*name) return;
    const int index = findTimer(name);
    if (index >= 0) {
        if (seconds <= 0.0f) {
            removeAt(timerNames, timerCount, index);
            removeAt(timerTimes, timerCount, index);
            --timerCount;
        } else {
            timerTimes[index] = seconds;
        }
        return;
    }
    // Clearing an unknown timer does nothing, and is settled before the limit test so that a full
    // table does not matter.
    if (seconds <= 0.0f) return;
    if (timerCount >= MAX_TIMERS) GTFO("CEventList::setTimerEvent - too many timers!");
    if (std::strlen(name) >= EVENT_NAME_SIZE)
        GTFO("CEventList::setTimerEvent - timer name %s is too long - max %d characters", name,
             EVENT_NAME_SIZE - 1);
    copyString(timerNames[timerCount], EVENT_NAME_SIZE, name);
    timerTimes[timerCount++] = seconds;
}

// Zero is stored as absence: setting a counter to 0 frees its entry, and getCounter() gives 0 for
// any name it cannot find. A stored value is therefore never 0.
void CEventList::setCounter(const char* name, int32_t value) {
    if (!name || !*name) return;
    if (std::strlen(name) >= EVENT_NAME_SIZE)
        GTFO("CEventList::setCounter - counter name %s is too long - max %d characters", name,
             EVENT_NAME_SIZE - 1);
    const int index = findCounter(name);
    if (index >= 0) {
        if (value == 0) {
            removeAt(counterNames, counterCount, index);
            removeAt(counterValues, counterCount, index);
            --counterCount;
        } else {
            counterValues[index] = value;
        }
        return;
    }
    if (value == 0) return;
    if (counterCount >= MAX_COUNTERS) GTFO("CEventList::setCounter - too many counters!");
    copyString(counterNames[counterCount], EVENT_NAME_SIZE, name);
    counterValues[counterCount++] = value;
}

int32_t CEventList::getCounter(const char* name) const {
    const int index = findCounter(name);
    return index >= 0 ? counterValues[index] : 0;
}

// Keeps the actor's name rather than its pointer, so no pointer is left dangling when the actor
// goes away; the name is looked up again at each use. A null actor removes the variable.
void CEventList::setActorVariable(const char* variable, CMorvexActor* actor) {
    if (!variable || !*variable) return;
    // An unnamed actor is refused because findActorVariable() could not find it again by name.
    if (actor && !actor->name[0])
        GTFO("Tried to assign actor var %s an actor of type %s with no name", variable,
             actor->getActorType()->name);
    if (std::strlen(variable) >= ACTOR_VARIABLE_NAME_SIZE)
        GTFO("CEventList::setActorVariable - variable name %s is too long - max %d characters",
             variable, ACTOR_VARIABLE_NAME_SIZE - 1);
    if (actor && std::strlen(actor->name) >= ACTOR_VARIABLE_NAME_SIZE)
        GTFO("CEventList::setActorVariable - actor name %s is too long - max %d characters",
             actor->name, ACTOR_VARIABLE_NAME_SIZE - 1);
    const int index = findActorVariableIndex(variable);
    if (index < 0) {
        if (!actor) return;
        if (actorVariableCount >= MAX_ACTOR_VARIABLES)
            GTFO("CEventList::setActorVariable - already too many actor variables.  Max is %d.",
                 MAX_ACTOR_VARIABLES);
        copyString(actorVariableNames[actorVariableCount], ACTOR_VARIABLE_NAME_SIZE, variable);
        copyString(actorVariableActors[actorVariableCount], ACTOR_VARIABLE_NAME_SIZE, actor->name);
        ++actorVariableCount;
    } else if (!actor) {
        removeAt(actorVariableNames, actorVariableCount, index);
        removeAt(actorVariableActors, actorVariableCount, index);
        --actorVariableCount;
    } else {
        copyString(actorVariableNames[index], ACTOR_VARIABLE_NAME_SIZE, variable);
        copyString(actorVariableActors[index], ACTOR_VARIABLE_NAME_SIZE, actor->name);
    }
}

// Null means either that the variable is not set or that the set holds no actor of the stored name
// now. With duplicate names the first in the set wins.
CMorvexActor* CEventList::findActorVariable(const char* variable) const {
    const int index = findActorVariableIndex(variable);
    if (index < 0) return nullptr;
    for (int i = 0; i < gSet.actors.count; ++i) {
        CMorvexActor* actor = gSet.actors.actors[i];
        if (actor && equalFolded(actor->name, actorVariableActors[index])) return actor;
    }
    return nullptr;
}

// Asks for each sound's position and sample. A record stays only if the position is not negative
// and the sample can be read; otherwise the next record moves into its slot and is examined at the
// same index.
void CEventList::purgeSounds() {
    for (int i = 0; i < sfxCount;) {
        SSfxHandleRecord& record = sfx[i];
        record.position = getSfxPlaybackPos(record.handle, SFX_POS_SECONDS);
        SampleInfo info;
        bool keep = record.position >= 0.0 && getSfxSampleInfo(record.handle, &info);
        if (keep) copyString(record.sampleName, sizeof record.sampleName, info.name);
        if (keep) {
            ++i;
        } else {
            removeAt(sfx, sfxCount, i);
            --sfxCount;
        }
    }
}

void CEventList::setSfxHandle(const char* name, SfxHandle handle) {
    if (!name) return;
    // Purging first gives the slots of ended sounds back before the limit is tested.
    purgeSounds();
    if (std::strlen(name) >= SFX_HANDLE_NAME_SIZE)
        GTFO("CEventList::setSfxHandle - sfx handle name %s is too long - max %d characters", name,
             SFX_HANDLE_NAME_SIZE - 1);
    int index = findSfxHandle(name);
    if (index < 0) {
        if (sfxCount >= MAX_SFX_HANDLES) GTFO("CEventList::setSfxHandle - too many sfx!");
        index = sfxCount++;
        // Clears what a removed record may have left in the slot.
        sfx[index] = SSfxHandleRecord{};
    }
    copyString(sfx[index].name, SFX_HANDLE_NAME_SIZE, name);
    sfx[index].handle = handle;
    // This second purge fills in the new record's position and sample name, which restartSounds()
    // needs, and drops the record at once if its handle is not playing.
    purgeSounds();
}

// Gives 0 both for an unknown name and for a sound that has ended, since the purge removes the
// latter before the search.
SfxHandle CEventList::getSfxHandle(const char* name) {
    purgeSounds();
    const int index = findSfxHandle(name);
    return index >= 0 ? sfx[index].handle : 0;
}

// Starts each sound again from the sample name and position saved by the last purge, and stores
// the new handle. Do not purge beforehand: records with dead handles would be removed before they
// could be restarted.
void CEventList::restartSounds() {
    for (int i = 0; i < sfxCount; ++i) {
        pushSfxOptions();
        setNextSfxStartPos(sfx[i].position, SFX_POS_SECONDS);
        addNextSfxFlags(1);
        sfx[i].handle = startSfx(sfx[i].sampleName);
        popSfxOptions();
    }
    // Drops the sounds that did not start and refreshes the rest.
    purgeSounds();
}

// Has its own loop because these names sit inside records, not in the plain name array that
// findName() takes.
int CEventList::findSfxHandle(const char* name) const {
    if (!name) return -1;
    for (int i = 0; i < sfxCount; ++i)
        if (equalFolded(sfx[i].name, name)) return i;
    return -1;
}

int CEventList::findPersistentEvent(const char* name) const {
    return findName(persistentEvents, persistentEventCount, name);
}
int CEventList::findGameFlag(const char* name) const {
    return findName(gameFlags, gameFlagCount, name);
}
int CEventList::findTimer(const char* name) const { return findName(timerNames, timerCount, name); }
int CEventList::findCounter(const char* name) const {
    return findName(counterNames, counterCount, name);
}
int CEventList::findActorVariableIndex(const char* name) const {
    return findName(actorVariableNames, actorVariableCount, name);
}
// Tests the events moved over by the last process(); isPendingEvent() tests those raised since.
bool CEventList::isCurrentEvent(const char* name) const {
    return findName(currentEvents, currentEventCount, name) >= 0;
}
bool CEventList::isPendingEvent(const char* name) const {
    return findName(events, eventCount, name) >= 0;
}

// Has three outcomes: an actor, null with the error text set for a bad specifier, or
// ACTOR_NOT_PRESENT for a valid one that has no fitting actor now. Callers must test for both
// special values before using the pointer.
CMorvexActor* resolveActorArgument(const char* text, SActorType* requiredClass,
                                   const char* requiredName) {
    if (!text || !*text) {
        gEventList.setError("Must specify actor name");
        return nullptr;
    }
    CMorvexActor* actor = nullptr;
    const bool variable = text[0] == '@';
    if (variable) {
        // The '@' is part of the variable's name, so the whole text is looked up, and
        // setActorVariable() must have been given it with the sign.
        actor = gEventList.findActorVariable(text);
        if (!actor) return ACTOR_NOT_PRESENT;
    } else if (std::strcmp(text, "$") == 0) {
        if (gNetGame.role != 0) {
            gEventList.setError("Can't use '$' actor specifier in multi-player");
            return nullptr;
        }
        if (gLocalHeroIndex < 0 || !gLocalHero) return ACTOR_NOT_PRESENT;
        actor = gLocalHero;
    } else {
        actor = gSit->findActor(text);
        if (!actor) {
            gEventList.setError("Actor \"%s\" does not exist.", text);
            return nullptr;
        }
    }
    if (requiredClass && !isActorKindOf(actor, requiredClass->hash)) {
        // What a variable refers to can change during play, so a wrong kind counts as not present;
        // for an actor named directly it is an error.
        if (variable) return ACTOR_NOT_PRESENT;
        gEventList.setError(
            "Actor \"%s\" is of type %s, this command requires an actor of type %s.", text,
            actor->getActorType()->name, requiredName);
        return nullptr;
    }
    return actor;
}

// Accepts "{x, y, z}" or an actor specifier. Returns 1 with out set, 0 if the actor is not
// present, or -1 with the error text set; out is untouched unless the result is 1.
int parseVectorArgument(const char* text, const char*& cursor, CVector& out) {
    (void)text;
    float x = 0, y = 0, z = 0;
    int used = 0;
    // sscanf returns 3 even if the closing brace is missing, but then %n is not reached and used
    // stays 0. The shortest full match, "{1,2,3}", is 7 characters.
    if (std::sscanf(cursor, " { %f, %f, %f }%n", &x, &y, &z, &used) == 3 && used >= 7) {
        out = CVector(x, y, z);
        cursor += used;
        return 1;
    }
    char name[EVENT_ITEM_SIZE];
    used = 0;
    if (std::sscanf(cursor, " %99[^ ,(){}]%n", name, &used) != 1 || used == 0) {
        gEventList.setError("Error parsing vector location");
        return -1;
    }
    CMorvexActor* actor = resolveActorArgument(name, &gTypeCMorvexActor, "CMorvexActor");
    if (!actor) return -1;
    // Moves on even when the actor is not present, so the caller can still parse the arguments
    // that follow.
    cursor += used;
    if (actor == ACTOR_NOT_PRESENT) return 0;
    out = actor->position();
    return 1;
}

// Copies the text between matching parentheses and leaves the cursor after them and any blanks; on
// failure the cursor does not move. For "(a(b)c) x" the inner pair takes depth to 1 and back to 0,
// the last parenthesis ends the loop, out is "a(b)c" and the cursor is at x.
int parseParenthesizedArgument(const char*& cursor, char* out, int capacity) {
    const char* p = cursor;
    while (isBlank(*p)) ++p;
    if (*p != '(') return gEventList.setError("No opening parenthesis");
    ++p;
    while (isBlank(*p)) ++p;
    const char* start = p;
    int depth = 0;
    for (;; ++p) {
        if (!*p) return gEventList.setError("Can't find closing parenthesis");
        if (*p == '(') ++depth;
        if (*p == ')') {
            if (depth == 0) break;
            --depth;
        }
    }
    const long length = p - start;
    // A length equal to the capacity is refused too, as the terminator needs a byte.
    if (length >= capacity) return gEventList.setError("Argument too long");
    std::memcpy(out, start, static_cast<size_t>(length));
    out[length] = 0;
    ++p;
    while (isBlank(*p)) ++p;
    cursor = p;
    return 1;
}
