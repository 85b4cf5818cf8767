// course.cpp - CCourse: its frames, the ".pth" text, the ".CRS" and ".BON" imports and sampling.
#include "sets/course.h"

#include <cmath>
#include <cstring>

#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/readstop.h"
#include "foundation/safesave.h"
#include "ui/edtools.h"

namespace {

constexpr int PTH_VERSION = 1;
constexpr float MIN_FRACTION = 0.001f; // fractions at or below it give the earlier frame
// The fewest bytes one frame can take in each text form (numbers of one digit, no blanks): a
// frame count beyond what the rest of the file can hold is refused before anything is
// allocated.
constexpr long MIN_PTH_FRAME_BYTES = 13;    // "0,0,0,0,0,0,0"
constexpr long MIN_MATRIX_FRAME_BYTES = 20; // four "0,0,0"

// Skips the rest of the current line (a comment line the format does not read).
void skipLine(std::FILE* file) {
    int c;
    while ((c = std::fgetc(file)) != EOF && c != '\n') {}
}

// True when count frames of at least frameBytes bytes each fit in what is left of the file;
// otherwise records the reason.
bool frameCountFits(std::FILE* file, int32_t count, long frameBytes) {
    if (count < 0) return failReason("frame count %d is negative", int(count));
    const long left = streamBytesLeft(file);
    if (int64_t(count) * frameBytes > int64_t(left))
        return failReason("%d frames cannot fit in the %ld bytes left", int(count), left);
    return true;
}

// An import file, opened by program path through the tracked open; a CR before a line's LF
// reads as blank space.
std::FILE* openImport(const char* path) { return DEBUG_FOPEN(path, "rb"); }

} // namespace

CCourse::CCourse() : numFrames(0), frames(nullptr), loop(1) {}

CCourse::~CCourse() { freeMemory(); }

void CCourse::allocMemory(int32_t n) {
    freeMemory();
    if (n < 0) GTFO("CCourse::allocMemory - out of hunk!");
    if (n > 0) {
        frames = static_cast<SCourseFrame*>(DEBUG_MALLOC(size_t(n) * sizeof(SCourseFrame)));
        if (!frames) GTFO("CCourse::allocMemory - out of hunk!");
    }
    numFrames = n;
}

void CCourse::freeMemory() {
    if (frames) DEBUG_FREE(frames);
    frames = nullptr;
    numFrames = 0;
}

void CCourse::load(const char* name) {
    // A name that is not plain (a folder, "..") is no course of the data folder.
    std::FILE* file = isPlainName(name) ? openInDir("data", name, "rt") : nullptr;
    if (!file) READ_STOP("CCourse::load - can't open data\\%s", name);
    CFailReasonFile scope("data", name);
    int version = 0, count = 0, looping = 1;
    bool good = true;
    skipLine(file);
    if (std::fscanf(file, "%d\n", &version) != 1) good = failReason("no version number");
    if (good) skipLine(file);
    if (good && std::fscanf(file, "%d,%d\n", &count, &looping) != 2)
        good = failReason("no \"frames,loop\" line");
    if (good) skipLine(file);
    if (good) good = frameCountFits(file, count, MIN_PTH_FRAME_BYTES);
    if (!good) {
        DEBUG_FCLOSE(file);
        READ_STOP("CCourse::load - data\\%s is corrupt", name);
    }
    allocMemory(count);
    loop = looping;
    for (int32_t i = 0; i < count; ++i) {
        SCourseFrame& f = frames[i];
        if (std::fscanf(file, "%f,%f,%f, %f,%f,%f,%f\n", &f.position.x, &f.position.y,
                        &f.position.z, &f.orient.w, &f.orient.x, &f.orient.y, &f.orient.z) != 7) {
            failReason("frame %d is not seven numbers", int(i));
            DEBUG_FCLOSE(file);
            freeMemory();
            READ_STOP("CCourse::load - data\\%s is corrupt", name);
        }
    }
    DEBUG_FCLOSE(file);
}

void CCourse::save(const char* name) {
    CSafeSave save("data", name);
    std::FILE* file = save.open("w");
    if (file) {
        std::fprintf(file, "// version\n%d\n// len,loop\n%d,%d\n", PTH_VERSION, int(numFrames),
                     int(loop));
        std::fprintf(file, "// frameList: pos(x,y,z), orient(w,x,y,z)\n");
        for (int32_t i = 0; i < numFrames; ++i) {
            const SCourseFrame& f = frames[i];
            std::fprintf(file, "%g,%g,%g, %g,%g,%g,%g\n", double(f.position.x),
                         double(f.position.y), double(f.position.z), double(f.orient.w),
                         double(f.orient.x), double(f.orient.y), double(f.orient.z));
        }
        if (save.commit()) return;
    }
    gEdTools->error("Can't create data\\%s", name);
}

