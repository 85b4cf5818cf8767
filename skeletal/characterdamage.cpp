// characterdamage.cpp - what happens to a character when it is hurt: the base reaction to a
// damage record (explosion, bursting into body parts, shattering, shock, stakes, fire, blood,
// the health bar), the fire that creeps over the skeleton until the body chars and falls apart,
// bleeding stakes and stumps, and the cutting off of body parts.
#include <cmath>

#include "actors/actorclasses.h"
#include "actors/simrandom.h"
#include "foundation/strutil.h"
#include "game/game.h"
#include "game/herotable.h"
#include "sets/set.h"
#include "skeletal/bodypart.h"
#include "skeletal/character.h"
#include "skeletal/damage.h"
#include "skeletal/deformable.h"
#include "sound/sfx.h"
#include "weapons/firesystem.h"
#include "weapons/gore.h"

namespace {

constexpr int32_t DAMAGE_EFFECT_FIRE = 5;
// Size of a new flame. updateFire adds 2 * fireGrowthRate a second until FIRE_FULL_SIZE, so at
// rate 1 a flame goes from 0.5 to 3.0 in 1.25 seconds.
constexpr float FIRE_START_SIZE = 0.5f;
constexpr float FIRE_FULL_SIZE = 3.0f;
// Heat at which a bone counts as charred. One fire of size 3 gives 3 * 65535 / 3 = 65535, which
// just reaches it.
constexpr float FIRE_FULL_HEAT = 65535.0f;
constexpr float DEFAULT_BURST_SPREAD = 20.0f;
constexpr float STAKE_TILT = 0.034907f; // 2 degrees

CVector scaled(const CVector& v, float s) { return CVector(v.x * s, v.y * s, v.z * s); }

} // namespace

// --- Parts ----------------------------------------------------------------------------------

bool CCharacter::partPresent(int part) const {
    // An index out of range, such as the -1 of a failed findModelPart, counts as absent. The model
    // itself is not looked at here, so callers test hasModel() and modelPtr on their own.
    return part >= 0 && part < INSTANCE_PARTS && modelInstance.partVisible[part] != 0;
}

int CCharacter::findModelPart(const char* partName) {
    if (!hasModel() || !modelInstance.modelPtr) return -1;
    return modelInstance.modelPtr->findPart(partName, 0);
}

int CCharacter::getModelPartCount() {
    if (!hasModel() || !modelInstance.modelPtr) return 0;
    return modelInstance.modelPtr->partCount;
}

const char* CCharacter::getModelPartName(int part) {
    // getModelPartCount() is 0 without a model, so this one range test also guards the modelPtr
    // access below.
    if (part < 0 || part >= getModelPartCount()) return "";
    return modelInstance.modelPtr->partList[part].name;
}

// --- The damage record ----------------------------------------------------------------------

void CCharacter::takeDamage(SDamageInfo& damage) {
    // The amount is not taken from hitPoints here: the method reacts to the record and to the
    // hitPoints it finds. damage.hitPoint must be in the character's local space, since the blood
    // below converts it to world space.
    CHECK_ACTOR(this);
    // A miss is reported by setting amount to 0, so such a record passes through here without any
    // reaction.
    if (damage.amount <= 0.0f) return;
    // A zero vector becomes a null pointer, which burst takes as "no direction" and then severs
    // the parts without a velocity.
    const CVector* direction = damage.direction.length() > 0.0f ? &damage.direction : nullptr;
    switch (damage.damageKind) {
    case DAMAGE_KIND_EXPLODE: explode(direction, damage.force); break;
    case DAMAGE_KIND_BLAST:
    case DAMAGE_KIND_BURST: burst(direction, damage.force, 0); break;
    case DAMAGE_KIND_SHATTER: shatter(); break;
    case DAMAGE_KIND_SHOCK:
    // Each shock sets the time back to 2 seconds; repeated hits do not add up.
    case DAMAGE_KIND_ELECTRIC: shockTimer = 2.0f; break;
    case DAMAGE_KIND_STAKE: addStake(); break;
    default: break;
    }
    // Passing 0 for forced means that a hero does not catch fire from a damage record.
    if (damage.effect == DAMAGE_EFFECT_FIRE) igniteAt(damage.hitPoint, 0, 1.0f, 0);
    if (damage.bleed > 0.0f) {
        CVector world;
        localToWorld(world, damage.hitPoint);
        // The + 1 gives at least one particle for a weak hit: bleed 0.5 with amount 25 gives
        // int(12.5) + 1 = 13.
        gGore->bleed(world, direction, int(damage.bleed * damage.amount) + 1, bloodType);
    }
    if (healthBarMode == 1 && this != gLocalHero) {
        // A character without maximum hit points shows an empty bar, never a division by 0.
        const float fraction = maxHitPoints > 0.0f ? hitPoints / maxHitPoints : 0.0f;
        gGame->showHealthBar(descriptiveName, fraction, 5.0f);
    }
    // Comes after the reaction. Parts severed above have already dropped what they held, and this
    // lets go of the rest.
    if (hitPoints <= 0.0f) dropAll();
}

