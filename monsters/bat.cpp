// bat.cpp - CBat: the course it flies, its flapping, its periodic sound, its drawing and editor
// keys, and its stored properties.
#include "monsters/bat.h"

#include <cmath>
#include <cstdio>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/propertylist.h"
#include "foundation/frametime.h"
#include "foundation/input.h"
#include "monsters/enemy.h"
#include "props/slewkeys.h"
#include "raster/rastersettings.h"
#include "sound/sfx.h"
#include "sound/sound3d.h"

namespace {
// Flies a keyframed model round a looping course and derives its wing beat from the height that
// movement gains or loses. In process, param advances first, followCourse turns it into a place
// and heading, and flap then compares the new height with the one saved beforehand, so that order
// must stay. The resulting animTime picks the frame for both the bounding box and the drawing. The
// flapping, sound and box code are free functions that take their state by reference, so they need
// no CBat.
constexpr int KEY_PERIOD = 52;
constexpr int KEY_COMMA = 51;
// Level flight aims at a rate of 35. Rising 0.1 in a step of 0.02 s gives 0.1 x 4 / 0.02 + 35 =
// 55, and a climb or descent of 6.25 a second just reaches the limit of 60 or 10.
constexpr float CLIMB_GAIN = 4.0f;
constexpr float CLIMB_BASE = 35.0f;
constexpr float FLAP_MIN = 10.0f;
constexpr float FLAP_MAX = 60.0f;
// This share of the gap closes per call, whatever the step length: from 30 toward 60 the rate goes
// to 51, then 57.3.
constexpr float FLAP_SMOOTHING = 0.7f;
} // namespace

CMorvexActor* createCBat() { return new (__FILE__, __LINE__) CBat(); }

CBat::CBat() { model.setModelName("bat.kfm"); }

CBat::~CBat() = default;

SActorType* CBat::getActorType() { return &gTypeCBat; }

void CBat::setup() {
    model.preCache();
    // The course has to be loaded before followCourse, which returns without placing the bat while
    // numFrames is 0.
    course.load(courseFilename);
    CMorvexActor::setup();
    followCourse();
    periodicSoundHandle = 0;
    periodicSoundTimer = enemyRandomFloat(periodicSoundTimerMin, periodicSoundTimerMax);
}

void CBat::followCourse() {
    const int32_t frames = course.numFrames;
    if (frames <= 0) return;
    const float count = float(frames);
    // A NaN fails every comparison below and would reach getPosition unchanged, so it is replaced
    // before the wrapping.
    if (!std::isfinite(param)) param = 0.0f;
    // Adds the fewest whole laps that lift param to 0 or above: with 100 frames, -250 gets
    // ceil(2.5) = 3 laps and becomes 50.
    if (param < 0.0f) param += std::ceil(-param / count) * count;
    if (param >= count) param = std::fmod(param, count);
    if (param >= count || param < 0.0f) param = 0.0f; // rounding at the ends
    CVector at, angles;
    course.getPosition(param, at, angles);
    location.x = at.x;
    location.y = at.y;
    location.z = at.z;
    orient = angles;
    updateOrientation();
}

void batFlap(float& flapRate, float& animTime, float speedFactor,
             const CKeyFramedModelInstance& model, float previousY, float y, float dt) {
    // Guards the division by dt; animTime below still runs with the old rate.
    if (dt > 0.0f) {
        float climb = (y - previousY) * CLIMB_GAIN / dt + CLIMB_BASE;
        if (climb < FLAP_MIN) climb = FLAP_MIN;
        if (climb > FLAP_MAX) climb = FLAP_MAX;
        flapRate += (climb - flapRate) * FLAP_SMOOTHING;
    }
    animTime += dt * flapRate * speedFactor;
    const float frames = model.model ? float(model.model->frameCount) : 0.0f;
    // The overshoot is dropped, not carried over: with 30 frames, 30.4 becomes 0. An unbound model
    // counts 0 frames, which pins animTime at 0.
    if (animTime >= frames) animTime = 0.0f;
    if (animTime < 0.0f) animTime = frames > 0.0f ? frames - 1.0f : 0.0f;
}

void batPeriodicSound(CMorvexActor& actor, const char* sound, uint32_t& handle, float& timer,
                      float pauseMin, float pauseMax, float dt) {
    if (!sound[0]) return;
    timer -= dt;
    if (timer > 0.0f) return;
    // A sound that is still playing, or a listener too far off, makes this turn lapse: the timer
    // below restarts with a full pause instead of trying again next frame.
    const bool playing = handle && isSfxPlaying(SfxHandle(handle));
    if (!playing &&
        isNearListener(actor.location.x, actor.location.y, actor.location.z, BAT_SOUND_RADIUS))
        handle = uint32_t(actor.playSoundTracked(sound));
    timer = enemyRandomFloat(pauseMin, pauseMax);
}

