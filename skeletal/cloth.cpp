// cloth.cpp - cloth: the .cth file, the links and rest shape, the binding to a skin, the
// mass-and-link step with its floor, links and cylinders, holding, drawing with the skin's light,
// and the character's cloth list.
#include "skeletal/cloth.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "actors/actorutil.h"
#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/readstop.h"
#include "foundation/safesave.h"
#include "foundation/strutil.h"
#include "raster/angles.h"
#include "raster/pipeline3d.h"
#include "raster/renderer.h"
#include "scene/models/textlines.h"
#include "sets/set.h"
#include "skeletal/deformable.h"
#include "skeletal/edithelpers.h"

namespace {

constexpr const char* MODELS_FOLDER = "models";
// Halving a float's bit pattern halves its exponent together with the exponent's bias, and adding
// this constant puts the lost half of the bias back.
constexpr int32_t ROOT_BIAS = 0x1FC00000;      // the bit pattern of 1.0, halved
constexpr uint32_t INV_ROOT_BIAS = 0x5F400000; // 1.0's pattern plus the half of it
// collideWith raises shorter steps to this. The step divides by dt, and by dt twice for the
// anchor's turn, so a near-zero dt would blow the forces up.
constexpr float MIN_TIME_STEP = 0.01f;
// A vertex found inside a cylinder is put 5 percent beyond its surface, so the next pass does not
// find it inside again through a small rounding difference.
constexpr float CYLINDER_PUSH = 1.05f;
constexpr int32_t CONSTRAINT_PASSES = 5;  // after the pass that moves the vertices
// drawJoined scales transparency by 65535 before comparing, so this cuts off cloth below about
// 0.015 and OPAQUE_LEVEL makes cloth translucent below about 0.961.
constexpr int32_t MIN_DRAWN_LEVEL = 1000; // of 65535: fainter cloth is not drawn
constexpr int32_t OPAQUE_LEVEL = 63000;   // below it the cloth is translucent
constexpr int32_t MODE_CLOTH_TRANSLUCENT = 615;
constexpr int32_t MAX_REVERSED_FACES = 1000; // the back faces of a double-sided cloth
constexpr float TO_MESH = 256.0f;
constexpr float FROM_MESH = 0.00390625f; // 1 / 256

// The back faces of a double-sided cloth, made for each drawing.
SKeyFramedPoly sReversed[MAX_REVERSED_FACES];

CVector add(const CVector& a, const CVector& b) { return CVector(a.x + b.x, a.y + b.y, a.z + b.z); }
CVector sub(const CVector& a, const CVector& b) { return CVector(a.x - b.x, a.y - b.y, a.z - b.z); }
CVector mul(const CVector& a, float s) { return CVector(a.x * s, a.y * s, a.z * s); }
float dot(const CVector& a, const CVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The reader's stop: the reason is pending.
[[noreturn]] void stopCloth(const char* path) {
    READ_STOP("CCloth::load - Bad cloth file %s", path);
}

// Why a step could not use the weight and the gravity, or empty: it divides by both (mass =
// weight / gravity, then 1 / mass), so each must be above 0 and their quotient a normal float.
std::string massFault(float weight, float gravity) {
    // The buffer starts zeroed, so when no branch writes to it the result is the empty string that
    // means usable. readFile and trySave both ask here, which keeps the saved and the accepted
    // values in agreement.
    char reason[128] = {};
    // The test is written as "not above 0" so that a NaN, for which every comparison is false, is
    // refused as well. The quotient needs its own test: 1e-30 over 1e10 gives the denormal 1e-40,
    // whose inverse would overflow a float.
    if (!(weight > 0.0f))
        std::snprintf(reason, sizeof reason, "weight %g, not above 0", double(weight));
    else if (!(gravity > 0.0f))
        std::snprintf(reason, sizeof reason, "gravity %g, not above 0", double(gravity));
    else if (!std::isnormal(weight / gravity))
        std::snprintf(reason, sizeof reason, "weight %g over gravity %g gives no usable mass",
                      double(weight), double(gravity));
    return reason;
}

// True when the reader takes the mesh name back from its line as it stands: not empty, no line
// end in it, no blank at either end (the reader trims them).
bool meshNameReadsBack(const char* mesh) {
    const size_t length = std::strlen(mesh);
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    // The length is tested first. For an empty name, mesh[length - 1] would index far outside the
    // string.
    return length > 0 && !std::strpbrk(mesh, "\r\n") && !blank(mesh[0]) && !blank(mesh[length - 1]);
}

// A parameter as "%f" writes it, or with nine significant digits where the "%f" text would read
// back as another float (a weight below 0.0000005 would read as 0).
std::string parameterText(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", double(value));
    double back = 0.0; // read as the reader reads it: a double, then the nearest float
    const std::from_chars_result r = std::from_chars(text, text + std::strlen(text), back);
    // The float 0.1 is written as 0.100000 and reads back as the same float, so that text stays.
    // One third is written as 0.333333, which is another float, so it becomes 0.333333343.
    if (r.ec != std::errc() || float(back) != value)
        std::snprintf(text, sizeof text, "%.9g", double(value));
    return text;
}

// The skinned position of a skin record: one bone ignores its weight, as skinning does.
CVector skinnedPoint(const SClothVertex& v, const CXform* transforms) {
    // The weighted sum over the record's bones. The single-bone rule is not applied here but in
    // reset, which stores a weight of 1 for such a record. With no bones the result is the origin,
    // so collideWith asks for skinCount above 0 before using it.
    CVector p(0.0f, 0.0f, 0.0f);
    for (int32_t k = 0; k < v.skinCount; ++k) {
        CVector q;
        transforms[v.skinBones[k]].transformPoint(q, v.skinOffsets[k]);
        p = add(p, mul(q, v.skinWeights[k]));
    }
    return p;
}

// The index of the skin record of the LOD nearest to the point (squared distances, the first of
// equal ones), or -1 for a LOD without vertices.
int32_t nearestRecord(const CDeformableModel& model, int32_t lod, const CVector& point,
                      const CXform* transforms) {
    int32_t best = -1;
    // Larger than the squared distances expected. The strict comparison below keeps the earlier of
    // two equally near records.
    float bestDistance = 1e30f;
    for (int32_t r = 0; r < model.vertexCount[lod]; ++r) {
        const CVector d = sub(model.deformVertex(lod, r, transforms), point);
        const float distance = dot(d, d);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = r;
        }
    }
    return best;
}

} // namespace

// For x = 4.0 the pattern 0x40800000 becomes 0x20400000, and the bias makes it 0x40000000, exactly
// 2.0. Between even powers of two it reads high: 2.0 gives 1.5 instead of 1.414. Zero gives about
// 8e-20 and not 0, so dividing by the result stays finite.
float approxSqrt(float x) {
    return std::bit_cast<float>((std::bit_cast<int32_t>(x) >> 1) + ROOT_BIAS);
}

