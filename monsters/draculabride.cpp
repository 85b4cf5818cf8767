// draculabride.cpp - CDraculaBride: the flying voices, her frame (the coffin and the rise,
// hovering, flying at the victim, the swoop, lunge, bite and claws, the taunt, the vanish), the
// launch in flames and the explosion whose parts fade, being hurt, her drawing and her stored
// properties.
#include "monsters/draculabride.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/actorutil.h"
#include "actors/eventlist.h"
#include "actors/propertylist.h"
#include "foundation/console.h"
#include "foundation/frametime.h"
#include "foundation/strutil.h"
#include "game/game.h"
#include "game/herotable.h"
#include "monsters/enemyeffects.h"
#include "monsters/mist.h"
#include "raster/renderer.h"
#include "raster/spline.h"
#include "skeletal/bodypart.h"
#include "skeletal/deformable.h"
#include "sound/sfx.h"
#include "sound/sound.h"
#include "sound/soundlock.h"
#include "sound/soundoutput.h"
#include "weapons/firesystem.h"
#include "weapons/gore.h"

// The order matters: setup stores each part's index at the same position in parts[], and
// takeDamage reads the torso's entry through eTorsoPart. Reordering the names would send the heart
// shot to another part.
const char* const DRACULABRIDE_PART_NAMES[DRACULABRIDE_PARTS] = {
    "larm01", "l4arm01", "rarm01", "r4arm01", "lshin01", "rshin01", "torso01", "waist01", "head01"};
// Same order as the eBone indices that read bones[]; a name moved here changes which bone bites,
// claws and serves as an aim point.
const char* const DRACULABRIDE_BONE_NAMES[DRACULABRIDE_BONES] = {
    "Bip01 Head",       "Bip01 L Hand", "Bip01 R Hand", "Bip01 L UpperArm",
    "Bip01 R UpperArm", "Bip01 Spine",  "Bip01 Spine1", "Bip01 Spine2"};

// One pool shared by all the brides. A slot's owner is the bride that moves it each frame; a slot
// may be reused as soon as its handle no longer plays, whoever owned it.
SFreaky gFreakyVoices[FREAKY_VOICES];

namespace {

constexpr float PI = 3.14159265f;
constexpr float SWOOP_ANGLE = 0.08726646f; // 5 degrees
constexpr float LUNGE_ANGLE = 0.3926991f;  // pi / 8
constexpr int32_t DAMAGE_TYPE_LITHIUM = 7;
constexpr int32_t DAMAGE_KIND_BEAM = 108;
// The model pairs: plain (nudity on) and covered.
const char* const MODEL_PAIRS[3][2] = {{"nbride2.dfm", "nbride2x.dfm"},
                                       {"nbride3.dfm", "nbride3x.dfm"},
                                       {"nbride4.dfm", "nbride4x.dfm"}};

// The cast is unchecked, so this may only be handed actors of the bride's own type; the hover
// state passes it together with that type's hash.
int32_t mistOfBride(CMorvexActor* monster) {
    return static_cast<CDraculaBride*>(monster)->mistState;
}

// A random offset around a control point: x and z in -5..5, y in -2..2.
CVector voiceOffset(const CVector& from) {
    return CVector(from.x + enemyRandomFloat(-5.0f, 5.0f), from.y + enemyRandomFloat(-2.0f, 2.0f),
                   from.z + enemyRandomFloat(-5.0f, 5.0f));
}

CVector cameraPosition() {
    CVector eye;
    gRenderer->getCameraPosition(eye);
    return eye;
}

// The voice's position and velocity at its t, under the sound lock (the mixer follows them).
void placeVoice(SFreaky& voice) {
    // The spline is worked out in locals first and only the two copies are made under the lock,
    // which keeps the lock short and stops the mixer from seeing a new position with an old
    // velocity.
    SSplineBasis basis;
    computeSplineBasis(basis, voice.t, 0.0f);
    CVector at, along;
    evalSplinePoint(basis, at, voice.points[0], voice.points[1], voice.points[2], voice.points[3]);
    evalSplineFrame(basis, along, voice.points[0], voice.points[1], voice.points[2],
                    voice.points[3]);
    lockSound();
    voice.position = at;
    voice.velocity = along;
    unlockSound();
}

// Only the owner is cleared, not the handle; whether the slot can be used again is decided by
// asking if that handle still plays.
void freeVoice(SFreaky& voice) {
    stopSound(voice.handle);
    voice.owner = nullptr;
}

} // namespace

