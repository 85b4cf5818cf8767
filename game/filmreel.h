// filmreel.h - film reels and the film projector: CFilmReel, a pick-up item that carries the
// name of a movie into the hero's inventory, and CFilmProjector, a destination where a reel is
// put; while a reel sits in it the reels spin, the movie plays on the movie screen filter, the
// projector's sounds run, and the chosen key reel raises an event list. Main thread only.
#pragma once

#include <cstdint>

#include "actors/actor.h"
#include "props/actordestination.h"
#include "scene/models/keyframedinstance.h"
#include "sound/sfx.h"

constexpr int FILM_MOVIE_NAME_SIZE = 32; // 31 characters
constexpr int FILM_KEY_EVENT_SIZE = 100;

class CFilmReel : public CMorvexActor {
public:
    // Model "filmreel.kfm" (not bound), movie "movie3", no carrier.
    CFilmReel();

    // The actor base's set-up, the model bound, no carrier.
    void setup() override;
    void process() override {}
    // Model frame 0 under the reel's transform when its box is visible; 1 when drawn.
    int render() override;
    void renderBackground(int) override {}
    // The model's frame-0 box.
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override;
    // 1 on the ground, 0 while carried.
    int getCollisionType(SCollisionInfo& shape) override;
    // 2 for a hero (into the inventory), else 0.
    int getPickupType(CMorvexActor* taker) override;
    void setCarrier(CMorvexActor* newCarrier) override { carrier = newCarrier; }
    void dropAt(const CVector*) override { carrier = nullptr; }
    CMorvexActor* getCarrier() override { return carrier; }
    // "MODELS\<model>", then the model's own files.
    void addFilesToExtractList(std::FILE* list) override;
    SActorType* getActorType() override;
    // The base's, "Model file (.kfm)", "Movie name" (31 characters).
    void buildPropertyList(CActorPropertyList* list) override;
    // The base's, "modelName"; from version 2 "movieName".
    void archive() override;

    CKeyFramedModelInstance model;
    CMorvexActor* carrier = nullptr;
    char movieName[FILM_MOVIE_NAME_SIZE];
};

class CFilmProjector : public CActorDestination {
public:
    // Takes "CFilmReel"; reel model "filmreel.kfm" (not bound), no key reel, key event "none".
    CFilmProjector();

    // The destination's set-up, the reel model bound, not running, spin 0.
    void setup() override;
    // While a reel is in place: both reels turn by -pi per second; the start plays its movie
    // and "35-start.wav", then "35-loop.wav" whenever the sound ended; the key reel raises
    // keyEvent every step. A reel taken away stops the movie and plays "35-end.wav". Fatal
    // "CFilmProjector::Need to put CFilmReel in place" when another actor is in place at the
    // start.
    void process() override;
    // The actor base's, then the reel model 2 units above the origin, turned by reelSpin.
    int render() override;
    // (-1, 0, -0.1) to (1, 3, 0.1).
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override;
    SActorType* getActorType() override;
    // The base's, "Key reel" (a CFilmReel), "Key event".
    void buildPropertyList(CActorPropertyList* list) override;
    // The destination's, from version 2 "keyReel" and "keyEvent".
    void archive() override;

    CMorvexActor* keyReel = nullptr;
    char keyEvent[FILM_KEY_EVENT_SIZE];
    CKeyFramedModelInstance reelModel;
    float reelSpin = 0.0f; // radians
    int32_t running = 0;   // a reel was in place in the previous step
    SfxHandle sound = 0;
};

// The classes' factories: a new object, or null when out of memory.
CMorvexActor* createCFilmReel();
CMorvexActor* createCFilmProjector();