// Returns 1 when the world point lies in the character's cylinder and the damage was passed on. On
// a miss it clears damage.amount, so the caller's record is changed in both its outcome and any
// later use.
int CCharacter::damageInCylinder(const CVector& point, float radius, SDamageInfo& damage) {
    CHECK_ACTOR(this);
    CVector local;
    worldToLocal(local, point);
    if (pointInCylinder(local, radius)) {
        takeDamage(damage);
        return 1;
    }
    damage.amount = 0.0f;
    return 0;
}

// Tests a world-space segment against the cylinder in local space. On a hit it fills hitOut, if
// given, with the world point, sprays blood and hands the record to takeDamage; on a miss it
// zeroes the amount and leaves hitOut untouched.
int CCharacter::damageAlongSegment(const CVector& start, const CVector& end, SDamageInfo& damage,
                                   CVector* hitOut) {
    CHECK_ACTOR(this);
    CVector localStart, localEnd, localHit;
    worldToLocal(localStart, start);
    worldToLocal(localEnd, end);
    if (!rayHitsCylinder(localStart, localEnd, &localHit)) {
        damage.amount = 0.0f;
        return 0;
    }
    CVector worldHit;
    localToWorld(worldHit, localHit);
    if (hitOut) *hitOut = worldHit;
    // This blood comes on top of what takeDamage adds for damage.bleed. Its velocity follows the
    // segment at length 10, and an amount of 10 gives int(4.0) + 1 = 5 particles.
    if (damage.amount > 0.0f) {
        CVector along(end.x - start.x, end.y - start.y, end.z - start.z);
        const float length = along.length();
        if (length > 0.0f) along = scaled(along, 10.0f / length);
        gGore->bleed(worldHit, &along, int(damage.amount * 0.4f) + 1, bloodType);
    }
    damage.hitPoint = CVector((localStart.x + localEnd.x) * 0.5f, (localStart.y + localEnd.y) * 0.5f,
                              (localStart.z + localEnd.z) * 0.5f);
    takeDamage(damage);
    return 1;
}

// --- Fire -----------------------------------------------------------------------------------

CVector CCharacter::fireWorldPoint(int fire) {
    // Goes from the bone's space to the model's and then to the world. The index is not checked,
    // and the bone and offset of that fire must already be set, as igniteBone does before it calls
    // this.
    const SFire& f = fires[fire];
    CVector model, world;
    modelInstance.boneTransforms[f.bone].transformPoint(model, f.offset);
    localToWorld(world, model);
    return world;
}