// The same halving, subtracted to negate the exponent: 4.0 gives 0x5F400000 - 0x20400000 =
// 0x3F000000, which is 0.5, and 2.0 gives 0.75 instead of 0.707. Zero gives a large finite number
// and no infinity.
float approxInvSqrt(float x) {
    return std::bit_cast<float>(INV_ROOT_BIAS - uint32_t(std::bit_cast<int32_t>(x) >> 1));
}

// The exact counterpart for the Roots parameter of collideWith and constrainVertexWith. Unlike the
// approximation, it returns 0 for 0.
float SExactRoots::root(float x) { return std::sqrt(x); }
float SExactRoots::invRoot(float x) { return 1.0f / std::sqrt(x); }

// ---------------------------------------------------------------------------------------------
// Construction and memory
// ---------------------------------------------------------------------------------------------

CCloth::CCloth() {
    std::memset(static_cast<void*>(vertices), 0, sizeof vertices);
    std::memset(static_cast<void*>(bones), 0, sizeof bones);
    // After the clearing, 0 would name the first bone of a skeleton. -1 marks a cylinder that is
    // not placed yet, which updateBone and constrainVertexWith pass over.
    for (SClothBone& b : bones) b.skeletonBone = -1;
}

// The cloth owns vertexOrder, which comes from DEBUG_CALLOC in allocMemory and has to go back
// through the matching DEBUG_FREE.
CCloth::~CCloth() {
    if (vertexOrder) DEBUG_FREE(vertexOrder);
    vertexOrder = nullptr;
}

// Used for a newly made cloth and for files older than version 3. Weight over gravity gives a mass
// of 0.125 / 32 = 0.00390625, which passes massFault.
void CCloth::setDefaults() {
    weight = 0.125f;
    gravity = 32.0f;
    dampen = 0.9f;
    spring = 0.005f;
    bodyFriction = 0.5f;
    floorFriction = 0.5f;
    windArea = 0.05f;
    momInert = 0.15f;
}

// The vertex count held within 0..CLOTH_MAX_VERTICES. The loops over the fixed vertices array use
// this instead of vertexCount, so a larger mesh cannot run them past its end.
int32_t CCloth::simVertexCount() const {
    return vertexCount < CLOTH_MAX_VERTICES ? (vertexCount > 0 ? vertexCount : 0)
                                            : CLOTH_MAX_VERTICES;
}

// Needs the mesh loaded, because the order array is sized by its vertex count. It also wipes the
// rest positions and links, so the code that loads a mesh calls setRestFromMesh straight after it.
void CCloth::allocMemory() {
    if (vertexOrder) DEBUG_FREE(vertexOrder);
    const int32_t n = simVertexCount();
    // At least one element is asked for, so a mesh without vertices still gets a pointer. A null
    // vertexOrder is what reset and collideWith take to mean that nothing has been set up.
    vertexOrder = static_cast<int32_t*>(DEBUG_CALLOC(size_t(n > 0 ? n : 1), sizeof(int32_t)));
    if (!vertexOrder) GTFO("CCloth::allocMemory - Out of memory");
    for (int32_t i = 0; i < n; ++i) vertexOrder[i] = i;
    std::memset(static_cast<void*>(vertices), 0, sizeof vertices);
    // A cleared grabBone of 0 would mean held by the first cylinder, so it is set to -1, held by
    // none.
    for (SClothVertex& v : vertices) v.grabBone = -1;
}

// Mesh positions are integers with 256 steps to the unit, so a stored 384 becomes 1.5. The rest
// position is kept apart from the working position because writeMesh later overwrites the mesh
// with the simulated shape.
void CCloth::setRestFromMesh() {
    const int32_t n = simVertexCount();
    for (int32_t i = 0; i < n; ++i) {
        const int32_t* p = positions + 3 * i;
        SClothVertex& v = vertices[i];
        v.restPosition =
            CVector(float(p[0]) * FROM_MESH, float(p[1]) * FROM_MESH, float(p[2]) * FROM_MESH);
        v.position = v.restPosition;
    }
}

// Lighting and rotating read the mesh's integer positions, not the vertices array, so a step
// becomes visible only once its result has been copied back here.
void CCloth::writeMesh() {
    const int32_t n = simVertexCount();
    for (int32_t i = 0; i < n; ++i) vertices[i].position.toFixedPoint(positions + 3 * i);
}

// ---------------------------------------------------------------------------------------------
// The .cth file
// ---------------------------------------------------------------------------------------------

void CCloth::load(const char* name) {
    CFailReasonFile opening(MODELS_FOLDER, name);
    // The name is checked before it is opened. A refused name leaves a null file and takes the
    // same stop as a missing one.
    CReadFile file(contentNameIsUsable(MODELS_FOLDER, name, KFM_NAME_SIZE)
                       ? openInDir(MODELS_FOLDER, name, "rt")
                       : nullptr);
    if (!file.get()) READ_STOP("CCloth::load - Unable to open file %s", name);
    readFile(file.get(), name);
    file.close();
    setRestFromMesh();
}

