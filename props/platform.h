// platform.h - CPlatform, a rigid keyframed model that travels between a start pose (course
// parameter 0) and an end pose (parameter 1), taken from a recorded course (data\<name>.pth) or,
// for a manual course, from two poses stored in the actor. Events start it toward either end or
// stop it; the script moves it to any parameter (setParam) and attaches actors to it
// (attachActor). While it moves it carries its riders (their floor motion) and its attached
// actors, crushes or pushes the characters under it, plays its sounds and may hold the set's
// director on a camera. A still platform may be drawn once into the static background.
//
// Stored properties: version 11 written; versions 1 to 11 read. Fatal reports:
// "CPlatform::attachActor - too many!", "CPlatform::archive - too many attached actors.".
// Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>

#include "actors/actor.h"
#include "scene/floatmath.h"
#include "scene/models/keyframedinstance.h"
#include "sets/course.h"

class CCharacter;

constexpr int PLATFORM_EVENT_SIZE = 100;
constexpr int PLATFORM_SOUND_SIZE = 20;
constexpr int PLATFORM_COURSE_SIZE = 32;
constexpr int PLATFORM_CAMERA_SIZE = 64;
constexpr int PLATFORM_MAX_ATTACHED = 10;
constexpr float PLATFORM_SHORTEST_TRAVEL = 0.001f; // seconds; shorter travel times use this

// state values.
constexpr int32_t PLATFORM_AT_START = 0;
constexpr int32_t PLATFORM_AT_END = 1;
constexpr int32_t PLATFORM_STOPPED = 2;
constexpr int32_t PLATFORM_RISING = 3;  // moving toward goalParam with rising param
constexpr int32_t PLATFORM_FALLING = 4; // moving toward goalParam with falling param

// editorSlewMode: what the editor's slew keys move.
constexpr int32_t PLATFORM_SLEW_NONE = 0;
constexpr int32_t PLATFORM_SLEW_START = 1; // the start pose
constexpr int32_t PLATFORM_SLEW_END = 2;   // the end pose
constexpr int32_t PLATFORM_SLEW_BOTH = 3;  // both poses with the platform
constexpr int32_t PLATFORM_SLEW_ACTOR = 4; // the actor itself (set by the conveyor)

// One attachment slot: the actor (null: empty) and its transform relative to the platform.
struct SPlatformAttachment {
    CMorvexActor* actor;
    CXform relative;
};

class CPlatform : public CMorvexActor {
public:
    // The defaults below: model "slider1.kfm", travel times 2.0, plotInShadowFlag 1, the manual
    // poses at the construction pose; base hit points 50.
    CPlatform();

    // Base setup; the course loaded (not looping) when courseFilename is set; updatePose; the
    // model bound; each attached actor attached again (its relative transform rebuilt).
    void setup() override;
    // One step of gFrameSeconds: events, move, cameras, active sound, pose, crushing or
    // pushing, riders' floor motion, attached actors.
    void process() override;
    // The opaque pass (shadow passes included): 1 when the box was visible.
    int render() override;
    void renderBackground(int rebuilding) override;
    // The bound model's box at frame 0; an empty box at the origin without one.
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override;
    // 1; the model instance refines it when the model has collision triangles.
    int getCollisionType(SCollisionInfo& shape) override;
    int getGroundType() override;
    int blocksCameraView() override;
    int isMover() override; // 1: bullets leave holes on a platform
    SActorType* getActorType() override;
    void actorDeleted(CMorvexActor* actor) override;
    // Editor slew by editorSlewMode: a manual course's poses (Ctrl+Home puts both at the
    // platform, Y cycles the modes 0..3), then the period and comma keys step param by one frame
    // of the course or one unit of the manual path (Shift x 4, Alt x 0.25).
    void slew() override;
    void buildPropertyList(CActorPropertyList* list) override;
    int showEditorHelp(int row) override;
    // The model's lines, then "data\<course>" when a course is set.
    void addFilesToExtractList(std::FILE* list) override;
    ~CPlatform() override;
    void archive() override;

    // goalParam = goal clamped to 0..1, currentMovementRate = rate; state 3 for a goal above
    // param, 4 below, unchanged when equal; startSound played following the platform.
    void setParam(float goal, float rate);
    // Attaches the actor in the first empty slot with its transform relative to the platform;
    // nothing for null or an actor already attached; fatal when all 10 slots are full.
    void attachActor(CMorvexActor* actor);
    // Empties every slot holding the actor.
    void detachActor(CMorvexActor* actor);
    // param clamped to 0..1 and the pose computed from it (course or manual poses).
    void updatePose();
    // 1 when the level platform's triangles (or box) reach into the top unit of the
    // character's cylinder.
    bool crushesCharacter(CCharacter* character);
    // Places each attached actor at its relative transform under the platform's current one.
    void moveAttachedActors();
    // The course's ends become the manual poses (time 0 and frame count x 0.9999); the course
    // is freed and courseFilename emptied. Nothing without a course.
    void dropCourse();
    // The course chooser of the sheet's "course" row: without a course the file chooser on
    // data\*.pth; with one a pick list to choose another, drop it (dropCourse) or do nothing. A
    // name too long for courseFilename shows an error box and the chooser comes back. 1 when the
    // course setting changed. Modal (the editor toolkit).
    int chooseCourse();
    // The number of attached actors.
    int32_t attachedCount() const;

    // Fields, in this order.
    CKeyFramedModelInstance model;
    int32_t state;
    int32_t groundType;
    float param;
    float goalParam;
    float currentMovementRate;
    float travelTimeToEnd;
    float travelTimeToStart;
    char courseFilename[PLATFORM_COURSE_SIZE];
    CCourse course;
    CVector startPos;
    CVector endPos;
    CQuat origOrient;
    CQuat endOrient;
    char toStartEvent[PLATFORM_EVENT_SIZE];
    char toEndEvent[PLATFORM_EVENT_SIZE];
    char stopEvent[PLATFORM_EVENT_SIZE];
    char startSound[PLATFORM_SOUND_SIZE];
    char stopSound[PLATFORM_SOUND_SIZE];
    char activeSound[PLATFORM_SOUND_SIZE];
    uint32_t activeSoundHandle;
    int32_t oneShot;
    int32_t blockVirtualDirectorFlag;
    int32_t renderInBackgroundWhenNotMovingFlag;
    char cameraWhileMoving[PLATFORM_CAMERA_SIZE];
    int32_t plotAsBoxInShadow;
    int32_t pushFlag;
    int32_t recomputeFog;
    int32_t plotInShadowFlag;
    SPlatformAttachment attachedActors[PLATFORM_MAX_ATTACHED];
    int32_t editorSlewMode;
    int32_t bakedIntoBackground;

private:
    bool hasCourse() const { return courseFilename[0] != 0 && course.numFrames > 0; }
    // The time of a full move, never 0 or less (see PLATFORM_SHORTEST_TRAVEL).
    static float travelRate(float seconds);
    // Steps 4, 8 and 9 of process.
    void forceCamera();
    void crushOrPush(float oldHeight);
    void moveRiders(const CXform& oldInverse, const CXform& now);
    // The free viewer's slew keys on one manual pose.
    static void slewPose(CVector& at, CQuat& turn);
    // The file chooser into courseFilename; 1 when a course was chosen.
    int pickCourseFile(const char* title);
};
