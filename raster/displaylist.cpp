// displaylist.cpp - the display-list executor: the drawing table of every record type, the
// whole-list and fast walkers, animated textures, the key-frame model record, the texture
// preloader and the plane refresh of key-frame models.
#include "raster/displaylist.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/frametime.h"
#include "foundation/gtfo.h"
#include "raster/clipper.h"
#include "raster/hwdriver.h"
#include "raster/lighting.h"
#include "raster/model.h"
#include "raster/pipeline3d.h"
#include "raster/projectpoint.h"
#include "raster/screen.h"
#include "raster/spanfill.h"
#include "raster/texturecache.h"

int32_t gObjectFogLevel = 0;

namespace {

// The global clock that key-frame models take their accumulator from (16.16 seconds). Nothing
// in the program advances it, so it stays 0.
constexpr int64_t KEY_FRAME_CLOCK = 0;

// How a face is shaded before it is filled.
enum EShading { eShadeNone, eShadePlane, eShadeLitFlat, eShadeFull, eShadeFullThenPlane };
// Clamping of a triple's u and v before they go into the pool.
enum EClamp { eClampNone, eClampDriverAware, eClampBySide };

// What one face record does: mode word, vertex format, shading, clip path (2: the RGB clipper
// path clipAndFillPolygonZ), whether the corners are triples, the clamp, the facing test.
struct SFaceDraw {
    int32_t mode;
    int32_t format;
    EShading shading = eShadeNone;
    int path = 1;
    EClamp clamp = eClampNone;
    bool facingTest = true;
};

int32_t* sFaceList[MAX_LISTED_MODEL_FACES]; // the fast walker's batch
int sFaceCount = 0;
int sBaseModelDepth = 0;       // > 0 while a key-frame base model executes
std::vector<int32_t> sCorners; // the pool indices of a triples face

int32_t clampTo(int32_t value, int32_t low, int32_t high) {
    return std::min(std::max(value, low), high);
}

// The face's corners as pool indices: triples copy their u and v into the pool first.
const int32_t* cornerIndices(int32_t* face, bool triples, EClamp clamp) {
    const int32_t n = face[FACE_COUNT];
    if (!triples) return face + FACE_CORNERS;
    int32_t low = 0, high = 0;
    if (clamp == eClampDriverAware) {
        low = gRendererActive ? 0x20000 : 0x10000;
        high = gRendererActive ? 0xFDFFFF : 0xFEFFFF;
    } else if (clamp == eClampBySide) {
        low = gCurrentTextureSide > 64 ? 0x10000 : 0x40000;
        high = gCurrentTextureSide > 64 ? 0xFEFFFF : 0xFBFFFF;
    }
    sCorners.resize(size_t(std::max(n, 0)));
    for (int32_t k = 0; k < n; ++k) {
        const int32_t* corner = face + FACE_CORNERS + k * FACE_TEX_STRIDE;
        int32_t u = corner[1], v = corner[2];
        if (clamp != eClampNone) {
            u = clampTo(u, low, high);
            v = clampTo(v, low, high);
        }
        if (corner[0] >= 0 && corner[0] < GLOBAL_VERTEX_COUNT) {
            gVertexPool[corner[0]].u = u;
            gVertexPool[corner[0]].v = v;
        }
        sCorners[size_t(k)] = corner[0];
    }
    return sCorners.data();
}

// The common face sequence after the facing test.
void fillFace(int32_t* face, const SFaceDraw& d, bool triples) {
    chooseFillSpanRoutine();
    gRaster.modeWord = d.mode;
    gRaster.vertexFormat = d.format;
    switch (d.shading) {
    case eShadePlane:
        shadeFromPlane(face);
        break;
    case eShadeLitFlat:
        shadeFromPlane(face);
        gScreen.currentColor = static_cast<int32_t>(colourFromShade(gRecordColor));
        break;
    case eShadeFull:
        setShadeLevel(0xFFFF);
        break;
    case eShadeFullThenPlane:
        setShadeLevel(0xFFFF);
        shadeFromPlane(face);
        break;
    case eShadeNone:
        break;
    }
    const int32_t* corners = cornerIndices(face, triples, d.clamp);
    if (d.path == 2)
        clipAndFillPolygonZ(face[FACE_COUNT], corners);
    else
        clipAndFillPolygon(face[FACE_COUNT], corners);
}

// The drawing table: what the face type does. `twice` (types 58, 59 without a driver) receives
// the second drawing's table row; its `mode` stays 0 otherwise.
SFaceDraw faceDraw(int32_t type, SFaceDraw& twice) {
    const bool shadow = gRaster.shadowModeFlag != 0;
    const bool translucent = gRaster.shadeLevel < 255;
    switch (type) {
    case 5:
    case 54:
        return {16, 0, eShadeLitFlat};
    case 6:
        return {516, 0, eShadeNone, 2};
    case 7:
        return {1, 0, eShadePlane};
    case 8:
        return {5, 4};
    case 14:
        return {1, 2, eShadePlane};
    case 15:
        return {3, 0, eShadeFull};
    case 17:
        return {translucent ? 51 : 19, 0, eShadePlane, 1, eClampDriverAware};
    case 21:
        return {1, 2};
    case 24:
        return {217, 1, eShadePlane};
    case 25:
        return shadow ? SFaceDraw{0, 0, eShadeLitFlat} : SFaceDraw{208, 1, eShadeLitFlat};
    case 26:
        return {217, 1, eShadePlane};
    case 27:
        return {196, 1};
    case 30:
        return {1, 0, eShadePlane};
    case 33:
        return {35, 0};
    case 34:
        return shadow ? SFaceDraw{0, 0} : SFaceDraw{209, 3, eShadePlane};
    case 35:
        return {209, 3, eShadePlane};
    case 36:
        return {525, 0, eShadeNone, 2};
    case 37:
        return {525, 5, eShadeNone, 2};
    case 39:
        return {5, 5};
    case 40:
        return {1, 0, eShadeNone, 1, eClampNone, false};
    case 41:
        return {gObjectFogLevel != 0 ? 205 : 197, 1};
    case 42:
        return {197, 1};
    case 43:
    case 47:
        return {129, 1};
    case 44:
        return {133, 1};
    case 45:
    case 46:
        return {1, 0};
    case 48:
        return {195, 1, eShadeFullThenPlane};
    case 49:
        return {193, 1, eShadePlane};
    case 50:
        return {1, 2};
    case 51:
        return {195, 1, eShadeFull, 1, eClampBySide};
    case 52:
        return shadow ? SFaceDraw{0, 0} : SFaceDraw{193, 1};
    case 53:
        return {3, 0, eShadeFull, 1, eClampNone, false};
    case 55:
        return {translucent ? 227 : 195, 1, eShadePlane};
    case 56:
        return {translucent ? 243 : 211, 1, eShadePlane, 1, eClampBySide};
    case 57:
        return {499, 1, eShadePlane};
    case 58:
    case 59:
        if (gRendererActive) return {653, type == 58 ? 0 : 5, eShadeNone, 2};
        twice = {525, type == 58 ? 0 : 5, eShadeNone, 2};
        return {128, 1};
    case 60:
        return {355, 1, eShadePlane};
    case 62:
        return {translucent ? 51 : 19, 0, eShadePlane};
    case 63:
        return {615, 1, eShadePlane, 2};
    case 65:
    case 66:
        return {487, 1};
    default:
        return {0, 0};
    }
}

// Draws a face record; returns the next record, null after a face that ends the list.
int32_t* drawFace(int32_t* face) {
    const int32_t type = face[0];
    const int32_t n = std::max(face[FACE_COUNT], 0);
    // Type 66 is sized as triples but its corners are the n words after the plane.
    const bool triples = isTripleFace(type) && type != 66;
    int32_t* next = face + FACE_CORNERS + (isTripleFace(type) ? n * FACE_TEX_STRIDE : n);
    SFaceDraw twice{0, 0};
    const SFaceDraw d = faceDraw(type, twice);
    const bool endsList = !d.facingTest;
    if (!d.facingTest || isFacing(face + FACE_NORMAL_A)) {
        fillFace(face, d, triples);
        if (twice.mode != 0) fillFace(face, twice, triples);
    }
    return endsList ? nullptr : next;
}

// Type 2: projects every vertex into its pool entry with the object fog level as its fog word
// and sets the clipping flag.
int32_t* executeVertexList(int32_t* r) {
    const int32_t first = r[1], n = r[2];
    if (n > GLOBAL_VERTEX_COUNT || n < 0 || first < 0 || int64_t(first) + n > GLOBAL_VERTEX_COUNT)
        GTFO("vlist - too many verticies");
    bool outside = false;
    for (int32_t i = 0; i < n; ++i) {
        SVertex48& v = gVertexPool[first + i];
        projectPoint(&v, r + 3 + 3 * i);
        v.fog = gObjectFogLevel;
        outside = outside || isOffScreen(v);
    }
    gRaster.clippingFlag = outside ? 1 : 0;
    return r + 3 + 3 * n;
}

// The pool range of a type 3, 4 or 31 record, fatal when it leaves the pool.
void checkPoolRange(const int32_t* r) {
    if (r[1] < 0 || r[2] < 0 || int64_t(r[1]) + r[2] > GLOBAL_VERTEX_COUNT)
        GTFO("vlist - too many verticies");
}

// Selects frame i's texture of an animated-texture record through `reference`, which is
// rewritten as a 72-byte reference to that name.
void selectAnimatedFrame(const int32_t* r, int i, STextureRef& reference) {
    reference = STextureRef{};
    reference.type = TEXTURE_REF_TYPE;
    copyAnimatedTextureName(r, i, reference.name, sizeof reference.name);
    selectTexture72(&reference.type);
}

// Type 29: steps the animation by the frame time and selects the frame's texture.
int32_t* executeAnimatedTexture(int32_t* r) {
    const int32_t n = r[ANIMATED_COUNT];
    int32_t* next = r + ANIMATED_NAMES + std::max(n, 0) * (ANIMATED_NAME_BYTES / 4);
    const int32_t period = r[ANIMATED_PERIOD];
    if (n <= 0 || period == 0) return next;
    r[ANIMATED_ELAPSED] =
        static_cast<int32_t>(uint32_t(r[ANIMATED_ELAPSED]) + uint32_t(gFrameTime));
    int64_t frame = (int64_t(r[ANIMATED_ELAPSED]) / period) % n;
    if (frame < 0) frame += n;
    if (frame != r[ANIMATED_FRAME]) {
        r[ANIMATED_FRAME] = static_cast<int32_t>(frame);
        r[ANIMATED_CHANGED] = 1;
    }
    static STextureRef reference;
    selectAnimatedFrame(r, int(frame), reference);
    r[ANIMATED_CHANGED] = 0;
    return next;
}

// ---------------------------------------------------------------------------------------------
// Key-frame models
// ---------------------------------------------------------------------------------------------

// The first `bytes` bytes of a frame file (its magnify record and vertex list), then a zero
// word; the vertices scaled to the base model's magnify.
int32_t* loadPartialFrame(const char* name, size_t bytes, const int32_t* base) {
    CFailReasonFile reading(MODEL_FOLDER, name);
    std::FILE* file = staysInsideFolder(name) ? openInDir(MODEL_FOLDER, name, "rb") : nullptr;
    if (file == nullptr) {
        recordOpenFailure();
        stopNamingModel("Unable to open model: %s", name);
    }
    auto* frame = static_cast<int32_t*>(DEBUG_MALLOC(bytes + 4));
    if (frame == nullptr) {
        DEBUG_FCLOSE(file);
        stopNamingModel("Out of partial model mem : %s", name);
    }
    const size_t got = std::fread(frame, 1, bytes, file);
    DEBUG_FCLOSE(file);
    frame[bytes / 4] = 0;
    if (got != bytes) {
        failReason("%zu of the base model's first %zu bytes", got, bytes);
        GTFO("Model read hose");
    }
    const int32_t first = frame[0] & 0xFF;
    if ((first != MRGL_MAGNIFY && first != MRGL_KEY_FRAME) || frame[1] == 0) {
        failReason("first record type %d, magnify %d", frame[0], frame[1]);
        GTFO("Bad model!");
    }
    if (frame[2] != MRGL_VERTICES) GTFO("Bad key frame");
    if (frame[4] != base[4]) {
        failReason("%d vertices, the base model has %d", frame[4], base[4]);
        GTFO("Key frame vertex mismatch");
    }
    if (frame[1] != base[1]) {
        // Coordinates to the base model's units: x base / frame magnify (16.16), the integer
        // part at most 0x7FFF.
        int64_t scale = (int64_t(base[1]) << 16) / frame[1];
        if ((scale >> 16) > 0x7FFF) scale = (int64_t(0x7FFF) << 16) | (scale & 0xFFFF);
        int32_t* coordinates = frame + 5;
        for (int64_t i = 0; i < 3 * int64_t(frame[4]); ++i)
            coordinates[i] = static_cast<int32_t>(uint32_t((coordinates[i] * scale) >> 16));
        frame[1] = base[1];
    }
    return frame;
}

// Steps 1 to 3: the base model and every frame loaded and checked.
SKeyFrameLoaded& loadKeyFrames(int32_t* record) {
    const int32_t n = record[KEY_FRAME_COUNT];
    if (n < 1 || n > MAX_KEY_FRAMES || record[KEY_FRAME_PERIOD] == 0) GTFO("Bad key frame");
    SKeyFrameLoaded& loaded = keyFrameLoaded(record);
    char name[KEY_FRAME_NAME_BYTES + 1];
    if (loaded.base == nullptr) {
        copyKeyFrameName(record, 0, name, sizeof name);
        loaded.base = loadModel(name);
    }
    const int32_t* base = loaded.base;
    // The base model: {20, m}, then its vertex list.
    if (base[0] != MRGL_MAGNIFY || base[2] != MRGL_VERTICES || base[4] < 0) GTFO("Bad keyframe 1");
    const size_t firstTwo = 8 + 12 + 12 * size_t(base[4]);
    for (int i = 0; i < n; ++i) {
        if (loaded.frames[i] != nullptr) continue;
        copyKeyFrameName(record, i, name, sizeof name);
        loaded.frames[i] = loadPartialFrame(name, firstTwo, base);
    }
    return loaded;
}

// A face's plane from the vertex list's coordinates (pool index first .. first + count - 1);
// left as it is when the face has fewer than three corners or one outside the list.
void refreshPlane(int32_t* face, const int32_t* coordinates, int32_t first, int32_t count,
                  bool triples) {
    if (face[FACE_COUNT] < 3) return;
    const int stride = triples ? FACE_TEX_STRIDE : 1;
    int32_t local[FACE_CORNERS + 3 * FACE_TEX_STRIDE] = {};
    std::copy(face, face + FACE_CORNERS, local);
    for (int k = 0; k < 3; ++k) {
        const int64_t index = int64_t(face[FACE_CORNERS + k * stride]) - first;
        if (index < 0 || index >= count) return;
        local[FACE_CORNERS + k * stride] = static_cast<int32_t>(index);
    }
    if (triples)
        computeTexFacePlane(coordinates, local);
    else
        computeFacePlane(coordinates, local);
    std::copy(local + FACE_NORMAL_A, local + FACE_CORNERS, face + FACE_NORMAL_A);
}

// Walks from `from` to the end of the list, refreshing the planes of faces of types 24 and 41
// (triples; 41 only when asked) and 25 (indices).
void refreshPlanesFrom(int32_t* from, const int32_t* vertexList, bool with41) {
    const int32_t* coordinates = vertexList + 3;
    for (int32_t* p = from; *p != MRGL_END; p += MRGLSize(p) / 4) {
        if (*p == 24 || (with41 && *p == 41))
            refreshPlane(p, coordinates, vertexList[1], vertexList[2], true);
        else if (*p == 25)
            refreshPlane(p, coordinates, vertexList[1], vertexList[2], false);
    }
}

// Steps 4 to 6: the frame position, the interpolated base vertices and their planes.
void interpolateKeyFrames(int32_t* record, SKeyFrameLoaded& loaded) {
    const int32_t n = record[KEY_FRAME_COUNT];
    const int32_t period = record[KEY_FRAME_PERIOD];
    const int64_t position = (int64_t(record[KEY_FRAME_ACCUMULATOR]) << 16) / period;
    int64_t k = std::min<int64_t>(position >> 16, 0x7FFF);
    const double t = double(position & 0xFFFF) / 65536.0;
    // An accumulator the file gave outside 0 .. n x period still names a frame.
    k %= n;
    if (k < 0) k += n;
    record[KEY_FRAME_ACCUMULATOR] =
        static_cast<int32_t>(KEY_FRAME_CLOCK % (int64_t(n) * int64_t(period)));

    const int c = int(k);
    const int p = c - 1 < 0 ? n - 1 : c - 1;
    const int q = c + 1 >= n ? 0 : c + 1;
    const int r = q + 1 >= n ? 0 : q + 1;
    const double t2 = t * t, t3 = t2 * t;
    const int64_t wp = static_cast<int64_t>((-0.5 * t3 + t2 - 0.5 * t) * 65536.0);
    const int64_t wc = static_cast<int64_t>((1.5 * t3 - 2.5 * t2 + 1.0) * 65536.0);
    const int64_t wq = static_cast<int64_t>((-1.5 * t3 + 2.0 * t2 + 0.5 * t) * 65536.0);
    const int64_t wr = static_cast<int64_t>((0.5 * t3 - 0.5 * t2) * 65536.0);

    int32_t* base = loaded.base;
    int32_t* vertexList = base + 2;
    const int64_t words = 3 * int64_t(vertexList[2]);
    const int32_t* fp = loaded.frames[p] + 5;
    const int32_t* fc = loaded.frames[c] + 5;
    const int32_t* fq = loaded.frames[q] + 5;
    const int32_t* fr = loaded.frames[r] + 5;
    for (int64_t i = 0; i < words; ++i) {
        const int64_t sum = ((wp * fp[i]) >> 16) + ((wc * fc[i]) >> 16) + ((wq * fq[i]) >> 16) +
                            ((wr * fr[i]) >> 16);
        vertexList[3 + i] = static_cast<int32_t>(uint32_t(sum));
    }
    int32_t* marker = vertexList + 3 + words;
    if (marker[0] != MRGL_BASE_MARKER) GTFO("ZBP not found!");
    refreshPlanesFrom(marker + MRGLSize(marker) / 4, vertexList, false);
}

// Type 32: prepares the base model and executes it.
int32_t* executeKeyFrame(int32_t* record) {
    char name[KEY_FRAME_NAME_BYTES + 1];
    copyKeyFrameName(record, 0, name, sizeof name);
    CKeyFrameNesting nesting(name);
    SKeyFrameLoaded& loaded = loadKeyFrames(record);
    interpolateKeyFrames(record, loaded);
    ++sBaseModelDepth;
    renderPrimList(loaded.base);
    --sBaseModelDepth;
    return record + KEY_FRAME_RECORD_BYTES / 4;
}

// ---------------------------------------------------------------------------------------------
// One record
// ---------------------------------------------------------------------------------------------

int32_t* execute(int32_t* r) {
    const int32_t type = r[0];
    switch (type) {
    case 0:
    case 19:
        GTFO("Bad MRGL struct");
    case MRGL_POSITION:
        return const_cast<int32_t*>(setModelPosition(r));
    case MRGL_VERTICES:
        return executeVertexList(r);
    case MRGL_NORMALS:
        checkPoolRange(r);
        for (int32_t i = 0; i < r[2]; ++i) shadeVertex(r[1] + i, r + 3 + 3 * i);
        return r + 3 + 3 * r[2];
    case MRGL_UVS:
        checkPoolRange(r);
        for (int32_t i = 0; i < r[2]; ++i) {
            gVertexPool[r[1] + i].u = r[3 + 2 * i];
            gVertexPool[r[1] + i].v = r[4 + 2 * i];
        }
        return r + 3 + 2 * r[2];
    case 9:
    case 11:
    case 12:
    case 18:
        GTFO("Old func");
    case MRGL_COLOUR:
        return const_cast<int32_t*>(primColor(r));
    case MRGL_TEXTURE:
        return selectTexture(r);
    case 16:
    case 28:
        GTFO("Old func : %d", type);
    case MRGL_MAGNIFY:
        return const_cast<int32_t*>(setMagnify(r));
    case MRGL_LINES:
        return const_cast<int32_t*>(primLineList(r));
    case MRGL_BASE_MARKER:
        // The marker after a key-frame base model's vertex list is passed over there.
        if (sBaseModelDepth == 0) GTFO("old func");
        return r + 3;
    case MRGL_ANIMATED_TEXTURE:
        return executeAnimatedTexture(r);
    case MRGL_U_WORDS:
        checkPoolRange(r);
        for (int32_t i = 0; i < r[2]; ++i)
            gVertexPool[r[1] + i].u = static_cast<int32_t>(uint32_t(r[3 + i]) << 16);
        return r + 3 + r[2];
    case MRGL_KEY_FRAME:
        return executeKeyFrame(r);
    case MRGL_MODEL_STRUCT:
        GTFO("modelStruct not supported");
    case MRGL_SHADE_LEVEL:
        setShadeLevel(r[1]);
        return r + 2;
    case MRGL_TEXTURE72:
        return selectTexture72(r);
    default:
        return drawFace(r);
    }
}

// Fast walker: draws the batched type-41 faces and empties the batch.
void flushFaceList() {
    if (sFaceCount == 0) return;
    if (gRendererActive) {
        rendererDrawPolyList(gVertexPool, sFaceList, sFaceCount, MODEL_BATCH_MODE);
    } else {
        for (int i = 0; i < sFaceCount; ++i) drawFace(sFaceList[i]);
    }
    sFaceCount = 0;
}

// Selects the textures a list names, walking it by MRGLSize.
void preloadListTextures(int32_t* list) {
    for (int32_t* p = list; *p != MRGL_END; p += MRGLSize(p) / 4) {
        if (*p == MRGL_TEXTURE) {
            selectTexture(p);
        } else if (*p == MRGL_TEXTURE72) {
            selectTexture72(p);
        } else if (*p == MRGL_ANIMATED_TEXTURE) {
            for (int32_t i = 0; i < p[ANIMATED_COUNT]; ++i) {
                STextureRef reference;
                selectAnimatedFrame(p, i, reference);
            }
        }
    }
}

} // namespace