// Starts a fire on the bone nearest to the point. A hero burns only when forced, and a bone
// already on fire is left alone, along with the current flame kind and growth rate.
void CCharacter::igniteAt(const CVector& localPoint, int kind, float rate, int forced) {
    CHECK_ACTOR(this);
    if (fireCount >= CHARACTER_MAX_FIRES) return;
    if (!forced && actorCast(this, gTypeCHero.hash)) return;
    if (!hasModel() || !modelInstance.modelPtr) return;
    const int32_t bone = modelInstance.findNearestBone(localPoint);
    for (int i = 0; i < fireCount; ++i)
        if (fires[i].bone == bone) return;
    // Kind and rate belong to the whole character, so a new ignition also changes how fast older
    // fires grow. The kind must be set before igniteBone, which copies it into the new flames.
    fireFlameKind = kind;
    fireGrowthRate = rate;
    igniteBone(bone);
    drawLate = 1;
}

// Lays a row of fires between a bone and its main child. A bone without a main child gets none.
// fires[i] and flames[i] are a pair under the same index, so both must be filled together.
void CCharacter::igniteBone(int bone) {
    if (bone < 0 || !hasModel() || !modelInstance.modelPtr) return;
    CDeformableModel* model = modelInstance.modelPtr;
    if (bone >= model->getSkeleton()->boneCount) return;
    const int32_t child = model->mainChildren[bone];
    if (child < 0) return;
    const CVector d = model->getBoneOrigin(child);
    // One fire for each 2 units of length, plus one, spaced evenly with both ends left free. A
    // length of 4 gives n = 3, with fires at 1/4, 1/2 and 3/4, that is at 1, 2 and 3 units.
    const int n = int(d.length() * 0.5f) + 1;
    for (int j = 1; j <= n && fireCount < CHARACTER_MAX_FIRES; ++j) {
        const int i = fireCount++;
        SFire& fire = fires[i];
        fire.part = model->getPartForBone(bone);
        fire.bone = bone;
        fire.offset = scaled(d, float(j) / float(n + 1));
        fire.size = FIRE_START_SIZE;
        CFlame& flame = flames[i];
        const CVector world = fireWorldPoint(i);
        flame.location.x = world.x;
        flame.location.y = world.y;
        flame.location.z = world.z;
        flame.flameSize = CVector(0.25f, 0.5f, 0.25f);
        flame.whichFlame = fireFlameKind;
        // The flame burns from the start; it has no crackling sound of its own.
        flame.flameState = 1;
        flame.torchSound = 0;
    }
}

// Fills heat, which must have room for MAX_BONES values, and returns true when the whole body
// counts as burnt. Fires on the same bone add up: three of size 1 give 3 * 21845 = 65535, as much
// as one at full size.
bool CCharacter::computeBoneHeat(float* heat) {
    CDeformableModel* model = modelInstance.modelPtr;
    const int32_t bones = model ? model->getSkeleton()->boneCount : 0;
    for (int32_t b = 0; b < MAX_BONES; ++b) heat[b] = 0.0f;
    for (int i = 0; i < fireCount; ++i)
        if (fires[i].bone >= 0 && fires[i].bone < MAX_BONES)
            heat[fires[i].bone] += fires[i].size * FIRE_FULL_HEAT / 3.0f;
    if (!model) return false;
    for (int32_t b = 0; b < bones; ++b) {
        // Bones without geometry and bones of severed parts cannot hold the result back; a single
        // remaining bone below full heat does.
        const bool charred = heat[b] >= FIRE_FULL_HEAT;
        const bool noGeometry = model->boneBoxFlags[b] == 0;
        const bool severed = !partPresent(model->getPartForBone(b));
        if (!charred && !noGeometry && !severed) return false;
    }
    return true;
}

