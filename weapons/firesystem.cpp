// firesystem.cpp - the fire system's object: its pools' reset, the step and drawing order, the
// decal pass, the effect models and textures, and the "Fire state" block.
#include "weapons/firesystem.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "foundation/failreason.h"
#include "game/game.h"
#include "raster/renderer.h"
#include "raster/texturecache.h"
#include "sets/set.h"

CFireSystem gFire;

namespace {

SFireTestHooks sHooks{nullptr};
void (*sAdvanceHook)(int) = nullptr;

constexpr int STATE_LINE_SIZE = 256;

void stepBegins(int step) {
    if (sAdvanceHook) sAdvanceHook(step);
}

// Whole wraps of a counter: value + delta, brought into [0, period).
float wrapScroll(float value, float delta, float period) {
    const float next = std::fmod(value + delta, period);
    return next < 0.0f ? next + period : next;
}

} // namespace

void setFireTestHooks(const SFireTestHooks* hooks) {
    sHooks = hooks ? *hooks : SFireTestHooks{nullptr};
}

void setFireAdvanceTestHook(void (*hook)(int)) { sAdvanceHook = hook; }

CFireSystem::CFireSystem() { reset(); }

void CFireSystem::reset() {
    smokeNext = bulletHoleNext = bulletHoleCount = stakeNext = stakeCount = 0;
    sparkNext = muzzleFlashNext = glassNext = bulletTrailNext = fireballNext = rockNext = 0;
    explosionNext = tossNext = craterNext = gunFlameNext = boltNext = trailNext = 0;
    shellNext = popcornNext = rainDropNext = 0;
    for (CSmokeParticle& s : smoke) s.active = 0;
    for (CSpark& s : sparks) s.life = 0.0f;
    for (CMuzzleFlash& m : muzzleFlashes) m.state = 0;
    for (CGlassParticle& g : glass) g.life = 0.0f;
    for (CBulletTrail& t : bulletTrails) t.counter = 0;
    for (CFireball& f : fireballs) f.life = 0.0f;
    for (CRock& r : rocks) r.life = 0.0f;
    for (CExplosion& e : explosions) e.life = 0.0f;
    for (CToss& t : tosses) t.fuse = 0.0f;
    for (CCrater& c : craters) c = CCrater{};
    for (CGunFlame& f : gunFlames) f.life = 0.0f;
    for (CLightningBolt& b : bolts) b.life = 0.0f;
    for (CTrail& t : trails) t.life = 0.0f;
    for (CShell& s : shells) s.life = 0.0f;
    for (CPopcorn& p : popcorn) p.life = 0.0f;
    for (CRainDrop& r : rainDrops) r.life = 0.0f;
}

void CFireSystem::advance() {
    const float dt = gGame->getFrameTime();
    stepBegins(1);
    laserCount = 0;
    beamScroll[0] = wrapScroll(beamScroll[0], dt * 256.0f, 256.0f);
    beamScroll[1] = wrapScroll(beamScroll[1], dt * 512.0f, 128.0f);
    stepBegins(2);
    for (CSmokeParticle& s : smoke)
        if (s.active) s.update();
    stepBegins(3);
    for (CSpark& s : sparks)
        if (s.life > 0.0f) s.update();
    // STAND-IN: gun flames, muzzle flashes, lightning bolts and trails step the flashes (4), the
    // bullet trails (7), the gun flames (11), the bolts and trails (12); stakes, fireballs,
    // rocks and shells step the stakes (5), fireballs and rocks (8) and shells (13); explosions,
    // blast and craters step explosions, tosses and craters (10). Until then none of those
    // records is ever live.
    stepBegins(4);
    stepBegins(5);
    stepBegins(6);
    for (CGlassParticle& g : glass)
        if (g.life > 0.0f) g.update();
    stepBegins(7);
    stepBegins(8);
    stepBegins(9);
    moveAttachedBulletHoles();
    stepBegins(10);
    stepBegins(11);
    stepBegins(12);
    stepBegins(13);
    for (CPopcorn& p : popcorn)
        if (p.life > 0.0f) p.update();
    for (CRainDrop& r : rainDrops)
        if (r.life > 0.0f) r.update();
}