CBoundingBox3D& batModelBox(const CKeyFramedModelInstance& model, float animTime,
                            CBoundingBox3D& box) {
    CKeyFramedModel* bound = model.model;
    if (!bound || bound->frameCount <= 0 || !bound->frameBounds) {
        box.minimum = box.maximum = CVector(0.0f, 0.0f, 0.0f);
        return box;
    }
    // clampFrame guards the array index, since animTime comes in as a plain float that the caller
    // may not have wrapped.
    box = bound->frameBounds[bound->clampFrame(int32_t(animTime))];
    return box;
}

void CBat::flap(float previousY, float dt) {
    batFlap(flapRate, animTime, flapSpeedMult, model, previousY, location.y, dt);
}

void CBat::process() {
    const float dt = gFrameSeconds;
    // Must be read before followCourse overwrites location, or the climb would be 0 at each step.
    const float previousY = location.y;
    param += courseSpeed * dt;
    followCourse();
    flap(previousY, dt);
    batPeriodicSound(*this, periodicSound, periodicSoundHandle, periodicSoundTimer,
                     periodicSoundTimerMin, periodicSoundTimerMax, dt);
}

CBoundingBox3D& CBat::getBoundingBox(CBoundingBox3D& box) {
    return batModelBox(model, animTime, box);
}

int CBat::render() {
    CHECK_ACTOR(this);
    CBoundingBox3D box;
    getBoundingBox(box);
    setRenderTransform();
    // The box is in the model's own coordinates, so it is tested between setting and restoring the
    // render transform; the restore runs whether or not the bat is drawn.
    const int visible = model.model && box.isVisible() ? 1 : 0;
    if (visible) model.draw(animTime, -1);
    restoreRenderTransform();
    return visible;
}

void CBat::slew() {
    float step = 1.0f;
    if (gKeyboard->isDown(SLEW_KEY_SHIFT)) step *= 4.0f;
    if (gKeyboard->isDown(SLEW_KEY_ALT)) step *= 0.25f;
    // Counts presses, not held time. Shift and Alt together cancel out to a step of 1, and
    // followCourse wraps the result, so stepping back from 0 on a 100-frame course lands on 99.
    if (gKeyboard->wasPressed(KEY_PERIOD)) param += step;
    if (gKeyboard->wasPressed(KEY_COMMA)) param -= step;
    followCourse();
}

int CBat::showEditorHelp(int row) {
    row = CMorvexActor::showEditorHelp(row);
    return drawHelpLine(row, "</>", "Move bat along course.");
}

void CBat::addFilesToExtractList(std::FILE* list) {
    CMorvexActor::addFilesToExtractList(list);
    model.writeRefs(list);
    std::fprintf(list, "data\\%s\n", courseFilename);
}

void CBat::buildPropertyList(CActorPropertyList* list) {
    CMorvexActor::buildPropertyList(list);
    list->addFile("Course file", courseFilename, "data", "*.pth", 0);
    char label[48];
    std::snprintf(label, sizeof label, "Parameter (0..%d)", int(course.numFrames));
    list->addFloat(label, &param, nullptr)->resetOwner = 1;
    list->addKeyframedModel("Model file (.kfm)", &model, 0);
    list->addFloat("Course Speed", &courseSpeed, nullptr);
    list->addFloat("Flap speed mult", &flapSpeedMult, nullptr);
    list->addSound("Periodic sound", periodicSound);
    list->addFloat("Sound period min", &periodicSoundTimerMin, nullptr);
    list->addFloat("Sound period max", &periodicSoundTimerMax, nullptr);
}

void CBat::archive() {
    CMorvexActor::archive();
    const int32_t version = gVersionCBat;
    ioString(courseFilename, "courseFilename");
    ioFloat(&param, "param");
    if (version < 3) {
        // One stored number feeds both speeds here: 1.5 gives a flap factor of 1.5 and a course
        // speed of 45.
        ioFloat(&flapSpeedMult, "speed");
        courseSpeed = flapSpeedMult * 30.0f;
    } else {
        ioFloat(&flapSpeedMult, "flapSpeedMult");
        ioFloat(&courseSpeed, "courseSpeed");
    }
    if (version >= 2) ioModelInstanceName(&model, "modelName");
    if (version >= 4) {
        ioString(periodicSound, nullptr);
        ioFloat(&periodicSoundTimerMin, "periodicSoundTimerMin");
        ioFloat(&periodicSoundTimerMax, "periodicSoundTimerMax");
    }
}