// Runs in two stages. While the body burns, it moves, grows and spreads the flames; once burnt is
// set, it only counts burnOutTimer down and then bursts the body.
void CCharacter::updateFire(float dt) {
    CHECK_ACTOR(this);
    if (burnt) {
        // Comparing the sign before and after the step makes the collapse happen once, in the
        // update where the timer passes zero, although the timer keeps falling afterwards.
        const bool before = burnOutTimer >= 0.0f;
        burnOutTimer -= dt;
        if (before && burnOutTimer < 0.0f) {
            if (fireSound) killSfx(fireSound);
            fireSound = 0;
            playSound("character-onfire-fallapart.wav");
            // No direction, so the parts get no velocity. As burnt is set, burst clears the fires
            // and sprays no blood.
            burst(nullptr, -1.0f, 0);
        }
        return;
    }
    if (fireCount == 0) return;
    float heat[MAX_BONES];
    if (computeBoneHeat(heat)) {
        burnt = 1;
        burnOutTimer = 1.0f;
    }
    // Louder by 0.012 for each fire: 10 fires give 0.12 + 0.4 = 0.52. A loop that has stopped is
    // started again below.
    const float volume = float(fireCount) * 0.6f * 0.02f + 0.4f;
    if (!fireSound || !isSfxPlaying(fireSound)) {
        setNextSfxVol(volume);
        fireSound = uint32_t(playSoundTracked("character-onfire-loop.wav"));
    } else {
        setSfxVol(fireSound, volume);
    }
    for (int i = 0; i < fireCount; ++i) {
        // Fires of severed parts stay in the list and are skipped, so indices into fires and
        // flames do not shift.
        if (!partPresent(fires[i].part)) continue;
        drawLate = 1;
        CFlame& flame = flames[i];
        const CVector world = fireWorldPoint(i);
        flame.location.x = world.x;
        flame.location.y = world.y;
        flame.location.z = world.z;
        const float size = fires[i].size;
        flame.flameSize = CVector(0.5f * size, size, 0.5f * size);
        flame.step(dt);
    }
    // An ethereal character keeps its moving flames, but they neither grow nor spread.
    if (ethereal) return;
    const CSkeleton* skeleton = modelInstance.modelPtr ? modelInstance.getSkeleton() : nullptr;
    auto burning = [this](int32_t bone) {
        for (int i = 0; i < fireCount; ++i)
            if (fires[i].bone == bone) return true;
        return false;
    };
    // igniteBone can raise fireCount during this loop, so fires added here are reached in the same
    // pass and already grow by one step.
    for (int i = 0; i < fireCount; ++i) {
        if (!partPresent(fires[i].part)) continue;
        fires[i].size += dt * 2.0f * fireGrowthRate;
        if (fires[i].size <= FIRE_FULL_SIZE) continue;
        // The clamp holds the size at 3, so the next update passes the limit again and retries the
        // neighbours. A bone refused because the list was full, for instance, is asked again.
        fires[i].size = FIRE_FULL_SIZE;
        if (!skeleton) continue;
        const int32_t bone = fires[i].bone;
        for (int32_t b = 0; b < skeleton->boneCount; ++b)
            if (skeleton->boneList[b].parent == bone && !burning(b)) igniteBone(b);
        const int32_t parent = skeleton->boneList[bone].parent;
        if (parent >= 0 && !burning(parent)) igniteBone(parent);
    }
}

// --- Stakes and blood -----------------------------------------------------------------------