// --- Construction and set-up ----------------------------------------------------------------------

CMorvexActor* createCDraculaBride() { return new (__FILE__, __LINE__) CDraculaBride(); }

CDraculaBride::CDraculaBride() : riseEvent{} {
    modelInstance.setModelName("nbride2.dfm");
    floorRadius = 0.5f;
    collisionRadius = 1.0f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
    hitPoints = 135.0f;
}

CDraculaBride::~CDraculaBride() {
    // The pool outlives the bride, so her voices are stopped here; otherwise a slot would keep a
    // pointer to a deleted owner.
    for (SFreaky& voice : gFreakyVoices)
        if (voice.owner == this) freeVoice(voice);
}

SActorType* CDraculaBride::getActorType() { return &gTypeCDraculaBride; }

void CDraculaBride::resetFreakyVoices() {
    for (SFreaky& voice : gFreakyVoices) freeVoice(voice);
}

void CDraculaBride::setup() {
    // The swap works in both directions and comes before the bone and part look-ups, so that the
    // stored indices belong to the model really used. A model outside the three pairs keeps its
    // name.
    const int pick = gGame->nudityFlag ? 0 : 1;
    for (const auto& pair : MODEL_PAIRS)
        if (equalFolded(modelInstance.getModelName(), pair[0]) ||
            equalFolded(modelInstance.getModelName(), pair[1]))
            modelInstance.setModelName(pair[pick]);
    CEnemy::setup();
    modelInstance.preCache();
    CSkeleton* skeleton = modelInstance.getSkeleton();
    for (int i = 0; i < DRACULABRIDE_BONES; ++i)
        bones[i] = skeleton->findBone(DRACULABRIDE_BONE_NAMES[i], 1);
    for (int i = 0; i < DRACULABRIDE_PARTS; ++i)
        parts[i] = modelInstance.getModelPtr()->findPart(DRACULABRIDE_PART_NAMES[i], 1);
    justAttacked = 0;
    voiceTimer = enemyRandomFloat(5.0f, 10.0f);
    tauntTimer = enemyRandomFloat(2.0f, 20.0f);
}

void CDraculaBride::actorDeleted(CMorvexActor* actor) {
    // The slot is emptied but the list is not closed up and partCount stays, which is why the
    // loops over partList test for null.
    for (CMorvexActor*& part : partList)
        if (part == actor) part = nullptr;
    CEnemy::actorDeleted(actor);
}

// --- Stored properties and the sheet -------------------------------------------------------------

void CDraculaBride::archive() {
    CEnemy::archive();
    // Each key is tied to the versions that stored it, and the order of the calls is the order of
    // the stored form. Version 5, for example, has modelName, guardDistance, riseEvent and
    // motionState here, but no cloth, voice, explosion or mist keys.
    const int32_t version = gVersionCDraculaBride;
    if (version < 2) ioFloat(&speed, "speed");
    ioDeformableModelName(&modelInstance, "modelName");
    if (version >= 2 && version <= 5) ioFloat(&guardDistance, "guardDistance");
    if (version >= 3) ioString(riseEvent, "riseEvent");
    // Version 3 had a number in place of the motion state: 1 becomes "vincoffin", anything else
    // "incoffin". The value is read even without a motion list, so that the keys after it stay in
    // step.
    if (version == 3) {
        int32_t initialState = 0;
        ioInt(&initialState, "initialState");
        if (modelInstance.getMotionList())
            modelInstance.setMotionByName(initialState == 1 ? "vincoffin" : "incoffin", 0.0f);
    }
    if (version >= 4) ioMotionState(&modelInstance, "motionState");
    if (version == 4) {
        int32_t clothCount = 0;
        ioInt(&clothCount, "clothCount");
        // Checked before the loop, so a malformed count cannot drive it past the list's capacity.
        if (clothCount < 0 || clothCount > CLOTH_LIST_MAX)
            propertyIoError("Cloth count", "clothCount");
        clothList.clear();
        for (int i = 0; i < clothCount; ++i) {
            char cloth[CLOTH_NAME_SIZE] = {};
            ioString(cloth, "");
            clothList.add(cloth);
        }
    }
    if (version >= 7) {
        ioInt(&freakyVoiceNumber, "freakyVoiceNumber");
        // The number becomes part of a sound file name in voiceLine, so an out-of-range value
        // falls back to 1 before the error is reported.
        if (freakyVoiceNumber < 1 || freakyVoiceNumber > 5) {
            freakyVoiceNumber = 1;
            propertyIoError("Bride voice", "freakyVoiceNumber");
        }
    }
    if (version >= 8) {
        ioInt(&exploded, "exploded");
        ioInt(&partCount, "partCount");
        // partCount bounds every later loop over the fixed partList, including the two just below,
        // so it is reset before anything is indexed with it.
        if (partCount < 0 || partCount > DRACULABRIDE_MAX_PARTS) {
            partCount = 0;
            propertyIoError("Part count", "partCount");
        }
        ioFloat(&fadeTimer, "fadeTimer");
        for (int i = 0; i < partCount; ++i) ioActorReference(&partList[i], "partList", 0);
        // The end of the fade marks every non-null entry as destroyed without looking at its type,
        // so a reference to some other kind of actor must be dropped here.
        for (int i = 0; i < partCount; ++i)
            if (partList[i] && !actorCast(partList[i], gTypeCBodyPart.hash)) {
                partList[i] = nullptr;
                propertyIoError("Actor pointer", "partList");
            }
    }
    if (version >= 9) {
        // The vanish is stored with its timer and destination, so a bride saved in the middle of
        // it can go on from the same point.
        ioInt(&mistState, "mistState");
        if (mistState < 0 || mistState > 3) {
            mistState = 0;
            propertyIoError("Mist state", "mistState");
        }
        ioFloat(&vanishTimer, "vanishTimer");
        ioVector(&newPos, "newPos");
    }
}