// Reads the blocks in the order trySave writes them, a label line and then values. The order
// matters: the mesh gives the vertex count that the later checks use, and the links need the rest
// positions in place.
void CCloth::readFile(std::FILE* file, const char* fileName) {
    const std::string path = std::string(MODELS_FOLDER) + "\\" + fileName;
    CFailReasonFile reading(MODELS_FOLDER, fileName);
    CSceneText text(file, path.c_str(), stopCloth, true);
    // Reads an integer and stops the load when it is outside lo..hi, both ends included. The
    // counts and indices checked this way go on to index fixed arrays.
    const auto numberIn = [&](int32_t lo, int32_t hi, const char* what) {
        const int32_t n = text.number();
        if (n < lo || n > hi) text.fail("%s %d, not within %d..%d", what, n, lo, hi);
        return n;
    };

    text.skipLine();
    text.valueLine("version");
    const int32_t version = text.number();
    // A newer file is refused before anything else is read from it, with a message of its own,
    // since its layout is not known to this reader.
    if (version > CLOTH_FILE_VERSION)
        READ_STOP("%s is version %d, this .EXE is old and can only handle up to version %d",
                  fileName, version, CLOTH_FILE_VERSION);
    if (version < 1) text.fail("version %d, not within 1..%d", version, CLOTH_FILE_VERSION);
    fileVersion = version;

    text.skipLine();
    text.valueLine("mesh name");
    // The whole line, blanks at its ends trimmed: a mesh name may hold blanks.
    size_t length = 0;
    const char* line = text.line(length);
    while (length > 0 && (line[0] == ' ' || line[0] == '\t')) ++line, --length;
    while (length > 0 && (line[length - 1] == ' ' || line[length - 1] == '\t')) --length;
    if (length == 0) text.fail("no mesh name");
    // The name is passed on as a C string, which a zero byte would cut short, so a different mesh
    // from the one on the line would be loaded.
    if (std::memchr(line, '\0', length)) text.fail("a zero byte in the mesh name");
    const std::string mesh(line, length);
    CKeyFramedModel::load(mesh.c_str());
    // Checked right after the mesh is loaded, before allocMemory and the links work on the fixed
    // vertices array.
    if (vertexCount > CLOTH_MAX_VERTICES)
        text.fail("the mesh %s has %d vertices, at most %d", mesh.c_str(), int(vertexCount),
                  CLOTH_MAX_VERTICES);
    preloadTextures();

    text.skipLine();
    text.valueLine("parameters");
    float values[8];
    // Files before version 3 hold six values. They are still read, so that the reader stands at
    // the next block, but setDefaults supplies the parameters in their place.
    const int given = version >= 3 ? 8 : 6;
    for (int i = 0; i < given; ++i) {
        if (i > 0) text.comma();
        values[i] = text.finiteFloat();
    }
    if (version >= 3) {
        const std::string fault = massFault(values[0], values[1]);
        if (!fault.empty()) text.fail("parameters: %s", fault.c_str());
        // The order must match the parameters array in trySave. values[0] and values[1], tested
        // above, are therefore weight and gravity.
        float* fields[8] = {&weight,       &gravity,       &dampen,   &spring,
                            &bodyFriction, &floorFriction, &windArea, &momInert};
        for (int i = 0; i < 8; ++i) *fields[i] = values[i];
    } else {
        setDefaults();
    }

    text.skipLine();
    text.valueLine("transparency");
    transparency = text.finiteFloat();
    // A version 1 file has no such block, so the value is set here to single-sided rather than
    // left from an earlier load.
    doubleSided = 0;
    if (version >= 2) {
        text.skipLine();
        text.valueLine("doubleSided");
        doubleSided = text.number();
    }

    text.skipLine();
    text.valueLine("lockedVertexCount");
    lockedVertexCount = numberIn(0, CLOTH_MAX_LOCKED, "locked vertex count");
    // The vertices are cleared first and then filled from the mesh. The other order would wipe the
    // rest positions again.
    allocMemory();
    // The links are measured between the rest positions, so they are known before the links.
    setRestFromMesh();
    text.skipLine();
    for (int32_t i = 0; i < lockedVertexCount; ++i) {
        text.valueLine("locked vertex");
        // The upper limit is the last vertex of the mesh, so a mesh without vertices accepts no
        // locked vertex at all. Only the list is filled here; the locked flags are set from it in
        // reset.
        lockedVertexList[i] = numberIn(0, vertexCount - 1, "locked vertex");
    }
    buildConnections();

    text.skipLine();
    text.valueLine("collideBoneCount");
    collideBoneCount = numberIn(0, CLOTH_MAX_BONES, "cylinder count");
    for (int32_t i = 0; i < collideBoneCount; ++i) {
        SClothBone& b = bones[i];
        // Clears the values that orientBone and updateBone derive, so nothing from an earlier
        // cylinder in this slot remains.
        std::memset(static_cast<void*>(&b), 0, sizeof b);
        b.skeletonBone = -1;
        text.valueLine("cylinder");
        text.quotedText(b.name, sizeof b.name, i, "cylinder name");
        // The third angle comes before the second in the file. trySave writes the same order, and
        // orientBone passes the angles on in that order too, so the three places must change
        // together.
        float* fields[9] = {&b.xRadius,   &b.yRadius,   &b.offset.x,  &b.offset.y,      &b.offset.z,
                            &b.angles[0], &b.angles[2], &b.angles[1], &b.lengthOverride};
        for (int k = 0; k < 9; ++k) {
            text.comma();
            *fields[k] = text.finiteFloat();
        }
    }
}

// The stopping form of trySave, for callers with no use for the failure text.
void CCloth::save(const char* fileName) {
    std::string failure;
    if (!trySave(fileName, &failure)) GTFO("%s", failure.c_str());
}

// Returns 1 when the file was written, or 0 with the reason in failure. The checks come before the
// file is opened, so a cloth that cannot be read back is turned down without starting a save.
int CCloth::trySave(const char* fileName, std::string* failure) {
    // Nothing is written that the reader would refuse.
    std::string fault = massFault(weight, gravity);
    if (fault.empty() && !meshNameReadsBack(name))
        fault = std::string("the mesh name \"") + name + "\" cannot be read back";
    if (!fault.empty()) {
        *failure = std::string("CCloth::save - Can't save ") + fileName + ": " + fault;
        return 0;
    }
    CSafeSave saver(MODELS_FOLDER, fileName);
    std::FILE* f = saver.open("wt");
    if (!f) {
        *failure = std::string("CCloth::save - Unable to open file ") + fileName;
        return 0;
    }
    // The current version number is written whatever version the cloth was loaded from, so the
    // blocks below must follow the newest layout. An older cloth is upgraded by saving it.
    std::fprintf(f, "version\n%d\n", CLOTH_FILE_VERSION);
    std::fprintf(f, "model\n%s\n", name);
    std::fprintf(f, "weight,gravity,dampen,spring,bodyFriction,floorFriction,windArea,momInert\n");
    const float parameters[8] = {weight,       gravity,       dampen,   spring,
                                 bodyFriction, floorFriction, windArea, momInert};
    for (int i = 0; i < 8; ++i)
        std::fprintf(f, "%s%s", parameterText(parameters[i]).c_str(), i < 7 ? "," : "\n");
    std::fprintf(f, "transparency\n%f\n", double(transparency));
    std::fprintf(f, "doubleSided\n%d\n", int(doubleSided));
    std::fprintf(f, "lockedVertexCount\n%d\n", int(lockedVertexCount));
    std::fprintf(f, "lockedVertexList\n");
    for (int32_t i = 0; i < lockedVertexCount; ++i)
        std::fprintf(f, "%d\n", int(lockedVertexList[i]));
    std::fprintf(f, "collideBoneCount\n%d\n", int(collideBoneCount));
    for (int32_t i = 0; i < collideBoneCount; ++i) {
        const SClothBone& b = bones[i];
        std::fprintf(f, "\"%s\",%g,%g, %g,%g,%g, %g,%g,%g, %g\n", b.name, double(b.xRadius),
                     double(b.yRadius), double(b.offset.x), double(b.offset.y), double(b.offset.z),
                     double(b.angles[0]), double(b.angles[2]), double(b.angles[1]),
                     double(b.lengthOverride));
    }
    // The save counts as done only when commit succeeds. Until then the written lines must not be
    // reported as a saved file.
    if (!saver.commit()) {
        *failure = std::string("CCloth::save - Unable to open file ") + fileName;
        return 0;
    }
    return 1;
}