void CCharacter::addStake() {
    // Takes the place and direction from the last trace stored in gSet, so it must run before
    // another trace replaces them. Without a hit part, or with the stake list full, nothing is
    // added.
    CHECK_ACTOR(this);
    if (stakeCount >= CHARACTER_MAX_STAKES || gSet.hitActorPart < 0) return;
    if (!hasModel() || !modelInstance.modelPtr) return;
    const int32_t part = gSet.hitActorPart;
    const int32_t bone = gSet.hitActorBone >= 0 ? gSet.hitActorBone : getModelPart(part);
    if (bone < 0 || bone >= modelInstance.getSkeleton()->boneCount) return;
    CVector dir(gSet.traceEnd.x - gSet.traceStart.x, gSet.traceEnd.y - gSet.traceStart.y,
                gSet.traceEnd.z - gSet.traceStart.z);
    const float length = dir.length();
    if (length > 0.0f) dir = scaled(dir, 1.0f / length);
    // Sets the stake's origin back from the hit point, against the ray, by 0.3 to 0.6 units.
    const float depth = randomFloat(0.3f, 0.6f);
    const CVector point(gSet.hitPoint.x - dir.x * depth, gSet.hitPoint.y - dir.y * depth,
                        gSet.hitPoint.z - dir.z * depth);
    // Forward (local z) along the ray, tilted by up to 2 degrees about y and about x.
    CVector angles(-std::asin(dir.y < -1.0f ? -1.0f : dir.y > 1.0f ? 1.0f : dir.y),
                   std::atan2(dir.x, dir.z), 0.0f);
    angles.y += randomFloat(-STAKE_TILT, STAKE_TILT);
    angles.x += randomFloat(-STAKE_TILT, STAKE_TILT);
    CXform world, actor;
    world.set(point, angles);
    actor.set(position(), orient);
    // Stored relative to the bone, so the stake follows the animation: multiply applies its left
    // argument first, and the stake transform times the current bone transform gives the stake in
    // model space again.
    const CXform boneWorld = CXform::multiply(modelInstance.boneTransforms[bone], actor);
    SStake& stake = stakes[stakeCount++];
    stake.part = part;
    stake.bone = bone;
    stake.transform = CXform::multiply(world, boneWorld.inverse());
}

void CCharacter::bleed() {
    // Each stake in a part still present has a one in ten chance per call to shed a particle, so
    // the flow depends on how often this is called.
    CHECK_ACTOR(this);
    if (!hasModel() || !modelInstance.modelPtr) return;
    CXform actor;
    actor.set(position(), orient);
    const CVector velocity = scaled(matrix.column(0), 3.0f);
    for (int i = 0; i < stakeCount; ++i) {
        if (!partPresent(stakes[i].part)) continue;
        if (!randomChance(0.1f)) continue;
        const CXform frame = CXform::multiply(
            stakes[i].transform, CXform::multiply(modelInstance.boneTransforms[stakes[i].bone], actor));
        CVector point;
        // Local z points along the ray, so -0.2 lies a little behind the stake's origin, on the
        // side it came from.
        frame.transformPoint(point, CVector(0.0f, 0.0f, -0.2f));
        gGore->addBloodParticle(point, &velocity, bloodType);
    }
}

namespace {
// With the chance, one blood particle from the bone's origin of a severed part at the velocity
// (world units per second, world space).
void stumpBlood(CCharacter& c, int part, int bone, float chance, const CVector& velocity) {
    if (!c.hasModel() || !c.modelInstance.modelPtr || part < 0 || part >= INSTANCE_PARTS) return;
    // The part must be gone: a part still attached has no stump to bleed from.
    if (c.partPresent(part) || bone < 0 || bone >= MAX_BONES) return;
    if (!randomChance(chance)) return;
    CVector origin;
    c.localToWorld(origin, c.modelInstance.boneTransforms[bone].getTranslation());
    gGore->addBloodParticle(origin, &velocity, c.bloodType);
}
} // namespace

void CCharacter::spawnGoreAtBone(int part, int bone, float chance) {
    CVector velocity;
    // The velocity is fixed to the character's own axes and turns with it, whereas spawnGoreAt
    // sends its blood straight along world y.
    rotateToWorld(velocity, CVector(-3.0f, 0.0f, 0.0f));
    stumpBlood(*this, part, bone, chance, velocity);
}

void CCharacter::spawnGoreAt(int part, int bone, float chance) {
    stumpBlood(*this, part, bone, chance, CVector(0.0f, 7.0f, 0.0f));
}

// --- Breaking apart -------------------------------------------------------------------------

void CCharacter::shatter() {
    CHECK_ACTOR(this);
    playSound("glass-1.wav@2.0");
    if (hasModel() && modelInstance.modelPtr) modelInstance.shatter(position(), orient, 0);
    wasCreated = 2;
}

void CCharacter::explode(const CVector* direction, float spread) {
    CHECK_ACTOR(this);
    CVector centre;
    localToWorld(centre, boundingBox.centre());
    // The blast is placed at the box centre in world space before burst takes the model apart.
    gFire.explode(centre, 2.0f, 1500.0f, 4.0f);
    burst(direction, spread, 0);
}