void CDraculaBride::buildPropertyList(CActorPropertyList* list) {
    CEnemy::buildPropertyList(list);
    list->addDeformableModel("Model", &modelInstance, 0);
    list->addCondition("Rise event", riseEvent);
    list->addState("State", &modelInstance);
    list->addInt("Which bride voice (1..5)", &freakyVoiceNumber, nullptr);
}

void CDraculaBride::addFilesToExtractList(std::FILE* list) { writeModelFiles(list); }

// --- Queries ----------------------------------------------------------------------------------------

int CDraculaBride::getCollisionType(SCollisionInfo& shape) {
    // While any mist state is on she has no collision shape, and getAimPoints likewise offers
    // nothing to aim at.
    if (mistState != 0) return 0;
    return CEnemy::getCollisionType(shape);
}

int CDraculaBride::getAimPoints(CVector* points) {
    if (mistState != 0) return 0;
    if (!modelInstance.modelPtr || bones[eBoneHead] < 0) return CEnemy::getAimPoints(points);
    // Up to three points are written, head first, so the caller's array needs room for at least
    // three.
    int count = 0;
    for (int bone : {eBoneHead, eBoneSpine, eBoneSpine2})
        points[count++] = modelInstance.getBoneOrigin(bones[bone]);
    return count;
}

int CDraculaBride::getDeathState() {
    // 2 means gone or dead, 1 still dying and 0 alive. The launch in flames counts as dying
    // although she is still moving.
    if (wasCreated == 2) return 2;
    const int32_t state = currentState();
    if (state == eLaunched || state == eDying) return 1;
    return state == eDead || state == eDeadPool ? 2 : 0;
}

int CDraculaBride::render() {
    // After the explosion the body is hidden, since the flung pieces are actors that draw
    // themselves.
    if (exploded && mistState == 0) return 0;
    return renderMist(*this, mistState, vanishTimer, true);
}

// --- The flying voices ----------------------------------------------------------------------------