void CCloth::createFromModel(const char* meshName) {
    std::string failure;
    if (!tryCreateFromModel(meshName, &failure)) GTFO("%s", failure.c_str());
}

// Loads the mesh into this cloth and overwrites its vertices and links, which is why
// tryCreateFromModel calls it on a separate trial object. The links are tried as well as the
// vertex count, since either can exceed its fixed array.
bool CCloth::meshFits(const char* meshName, std::string* failure) {
    CKeyFramedModel::load(meshName);
    const std::string head =
        std::string("CCloth::createFromModel - Can't make cloth of ") + meshName;
    if (vertexCount > CLOTH_MAX_VERTICES) {
        *failure = head + ": the mesh has " + std::to_string(vertexCount) + " vertices, at most " +
                   std::to_string(CLOTH_MAX_VERTICES);
        return false;
    }
    allocMemory();
    setRestFromMesh();
    // linkVertices reports the crowded vertex, where buildConnections would stop the program.
    const int32_t crowded = linkVertices();
    if (crowded >= 0) {
        *failure = head + ": Too many connecting verticies (vertex " + std::to_string(crowded) +
                   " has more than " + std::to_string(CLOTH_MAX_LINKS) + " links)";
        return false;
    }
    return true;
}

int CCloth::tryCreateFromModel(const char* meshName, std::string* failure) {
    // The mesh is tried on a cloth of its own: a refused mesh leaves this cloth as it was.
    const std::unique_ptr<CCloth> trial(new (std::nothrow) CCloth);
    if (!trial) GTFO("CCloth::createFromModel - Out of memory");
    if (!trial->meshFits(meshName, failure)) return 0;
    // Only a mesh that passed the trial gets this far, so it is loaded again, now into this cloth.
    CKeyFramedModel::load(meshName);
    preloadTextures();
    transparency = 1.0f;
    doubleSided = 1;
    lockedVertexCount = 0;
    collideBoneCount = 0;
    setDefaults();
    // This leaves the vertices without links. They are built when reset calls buildConnections, so
    // a new cloth needs a reset before it is stepped.
    allocMemory();
    setRestFromMesh();
    return 1;
}

// Writes the files this cloth draws on to the stream: the mesh path first, then the texture
// references of its model.
void writeClothDependencies(CCloth* cloth, std::FILE* stream) {
    std::fprintf(stream, "models\\%s\n", cloth->name);
    cloth->writeTextureRefs(stream, 0);
}

// ---------------------------------------------------------------------------------------------
// Links, rest shape and the skin
// ---------------------------------------------------------------------------------------------

void CCloth::buildConnections() {
    // The form for callers that cannot go on without complete links: one vertex with too many
    // stops the program.
    if (linkVertices() >= 0) GTFO("Too many connecting verticies");
}

// Returns the first vertex that needs more than CLOTH_MAX_LINKS links, or -1 when all fit. It
// clears the locked flags as well, so reset has to set them after this call.
int32_t CCloth::linkVertices() {
    const int32_t n = simVertexCount();
    int32_t crowded = -1;
    for (int32_t i = 0; i < n; ++i) {
        vertices[i].linkCount = 0;
        vertices[i].locked = 0;
    }
    // Face by face and edge by edge, each end of an edge hangs from the other unless it lies
    // higher: the same order as asking each vertex for its faces and their edges.
    const auto link = [&](int32_t i, int32_t o) {
        if (i < 0 || i >= n || o < 0 || o >= n) return;
        SClothVertex& v = vertices[i];
        // Two faces that share an edge both offer it. The second offer is dropped, or the link
        // would pull twice and use up another place.
        for (int32_t k = 0; k < v.linkCount; ++k)
            if (v.links[k] == o) return;
        // A vertex moves only by its own links. With rest heights 3 and 2, the lower vertex holds
        // a link to the upper one and not the reverse, so the lower follows and the upper is not
        // dragged down. Vertices at equal height link both ways.
        if (v.restPosition.y > vertices[o].restPosition.y) return;
        if (v.linkCount >= CLOTH_MAX_LINKS) {
            crowded = i;
            return;
        }
        v.links[v.linkCount] = o;
        // Measured from position and not restPosition, so both must be equal when the links are
        // built. setRestFromMesh and reset see to that beforehand.
        const CVector d = sub(v.position, vertices[o].position);
        v.restLengths[v.linkCount] = std::sqrt(dot(d, d));
        ++v.linkCount;
    };
    for (int32_t f = 0; f < polyCount && crowded < 0; ++f) {
        const SKeyFramedPoly& poly = polys[f];
        const int32_t corners =
            poly.cornerCount < KFM_MAX_CORNERS ? poly.cornerCount : KFM_MAX_CORNERS;
        for (int32_t l = 0; l < corners && crowded < 0; ++l) {
            // The modulo joins the last corner to the first, so a face of four corners gives the
            // edges 0-1, 1-2, 2-3 and 3-0.
            const int32_t a = poly.corner[l][0], b = poly.corner[(l + 1) % corners][0];
            link(a, b);
            if (crowded < 0) link(b, a);
        }
    }
    return crowded;
}

