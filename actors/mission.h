// mission.h - the mission record: every actor of the running level (in all its sets) in one
// doubly linked list through each actor's next and prev, the set files the level uses, its root
// name (which also names its script), the pending deletions and hero move, and the mission file
// (.msn text in the data folder "world") that holds it all. One record exists for the whole
// program, gMission, reached through gSit; the hero table (game/herotable.h) is kept with it.
//
// Failures: the fatal texts of the mission and its file are reported with this module's file
// and line; a file the reader refuses for a limit of ours (more than 4 sets, a name too long for
// its field, a set or root name that is not a plain content name) stops with its reason
// (foundation/failreason.h) and "CMorvexMission::load - bad mission file %s". The message boxes
// of prepare, createOneHero and checkHeroPlaceholders are recoverable. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "actors/actor.h"
#include "actors/propertylist.h"

constexpr int MISSION_NAME_SIZE = 256;
constexpr int MAX_MISSION_SETS = 4;
constexpr int MAX_MISSION_ACTORS = 2000; // actors (with inventories) a mission file may hold
constexpr int MISSION_FILE_VERSION = 7;
constexpr int MISSION_ACTOR_VERSION = 4;
constexpr int MISSION_EDITOR_WORDS = 11;

class CIniFile;
class CScript;

// One pending deletion: the actor, and whether it is destroyed (1) or only unlinked (0).
struct SPendingDeletion {
    CMorvexActor* actor;
    int32_t destroy;
};

class CMorvexMission {
public:
    // --- Life ---------------------------------------------------------------------------------
    // The construction values: not editing, empty list, no teleport, empty root name, nothing
    // pending, version -1; nextMissionName emptied. Frees nothing.
    void init();
    // Heap check, deleteAllActors, no sets, empty root name, nothing being read, heap check.
    void release();
    void clear();

    // --- The mission file ---------------------------------------------------------------------
    // Reads world\<path> (loading-screen step "Loading mission"), then checkHeroPlaceholders.
    // keepWorld 0 frees the world caches first (resetWorld). Fatal when the file does not open.
    void load(const char* path, int keepWorld);
    // Writes world\<path> through a temporary file: a failed save keeps the old file and stops
    // with "CMorvexMission::save - Unable to open file".
    void save(const char* path);
    // The file's body on an open text stream (see the file format in mission.cpp).
    void saveBody(std::FILE* file);
    void loadBody(std::FILE* file, int keepWorld);
    // While a hero's block is read: the next inventory actor, whose name must be `name`
    // (without regard to case); the one after it becomes next.
    CMorvexActor* getNextLoadedInventoryActor(const char* name);

    // --- The actor list -----------------------------------------------------------------------
    // Appends the actor (null is ignored); one with an empty name first gets assignDefaultName.
    void addActor(CMorvexActor* actor);
    // Takes the actor out of the list and clears its links (null is ignored); an actor that is
    // not in the list is left alone. Validates the actor and every member passed.
    void unlinkActor(CMorvexActor* actor);
    // unlinkActor, then destroyActor when destroy is non-zero; an actor to be destroyed is first
    // offered to every other actor's actorDeleted.
    void removeActor(CMorvexActor* actor, int destroy);
    // Removes and destroys every actor in list order (none is offered to the others'
    // actorDeleted: they all go); the set's lists emptied, no heroes, not prepared, the set's
    // obstacles cleared, no pending deletion.
    void deleteAllActors();
    int countActors() const;
    // The first actor whose name equals name without regard to case, or null. While a file's
    // actor blocks are read it answers from the name index (below), else it walks the list.
    CMorvexActor* findActor(const char* name) const;
    // The name index of a file being read (actors/missionfile.cpp): each name of the list,
    // folded as findActor compares, with its first actor in list order. indexActorNames builds
    // it and turns it on; addActor adds to it; forgetActorNames (also when an actor leaves the
    // list or its block renames it) turns it off.
    void indexActorNames();
    void forgetActorNames();
    // "<prefix><n>" (into out, size bytes) with n one more than the largest number that follows
    // the prefix (compared without regard to case) in an actor's name, 0 when none, raised
    // until no actor has the name.
    void makeUniqueName(char* out, size_t size, const char* prefix) const;
    // Names the actor by makeUniqueName with its class name less a leading "C".
    void assignDefaultName(CMorvexActor* actor) const;
    // The mission editor's check of a new name for owner (newName: the text): non-zero when it
    // is accepted: 1 to 29 printable characters, no blanks, quotes or braces, and no other actor
    // of the mission has it.
    // STAND-IN: the mission editor's name check (with its message) replaces this.
    static int checkActorName(CMorvexActor* owner, const void* newName);

