// mission.h - the mission record: the mission's actors (a doubly linked list through each
// actor's next and prev), its set list and its root name. One record exists for the whole
// program, gMission, reached through gSit.
//
// No mission can be loaded yet, so beside the actor list the record holds only its counts, flags
// and names; reset and unload keep it consistent for start-up and shutdown. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr int MISSION_NAME_SIZE = 256;

class CIniFile;
class CMorvexActor;

class CMorvexMission {
public:
    // Clears the counts, flags, actor and set lists and the root name; frees nothing.
    void reset();
    // Heap check, removes and destroys every actor, forgets the set list and the root name, heap
    // check.
    void unload();

    // --- The actor list -----------------------------------------------------------------------
    // Appends the actor (null is ignored); one with an empty name first gets assignDefaultName.
    void addActor(CMorvexActor* actor);
    // Takes the actor out of the list and clears its links (null is ignored); an actor that is
    // not in the list is left alone. Validates the actor and every member passed.
    void unlinkActor(CMorvexActor* actor);
    // unlinkActor, then destroyActor when destroy is non-zero.
    void removeActor(CMorvexActor* actor, int destroy);
    int countActors() const;
    // The first actor whose name equals name without regard to case, or null.
    CMorvexActor* findActor(const char* name) const;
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

    // Reads the mission file (world folder) and creates its actors; createHeros creates the
    // heroes of the loaded mission, setupActors runs every actor's set-up, writeFileList writes
    // the files all its actors use to an open extract list, one per line. Until missions can be
    // read these do nothing and leave their note for the caller (foundation/standin.h).
    void load(const char* name, int flag);
    void createHeros();
    void setupActors();
    void writeFileList(std::FILE* stream, int flag);

    int32_t actorCount() const { return countActors(); }
    int32_t setCount() const { return mSetCount; }
    const char* rootName() const { return mRootName; }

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

    // Mission editor options held by the mission: draw the sky, draw the water, full lighting
    // in the static view (flags).
    int32_t renderSky = 0;
    int32_t renderWater = 0;
    int32_t fullLight = 0;

    CMorvexActor* firstActor = nullptr;
    CMorvexActor* lastActor = nullptr;

private:
    int32_t mSetCount = 0;
    int32_t mFlags = 0;
    char mRootName[MISSION_NAME_SIZE] = {};
};

extern CMorvexMission gMission;
// The running mission: points at gMission.
extern CMorvexMission* const gSit;
