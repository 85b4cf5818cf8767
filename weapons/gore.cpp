// gore.cpp - the blood system's least form: the blood pools and splats of a mission (reset, and
// the "--- Gore ---" block); nothing is sprayed or laid, no point stands in a pool.
#include "weapons/gore.h"

#include "foundation/failreason.h"

namespace {
CGore sGore;
SGoreTestHooks sHooks{nullptr, nullptr, nullptr, nullptr};
} // namespace

CGore* const gGore = &sGore;

void setGoreTestHooks(const SGoreTestHooks* hooks) {
    sHooks = hooks ? *hooks : SGoreTestHooks{nullptr, nullptr, nullptr, nullptr};
}

namespace {

// The next line of the stream into line (the line end dropped); false at the end of the file
// or for a line of 256 characters or more.
bool readLine(std::FILE* file, char (&line)[256]) {
    if (!std::fgets(line, sizeof line, file)) return false;
    size_t length = 0;
    while (line[length] && line[length] != '\n') ++length;
    if (line[length] != '\n' && !std::feof(file)) return false;
    line[length] = 0;
    return true;
}

// A count line of 0..limit.
bool readCount(std::FILE* file, int32_t limit, int32_t& count) {
    char line[256];
    if (!readLine(file, line)) return false;
    return std::sscanf(line, "%d", &count) == 1 && count >= 0 && count <= limit;
}

} // namespace

void CGore::reset() {
    poolCount = 0;
    splatCount = 0;
}

void CGore::saveState(std::FILE* file) {
    std::fprintf(file, "--- Gore ---\n%d\n", poolCount);
    for (int i = 0; i < poolCount; ++i) {
        const SBloodPool& p = pools[i];
        std::fprintf(file, "%f,%f,%f\n%d,%d\n%d,%f,%d,%d,%d\n", p.position.x, p.position.y,
                     p.position.z, p.baked, p.bloodType, p.variant, p.age, p.fixedPosition[0],
                     p.fixedPosition[1], p.fixedPosition[2]);
    }
    std::fprintf(file, "%d\n", splatCount);
    for (int i = 0; i < splatCount; ++i) {
        const SBloodSplat& s = splats[i];
        std::fprintf(file, "%f,%f,%f\n%d,%d,%d\n%f,%f,%f\n%d,%d,%d,%d,%d,%d,%d\n", s.position.x,
                     s.position.y, s.position.z, s.kind, s.bloodType, s.baked, s.angles[0],
                     s.angles[2], s.angles[1], s.variant, s.fixedPosition[0], s.fixedPosition[1],
                     s.fixedPosition[2], s.fixedNormal[0], s.fixedNormal[1], s.fixedNormal[2]);
    }
}

int CGore::loadState(std::FILE* file) {
    reset();
    char line[256];
    if (!readLine(file, line)) return failReason("the blood block has no header line");
    int32_t count = 0;
    if (!readCount(file, MAX_BLOOD_POOLS, count))
        return failReason("the blood pool count is not a number from 0 to 32");
    for (int i = 0; i < count; ++i) {
        SBloodPool& p = pools[i];
        char a[256], b[256], c[256];
        if (!readLine(file, a) || !readLine(file, b) || !readLine(file, c) ||
            std::sscanf(a, "%f,%f,%f", &p.position.x, &p.position.y, &p.position.z) != 3 ||
            std::sscanf(b, "%d,%d", &p.baked, &p.bloodType) != 2 ||
            std::sscanf(c, "%d,%f,%d,%d,%d", &p.variant, &p.age, &p.fixedPosition[0],
                        &p.fixedPosition[1], &p.fixedPosition[2]) != 5)
            return failReason("blood pool %d is malformed", i + 1);
    }
    poolCount = count;
    if (!readCount(file, MAX_BLOOD_SPLATS, count))
        return failReason("the blood splat count is not a number from 0 to 2000");
    for (int i = 0; i < count; ++i) {
        SBloodSplat& s = splats[i];
        char a[256], b[256], c[256], d[256];
        if (!readLine(file, a) || !readLine(file, b) || !readLine(file, c) || !readLine(file, d) ||
            std::sscanf(a, "%f,%f,%f", &s.position.x, &s.position.y, &s.position.z) != 3 ||
            std::sscanf(b, "%d,%d,%d", &s.kind, &s.bloodType, &s.baked) != 3 ||
            std::sscanf(c, "%f,%f,%f", &s.angles[0], &s.angles[2], &s.angles[1]) != 3 ||
            std::sscanf(d, "%d,%d,%d,%d,%d,%d,%d", &s.variant, &s.fixedPosition[0],
                        &s.fixedPosition[1], &s.fixedPosition[2], &s.fixedNormal[0],
                        &s.fixedNormal[1], &s.fixedNormal[2]) != 7)
            return failReason("blood splat %d is malformed", i + 1);
    }
    splatCount = count;
    return 1;
}

// STAND-IN: the blood system replaces these three.
void CGore::bleed(const CVector& position, const CVector* direction, int count, int bloodType) {
    if (sHooks.bleed) sHooks.bleed(position, direction, count, bloodType);
}

void CGore::addFootstep(const CVector& position, const CVector& angles, int kind, int32_t shade,
                        int bloodType) {
    if (sHooks.addFootstep) sHooks.addFootstep(position, angles, kind, shade, bloodType);
}

int CGore::isInBloodPool(const CVector& position, int32_t* bloodTypeOut) {
    return sHooks.isInBloodPool ? sHooks.isInBloodPool(position, bloodTypeOut) : 0;
}

// STAND-IN: the blood system replaces these.
void CGore::renderParticles() {}
void CGore::renderDecals(int32_t, int32_t) {}

// STAND-IN: the blood system replaces this; until then no particle is made.
void CGore::addBloodParticle(const CVector& position, const CVector* velocity, int bloodType) {
    if (sHooks.addBloodParticle) sHooks.addBloodParticle(position, velocity, bloodType);
}