// Severs every part still present, each with its own random deviation from direction. The length
// of direction is the speed and is kept; only the angles vary. A negative spread selects the
// default, and a spread of 0 gives the parts no velocity at all.
void CCharacter::burst(const CVector* direction, float spread, int flag) {
    CHECK_ACTOR(this);
    if (fireSound) killSfx(fireSound);
    fireSound = 0;
    // A model of one part is not split, but it still bleeds and gets the same final wasCreated
    // value.
    if (hasModel() && modelInstance.modelPtr && modelInstance.modelPtr->partCount > 1) {
        if (spread < 0.0f) spread = DEFAULT_BURST_SPREAD;
        const int parts = modelInstance.modelPtr->partCount;
        for (int i = 0; i < parts; ++i) {
            if (direction && spread > 0.0f) {
                const CVector& d = *direction;
                const float speed = d.length();
                float pitch = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
                float heading = std::atan2(d.x, d.z);
                pitch += randomFloat(-spread, spread);
                heading += randomFloat(-spread, spread);
                const CVector velocity(speed * std::cos(pitch) * std::sin(heading),
                                       speed * std::sin(pitch),
                                       speed * std::cos(pitch) * std::cos(heading));
                severPart(i, &velocity, flag);
            } else {
                severPart(i, nullptr, flag);
            }
        }
    }
    // A charred body gives no blood. Its fires are cleared only here, after severPart has passed
    // them on to the parts.
    if (burnt) {
        fireCount = 0;
    } else {
        CVector centre;
        localToWorld(centre, boundingBox.centre());
        gGore->bleed(centre, direction, 100, bloodType);
    }
    wasCreated = 2;
}

// The order matters: the new actor first receives the geometry, stakes and fires of the part, and
// is launched after that. A part already gone is ignored, so burst can go through all indices.
void CCharacter::severPart(int part, const CVector* velocity, int flag) {
    CHECK_ACTOR(this);
    if (!hasModel() || !modelInstance.modelPtr || !partPresent(part)) return;
    CBodyPart* bodyPart = createBodyPart(position(), orient, velocity, this, 0, 0, bloodType);
    attachSeveredPart(bodyPart, part, flag);
    bodyPart->launch();
}

// Moves a part and what belongs to it to another actor. If that actor is not a CBodyPart,
// dismemberPart is still called, with null, and the method ends before stakes, fires and carried
// items are handled.
void CCharacter::attachSeveredPart(CMorvexActor* bodyPartActor, int part, int flag) {
    CHECK_ACTOR(this);
    if (!hasModel() || !modelInstance.modelPtr || !partPresent(part)) return;
    auto* bodyPart = static_cast<CBodyPart*>(actorCast(bodyPartActor, gTypeCBodyPart.hash));
    modelInstance.dismemberPart(bodyPart, part);
    if (!bodyPart) return;
    for (int i = 0; i < stakeCount; ++i) {
        if (stakes[i].part != part) continue;
        // Stakes are stored relative to a bone, while the body part takes them in model space,
        // hence the product with the bone's current transform.
        const CXform model =
            CXform::multiply(stakes[i].transform, modelInstance.boneTransforms[stakes[i].bone]);
        CVector angles;
        model.getAngles(angles);
        bodyPart->addModel("stake_b.kfm", model.getTranslation(), angles);
    }
    for (int i = 0; i < fireCount; ++i) {
        if (fires[i].part != part) continue;
        CVector point;
        modelInstance.boneTransforms[fires[i].bone].transformPoint(point, fires[i].offset);
        bodyPart->ignite(point);
    }
    // An item held by the severed part is dropped, so the hand does not go on carrying it.
    for (int hand = 0; hand < CHARACTER_CARRY_HANDS; ++hand)
        if (carryHands[hand].item && carryHands[hand].part == part) dropCarriedItem(hand, nullptr);
    bodyPart->renderInBackground = flag;
}
