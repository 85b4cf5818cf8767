// filmreel.cpp - the film reel and the film projector: their models, archives, sheets and the
// projector's step that plays a reel's movie with its sounds.
#include "game/filmreel.h"

#include <cmath>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/eventlist.h"
#include "actors/propertylist.h"
#include "foundation/frametime.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "raster/renderer.h"
#include "scene/moviescreen.h"
#include "sound/sound.h"

namespace {

// Runs a film projector that plays the movie named by the reel standing in its place. The
// projector tests in each step whether its destination's actor is close enough and compares the
// answer with the one from the step before. A change to in place loads the reel's movie and plays
// the start sound, and a change away from it unloads the movie and plays the end sound. In
// between, the sound loops while the placed reel and the projector's own reel turn by equal
// amounts.
constexpr const char* FILM_REEL_MODEL = "filmreel.kfm";
constexpr const char* FILM_DEFAULT_MOVIE = "movie3";
// In radians: half a turn per second, or about 0.063 in a frame of 0.02 s.
constexpr float REEL_SPIN_PER_SECOND = 3.14159265f;
constexpr float REEL_HEIGHT = 2.0f; // the projector's reel above its origin
constexpr float IN_PLACE_DISTANCE = 0.25f;

// The model's frame-0 box in its own frame, binding the model first.
CBoundingBox3D& modelBox(CKeyFramedModelInstance& model, CBoundingBox3D& box) {
    // The model pointer is dereferenced below, so the model must be bound even if setup has not
    // run yet.
    if (!model.model) model.preCache();
    const CKeyFramedModel* m = model.getModelPtr();
    // A model without frames or without boxes per frame falls back to its overall bounds.
    box = m->frameCount > 0 && m->frameBounds ? m->frameBounds[0] : m->bounds;
    return box;
}

// Whether the actor's local box, moved to the world, may show in the current pass.
bool boxVisible(CMorvexActor& actor, const CBoundingBox3D& local) {
    CBoundingBox3D world;
    world.clear();
    // All eight corners are needed because a turned box can have its extremes at any of them. The
    // result encloses the turned box and may be larger, so it can pass the test when the model
    // itself is just out of view.
    for (int corner = 0; corner < 8; ++corner) {
        CVector point, moved;
        world.addPoint(actor.localToWorld(moved, local.getCorner(point, corner)));
    }
    return world.isVisible();
}

// Whether the destination's actor stands in its place: within 0.25 of it on every axis.
// STAND-IN: the actor destination's reached state (its own step) replaces this test.
bool actorInPlace(CActorDestination& destination) {
    CMorvexActor* actor = destination.destActor;
    if (!actor) return false;
    const CVector here = destination.position();
    const CVector there = actor->position();
    // The test is per axis and strict: an offset of 0.2 on all three axes passes although the
    // distance is about 0.35, while exactly 0.25 on one axis fails.
    return std::fabs(there.x - here.x) < IN_PLACE_DISTANCE &&
           std::fabs(there.y - here.y) < IN_PLACE_DISTANCE &&
           std::fabs(there.z - here.z) < IN_PLACE_DISTANCE;
}

} // namespace

// --- CFilmReel ------------------------------------------------------------------------------

CMorvexActor* createCFilmReel() { return new (__FILE__, __LINE__) CFilmReel(); }

CFilmReel::CFilmReel() {
    model.setModelName(FILM_REEL_MODEL);
    copyString(movieName, sizeof movieName, FILM_DEFAULT_MOVIE);
}

SActorType* CFilmReel::getActorType() { return &gTypeCFilmReel; }

void CFilmReel::setup() {
    CMorvexActor::setup();
    model.preCache();
    // A reel starts out uncarried, so getCollisionType reports 1 for it until a carrier is set.
    carrier = nullptr;
}

int CFilmReel::render() {
    CBoundingBox3D box;
    modelBox(model, box);
    // The transform is set before the visibility test and restored on both outcomes; an early
    // return between the two calls would leave it in force for whatever is drawn next.
    setRenderTransform();
    const bool visible = boxVisible(*this, box);
    if (visible) model.draw(0.0f, -1);
    restoreRenderTransform();
    return visible ? 1 : 0;
}

CBoundingBox3D& CFilmReel::getBoundingBox(CBoundingBox3D& box) { return modelBox(model, box); }

int CFilmReel::getCollisionType(SCollisionInfo&) { return carrier ? 0 : 1; }

// Only an actor of the hero kind gets a pickup type other than 0.
int CFilmReel::getPickupType(CMorvexActor* taker) {
    return isActorKindOf(taker, gTypeCHero.hash) ? 2 : 0;
}

void CFilmReel::addFilesToExtractList(std::FILE* list) {
    std::fprintf(list, "MODELS\\%s\n", model.modelName);
    // The model must be bound before getModelPtr is used to list its textures.
    model.preCache();
    model.getModelPtr()->writeTextureRefs(list, 0);
}