void CCloth::reset(const CVector& anchorPos, const CVector& anchorAngles,
                   CDeformableModelInstance* instance) {
    if (!vertexOrder) allocMemory();
    const int32_t n = simVertexCount();
    // 1. Top down, and within a height from the middle outward.
    for (int32_t i = 0; i < n; ++i) vertexOrder[i] = i;
    // An exchange sort: whichever of the pair should come first is swapped into place i. Corners
    // (-512, 256), (0, 256) and (100, 512) end as (100, 512), (0, 256), (-512, 256). Vertices near
    // the top are then settled before those that hang from them.
    for (int32_t i = 0; i + 1 < n; ++i) {
        for (int32_t j = i + 1; j < n; ++j) {
            const int32_t a = vertexOrder[i], b = vertexOrder[j];
            const int32_t ya = positions[3 * a + 1], yb = positions[3 * b + 1];
            // Widened to 64 bits first, because the lowest 32-bit integer has no positive
            // counterpart.
            const int64_t xa = std::llabs(int64_t(positions[3 * a]));
            const int64_t xb = std::llabs(int64_t(positions[3 * b]));
            if (ya < yb || (ya == yb && xa > xb)) {
                vertexOrder[i] = b;
                vertexOrder[j] = a;
            }
        }
    }
    // 2 - 4.
    anchorPosition = anchorPos;
    // The anchor starts where the cloth is put, so the first step sees only motion made since the
    // reset and no jump from an old place.
    anchorOrientation = anchorAngles;
    for (int32_t i = 0; i < n; ++i) {
        SClothVertex& v = vertices[i];
        v.position = v.restPosition;
        v.force = v.acceleration = v.velocity = CVector(0.0f, 0.0f, 0.0f);
    }
    buildConnections();
    // Has to follow buildConnections, which clears the locked flags of all the vertices.
    for (int32_t i = 0; i < lockedVertexCount; ++i) vertices[lockedVertexList[i]].locked = 1;

    // 5. The skin.
    if (instance) {
        const CDeformableModel& model = *instance->getModelPtr();
        // The model's bias is added so that the cloth lies in the same space as the skin's
        // vertices when the nearest ones are looked up below.
        for (int32_t i = 0; i < n; ++i)
            vertices[i].position = add(vertices[i].restPosition, model.biasUsed);
        writeMesh();
        // The lookups and orientBone work in the reset pose, where the cloth's rest shape fits the
        // body. They must therefore stay between these two calls and updatePose, which ends the
        // reset pose.
        instance->resetPose();
        instance->computeBoneMatrices();
        const CXform* transforms = instance->boneTransforms;
        for (int32_t i = 0; i < lockedVertexCount; ++i) {
            SClothVertex& v = vertices[lockedVertexList[i]];
            // A count of 0 stands when no record is found. collideWith then leaves that vertex at
            // its place instead of moving it with the bones.
            v.skinCount = 0;
            const int32_t r =
                model.lodCount > 0 ? nearestRecord(model, 0, v.position, transforms) : -1;
            if (r < 0) continue;
            const CDeformableModel::SVert& record = model.vertexList[0][r];
            v.skinCount = record.boneCount;
            for (int32_t k = 0; k < record.boneCount; ++k) {
                v.skinBones[k] = record.boneIndex[k];
                v.skinOffsets[k] = record.boneLocal[k];
                // A record with one bone gets the full weight here, whatever it stores, so that
                // skinnedPoint needs no special case.
                v.skinWeights[k] = record.boneCount == 1 ? 1.0f : record.weight[k];
            }
        }
        for (int32_t c = 0; c < collideBoneCount; ++c) orientBone(c, instance);
        // Links are made for the levels that both the model and lodLinks have. The nearest record
        // is sought per level, because a vertex index of one level means nothing in another.
        const int32_t levels = model.lodCount < CLOTH_SKIN_LODS ? model.lodCount : CLOTH_SKIN_LODS;
        for (int32_t i = 0; i < lockedVertexCount; ++i)
            for (int32_t k = 0; k < levels; ++k)
                lodLinks[k][i] =
                    nearestRecord(model, k, vertices[lockedVertexList[i]].position, transforms);
        instance->updatePose();
    }
    // 6.
    for (int32_t i = 0; i < n; ++i) vertices[i].grabBone = -1;
    gust = CVector(0.0f, 0.0f, 0.0f);
}

// Works out the parts of a cylinder that stay fixed to its bone: the local transform, the length
// and the inverse radii. updateBone then only has to combine them with the moving bone.
void CCloth::orientBone(int32_t cylinder, CDeformableModelInstance* instance) {
    SClothBone& b = bones[cylinder];
    const CSkeleton& skeleton = *instance->getSkeleton();
    b.skeletonBone = skeleton.findBone(b.name, 1);
    int32_t child = -1;
    float longest = 0.0f;
    for (int32_t i = 0; i < skeleton.boneCount; ++i) {
        // The bone itself has no direction, so it is taken from its direct child with the longest
        // offset, the first of equal ones. Offsets of 4, 9 and 9 pick the second child and a
        // length of 9.
        if (skeleton.boneList[i].parent != b.skeletonBone) continue;
        const float length = instance->boneOffsets[i].length();
        if (child < 0 || length > longest) {
            child = i;
            longest = length;
        }
    }
    if (child < 0) GTFO("Can't orient bone with no children!");
    b.length = longest;
    CVector direction;
    vectorToAngles(direction, instance->boneOffsets[child]);
    CXform along, placed;
    along.setView(CVector(0.0f, 0.0f, 0.0f), direction);
    placed.setView(b.offset, CVector(b.angles[0], b.angles[2], b.angles[1]));
    b.localXform = CXform::multiply(along, placed);
    b.invXRadius = 1.0f / b.xRadius;
    b.invYRadius = 1.0f / b.yRadius;
    // An override of 0 or less keeps the length measured from the child bone.
    if (b.lengthOverride > 0.0f) b.length = b.lengthOverride;
}

// Must run after the bone transforms are set for the frame and before the vertices are
// constrained, since both the held vertices and the collision test read its results.
void CCloth::updateBone(int32_t cylinder, CDeformableModelInstance* instance) {
    SClothBone& b = bones[cylinder];
    if (b.skeletonBone < 0 || b.skeletonBone >= MAX_BONES) return;
    const CXform t =
        CXform::multiply(instance->boneTransforms[b.skeletonBone].inverse(), b.localXform);
    // The rotation is stored transposed, which inverts it. Columns 0 and 1 of worldRotation are
    // then the cylinder's cross axes and column 2 its length axis, so a dot product with a column
    // gives a coordinate in the cylinder.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) b.worldRotation[i][j] = t.m[j][i];
    b.worldOrigin = t.inverse().getTranslation();
}

// ---------------------------------------------------------------------------------------------
// The step
// ---------------------------------------------------------------------------------------------

void CCloth::collide(const CVector& anchorPos, const CVector& anchorAngles, float dt, float floorY,
                     CDeformableModelInstance* instance) {
    // The stepping entry with the approximate roots. The work is in collideWith, which is also
    // built with exact ones.
    collideWith<SApproxRoots>(anchorPos, anchorAngles, dt, floorY, instance);
}

void CCloth::constrainVertex(int32_t vertex) { constrainVertexWith<SApproxRoots>(vertex); }

