// mission.h - the mission record: the mission's actors, its set list and its root name.
//
// No mission can be loaded yet, so the record holds only its counts, flags and names; reset
// and unload keep it consistent for start-up and shutdown.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int MISSION_NAME_SIZE = 256;

class CIniFile;
class CMorvexActor;

class CMorvexMission {
public:
    // Clears the counts, flags, actor and set lists and the root name; frees nothing.
    void reset();
    // Heap check, deletes every actor, forgets the set list and the root name, heap check.
    void unload();

    // Reads the mission file (world folder) and creates its actors; createHeros creates the
    // heroes of the loaded mission, setupActors runs every actor's set-up, writeFileList writes
    // the files all its actors use to an open extract list, one per line. Until missions can be
    // read these do nothing and leave their note for the caller (foundation/standin.h).
    void load(const char* name, int flag);
    void createHeros();
    void setupActors();
    void writeFileList(std::FILE* stream, int flag);

    int32_t actorCount() const { return mActorCount; }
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

private:
    int32_t mActorCount = 0;
    int32_t mSetCount = 0;
    int32_t mFlags = 0;
    char mRootName[MISSION_NAME_SIZE] = {};
};

extern CMorvexMission gMission;