int32_t* renderPrim(int32_t* record) {
    if (record == nullptr) GTFO("renderPrim: Bad input pointer");
    if (record[0] < 0 || record[0] > MRGL_LAST_TYPE) GTFO("Bad prim : %d", record[0]);
    return execute(record);
}

void renderPrimList(int32_t* list) {
    if (list == nullptr) GTFO("Bad pointer!");
    for (int32_t* p = list; p != nullptr && *p != MRGL_END;) {
        if (*p < 0 || *p > MRGL_LAST_TYPE) GTFO("Bad code!");
        p = execute(p);
    }
    gRaster.clippingFlag = 1;
}

void renderModel(int32_t* list) {
    sFaceCount = 0;
    for (int32_t* p = list; *p != MRGL_END; p += MRGLSize(p) / 4) {
        switch (*p) {
        case MRGL_VERTICES:
            executeVertexList(p);
            if (gRaster.clippingFlag) {
                renderPrimList(p);
                return;
            }
            break;
        case MRGL_NORMALS:
            execute(p);
            break;
        case MRGL_TEXTURE:
            flushFaceList();
            selectTexture(p);
            break;
        case MRGL_MAGNIFY:
            break; // not applied on this path
        case 24:
        case 65:
            drawFace(p);
            break;
        case 41:
            if (!isFacing(p + FACE_NORMAL_A)) break;
            if (sFaceCount == MAX_LISTED_MODEL_FACES) GTFO("renderFaceList - too many faces");
            sFaceList[sFaceCount++] = p;
            break;
        default:
            GTFO("Unknown primitive : %d", *p);
        }
    }
    flushFaceList();
    gRaster.clippingFlag = 1;
}

void preloadModelTextures(int32_t* model) {
    if (model[0] == MRGL_MODEL_STRUCT) GTFO("modelStruct not supported");
    if (model[0] == MRGL_KEY_FRAME) {
        char name[KEY_FRAME_NAME_BYTES + 1];
        copyKeyFrameName(model, 0, name, sizeof name);
        CKeyFrameNesting nesting(name);
        preloadListTextures(loadKeyFrames(model).base);
        return;
    }
    preloadListTextures(model);
}

void recomputeKeyFrameNormals(int32_t* list) {
    int32_t* vertexList = nullptr;
    int32_t* firstFace = nullptr;
    for (int32_t* p = list; *p != MRGL_END && (!vertexList || !firstFace); p += MRGLSize(p) / 4) {
        if (*p == MRGL_VERTICES && !vertexList) vertexList = p;
        if ((*p == 24 || *p == 25 || *p == 41) && !firstFace) firstFace = p;
    }
    if (!vertexList) GTFO("recomputeKeyFrameNormals: Cannot find vptr");
    if (!firstFace) GTFO("recomputeKeyFrameNormals: Cannot find fptr");
    refreshPlanesFrom(firstFace, vertexList, true);
}