void CFilmReel::buildPropertyList(CActorPropertyList* list) {
    CMorvexActor::buildPropertyList(list);
    list->addKeyframedModel("Model file (.kfm)", &model, 0);
    // The length passed leaves one byte for the terminator.
    list->addString("Movie name", movieName, FILM_MOVIE_NAME_SIZE - 1, nullptr);
}

void CFilmReel::archive() {
    CMorvexActor::archive();
    ioModelInstanceName(&model, "modelName");
    // Archives before version 2 hold no movie name, so a reel from one keeps the constructor's
    // default. A further field needs its own version test in the same way.
    if (gVersionCFilmReel >= 2) ioString(movieName, "movieName");
}

// --- CFilmProjector -------------------------------------------------------------------------

CMorvexActor* createCFilmProjector() { return new (__FILE__, __LINE__) CFilmProjector(); }

CFilmProjector::CFilmProjector() {
    copyString(actorClass, sizeof actorClass, "CFilmReel");
    reelModel.setModelName(FILM_REEL_MODEL);
    copyString(keyEvent, sizeof keyEvent, "none");
}

SActorType* CFilmProjector::getActorType() { return &gTypeCFilmProjector; }

void CFilmProjector::setup() {
    CActorDestination::setup();
    reelModel.preCache();
    reelSpin = 0.0f;
    // Starting from 0 makes the first step with a reel in place load the movie and play the start
    // sound.
    running = 0;
}

void CFilmProjector::process() {
    const float dt = gFrameSeconds;
    const bool inPlace = actorInPlace(*this);
    if (inPlace) {
        CMorvexActor* placed = destActor;
        placed->orient.y -= REEL_SPIN_PER_SECOND * dt;
        placed->updateOrientation();
        // reelSpin changes by the same amount as the placed actor's angle, which keeps the two
        // reels turning together.
        reelSpin -= REEL_SPIN_PER_SECOND * dt;
        if (!running) {
            CFilmReel* reel = static_cast<CFilmReel*>(actorCast(placed, gTypeCFilmReel.hash));
            // An actor of another kind in the place ends in the fatal error, since the movie name
            // exists only on a reel.
            if (!reel) GTFO("CFilmProjector::Need to put CFilmReel in place");
            gMovieScreen.loadMovieScreen(reel->movieName);
            // An end sound may still be playing if the reel is put back quickly; it is stopped
            // before its handle is overwritten.
            gSound.kill(sound);
            sound = SfxHandle(playSound("35-start.wav"));
        } else if (!gSound.isPlaying(sound)) {
            // The loop begins once the start sound has run out and is started again each time it
            // finishes.
            sound = SfxHandle(playSound("35-loop.wav"));
        }
        // The event is raised in every step while the key reel is in place, not only on its
        // arrival.
        if (keyReel && keyReel == placed) gEventList.raiseEventList(keyEvent);
    } else if (running) {
        gMovieScreen.loadMovieScreen(nullptr);
        gSound.kill(sound);
        sound = SfxHandle(playSound("35-end.wav"));
    }
    // Stored after both branches have compared it with inPlace; that comparison is what limits the
    // start and the end to one step each.
    running = inPlace ? 1 : 0;
    CActorDestination::process();
}

int CFilmProjector::render() {
    const int drawn = CActorDestination::render();
    CBoundingBox3D box;
    getBoundingBox(box);
    // The base class has already drawn its part, so its result is returned when the projector's
    // own box is out of view.
    if (!boxVisible(*this, box)) return drawn;
    setRenderTransform();
    const CVector above(0.0f, REEL_HEIGHT, 0.0f);
    // The projector's reel is drawn 2.0 above the origin and turned about the vertical axis; each
    // push needs its pop before the actor's transform is restored.
    gRenderer->pushTransform(CVector(0.0f, reelSpin, 0.0f), &above);
    reelModel.draw(0.0f, -1);
    gRenderer->popTransform();
    restoreRenderTransform();
    return 1;
}

CBoundingBox3D& CFilmProjector::getBoundingBox(CBoundingBox3D& box) {
    // This box is fixed and not taken from a model. It also decides whether the reel at
    // REEL_HEIGHT is drawn, so it must still enclose the reel if that height changes.
    box.minimum = CVector(-1.0f, 0.0f, -0.1f);
    box.maximum = CVector(1.0f, 3.0f, 0.1f);
    return box;
}

void CFilmProjector::buildPropertyList(CActorPropertyList* list) {
    CActorDestination::buildPropertyList(list);
    list->addActor("Key reel", &keyReel, 1, "CFilmReel", nullptr);
    list->addRaiseEvent("Key event", keyEvent);
}

void CFilmProjector::archive() {
    CActorDestination::archive();
    // For an older archive the key event stays at "none" from the constructor.
    if (gVersionCFilmProjector >= 2) {
        ioActorPointer(&keyReel, "keyReel");
        ioString(keyEvent, "keyEvent");
    }
}