template <typename Roots>
void CCloth::collideWith(const CVector& anchorPos, const CVector& anchorAngles, float dt,
                         float floorY, CDeformableModelInstance* instance) {
    const int32_t n = simVertexCount();
    if (!vertexOrder) return; // never reset or loaded: nothing to step
    // 1.
    if (floorY >= CLOTH_NO_FLOOR) floorY = -CLOTH_NO_FLOOR;
    if (dt < MIN_TIME_STEP) dt = MIN_TIME_STEP;
    invTimeStep = 1.0f / dt;
    // Vertex positions are relative to the anchor, so the floor is too: a floor at 10 under an
    // anchor at 50 lies at -40.
    floorHeight = floorY - anchorPos.y;
    // 2. The skin.
    if (instance) {
        for (int32_t i = 0; i < lockedVertexCount; ++i) {
            SClothVertex& v = vertices[lockedVertexList[i]];
            // The skin sets these positions directly. The free vertices then follow through their
            // links to them.
            if (v.skinCount > 0) v.position = skinnedPoint(v, instance->boneTransforms);
        }
        for (int32_t c = 0; c < collideBoneCount; ++c) updateBone(c, instance);
    }
    // 3. Held vertices at the far end of their cylinder.
    for (int32_t i = 0; i < n; ++i) {
        SClothVertex& v = vertices[i];
        // Comes after updateBone, whose origin and axes give the point. A held vertex thus moves
        // with the cylinder of this step and not of the last one.
        if (v.grabBone < 0 || v.grabBone >= collideBoneCount) continue;
        const SClothBone& b = bones[v.grabBone];
        v.position = CVector(b.worldOrigin.x + b.worldRotation[0][2] * b.length,
                             b.worldOrigin.y + b.worldRotation[1][2] * b.length,
                             b.worldOrigin.z + b.worldRotation[2][2] * b.length);
    }
    // 4.
    CMatrix m;
    m.setRotation(anchorAngles);
    const CVector up = m.column(1);
    // 5. Wind, relative to the cloth.
    const CVector& w = gSet.windVector;
    const float windSpeed = w.length();
    CVector relativeWind(0.0f, 0.0f, 0.0f);
    // The division below needs a wind. Without one relativeWind stays zero.
    if (windSpeed > 0.0f) {
        // The cosine between the wind and the anchor's up axis, with positive values cut to 0. A
        // wind straight against the axis counts in full, one across it or along it not at all.
        float s = dot(mul(w, 1.0f / windSpeed), up);
        if (s > 0.0f) s = 0.0f;
        m.inverseTransformVector(relativeWind, mul(w, -s));
    }
    relativeWind = add(relativeWind, gust);
    // A gust acts for one step only and has to be set again for the next.
    gust = CVector(0.0f, 0.0f, 0.0f);
    // 6. The anchor's motion.
    CVector moved;
    // The anchor's motion is turned into the cloth's own frame, since the vertices are stored
    // relative to the turned anchor.
    m.inverseTransformVector(moved, sub(anchorPos, anchorPosition));
    anchorPosition = anchorPos;
    const CVector velocity = mul(moved, 1.0f / dt);
    // The wind is taken off the anchor's velocity, so moving the anchor one way acts like air
    // blowing the other way. The minus sign in drag then makes the cloth trail behind.
    const CVector accel = mul(sub(velocity, relativeWind), 1.0f / dt);
    // 7. The anchor's turn.
    const float turn = wrapAngle(anchorAngles.y - anchorOrientation.y);
    anchorOrientation = anchorAngles;
    const float mass = weight / gravity;
    // Turn over dt squared is an angular acceleration. The spin force below multiplies it by the
    // distance from the vertical axis, so outer vertices are swept further.
    const float torque = turn / dt / dt * mass * momInert;
    // 8.
    for (int32_t i = 0; i < n; ++i) {
        SClothVertex& v = vertices[i];
        v.force = CVector(0.0f, 0.0f, 0.0f);
        // Cleared once for the whole step. The constraint passes only set them, so a single touch
        // in any pass brings the friction at the end.
        v.touchingBody = v.onFloor = 0;
        v.previousPosition = v.position;
    }
    CVector g;
    // The pull is turned into the cloth's frame, so a tilted anchor still lets the cloth hang
    // down. Divided by mass it gives back gravity: 0.125 / 0.00390625 = 32.
    m.inverseTransformVector(g, CVector(0.0f, -weight, 0.0f));
    const CVector drag = mul(accel, -(mass * windArea));
    // 9.
    for (int32_t k = 0; k < n; ++k) {
        const int32_t i = vertexOrder[k];
        SClothVertex& v = vertices[i];
        // Locked vertices have their place from the skin or a cylinder. They are not moved here,
        // but their neighbours' links still measure from them.
        if (v.locked) continue;
        // Damping is applied per step and is not scaled by dt, so the number of steps per second
        // affects how quickly the cloth settles.
        v.velocity = mul(v.velocity, dampen);
        const CVector spin(-v.position.z * torque, 0.0f, v.position.x * torque);
        v.force = add(v.force, add(drag, add(g, spin)));
        v.acceleration = mul(v.force, 1.0f / mass);
        // The velocity is updated before the position uses it. From rest with a gravity of 32 and
        // dt 0.05, it becomes -1.6 and the vertex drops 0.08.
        v.velocity = add(v.velocity, mul(v.acceleration, dt));
        v.position = add(v.position, mul(v.velocity, dt));
        // Corrected at once, so the vertices later in the order measure against an upper neighbour
        // that is already in place.
        constrainVertexWith<Roots>(i);
    }
    // 10.
    for (int32_t pass = 0; pass < CONSTRAINT_PASSES; ++pass)
        for (int32_t k = 0; k < n; ++k)
            if (!vertices[vertexOrder[k]].locked) constrainVertexWith<Roots>(vertexOrder[k]);
    // 11.
    for (int32_t i = 0; i < n; ++i) {
        SClothVertex& v = vertices[i];
        // Applied once after all passes, not per contact. A vertex touching both body and floor
        // gets both factors, so with the defaults a quarter of its velocity remains.
        if (v.touchingBody) v.velocity = mul(v.velocity, bodyFriction);
        if (v.onFloor) v.velocity = mul(v.velocity, floorFriction);
    }
    // 12.
    writeMesh();
}