void CFireSystem::renderParticles() {
    // STAND-IN: stakes, fireballs, rocks and shells draw their models here (also while shadows
    // are drawn); until then none is ever live.
    if (gRenderer->getShadowMode()) return;
    gSet.setLightSources(nullptr, nullptr, nullptr, nullptr, nullptr);
    for (int i = 0; i < bulletHoleCount; ++i)
        if (bulletHoles[i].actor) renderBulletHole(bulletHoles[i]);
    // STAND-IN: gun flames, muzzle flashes, lightning bolts and trails draw their flashes, bullet
    // trails, gun flames, bolts and trails, and explosions, blast and craters their explosions
    // and tosses here; until then none is ever live.
    for (CSmokeParticle& s : smoke)
        if (s.active) s.render();
    renderLaserBeams();
    for (CSpark& s : sparks)
        if (s.life > 0.0f) s.render();
    for (CGlassParticle& g : glass)
        if (g.life > 0.0f) g.render();
    for (CPopcorn& p : popcorn)
        if (p.life > 0.0f) p.render();
    for (CRainDrop& r : rainDrops)
        if (r.life > 0.0f) r.render();
}

void CFireSystem::renderBulletHoles(int32_t all, int32_t markBaked) {
    // STAND-IN: stakes, fireballs, rocks and shells draw the resting stakes, and explosions,
    // blast and craters the craters; until then the pass only keeps their baking flags.
    for (int i = 0; i < bulletHoleCount; ++i) {
        CBulletHole& hole = bulletHoles[i];
        if (hole.actor || !(all || hole.isNew)) continue;
        renderBulletHole(hole);
        if (!all && markBaked) hole.isNew = 0;
    }
    for (int i = 0; i < stakeCount; ++i)
        if (all && !stakes[i].body.awake) stakes[i].baked = 1;
    for (CCrater& crater : craters)
        if (!all && crater.active && crater.waiting && markBaked) crater.waiting = 0;
}

void CFireSystem::loadTextures() {
    // The textures load into the cache (the slot found does not matter here).
    auto preload = [](const char* name) {
        if (gTextureCache) gTextureCache->load(name);
    };
    preload("BHOLE.RAW");
    preload("SPARK.RAW");
    preload("BLUSPARK.RAW");
    stakeModel.setModelName("stake.kfm");
    stakeModel.preCache();
    static const char* const FIREBALLS[3] = {"fball.kfm", "smfball.kfm", "grnball.kfm"};
    for (int i = 0; i < 3; ++i) {
        fireballModels[i].setModelName(FIREBALLS[i]);
        fireballModels[i].preCache();
    }
    CKeyFramedModelInstance dynamite;
    dynamite.setModelName("dynamitestick.kfm");
    dynamite.preCache();
    for (int i = 0; i < 20; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "fr46%03d.raw", 190 + i);
        preload(name);
    }
    gunFlashModel.setModelName("gunflash.kfm");
    gunFlashModel.preCache();
    for (int i = 0; i < 6; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "BOLT%d.RAW", i + 1);
        preload(name);
    }
    for (int i = 0; i < 5; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "debris%02d.kfm", i + 1);
        debrisModels[i].setModelName(name);
        debrisModels[i].preCache();
    }
}

int CFireSystem::isIdle() const {
    for (const CMuzzleFlash& m : muzzleFlashes)
        if (m.state == 1) return 1;
    return 0;
}

// --- The "Fire state" block -----------------------------------------------------------------

