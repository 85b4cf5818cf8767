// eventlist.h - CEventList, the game's blackboard of named facts: one-frame events (raised in one
// step, seen by conditions in the next), persistent events, game flags, running timers, integer
// counters and actor variables (names bound to actors by the actor's name). One instance,
// gEventList, a static object of fixed arrays that lives for the whole run.
//
// Names compare without regard to case (ASCII letters); events, persistent events and game flags
// are stored in upper case, the rest as given. Exceeding a limit is fatal (texts below and in
// the .cpp). Parse errors set the list's error text and make the item or condition fail.
// Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>

#include "sound/sfx.h"

class CMorvexActor;
struct SActorType;
class CVector;

constexpr int EVENT_NAME_SIZE = 32; // 31 characters
constexpr int MAX_EVENTS = 100;     // pending (and current) events per step
constexpr int MAX_GAME_FLAGS = 10;  // game flags in use (storage for 100)
constexpr int GAME_FLAG_STORAGE = 100;
constexpr int MAX_PERSISTENT_EVENTS = 100;
constexpr int MAX_TIMERS = 10;
constexpr int MAX_COUNTERS = 10;
constexpr int MAX_ACTOR_VARIABLES = 25;
constexpr int ACTOR_VARIABLE_NAME_SIZE = 31; // variable and actor names: 30 characters
constexpr int EVENT_ITEM_SIZE = 100;         // one item of an event list: 99 characters
constexpr int EVENT_ERROR_SIZE = 512;
constexpr int MAX_SFX_HANDLES = 20;
constexpr int SFX_HANDLE_NAME_SIZE = 20; // 19 characters
constexpr int SFX_SAMPLE_NAME_SIZE = 256;

// A playing sound remembered under a name; the sample name and position are refreshed whenever
// the list is tidied. Never saved.
struct SSfxHandleRecord {
    SfxHandle handle;
    char name[SFX_HANDLE_NAME_SIZE];
    char sampleName[SFX_SAMPLE_NAME_SIZE];
    double position; // seconds
};

// The actor specifier that names nobody at the moment (an unbound "@" variable, no local hero):
// commands that meet it skip their effect, conditions are false. The address of a sentinel that
// no actor can have; it is never stored in a file.
extern CMorvexActor* const ACTOR_NOT_PRESENT;

class CEventList {
public:
    CEventList() { init(); }

    // All counts 0.
    void init();
    // Empties everything but the game flags (a mission run is prepared, a saved game loaded).
    void clearAllButGameFlags();

    // Raises each event or carries out each command of a ";"-separated list; a failing item is
    // written with a line feed to the debug console and skipped. Returns 1.
    int raiseEventList(const char* text);
    // Syntax check without effects: null when correct (an empty text is), else the error text.
    const char* checkEventList(const char* text);
    // One item: 1 on success, 0 with the error text set.
    int execute(const char* item);
    // Truth of a condition; an error is written with a line feed to the debug console and gives
    // false. Null, empty and "none" (any case) are false.
    bool testCondition(const char* text);
    // Syntax check of a condition (a full evaluation in check-only mode): null or the error text.
    const char* checkCondition(const char* text);

    // Once per simulation step: current events := pending events, pending emptied, timers counted
    // down by the game's frame time and removed at 0 or below.
    void process();

    void setPersistentEvent(const char* name, int on);
    void setGameFlag(const char* name, int on);
    void clearGameFlags();
    // Starts, restarts or (seconds <= 0) stops a timer; negative seconds and a duration that is
    // not a finite number are fatal.
    void setTimerEvent(const char* name, float seconds);
    // Sets a counter; 0 removes it. A name of 32 or more characters is fatal.
    void setCounter(const char* name, int32_t value);
    int32_t getCounter(const char* name) const;
    // Binds, rebinds or (null) unbinds a variable to the actor's name.
    void setActorVariable(const char* variable, CMorvexActor* actor);
    // The bound actor when one of that name is in the current set's actor list, else null.
    CMorvexActor* findActorVariable(const char* variable) const;