template <typename Roots>
void CCloth::constrainVertexWith(int32_t vertex) {
    SClothVertex& v = vertices[vertex];
    // 1. The floor.
    if (v.position.y < floorHeight) {
        v.position.y = floorHeight;
        // The vertical speed is dropped, or it would press the vertex into the floor again in the
        // next step. The sideways speed is left to floorFriction.
        v.velocity.y = 0.0f;
        v.onFloor = 1;
    }
    // 2. The links: stretching removed in full, compression by the spring's part.
    for (int32_t k = 0; k < v.linkCount; ++k) {
        const CVector d = sub(v.position, vertices[v.links[k]].position);
        // Two vertices at one place give a tiny length with the approximate root, so the divisions
        // below stay finite and the zero difference yields no correction.
        const float length = Roots::root(dot(d, d));
        const float rest = v.restLengths[k];
        if (length > rest) {
            // Only this vertex moves, not the linked one. With rest 2 and length 2.5 the factor is
            // 0.2, which brings it 0.5 closer and back to the rest length.
            const CVector c = mul(d, (length - rest) / length);
            v.position = sub(v.position, c);
            // The velocity takes the same correction over dt. Otherwise the old speed would
            // stretch the link again in the next step.
            v.velocity = sub(v.velocity, mul(c, invTimeStep));
        } else if (length < rest) {
            // With rest 2, length 1 and spring 0.005 the vertex moves out by only 0.005, so cloth
            // can fold where a full correction would make it stiff.
            const CVector c = mul(d, (rest - length) / length * spring);
            v.position = add(v.position, c);
            v.velocity = add(v.velocity, mul(c, invTimeStep));
        }
    }
    // 3. The cylinders.
    for (int32_t c = 0; c < collideBoneCount; ++c) {
        const SClothBone& b = bones[c];
        if (b.skeletonBone < 0) continue; // not placed on a skin
        const CVector d = sub(v.position, b.worldOrigin);
        const float z =
            d.x * b.worldRotation[0][2] + d.y * b.worldRotation[1][2] + d.z * b.worldRotation[2][2];
        // The ends are open: a vertex beyond either end of the length axis is left alone.
        if (z < 0.0f || z > b.length) continue;
        const float x =
            d.x * b.worldRotation[0][0] + d.y * b.worldRotation[1][0] + d.z * b.worldRotation[2][0];
        const float y =
            d.x * b.worldRotation[0][1] + d.y * b.worldRotation[1][1] + d.z * b.worldRotation[2][1];
        // Dividing by the radii turns the oval section into a unit circle, so one comparison with
        // 1 serves both axes.
        const float ex = x * b.invXRadius, ey = y * b.invYRadius;
        if (Roots::root(ex * ex + ey * ey) >= 1.0f) continue;
        const float scale = Roots::invRoot(x * x + y * y);
        // With radii 4 and 2 and a vertex at x = 3, y = 0, the scale is 1/3 and lx is 1.05 * 4 =
        // 4.2. The position along the axis, z, stays as it was.
        const float lx = CYLINDER_PUSH * b.xRadius * x * scale;
        const float ly = CYLINDER_PUSH * b.yRadius * y * scale;
        const CVector pushed(b.worldOrigin.x + b.worldRotation[0][0] * lx +
                                 b.worldRotation[0][1] * ly + b.worldRotation[0][2] * z,
                             b.worldOrigin.y + b.worldRotation[1][0] * lx +
                                 b.worldRotation[1][1] * ly + b.worldRotation[1][2] * z,
                             b.worldOrigin.z + b.worldRotation[2][0] * lx +
                                 b.worldRotation[2][1] * ly + b.worldRotation[2][2] * z);
        // Has to come before the position is replaced, since the push is the difference between
        // the two.
        v.velocity = add(v.velocity, mul(sub(pushed, v.position), invTimeStep));
        v.position = pushed;
        v.touchingBody = 1;
    }
}

// The template bodies stand in this file only, so both versions are instantiated here for callers
// elsewhere to link against.
template void CCloth::collideWith<SApproxRoots>(const CVector&, const CVector&, float, float,
                                                CDeformableModelInstance*);
template void CCloth::collideWith<SExactRoots>(const CVector&, const CVector&, float, float,
                                               CDeformableModelInstance*);

// ---------------------------------------------------------------------------------------------
// Holding
// ---------------------------------------------------------------------------------------------

void CCloth::grabCloth(const char* boneName, int32_t vertex) {
    // The name is looked up among the cloth's cylinders, not in the skeleton, and the first match
    // counts. A bone without a cylinder cannot hold cloth.
    int32_t found = -1;
    for (int32_t c = 0; c < collideBoneCount && found < 0; ++c)
        if (equalFolded(bones[c].name, boneName)) found = c;
    if (found < 0) GTFO("CCloth::grabCloth - Can't find bone %s", boneName);
    if (vertex < 0 || vertex >= simVertexCount())
        GTFO("CCloth::grabCloth - invalid vertex %d", int(vertex));
    // Stores the cylinder's index. The vertex moves there at the next step, and the lock keeps
    // gravity and links from pulling it away.
    vertices[vertex].grabBone = found;
    vertices[vertex].locked = 1;
}

// Frees a vertex however it was locked. One on the locked list is locked again by the next reset.
void CCloth::unlockVertex(int32_t vertex) {
    if (vertex < 0 || vertex >= simVertexCount())
        GTFO("CCloth::unlockVertex - invalid vertex %d", int(vertex));
    vertices[vertex].grabBone = -1;
    vertices[vertex].locked = 0;
}

// ---------------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------------

void CCloth::saveJoinedLight(CDeformableModelInstance* instance) {
    // Copies the light of the skin vertices nearest to the cloth's locked ones, so the seam shows
    // no break in shade. It must run after the skin is drawn and before any cloth is lit, because
    // both use gVertexPool.
    if (!instance) GTFO("CCloth::saveJoinedLight - Can't save light with no model!");
    const int32_t level = instance->pointsLOD;
    if (level < 0) GTFO("CCloth::saveJoinedLight - Model wasn't drawn");
    // No links exist for such a level, so the light saved earlier stays in use.
    if (level >= CLOTH_SKIN_LODS) return;
    for (int32_t i = 0; i < lockedVertexCount; ++i) {
        const int32_t slot = lodLinks[level][i];
        // A link of -1 means that level had no vertex to offer. The saved light of that locked
        // vertex is kept.
        if (slot < 0 || slot >= GLOBAL_VERTEX_COUNT) continue;
        const SVertex48& lit = gVertexPool[slot];
        joinedLight[i][0] = lit.shade;
        joinedLight[i][1] = lit.lightGreen;
        joinedLight[i][2] = lit.lightBlue;
    }
}

void CCloth::lightAndDraw(const SKeyFramedPoly* faces, int32_t count, int32_t mode,
                          CDeformableModelInstance* instance) {
    gSet.lightVerticies(vertexCount, count, reinterpret_cast<const int32_t*>(faces), positions, 4,
                        nullptr);
    if (instance) {
        for (int32_t i = 0; i < lockedVertexCount; ++i) {
            // Lighting puts cloth vertex i in pool slot i, so the locked index is the slot. The
            // copy must come between lighting, which would overwrite it, and drawing, which reads
            // it.
            SVertex48& v = gVertexPool[lockedVertexList[i]];
            v.shade = joinedLight[i][0];
            v.lightGreen = joinedLight[i][1];
            v.lightBlue = joinedLight[i][2];
        }
    }
    gSet.drawPolygons(reinterpret_cast<const int32_t*>(faces), count, mode);
}

