// marquee.h - CMarquee, a string of light bulbs along a recorded course (every course frame is a
// bulb, drawn as a glowing "SPARK.RAW" sprite facing the camera). "Ring": every phase-th bulb is
// dark and the dark ones step along the string every totalTime seconds; "Cursive": the bulbs
// light one after another over totalTime seconds and start again. No model, no collision.
//
// Stored properties: version 1. A phase below 1 counts as 1 and a totalTime of 0 or less as
// 0.001 s. Main thread only.
#pragma once

#include <cstdint>

#include "actors/actor.h"
#include "sets/course.h"

constexpr int MARQUEE_COURSE_NAME_SIZE = 32;
constexpr int32_t MARQUEE_RING = 0;
constexpr int32_t MARQUEE_CURSIVE = 1;
constexpr float MARQUEE_EMPTY_MIN = 9999.9f; // the bounds before any bulb widens them
constexpr float MARQUEE_EMPTY_MAX = -9999.9f;
constexpr int32_t MARQUEE_BULB_MODE = 99;  // the bulb polygon's drawing mode
constexpr int32_t MARQUEE_BULB_HALF = 128; // half a bulb, in the renderer's 1/256 units
constexpr float MARQUEE_MIN_TIME = 0.001f;

class CMarquee : public CMorvexActor {
public:
    // "menu1.pth", 10.0 s, phase 3, Cursive; in the set's draw list.
    CMarquee();

    // Base set-up; the course loaded (data\courseName, fatal when missing or damaged); the
    // bounds from the bulbs; param 0.
    void setup() override;
    // Cursive: param += dt x bulbs / totalTime, wrapping at the bulb count; Ring: param +=
    // dt / totalTime, wrapping at phase.
    void process() override;
    // Outside shadow mode: records and returns whether the bounds are on screen (never for a
    // course without bulbs); draws nothing.
    int render() override;
    // When the opaque pass found it visible: the lit bulbs (every bulb in the mission editor),
    // additive. 1 when drawn.
    int renderTransparent() override;
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override; // the bounds
    int getCollisionType(SCollisionInfo& shape) override;         // 0
    SActorType* getActorType() override;
    // The rows, then setup (a changed course is read at once).
    void buildPropertyList(CActorPropertyList* list) override;
    // The base's lines, then "DATA\<courseName>".
    void addFilesToExtractList(std::FILE* list) override;
    ~CMarquee() override;
    void archive() override;

    // Whether bulb index shows outside the editor at the current param.
    bool isBulbLit(int index) const;

    // Fields, in this order.
    char courseName[MARQUEE_COURSE_NAME_SIZE] = "menu1.pth";
    float totalTime = 10.0f;
    float param = 0.0f;
    int32_t phase = 3;
    CVector boundsMin{MARQUEE_EMPTY_MIN, MARQUEE_EMPTY_MIN, MARQUEE_EMPTY_MIN};
    CVector boundsMax{MARQUEE_EMPTY_MAX, MARQUEE_EMPTY_MAX, MARQUEE_EMPTY_MAX};
    int32_t visible = 0;
    int32_t type = MARQUEE_CURSIVE;
    CCourse course;

private:
    int32_t ringPhase() const;
    void drawBulb(const CVector& localPosition);
};

// The class's factory: a new marquee, or null when out of memory.
CMorvexActor* createCMarquee();
