// course.h - CCourse, a recorded path: frames of a position and an orientation that an actor, a
// prop or a camera follows at any time value, looping or not. Courses live in the data folder as
// ".pth" text; the modeller's ".CRS" (an animated node) and ".BON" (a single bone) exports are
// imported. Main thread only.
//
// The ".pth" text, line by line: "// version", the version (1), "// len,loop", "frames,loop",
// "// frameList: pos(x,y,z), orient(w,x,y,z)", then one frame a line as
// "x,y,z, w,x,y,z". The comment lines are skipped whatever they hold.
#pragma once

#include <cstdint>
#include <cstdio>

#include "foundation/vecmath.h"
#include "scene/floatmath.h"

// One frame of a course: a position (world units) and an orientation.
struct SCourseFrame {
    CVector position;
    CQuat orient;
};

class CCourse {
public:
    // No frames, looping.
    CCourse();
    ~CCourse();
    CCourse(const CCourse&) = delete;
    CCourse& operator=(const CCourse&) = delete;

    // Frees the old frames and allocates n (uninitialised); fatal "CCourse::allocMemory - out of
    // hunk!" when the allocation fails.
    void allocMemory(int32_t n);
    // Frees the frames; numFrames 0.
    void freeMemory();

    // Reads data\<name> (a plain name). A file that cannot be opened, or a name that is not
    // plain (it would leave the data folder), stops with "CCourse::load - can't open data\%s";
    // a damaged one with "CCourse::load - data\%s is corrupt" after its reason (nothing is
    // allocated for a bad frame count). Both are refusals an editor takes as a report
    // (foundation/readstop.h).
    void load(const char* name);
    // Writes data\<name> through a temporary file; when it cannot be created or committed the
    // editor's error box "Can't create data\%s" shows and the old file stays.
    void save(const char* name);
    // Imports a ".CRS" / ".BON" file (a program path, read as text). 1 on success; 0 after the
    // error box "Can't open %s" (or, for a ".BON" of another bone count than 1, "%s contains %d
    // nodes - must only contain 1!"), the course unchanged. A frame count outside what the file
    // can hold stops with "CCourse::import - %s is corrupt" after its reason.
    int importCRS(const char* path);
    int importBON(const char* path);
    // Reads n frames of four "%f,%f,%f" lines each (three axis vectors, each a column of the
    // rotation, then the position) from an open text stream, updating the open progress window;
    // a line without three numbers is fatal ("CCourse::importMatrices - file is corrupt on frame
    // %d!"). The rotation is re-orthonormalised before it becomes the frame's orientation.
    void importMatrices(std::FILE* file, int32_t n);

    // The pose at t frames (t = 2.5 lies halfway between frames 2 and 3): looping courses wrap
    // t into [0, n) at any magnitude, others clamp it to [0, n - 1]; a t that is not finite gives
    // frame 0. A fraction of 0.001 or less gives the earlier
    // frame exactly; otherwise the positions are blended and the orientations slerped. Nothing
    // with no frames.
    void sample(float t, CVector& position, CQuat& orient) const;
    // sample, then the orientation as angles (pitch x, heading y, bank z, radians), which are
    // also returned.
    CVector getPosition(float t, CVector& position, CVector& angles) const;

    // Fields, in this order.
    int32_t numFrames;
    SCourseFrame* frames; // numFrames frames, owned (tracked allocator)
    int32_t loop;         // 1: the course wraps around
};