void CDraculaBride::startFreakyVoice(const char* sound, float volume) {
    // Set before any of the early returns, so that a failed start also waits 1 to 7 seconds
    // instead of being tried again every frame.
    voiceTimer = enemyRandomFloat(1.0f, 7.0f);
    if (!soundActive()) return;
    SFreaky* voice = nullptr;
    // The first silent slot is taken; when every slot is playing, the line is simply dropped.
    for (SFreaky& candidate : gFreakyVoices)
        if (!soundPlaying(candidate.handle)) {
            voice = &candidate;
            break;
        }
    if (!voice) return;
    if (voice->owner && voice->owner != this) voice->owner = nullptr;
    voice->t = 0.0f;
    const CVector head = boneWorld(bones[eBoneHead]);
    const CVector eye = cameraPosition();
    // The path starts around her head and its last point lies near the camera; updateFreakyVoices
    // then keeps adding points near the camera, so the voice leaves her and circles the listener.
    voice->points[0] = voiceOffset(head);
    voice->points[1] = head;
    voice->points[2] = voiceOffset(head);
    voice->points[3] = voiceOffset(eye);
    // The sound is started with pointers to this position and velocity, so both must hold the new
    // path's values before that.
    placeVoice(*voice);
    char chosen[SFX_MATCH_NAME_SIZE] = {};
    gSound.pickSfxVariant(chosen, sound);
    if (!chosen[0]) return;
    // The push and pop confine the velocity pointer and the volume to this one sound. The pointers
    // stay valid because the slots are in a global array.
    pushSfxOptions();
    setNextSfxVelPtr(&voice->velocity.x);
    setNextSfxVol(volume);
    voice->handle = startSfxAtPtr(chosen, &voice->position.x);
    popSfxOptions();
    // A start that failed gives handle 0 and leaves the slot without an owner, so no bride tries
    // to move it.
    voice->owner = voice->handle ? this : nullptr;
}

void CDraculaBride::updateFreakyVoices(float dt) {
    voiceTimer -= dt;
    // The clamp to exactly 0 is what voiceLine's equality test relies on.
    if (voiceTimer < 0.0f) voiceTimer = 0.0f;
    for (SFreaky& voice : gFreakyVoices) {
        if (voice.owner != this) continue;
        if (!soundPlaying(voice.handle)) {
            voice.handle = 0;
            voice.owner = nullptr;
            continue;
        }
        voice.t += dt;
        // Each second uses up one stretch of the path. With t at 0.9 and a frame of 0.3 the sum is
        // 1.2, so the points shift once and t goes on at 0.2; a very long frame shifts several
        // times. The new last point follows wherever the camera is now.
        while (voice.t > 1.0f) {
            voice.t -= 1.0f;
            voice.points[0] = voice.points[1];
            voice.points[1] = voice.points[2];
            voice.points[2] = voice.points[3];
            voice.points[3] = voiceOffset(cameraPosition());
        }
        placeVoice(voice);
        consolePrintf(gConsole, "%5.2f %5.2f %5.2f\n", double(voice.position.x),
                      double(voice.position.y), double(voice.position.z));
    }
}

void CDraculaBride::voiceLine() {
    // Callable every frame: it does nothing until the timer has run out, and startFreakyVoice sets
    // the timer again.
    if (voiceTimer != 0.0f) return;
    char sound[32];
    // Voice 3 gives "bride-3?.wav", a pattern from which pickSfxVariant chooses the actual sound.
    std::snprintf(sound, sizeof sound, "bride-%d?.wav", freakyVoiceNumber);
    startFreakyVoice(sound, 1.0f);
    // One time in five a second voice starts on top of the first, in another slot and on its own
    // random path.
    if (enemyRandomFloat(0.0f, 1.0f) < 0.2f) startFreakyVoice(sound, 1.0f);
}

// --- The explosion --------------------------------------------------------------------------------

void CDraculaBride::explode(const CVector* direction, float force, int flag) {
    // The spread is in radians and is added to both pitch and heading. The default of 20 is more
    // than three full turns either way, so the pieces fly in practically any direction and only
    // the speed of the given vector survives.
    const float spread = force < 0.0f ? 20.0f : force;
    const int32_t count =
        hasModel() && modelInstance.modelPtr ? modelInstance.modelPtr->partCount : 0;
    partCount = 0;
    for (int32_t part = 0; part < count; ++part) {
        // Parts she has already lost are skipped, so that none appears twice.
        if (!partPresent(part)) continue;
        CVector velocity(0.0f, 0.0f, 0.0f);
        const CVector* along = nullptr;
        if (direction) {
            // The vector is split into speed, pitch and heading, the angles are scattered, and it
            // is put together again, so each piece gets its own direction at the same speed.
            // Heading 0 points along z.
            const float speed = direction->length();
            const float pitch = std::atan2(direction->y, std::hypot(direction->x, direction->z)) +
                                enemyRandomFloat(-spread, spread);
            const float heading =
                std::atan2(direction->x, direction->z) + enemyRandomFloat(-spread, spread);
            velocity = CVector(speed * std::cos(pitch) * std::sin(heading), speed * std::sin(pitch),
                               speed * std::cos(pitch) * std::cos(heading));
            along = &velocity;
        }
        CBodyPart* piece = createBodyPart(position(), orient, along, this, 0, 0, bloodType);
        attachSeveredPart(piece, part, flag);
        if (!piece) continue;
        piece->launch();
        // Pieces beyond the list's capacity still fly, but only the listed ones fade and are
        // removed with her.
        if (partCount < DRACULABRIDE_MAX_PARTS) {
            piece->drawLate = 1;
            piece->transparentGeometryFlag = 1;
            // 65535 is fully opaque, the value from which process fades the pieces down.
            piece->transparentShade = 65535;
            partList[partCount++] = piece;
        }
    }
    CVector centre;
    localToWorld(centre, boundingBox.centre());
    gGore->bleed(centre, direction, 100, bloodType);
}

