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
    for (CCrater& c : replacedCraters) c = CCrater{};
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
    stepBegins(4);
    for (CMuzzleFlash& m : muzzleFlashes)
        if (m.state > 0) m.step();
    stepBegins(5);
    for (int i = 0; i < stakeCount; ++i)
        if (stakes[i].body.awake) stakes[i].body.simulate(dt);
    stepBegins(6);
    for (CGlassParticle& g : glass)
        if (g.life > 0.0f) g.update();
    stepBegins(7);
    for (CBulletTrail& t : bulletTrails)
        if (t.counter > 0) --t.counter;
    stepBegins(8);
    for (CFireball& f : fireballs)
        if (f.life > 0.0f) f.update();
    for (CRock& r : rocks)
        if (r.life > 0.0f) r.update();
    stepBegins(9);
    moveAttachedBulletHoles();
    stepBegins(10);
    for (CExplosion& e : explosions)
        if (e.life > 0.0f) e.step(dt);
    for (CToss& t : tosses)
        if (t.fuse > 0.0f) t.step(dt);
    for (CCrater& c : craters)
        if (c.active) c.step(dt);
    stepBegins(11);
    advanceGunFlames(dt);
    stepBegins(12);
    for (CLightningBolt& b : bolts)
        if (b.life > 0.0f) b.step(dt);
    for (CTrail& t : trails)
        if (t.life > 0.0f) t.step(dt);
    stepBegins(13);
    for (CShell& s : shells)
        if (s.life > 0.0f) s.update();
    for (CPopcorn& p : popcorn)
        if (p.life > 0.0f) p.update();
    for (CRainDrop& r : rainDrops)
        if (r.life > 0.0f) r.update();
}

void CFireSystem::renderParticles() {
    for (int i = 0; i < stakeCount; ++i)
        if (!stakes[i].baked) stakes[i].render();
    for (CRock& r : rocks)
        if (r.life > 0.0f) r.render();
    for (CFireball& f : fireballs)
        if (f.life > 0.0f) f.render();
    for (CShell& s : shells)
        if (s.life > 0.0f) s.render();
    if (gRenderer->getShadowMode()) return;
    gSet.setLightSources(nullptr, nullptr, nullptr, nullptr, nullptr);
    for (int i = 0; i < bulletHoleCount; ++i)
        if (bulletHoles[i].actor) renderBulletHole(bulletHoles[i]);
    for (CSmokeParticle& s : smoke)
        if (s.active) s.render();
    for (CMuzzleFlash& m : muzzleFlashes)
        if (m.state > 1) m.render();
    renderLaserBeams();
    for (CSpark& s : sparks)
        if (s.life > 0.0f) s.render();
    for (CGlassParticle& g : glass)
        if (g.life > 0.0f) g.render();
    for (CBulletTrail& t : bulletTrails)
        if (t.counter > 0) t.render();
    for (CExplosion& e : explosions)
        if (e.life > 0.0f) e.render();
    for (CToss& t : tosses)
        if (t.fuse > 0.0f) t.render();
    for (CGunFlame& f : gunFlames)
        if (f.life > 0.0f) f.render();
    for (CLightningBolt& b : bolts)
        if (b.life > 0.0f) b.render();
    for (CTrail& t : trails)
        if (t.life > 0.0f) t.render();
    for (CPopcorn& p : popcorn)
        if (p.life > 0.0f) p.render();
    for (CRainDrop& r : rainDrops)
        if (r.life > 0.0f) r.render();
}

void CFireSystem::renderBulletHoles(int32_t all, int32_t markBaked) {
    for (int i = 0; i < bulletHoleCount; ++i) {
        CBulletHole& hole = bulletHoles[i];
        if (hole.actor || !(all || hole.isNew)) continue;
        renderBulletHole(hole);
        if (!all && markBaked) hole.isNew = 0;
    }
    for (int i = 0; i < stakeCount; ++i) {
        CStake& stake = stakes[i];
        if (all && !stake.body.awake) stake.baked = 1;
        if (all && stake.baked) stake.render();
    }
    for (CCrater& old : replacedCraters) {
        if (!old.active) continue;
        if (!all) old.render();
        if (markBaked) old.active = 0;
    }
    for (CCrater& crater : craters) {
        if (!crater.active || (!all && !crater.waiting)) continue;
        crater.render();
        if (!all && markBaked) crater.waiting = 0;
    }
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