    // --- Sets and steps -----------------------------------------------------------------------
    // Heap check; loading-screen step "Setting up actors" (redrawn after a quarter, a half and
    // three quarters); every actor's setup in list order; actorsPrepared 1; heap check.
    void setupActors();
    // The set's actor list: the actors of currentSet in list order (every one, or only the
    // created ones, deciding undecided ones), then its collision and class lists. A 2001st
    // actor is fatal.
    void buildSetActorList();
    void buildActiveSetActorList();
    // Loads set `index` into gSet (nothing when it is current), fills its list, sets the actors
    // up when not prepared, and lets the set's actors add their obstacles.
    void changeSet(int index);
    // The hero moves there at the end of the step.
    void requestTeleport(const SLocation4D& location);
    // Queues the actor (validated) for deletion at the end of the step; the queue has no limit.
    void markActorToDelete(CMorvexActor* actor, int destroy);
    // The end of a simulation step: pending deletions in queue order (a destroyed actor is first
    // forgotten by the other actors and the script), the active list, the
    // pending teleport (with the set change screen when it leaves the set).
    void process();
    // A one-set mission of setName, entered at once (the editor's new mission).
    void createFromSet(const char* setName);
    void setNextMission(const char* name);
    // Loads rootName.scr into the script; its result.
    int loadScript(int skipCheck);
    // Frees the texture cache and every keyframed model, deformable model and skeleton.
    void resetWorld();
    // Readies a run (heroes present, actors set up, set entered, script loaded and started);
    // 1 when the mission can run, 0 after a message box.
    int prepare();

    // --- Heroes -------------------------------------------------------------------------------
    // Hero `index` from the first placeholder of that index: carriedHero moved there, else a new
    // hero of heroType; 1, or 0 after the box "Can't find hero placeholder for hero %d".
    int createOneHero(int index, int heroType, CMorvexActor* carriedHero);
    // The heroes of the loaded mission (one per network player, else one); the placeholders
    // are removed. 1, or 0 when one hero cannot be created.
    int createHeros(CMorvexActor* carriedHero = nullptr);
    // After a load: offers to turn a hero into a placeholder when no placeholder has index 0.
    void checkHeroPlaceholders();
    // Plays this mission and every next one the script chains to.
    void run();

    // --- Queries ------------------------------------------------------------------------------
    // Enemies whose death state is non-zero.
    int countDeadEnemies();
    // Every actor's files (all 0: none of the heroes, enemies, NPCs and weapons) to the list.
    void writeFileList(std::FILE* list, int all);
    void addToChecksum(uint32_t& crc);

    // The mission editor's options in the section "Editor" of the settings file (see
    // actors/editoroptions.h): reading first sets renderSky 0, renderWater 0, fullLight 1 and
    // disableMouseHitOnBarriers 0, then reads the six keys; an absent key leaves the value.
    void readEditorOptions(CIniFile& ini);
    void writeEditorOptions(CIniFile& ini);