void CCourse::importMatrices(std::FILE* file, int32_t n) {
    allocMemory(n);
    for (int32_t i = 0; i < n; ++i) {
        gEdTools->updatePercentageWindow(float(i), float(n));
        CVector v[4];
        for (CVector& line : v)
            if (std::fscanf(file, "%f,%f,%f\n", &line.x, &line.y, &line.z) != 3)
                GTFO("CCourse::importMatrices - file is corrupt on frame %d!", int(i));
        CXform rotation;
        rotation.setIdentity();
        for (int axis = 0; axis < 3; ++axis) {
            rotation.m[0][axis] = v[axis].x;
            rotation.m[1][axis] = v[axis].y;
            rotation.m[2][axis] = v[axis].z;
        }
        rotation.orthonormalize(0);
        frames[i].position = v[3];
        frames[i].orient.fromXform(rotation);
    }
}

namespace {

// The common tail of both imports: the frame count checked, the progress window, the frames.
// The course is replaced only once the count is known good.
int importFrames(CCourse& course, std::FILE* file, const char* path, int32_t count) {
    CFailReasonFile scope(nullptr, path);
    if (!frameCountFits(file, count, MIN_MATRIX_FRAME_BYTES)) {
        DEBUG_FCLOSE(file);
        GTFO("CCourse::import - %s is corrupt", path);
    }
    char title[MAX_PATH_SIZE + 16];
    std::snprintf(title, sizeof title, "Importing %s", path);
    gEdTools->openPercentageWindow(title);
    course.importMatrices(file, count);
    gEdTools->closeWindow();
    DEBUG_FCLOSE(file);
    return 1;
}

} // namespace

int CCourse::importCRS(const char* path) {
    std::FILE* file = openImport(path);
    if (!file) {
        gEdTools->error("Can't open %s", path);
        return 0;
    }
    int version = 0, count = -1;
    skipLine(file);
    if (std::fscanf(file, "%d\n", &version) != 1) count = -1;
    skipLine(file);
    if (std::fscanf(file, "%d\n", &count) != 1) count = -1;
    skipLine(file);
    return importFrames(*this, file, path, count);
}

int CCourse::importBON(const char* path) {
    std::FILE* file = openImport(path);
    if (!file) {
        gEdTools->error("Can't open %s", path);
        return 0;
    }
    int version = 0, bones = 1, count = -1;
    skipLine(file);
    if (std::fscanf(file, "%d\n", &version) != 1) count = -1;
    skipLine(file);
    if (std::fscanf(file, "%d,%d\n", &bones, &count) != 2) bones = 1, count = -1;
    if (bones != 1) {
        DEBUG_FCLOSE(file);
        gEdTools->error("%s contains %d nodes - must only contain 1!", path, bones);
        return 0;
    }
    for (int i = 0; i < 3; ++i) skipLine(file);
    return importFrames(*this, file, path, count);
}

void CCourse::sample(float t, CVector& position, CQuat& orient) const {
    const int32_t n = numFrames;
    if (n <= 0) return;
    int32_t i, j;
    float f;
    if (!std::isfinite(t)) {
        i = j = 0;
        f = 0.0f;
    } else if (loop) {
        // Wrapped in double precision, where every float time and the remainder are exact, so
        // that u lands in [0, n) at any magnitude; the clamp catches the rounding of a tiny
        // negative remainder plus n.
        double u = std::fmod(double(t), double(n));
        if (u < 0.0) u += double(n);
        i = int32_t(u);
        if (i < 0) i = 0;
        if (i >= n) i = n - 1, u = double(i);
        f = float(u - double(i));
        j = i + 1;
        if (j >= n) j = 0;
    } else if (t <= 0.0f) {
        i = j = 0;
        f = 0.0f;
    } else if (t < float(n - 1)) {
        i = int32_t(t);
        f = t - float(i);
        j = i + 1;
    } else {
        i = j = n - 1;
        f = 0.0f;
    }
    if (f > MIN_FRACTION) {
        const CVector& a = frames[i].position;
        const CVector& b = frames[j].position;
        position = CVector(b.x * f + a.x * (1.0f - f), b.y * f + a.y * (1.0f - f),
                           b.z * f + a.z * (1.0f - f));
        orient = CQuat::slerp(frames[i].orient, frames[j].orient, f);
    } else {
        position = frames[i].position;
        orient = frames[i].orient;
    }
}

CVector CCourse::getPosition(float t, CVector& position, CVector& angles) const {
    CQuat orient;
    orient.setIdentity();
    position = CVector(0.0f, 0.0f, 0.0f);
    sample(t, position, orient);
    orient.getAngles(angles);
    return angles;
}