void CCloth::drawJoined(CDeformableModelInstance* instance) {
    // A transparency of 1 gives 65535 and is drawn opaque, 0.5 gives 32767 and is drawn
    // translucent. Despite the name, a higher value is more solid.
    const int32_t level = truncToInt32(double(transparency) * 65535.0);
    if (level < MIN_DRAWN_LEVEL) return;
    // The vertices are rotated once. The front and back faces drawn below share them and differ
    // only in lighting.
    gSet.rotateVerticies(vertexCount, positions);
    gRenderer->setScreenCulling(1);
    gRenderer->setShade(0xFFFF);
    int32_t mode = MODE_DEFAULT;
    if (level < OPAQUE_LEVEL) {
        gRenderer->setShade(level);
        mode = MODE_CLOTH_TRANSLUCENT;
    }
    if (textureCount > 0) gRenderer->texture(&textures[0]);
    if (doubleSided) {
        lightAndDraw(polys, polyCount, mode, instance);
        // Faces beyond the size of sReversed get no back side.
        const int32_t count = polyCount < MAX_REVERSED_FACES ? polyCount : MAX_REVERSED_FACES;
        for (int32_t f = 0; f < count; ++f) {
            SKeyFramedPoly& back = sReversed[f];
            back = polys[f];
            const int32_t corners =
                back.cornerCount < KFM_MAX_CORNERS ? back.cornerCount : KFM_MAX_CORNERS;
            // Reversing the corner order, 0 1 2 3 to 3 2 1 0, turns the face round. The three
            // values of a corner move together, so its vertex keeps its own texture place.
            for (int32_t k = 0; k < corners; ++k)
                for (int w = 0; w < 3; ++w) back.corner[k][w] = polys[f].corner[corners - 1 - k][w];
        }
        // Lit again for the reversed faces and without the skin's saved light, which lightAndDraw
        // applies to the front only.
        gSet.lightVerticies(vertexCount, count, reinterpret_cast<const int32_t*>(sReversed),
                            positions, 4, nullptr);
        gSet.drawPolygons(reinterpret_cast<const int32_t*>(sReversed), count, mode);
    } else {
        // The order of faces in a mesh that is not double-sided matters: the first half takes the
        // skin's light at the seam, the second half only its own. Seven faces split into 3 and 4.
        const int32_t half = polyCount / 2;
        lightAndDraw(polys, half, mode, instance);
        gSet.lightVerticies(vertexCount, polyCount - half,
                            reinterpret_cast<const int32_t*>(polys + half), positions, 4, nullptr);
        gSet.drawPolygons(reinterpret_cast<const int32_t*>(polys + half), polyCount - half, mode);
    }
    // Puts back the culling state that was changed above for the cloth.
    gRenderer->setScreenCulling(0);
    gRenderer->setClipping(1);
}

// ---------------------------------------------------------------------------------------------
// The cloth list
// ---------------------------------------------------------------------------------------------

CClothList::~CClothList() { clear(); }

// The assignment clears this list first, so its pointers must already be null by the time the body
// runs.
CClothList::CClothList(CClothList&& other) noexcept { *this = std::move(other); }

CClothList& CClothList::operator=(CClothList&& other) noexcept {
    // Without this, assigning a list to itself would delete its own cloths in clear.
    if (this == &other) return *this;
    clear();
    count = other.count;
    std::memcpy(names, other.names, sizeof names);
    for (int i = 0; i < CLOTH_LIST_MAX; ++i) {
        cloths[i] = other.cloths[i];
        // Ownership moves with the pointer. Left in place, it would be deleted a second time by
        // the other list's destructor.
        other.cloths[i] = nullptr;
    }
    other.count = 0;
    std::memset(other.names, 0, sizeof other.names);
    return *this;
}

// Only the name is stored. The cloth stays null until load, and the stepping and drawing loops
// skip it until then.
void CClothList::add(const char* name) {
    if (count >= CLOTH_LIST_MAX) GTFO("CClothList::add - list is full");
    const size_t length = std::strlen(name);
    // One byte is needed for the end of the string. A longer name is refused, since a shortened
    // one would name another file.
    if (length >= size_t(CLOTH_NAME_SIZE)) {
        failReason("a cloth name of %zu characters, at most %d fit", length, CLOTH_NAME_SIZE - 1);
        GTFO("CClothList::add - Bad cloth name %s", name);
    }
    copyString(names[count], sizeof names[count], name);
    cloths[count] = nullptr;
    ++count;
}

void CClothList::remove(int index) {
    if (index < 0 || index >= count) GTFO("CClothList::remove - invalid index");
    delete cloths[index];
    // The later entries move down one place, so their order stays but their indices change.
    for (int i = index; i + 1 < count; ++i) {
        std::memcpy(names[i], names[i + 1], sizeof names[i]);
        cloths[i] = cloths[i + 1];
    }
    --count;
    std::memset(names[count], 0, sizeof names[count]);
    // The last pointer was copied one place down, so this slot must let go of it, or two slots
    // would own the same cloth.
    cloths[count] = nullptr;
}

void CClothList::clear() {
    // Goes over all the slots and not just the first count, which is harmless because unused ones
    // hold null.
    for (CCloth*& cloth : cloths) {
        delete cloth;
        cloth = nullptr;
    }
    count = 0;
    std::memset(names, 0, sizeof names);
}

void CClothList::load() {
    for (int i = 0; i < count; ++i) {
        // Loading again replaces the cloths with fresh ones, so their simulated state is lost and
        // they need a reset before the next step.
        delete cloths[i];
        cloths[i] = new (std::nothrow) CCloth;
        if (!cloths[i]) GTFO("CClothList::load - out of memory for CCloth object.");
        cloths[i]->load(names[i]);
    }
}

void CClothList::reset(const CVector& anchorPos, const CVector& anchorAngles,
                       CDeformableModelInstance* instance) {
    for (int i = 0; i < count; ++i)
        if (cloths[i]) cloths[i]->reset(anchorPos, anchorAngles, instance);
}

void CClothList::collide(const CVector& anchorPos, const CVector& anchorAngles, float dt,
                         float floorY, CDeformableModelInstance* instance) {
    for (int i = 0; i < count; ++i)
        if (cloths[i]) cloths[i]->collide(anchorPos, anchorAngles, dt, floorY, instance);
}

void CClothList::draw(CDeformableModelInstance* instance) {
    // The light of all cloths is saved in a loop of its own. Drawing the first cloth overwrites
    // the pool slots from which the second would still have to read the skin's light.
    if (instance)
        for (int i = 0; i < count; ++i)
            if (cloths[i]) cloths[i]->saveJoinedLight(instance);
    for (int i = 0; i < count; ++i)
        if (cloths[i]) cloths[i]->drawJoined(instance);
}