    // Remembers a playing sound under a name (fatal: a 21st record, a name of 20 or more).
    void setSfxHandle(const char* name, SfxHandle handle);
    // The handle, or 0 when there is no record of that name or the sound has ended.
    SfxHandle getSfxHandle(const char* name);
    // Drops records of sounds that have ended; refreshes sample names and positions.
    void purgeSounds();
    // Starts every remembered sound again at its stored position and stores the new handles.
    void restartSounds();
    int findSfxHandle(const char* name) const;

    // The debug overlay: one line per entry in the small font at the left screen edge, from row
    // 44, 11 rows apart: game flags, persistent events, timers, current events, counters, actor
    // variables, then (after a purge) sound handles.
    void drawDebug();

    // The saved-game block: version 5 text with a label line before each part; sound handles
    // are not saved. loadState empties all but the game flags and reads versions 1 to 5 (parts
    // newer than the version are left empty; game flags as they were). A newer version, a
    // damaged line, a count beyond a limit or a name too long for its field is fatal, naming the
    // cause. Lines may end in CRLF.
    void saveState(std::FILE* file) const;
    void loadState(std::FILE* file);

    // Index of the first entry whose name matches without regard to case, or -1.
    int findPersistentEvent(const char* name) const;
    int findGameFlag(const char* name) const;
    int findTimer(const char* name) const;
    int findCounter(const char* name) const;
    int findActorVariableIndex(const char* name) const;
    bool isCurrentEvent(const char* name) const;
    bool isPendingEvent(const char* name) const;

    const char* errorText() const { return mErrorText; }
    // Sets the error text (printf form); returns 0 for the caller's failure result.
    int setError(const char* format, ...);
    // Runs the item that starts at p (no leading blanks) and ends before the next ';' or the end
    // of the text, trailing blanks dropped; *end is set to that ';' or end. An empty item
    // succeeds; one of EVENT_ITEM_SIZE characters or more fails with the too-long error.
    int runItem(const char* p, const char** end);
    bool checkOnly() const { return mCheckOnly; }

    // The stored state, in this order.
    int32_t eventCount;
    char events[MAX_EVENTS][EVENT_NAME_SIZE];
    int32_t currentEventCount;
    char currentEvents[MAX_EVENTS][EVENT_NAME_SIZE];
    int32_t gameFlagCount;
    char gameFlags[GAME_FLAG_STORAGE][EVENT_NAME_SIZE];
    int32_t persistentEventCount;
    char persistentEvents[MAX_PERSISTENT_EVENTS][EVENT_NAME_SIZE];
    int32_t timerCount;
    char timerNames[MAX_TIMERS][EVENT_NAME_SIZE];
    float timerTimes[MAX_TIMERS];
    int32_t counterCount;
    char counterNames[MAX_COUNTERS][EVENT_NAME_SIZE];
    int32_t counterValues[MAX_COUNTERS];
    int32_t actorVariableCount;
    char actorVariableNames[MAX_ACTOR_VARIABLES][ACTOR_VARIABLE_NAME_SIZE];
    char actorVariableActors[MAX_ACTOR_VARIABLES][ACTOR_VARIABLE_NAME_SIZE];
    int32_t sfxCount;
    SSfxHandleRecord sfx[MAX_SFX_HANDLES];

private:
    bool mCheckOnly = false;
    char mErrorText[EVENT_ERROR_SIZE];
};

extern CEventList gEventList;

// An actor of the required class (or derived) named by text: "@var" an actor variable, "$" the
// local hero, else an actor of the mission. Null on an error (error text set), or
// ACTOR_NOT_PRESENT. requiredName is the class name quoted in the error.
CMorvexActor* resolveActorArgument(const char* text, SActorType* requiredClass,
                                   const char* requiredName);
// Reads a location at cursor: " { x, y, z }" or an actor specifier whose position is taken.
// 1 with out set and cursor advanced; 0 for ACTOR_NOT_PRESENT (cursor advanced); -1 on an error.
int parseVectorArgument(const char* text, const char*& cursor, CVector& out);
// "(" argument ")" with nesting; out gets the argument less its leading white space (capacity
// bytes, an argument of capacity characters or more fails); cursor ends past ")" and blanks.
// 1 on success, 0 with the error text set.
int parseParenthesizedArgument(const char*& cursor, char* out, int capacity);