// --- The frame ------------------------------------------------------------------------------------

void CDraculaBride::process() {
    const float dt = gFrameSeconds;
    // Once exploded, she exists only to fade her pieces and finish her voices; the rest of the
    // frame is skipped further down.
    if (exploded) {
        fadeTimer -= dt;
        if (fadeTimer >= 0.0f) {
            // The shade falls in a straight line from 65535 to 0: with half the fade time left it
            // is 32767.
            const int32_t shade = int32_t(fadeTimer * 65535.0f / DRACULABRIDE_FADE_SECONDS);
            for (int i = 0; i < partCount; ++i) {
                CMorvexActor* part = actorCast(partList[i], gTypeCBodyPart.hash);
                if (!part) continue;
                CBodyPart* piece = static_cast<CBodyPart*>(part);
                piece->drawLate = 1;
                piece->transparentGeometryFlag = 1;
                piece->transparentShade = shade;
            }
        } else {
            // When the fade ends, she and the remaining pieces are marked destroyed in the same
            // frame, and getDeathState reports 2 from then on.
            exploded = 0;
            fadeTimer = 0.0f;
            wasCreated = 2;
            for (int i = 0; i < partCount; ++i)
                if (partList[i]) partList[i]->wasCreated = 2;
        }
    }
    // Runs ahead of the early returns, so voices already in the air keep moving while she fades.
    updateFreakyVoices(dt);
    if (exploded || wasCreated == 2) return;
    if (!updateTimers(dt)) return;
    // Counts down until it is just below zero and then stays there; the states test for a negative
    // value and draw a new time.
    if (tauntTimer >= 0.0f) tauntTimer -= dt;
    // advanceMotion may move on to another state. The swoop's turning and speed go by the state
    // before it, the decisions further down by the state after it.
    const int32_t before = currentState();
    SMotionEvents events;
    advanceMotion(dt, before == eSwoop ? PI : PI / 2.0f, 1.0f, events);
    // walkSpeed is a distance for this frame, hence the dt: at speed 1 a frame of 0.05 s gives
    // 0.3.
    if (before == eSwoop) walkSpeed = 6.0f * dt * speed;
    for (int i = 0; i < events.count; ++i) {
        // Motion event 666 sets off the explosion, so its moment is fixed by the animation and not
        // by a timer here.
        if (events.codes[i] != 666) continue;
        fireCount = 0;
        CVector along;
        // Equal parts up and forward in her own space, a speed of about 28.3, turned into world
        // space because explode works there.
        rotateToWorld(along, CVector(0.0f, 20.0f, 20.0f));
        explode(&along, -1.0f, 1);
        exploded = 1;
        fadeTimer = DRACULABRIDE_FADE_SECONDS;
        playSoundTracked("brideexplosion.wav");
        return;
    }
    const int32_t state = currentState();
    // While a scripted walk is in charge the whole state switch is skipped, but the frame is still
    // finished below.
    if (!scriptWalk(dt, eHover, eFlyAt)) {
        const auto hitWith = [&](int32_t bone) {
            SDamageInfo damage = meleeDamage(7.0f, 15.0f);
            hitVictimAt(boneWorld(bones[bone]), 0.4f, damage);
        };
        switch (state) {
        case eHover:
            chooseVictim(dt);
            if (!victim) {
                if (patrol(dt)) setState(eFlyAt);
                break;
            }
            // Hovering lasts only until a decision, made in the first frame with a victim. One
            // time in four she vanishes, but only against a hero and only if no bride is already
            // in the mist; otherwise she taunts if that is due, or flies at the victim.
            if (enemyRandomFloat(0.0f, 1.0f) < 0.25f && actorCast(victim, gTypeCHero.hash) &&
                !anyInMist(gTypeCDraculaBride.hash, mistOfBride)) {
                voiceLine();
                setState(eVanish);
                playSound("hotbride-disappear.wav");
                mistState = 1;
                // The victim's place at this moment is kept as the destination; it is not followed
                // while she is gone.
                newPos = victim->position();
                vanishTimer = 0.0f;
            } else if (tauntTimer < 0.0f) {
                tauntTimer = enemyRandomFloat(2.0f, 20.0f);
                setState(eTaunt);
            } else {
                setState(eFlyAt);
            }
            break;
        case eBite:
        case eClawHead:
        case eClawHead2:
            hitWith(eBoneHead);
            // Remembered for eAfterSwoop, which then chooses eAfterAttack over another swoop.
            justAttacked = 1;
            break;
        case eLunge:
            hitWith(eBoneHead);
            modelInstance.movement.z *= 2.0f;
            walkSpeed *= 2.0f;
            break;
        case eSwipe:
            hitWith(eBoneRHand);
            break;
        case eLaunched:
            if (!exploded) {
                // Two bursts leave the same spine bone, one along her orientation and one pitched
                // a quarter turn from it.
                const CVector from = boneWorld(bones[eBoneSpine2]);
                gFire.addGunFlames(from, orient, 1, 0);
                gFire.addGunFlames(from, CVector(orient.x - PI / 2.0f, orient.y, orient.z), 1, 0);
            }
            break;
        case eAfterSwoop:
            chooseVictim(dt);
            if (!victim) {
                if (patrol(dt)) setState(eFlyAt);
                break;
            }
            if (hitPoints < 20.0f || tauntTimer < 0.0f) {
                tauntTimer = enemyRandomFloat(2.0f, 20.0f);
                setState(eHover);
            }
            // An attack earns one pass through eAfterAttack; the flag is cleared at once, so the
            // next time she swoops again unless she has hit out in between.
            setState(justAttacked ? eAfterAttack : eSwoop);
            justAttacked = 0;
            break;
        case eSwoop: {
            voiceLine();
            chooseVictim(dt);
            if (!victim) {
                if (patrol(dt)) setState(eFlyAt);
                break;
            }
            if (tauntTimer < 0.0f) {
                // Drawn anew before hovering, so eHover does not find a taunt due and sends her
                // off flying or vanishing.
                tauntTimer = enemyRandomFloat(2.0f, 20.0f);
                setState(eHover);
                break;
            }
            const CVector to = victim->position();
            // Zero leaves room for a lunge, a positive result means close enough to bite, and a
            // negative one leads to neither.
            const int result = chase(CVector(0.0f, 0.0f, 2.0f), 0.5f, SWOOP_ANGLE, eAfterSwoop);
            if (result == 0) {
                // A lunge needs more than 10 units of distance and a victim within 22.5 degrees of
                // her facing. The difference is wrapped because headings jump at half a turn: 3.1
                // against -3.1 is 6.2 apart, but really only about 0.08.
                const float toward = std::atan2(to.x - location.x, to.z - location.z);
                if (distanceBetween(to, position()) > 10.0f &&
                    std::fabs(wrapAngle(toward - orient.y)) < LUNGE_ANGLE) {
                    // Up to 45 degrees to either side, so that the lunge does not always come in
                    // straight.
                    turn += enemyRandomFloat(-PI / 4.0f, PI / 4.0f);
                    setState(eLunge);
                }
            } else if (result > 0 && attackTimer <= 0.0f) {
                setState(eBite);
                playSound("hotbride-bite?.wav");
                // Blocks the next bite or claw until the timer is back at 0; eFlyAt uses the same
                // timer.
                attackTimer = 1.0f;
            }
            break;
        }
        case eFlyAt: {
            voiceLine();
            chooseVictim(dt);
            if (!victim) {
                // The counterpart of eHover: she flies as long as patrol has somewhere to go and
                // hovers when it has not.
                if (!patrol(dt)) setState(eHover);
                break;
            }
            modelInstance.movement = CVector(0.0f, 0.0f, 0.0f);
            const int result = chase(CVector(0.0f, 0.0f, 1.5f), 0.5f, SWOOP_ANGLE, eHover);
            if (result > 0 && attackTimer <= 0.0f) {
                // Relies on the claw states following eClawHead directly in the enumeration, with
                // eSwipe among them.
                const int32_t claw = eClawHead + enemyRandomInt(0, 2);
                setState(claw);
                if (claw == eSwipe) playSound("hotbride-swipe?.wav");
                attackTimer = 1.0f;
            }
            break;
        }
        case eCoffin:
        case eCoffin2: {
            CMorvexActor* hero = gLocalHero;
            CCharacter* local = asCharacter(hero);
            // From the coffin she rises only for a living local hero, besides the condition;
            // eWaitRise and eWaiting test the condition alone.
            if (local && local->getDeathState() == 0 && gEventList.testCondition(riseEvent))
                setState(eTaunt);
            break;
        }
        case eWaitRise:
            if (gEventList.testCondition(riseEvent)) setState(eRise);
            break;
        case eWaiting:
            if (gEventList.testCondition(riseEvent)) setState(eHover);
            break;
        case eDead:
        case eDeadPool:
            if (state == eDeadPool) leaveBloodPool();
            poolMe = 1;
            break;
        case eVanish:
            voiceLine();
            // stepMist advances the vanish through mistState and vanishTimer, and she stays in
            // this state until it reports one of the two outcomes.
            switch (stepMist(*this, mistState, vanishTimer, newPos, "hotbride-disappear.wav", dt)) {
            case eMistPresent:
                setState(eHover);
                break;
            case eMistBack:
                setState(eFlyAt);
                tauntTimer = enemyRandomFloat(2.0f, 20.0f);
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
    }
    // A range test, so the order of the states from eWaitRise to eDeadPool matters. It uses the
    // state from before the switch; a change made there counts from the next frame.
    const bool resting = state >= eWaitRise && state <= eDeadPool;
    finishFrame(*this, dt, !resting || floorActor);
    settleMist(*this, mistState, eVanish);
}

// --- Damage ---------------------------------------------------------------------------------------

void CDraculaBride::takeDamage(SDamageInfo& damage) {
    bool launching = false;
    // Handled before the hit points are reduced, because the call receives the damage by reference
    // and can change the amount.
    if (damage.effect == DAMAGE_TYPE_LITHIUM) {
        doubleHitWithSparks(damage);
        launching = true;
    }
    if (damage.damageKind == DAMAGE_KIND_BEAM && modelInstance.modelPtr)
        igniteAt(modelInstance.getBoneOrigin(0), 0, 10.0f, 0);
    const bool bolt = damage.damageKind == DAMAGE_KIND_STAKE;
    // The test for a negative part keeps a hit on no part from matching a torso that the model
    // lacks.
    if (bolt && damage.hitPart >= 0 && damage.hitPart == parts[eTorsoPart]) {
        // Enough for a kill at full health with a small hit: 7 becomes 140 against her 135 hit
        // points.
        damage.amount *= 20.0f;
        consolePrintf(gConsole, "Shot thru the heart\n");
    }
    hitPoints -= damage.amount;
    const int32_t state = currentState();
    const char* cry = "bride-hurt?.wav";
    if (hitPoints <= 0.0f) {
        hitPoints = 0.0f;
        cry = "bride-die?.wav";
        // Further hits on a dying or dead bride must not start her death again.
        if (state != eLaunched && state != eDying && state != eDead && state != eDeadPool) {
            // Lithium and stakes send her up in flames; any other killing blow leads to the plain
            // death.
            if (launching || bolt) {
                setState(eLaunched);
                playSoundTracked("bride-launch.wav");
            } else {
                setState(eDying);
            }
        }
    } else if (state == eHover || state == eCoffin || state == eFlyAt ||
               (state >= eCoffin2 && state <= eSwipe)) {
        // Picks one of several consecutive flinch states. States in neither this list nor the
        // next, such as the vanish, are not interrupted by a hit that leaves her alive.
        setState(eFlinch + enemyRandomInt(0, 2));
    } else if (state == eBite || state == eAfterSwoop || state == eSwoop) {
        setState(eKnockedBack);
    }
    // Cries do not wait for voiceTimer, but starting one sets it again and so delays her next
    // spoken line.
    if (enemyRandomFloat(0.0f, 1.0f) < 0.4f) startFreakyVoice(cry, 2.0f);
    CEnemy::takeDamage(damage);
}
