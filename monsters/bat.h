// bat.h - CBat, the scenery bat: a keyframed model that flies for ever along a recorded course,
// flaps faster as it climbs and now and then plays a sound near the listener. It cannot be hurt
// or hunted. Main thread only.
//
// Stored form (the actor text format, after the actor base's keys): "courseFilename", "param";
// below version 3 "speed" (the flap speed factor; the course speed becomes it x 30), from 3
// "flapSpeedMult" and "courseSpeed"; "modelName" from 2; from 4 the periodic sound as a string
// line without a key, "periodicSoundTimerMin", "periodicSoundTimerMax". Written at version 4. A
// text longer than its field is a malformed value.
#pragma once

#include <cstdint>
#include <cstdio>

#include "actors/actor.h"
#include "scene/models/keyframedinstance.h"
#include "sets/course.h"

constexpr int BAT_COURSE_NAME_SIZE = 32;
constexpr int BAT_SOUND_NAME_SIZE = 100;
constexpr float BAT_SOUND_RADIUS = 50.0f; // the periodic sound plays within this of the listener

// The flapping of a keyframed bat over one step: the climb rate from the height change
// (x 4 / dt + 35, kept to 10 .. 60) smoothed into flapRate by 0.7, then animTime advanced by
// dt x flapRate x speedFactor and wrapped into the model's frames (at or past the count: 0;
// below 0: the last frame). A step of 0 or less keeps the previous rate.
void batFlap(float& flapRate, float& animTime, float speedFactor,
             const CKeyFramedModelInstance& model, float previousY, float y, float dt);
// The periodic sound of a bat over one step: nothing for an empty sound; else the timer counts
// down, and on reaching 0 the sound starts following the actor (unless its last one still plays
// or the listener is BAT_SOUND_RADIUS or farther) and the timer becomes a random pause.
void batPeriodicSound(CMorvexActor& actor, const char* sound, uint32_t& handle, float& timer,
                      float pauseMin, float pauseMax, float dt);
// The model's box of frame animTime (an unbound or empty model: an empty box at the origin).
CBoundingBox3D& batModelBox(const CKeyFramedModelInstance& model, float animTime,
                            CBoundingBox3D& box);

class CBat : public CMorvexActor {
public:
    // "batpath.pth", "bat.kfm", 30 course frames a second, sound pauses of 15 to 30 s.
    CBat();

    // Binds the model, loads the course (fatal when missing or damaged), the base's set-up,
    // followCourse, no sound playing, the sound timer a random pause.
    void setup() override;
    // The course and the flapping advance by the frame time; the periodic sound.
    void process() override;
    // When the box is on screen: the model at frame animTime. 1 when drawn.
    int render() override;
    // The model's box of frame animTime (an unbound model: an empty box at the origin).
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override;
    SActorType* getActorType() override;
    // Editor: "." and "," step param by one course frame (x 4 with Shift, x 0.25 with Alt).
    void slew() override;
    void buildPropertyList(CActorPropertyList* list) override;
    // The base's help, then "</>" "Move bat along course.".
    int showEditorHelp(int row) override;
    // The base's lines, the model's files and "data\<courseFilename>".
    void addFilesToExtractList(std::FILE* list) override;
    ~CBat() override;
    void archive() override;

    // param wrapped into [0, frames) and the bat placed on the course there. A course without
    // frames leaves the bat where it is.
    void followCourse();
    // The flapping of a step: the climb rate from the height change, the smoothed rate and the
    // animation frame. A step of 0 or less keeps the previous rate.
    void flap(float previousY, float dt);

    // Fields, in this order.
    char courseFilename[BAT_COURSE_NAME_SIZE] = "batpath.pth";
    CCourse course;
    float animTime = 0.0f;
    CKeyFramedModelInstance model;
    float param = 0.0f;
    float courseSpeed = 30.0f;
    float flapSpeedMult = 1.0f;
    float flapRate = 30.0f;
    char periodicSound[BAT_SOUND_NAME_SIZE] = {};
    float periodicSoundTimerMin = 15.0f;
    float periodicSoundTimerMax = 30.0f;
    uint32_t periodicSoundHandle = 0;
    float periodicSoundTimer = 0.0f;
};