namespace {

// value as "%f" writes it in the "C" locale.
void putFloat(std::FILE* file, float value, char after) {
    char text[64];
    const auto result =
        std::to_chars(text, text + sizeof text - 1, double(value), std::chars_format::fixed, 6);
    *result.ptr = 0;
    std::fprintf(file, "%s%c", text, after);
}

void putVector(std::FILE* file, const CVector& v) {
    putFloat(file, v.x, ',');
    putFloat(file, v.y, ',');
    putFloat(file, v.z, '\n');
}

// The next line without its end (LF or CRLF); false at the end of the file or for a line of
// STATE_LINE_SIZE characters or more.
bool readLine(std::FILE* file, char (&line)[STATE_LINE_SIZE]) {
    if (!std::fgets(line, sizeof line, file)) return false;
    size_t length = std::strlen(line);
    if (length > 0 && line[length - 1] == '\n')
        --length;
    else if (!std::feof(file))
        return false;
    if (length > 0 && line[length - 1] == '\r') --length;
    line[length] = 0;
    return true;
}

// Skips one line of any length; false at the end of the file.
bool skipLine(std::FILE* file) {
    int c = std::fgetc(file);
    if (c == EOF) return false;
    while (c != EOF && c != '\n') c = std::fgetc(file);
    return true;
}

const char* skipBlanks(const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

// One number as "%d" or "%f" reads it in the "C" locale (floats finite), after blanks and an
// optional '+'; null when there is none.
template <typename T>
const char* parseNumber(const char* p, T& out) {
    p = skipBlanks(p);
    if (*p == '+' && p[1] != '-' && p[1] != '+') ++p;
    const char* end = p + std::strlen(p);
    std::from_chars_result result;
    if constexpr (std::is_same_v<T, float>)
        result = std::from_chars(p, end, out, std::chars_format::general);
    else
        result = std::from_chars(p, end, out);
    if (result.ec != std::errc()) return nullptr;
    if constexpr (std::is_same_v<T, float>)
        if (!std::isfinite(out)) return nullptr;
    return result.ptr;
}

// A separator comma, or the end of the line after the last number.
const char* parseSeparator(const char* p, bool last) {
    if (!p) return nullptr;
    p = skipBlanks(p);
    if (last) return *p == 0 ? p : nullptr;
    return *p == ',' ? p + 1 : nullptr;
}

bool readVector(std::FILE* file, CVector& v) {
    char line[STATE_LINE_SIZE];
    if (!readLine(file, line)) return false;
    const char* p = parseSeparator(parseNumber(line, v.x), false);
    if (p) p = parseSeparator(parseNumber(p, v.y), false);
    if (p) p = parseSeparator(parseNumber(p, v.z), true);
    return p != nullptr;
}

bool readCraterHead(std::FILE* file, CCrater& c) {
    char line[STATE_LINE_SIZE];
    if (!readLine(file, line)) return false;
    const char* p = parseSeparator(parseNumber(line, c.active), false);
    if (p) p = parseSeparator(parseNumber(p, c.waiting), false);
    if (p) p = parseSeparator(parseNumber(p, c.bakeDelay), false);
    if (p) p = parseSeparator(parseNumber(p, c.smokeTimer), true);
    return p != nullptr;
}

} // namespace

void CFireSystem::saveState(std::FILE* file) const {
    std::fprintf(file, "Fire state\n1\n");
    for (const CCrater& c : craters) {
        std::fprintf(file, "%d,%d,", int(c.active), int(c.waiting));
        putFloat(file, c.bakeDelay, ',');
        putFloat(file, c.smokeTimer, '\n');
        putVector(file, c.centre);
        for (const CVector& p : c.smokePoints) putVector(file, p);
        for (const CVector& p : c.corners) putVector(file, p);
    }
}

int CFireSystem::loadState(std::FILE* file) {
    reset();
    if (!skipLine(file)) return failReason("the fire state block has no header line");
    char line[STATE_LINE_SIZE];
    int32_t version = 0;
    if (!readLine(file, line) || !parseSeparator(parseNumber(line, version), true))
        return failReason("the fire state version is not a number");
    for (int i = 0; i < FIRE_CRATER_COUNT; ++i) {
        CCrater c;
        bool ok = readCraterHead(file, c) && readVector(file, c.centre);
        for (int k = 0; ok && k < 3; ++k) ok = readVector(file, c.smokePoints[k]);
        for (int k = 0; ok && k < 4; ++k) ok = readVector(file, c.corners[k]);
        if (!ok) {
            reset();
            return failReason("fire state crater %d is malformed", i + 1);
        }
        craters[i] = c;
    }
    return 1;
}

// --- Least forms of the effects built elsewhere ------------------------------------------------

// STAND-IN: stakes, fireballs, rocks and shells replace these four.
void CFireSystem::addStake(const CVector&, const CVector&, const CVector&, int32_t) {}
void CFireSystem::addFireball(const CVector&, const CVector*, int32_t, SfxHandle) {}
void CFireSystem::addRock(const CVector&, const CVector*, CKeyFramedModelInstance*) {}
void CFireSystem::ejectShell(const CVector&, const CVector&, const CVector*,
                             CKeyFramedModelInstance*) {}

// STAND-IN: gun flames, muzzle flashes, lightning bolts and trails replace these seven.
void CFireSystem::addMuzzleFlash(const CVector&, const CMatrix&) {}
void CFireSystem::addGunFlames(const CVector&, const CVector&, int32_t, int32_t) {}
void CFireSystem::addLightningBolt(const CVector&, float, int32_t, float) {}
void CFireSystem::addLightningBoltBetween(const CVector&, const CVector&, int32_t, float, float) {}
void CFireSystem::addTrail(const CVector&, float, float, float, STextureRef*) {}
void CFireSystem::addTrailLine(const CVector&, const CVector&, float, float, float, STextureRef*) {}
void CFireSystem::addBulletTrail(const CVector&, const CVector&, CKeyFramedModelInstance*, float) {}

// STAND-IN: explosions, blast and craters replace these four.
void CFireSystem::explode(const CVector& position, float size, float damage, float craterSize) {
    if (sHooks.explode) sHooks.explode(position, size, damage, craterSize);
}
int CFireSystem::getBlastAt(const CVector&, float, CVector*, float*) { return 0; }
void CFireSystem::addToss(const CVector&, const CVector&, const CVector&, float, SfxHandle) {}
void CFireSystem::addCrater(const CVector&, float) {}