    // The mission editor's placing of an actor: down onto the floor under it, and to the world
    // point under the mouse cursor.
    // STAND-IN: the mission editor replaces these two; until then they only count their calls.
    void dropActorToFloor(CMorvexActor* actor);
    void placeActorAtMouse(CMorvexActor* actor);
    int32_t dropActorToFloorCalls = 0;
    int32_t placeActorAtMouseCalls = 0;
    // The mission editor's actor chooser for a property (prompt: the list's heading): a pick list
    // of the mission's actors whose class matches classExpression (null or "": any), in list
    // order, with "(none)" after them when allowNone is 1, starting on *reference. A choice that
    // validate (when given) refuses brings the list back; an accepted one is stored in
    // *reference and gives 1; Escape gives 0 and leaves it. flags: unused. Defined by the
    // mission editor (editors/missions/actorchooser.cpp).
    // STAND-IN: the mission editor's chooser (its own list of the mission's actors) replaces this.
    int chooseActor(CMorvexActor* owner, const char* prompt, CMorvexActor** reference,
                    int allowNone, const char* classExpression, PropertyValidate validate,
                    int flags);
    // The mission editor's operations for the script editor: select the actor for editing; play
    // a sound name for preview; add the cross-reference records of every actor's condition,
    // event-list and actor-name properties to the script's (CScript::xrefTestedEvents,
    // xrefRaisedEvents, addXRef).
    // STAND-IN: the mission editor replaces these three; until then saveUndo only selects the
    // actor, playSound is silent (it counts its calls) and no actor adds records.
    void saveUndo(CMorvexActor* actor);
    void playSound(const char* name);
    void buildEventXRef();
    int32_t playSoundCalls = 0;
    // Removes the script's cross-reference record at index; fatal
    // "CMorvexMission::removeEventXRef - invalid index" outside the records.
    void removeEventXRef(CScript* script, int index);
    // The mission editor's selected actor (null: none).
    // STAND-IN: the mission editor keeps its selection; until then nothing selects an actor.
    CMorvexActor* selectedActor = nullptr;

    // Mission editor options held by the mission: draw the sky, draw the water, full lighting
    // in the static view (flags).
    int32_t renderSky = 0;
    int32_t renderWater = 0;
    int32_t fullLight = 0;

    // --- The record, in this order ------------------------------------------------------------
    int32_t currentSet = -1;      // index in setNames of the set in gSet; -1: none entered yet
    int32_t editing = 0;          // 1 while the mission editor runs
    int32_t version = -1;         // of the file last read; 7 after writing
    int32_t readingInventory = 0; // 1 while a file with inventories is read
    int32_t editorState[MISSION_EDITOR_WORDS] = {}; // the mission editor's own words
    int32_t importing = 0;  // a read stops after the actor blocks (the editor's merge)
    int32_t editorMode = 0; // a state word of the mission editor
    char rootName[MISSION_NAME_SIZE] = {};
    int32_t setCount = 0; // 0..MAX_MISSION_SETS
    char setNames[MAX_MISSION_SETS][MISSION_NAME_SIZE] = {};
    CMorvexActor* firstActor = nullptr;
    CMorvexActor* lastActor = nullptr;
    SLocation4D teleport = {0, 0, 0, -1}; // pending hero move; set -1 when none
    int32_t deleteCount = 0;              // deleteQueue's length
    std::vector<SPendingDeletion> deleteQueue;
    int32_t actorsPrepared = 0;
    CMorvexActor* nextInventoryActor = nullptr;
    int32_t actorTableCount = 0; // the actors in file order while a file is read or written
    CMorvexActor* actorTable[MAX_MISSION_ACTORS] = {};

private:
    // Appends to actorTable; a 2001st entry is fatal.
    void tableAdd(CMorvexActor* actor);
    // The name index's answer (the index is on), and its entry for an actor added to the list.
    CMorvexActor* findIndexed(const char* name) const;
    void indexActor(CMorvexActor* actor);
    // The index's table: open addressing over the folded names, a slot without an actor free;
    // at most half of its slots in use.
    struct SNameSlot {
        CMorvexActor* actor;
        uint32_t hash;
        char key[ACTOR_NAME_SIZE]; // the folded name
    };
    void growNameIndex(size_t capacity);
    std::vector<SNameSlot> mNameSlots; // a power of two of them, or none
    size_t mNamesIndexed = 0;
    bool mActorNamesOn = false;
    // Fills gSet.actors with the current set's actors (only the created ones when `active`).
    void fillSetList(bool active);
};

extern CMorvexMission gMission;
// The running mission: points at gMission.
extern CMorvexMission* const gSit;
// The mission to play after the current one ends; empty when none.
extern char nextMissionName[MISSION_NAME_SIZE];
