// setcamera.cpp - the set's fixed cameras: defaults, file records, PVS lists, applying a camera
// to the renderer camera and the view-box test.
#include "sets/setcamera.h"

#include <cstring>

#include "foundation/console.h"
#include "foundation/debugmem.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "scene/camera.h"
#include "sets/setfilelines.h"
#include "sound/sound.h"

namespace {

// In the camera frame: x and y run both ways from the camera, but z starts at 0, so with no margin
// a point at negative local z is outside.
const CVector DEFAULT_BOX_MIN(-300.0f, -300.0f, 0.0f);
const CVector DEFAULT_BOX_MAX(300.0f, 300.0f, 300.0f);
constexpr float AMBIENT_TOO_HIGH = 0.25f;
constexpr int PVS_LINE_BYTES = 1; // the shortest line: its end alone

} // namespace

// pvsList has to be null before reset() runs, because reset() frees whatever non-null pointer it
// finds there.
C3DSCamera::C3DSCamera() : pvsCount(0), pvsList(nullptr) { reset(); }

C3DSCamera::~C3DSCamera() {
    if (pvsList != nullptr) DEBUG_FREE(pvsList);
}

void C3DSCamera::releasePVS() {
    if (pvsList != nullptr) DEBUG_FREE(pvsList);
    // Clearing the pointer along with the count makes a second call harmless and keeps the
    // destructor from freeing the list twice.
    pvsList = nullptr;
    pvsCount = 0;
}

void C3DSCamera::reset() {
    releasePVS();
    std::memset(name, 0, sizeof name);
    pos = CVector(0.0f, 0.0f, 0.0f);
    orient = CVector(0.0f, 0.0f, 0.0f);
    // This is all zeros, not an identity matrix, so the camera has no usable orientation until
    // vmat is filled in.
    std::memset(&vmat, 0, sizeof vmat);
    panning = 0;
    fov = DEFAULT_LENS;
    ambient = 0.0f;
    tag = 0;
    useSetDefaults = 1;
    fog = SFogParams{};
    reverbPreset = 0;
    boxMin = DEFAULT_BOX_MIN;
    boxMax = DEFAULT_BOX_MAX;
    directorGroup = 0;
    directorEnabled = 0;
}

// Starts from reset(), so whatever the record's version lacks keeps its default; ambient, tag and
// the director fields are not read here at all. The steps must follow the file's order, since each
// one consumes input.
void C3DSCamera::read(CSetFileReader& reader, const SFogParams& setFog) {
    reset();
    const bool labels = reader.version > 10;
    if (labels) reader.skipLine("-- camera name --");
    reader.readWord(name, sizeof name, "the camera's name");
    reader.readPlacement(pos, orient, fov);
    reader.skipLine("vmat");
    for (auto& row : vmat.m) reader.readFloats(row, 3, "a row of the camera's view matrix");
    if (reader.version >= 18) {
        useSetDefaults = reader.readInt("the camera's useSetDefaults flag");
        // The fog block is present only when the flag is 0; the short circuit keeps readFogParams
        // from consuming the lines that follow when it is not.
        if (useSetDefaults == 0 && !readFogParams(fog, reader.file, reader.version))
            reader.fail("the fog block of camera %s does not parse", name);
        if (useSetDefaults != 0) fog = setFog;
    } else {
        useSetDefaults = 1;
        fog = setFog;
    }
    if (reader.version > 22) {
        reader.skipLine("box min, max");
        boxMin = reader.readVector("the camera's box minimum");
        boxMax = reader.readVector("the camera's box maximum");
        reader.skipLine("reverbPreset");
        reverbPreset = reader.readIntIn(0, REVERB_PRESET_COUNT - 1, "the camera's reverb preset");
    }
    // Only version 27 carries these two lines; reading them for 26 or 28 would take input
    // belonging to the next record.
    if (reader.version == 27) {
        reader.skipLine("panning");
        panning = reader.readInt("the camera's panning flag");
        if (panning != 0) reader.stop("Panning cameras not supported, bucko!");
    }
}

// Produces the layout that read() expects of versions above 22 other than 27: the fog flag, box
// and reverb are written, a panning line is not.
void C3DSCamera::write(std::FILE* file) const {
    std::fprintf(file, "-- camera name ------------------------\n");
    std::fprintf(file, "%s\n", name);
    writePlacement(file, pos, orient, fov);
    std::fprintf(file, "vmat\n");
    for (const auto& row : vmat.m) writeVectorF(file, CVector(row[0], row[1], row[2]));
    std::fprintf(file, "%d\n", useSetDefaults);
    if (useSetDefaults == 0) writeFogParams(fog, file);
    std::fprintf(file, "box min, max\n");
    writeVectorG(file, boxMin);
    writeVectorG(file, boxMax);
    std::fprintf(file, "reverbPreset\n%d\n", reverbPreset);
}

void C3DSCamera::readPVS(CSetFileReader& reader) {
    const int32_t count = reader.readInt("a PVS count");
    if (count < 0) reader.fail("PVS count %d of camera %s is negative", int(count), name);
    const long left = streamBytesLeft(reader.file);
    // Bounds the count before it sizes an allocation: with 10 bytes left, a count of 11 is
    // refused.
    if (count > left / PVS_LINE_BYTES)
        reader.fail("PVS count %d of camera %s is more than the %ld bytes left can hold",
                    int(count), name, left);
    releasePVS();
    if (count > 0) {
        pvsList = static_cast<int32_t*>(DEBUG_MALLOC(size_t(count) * sizeof(int32_t)));
        if (pvsList == nullptr) GTFO("Out of memory for pvsList - %d", int(count));
    }
    pvsCount = count;
    // A count of 0 leaves pvsList null, and this loop then never touches it.
    for (int32_t i = 0; i < count; ++i) pvsList[i] = reader.readInt("a PVS entry");
}

void C3DSCamera::writePVS(std::FILE* file) const {
    std::fprintf(file, "%d\n", pvsCount);
    for (int32_t i = 0; i < pvsCount; ++i) std::fprintf(file, "\t%d\n", pvsList[i]);
}

void C3DSCamera::apply(CMorvexCamera& renderCamera, float setAmbient) const {
    renderCamera.position = pos;
    // The view comes from vmat alone; changing orient without rebuilding the matrix does not turn
    // the rendered view.
    renderCamera.orientation = vmat;
    renderCamera.zoom = fov;
    copyString(renderCamera.name, sizeof renderCamera.name, name);
    renderCamera.setAmbient(ambient);
    // The two checks only log, and both can fire: ambient 0.3 in a set at 0.5 is below the set's
    // level and above 0.25.
    if (ambient < setAmbient) consolePrintf(gConsole, "Ambient set low by script\n");
    if (ambient > AMBIENT_TOO_HIGH) consolePrintf(gConsole, "Ambient set ridiculously high\n");
}

bool C3DSCamera::containsPoint(const CVector& point, float margin) const {
    CVector local;
    // The position is subtracted before rotating, because the box is measured from the camera
    // along its own axes.
    vmat.inverseTransformVector(local, CVector(point.x - pos.x, point.y - pos.y, point.z - pos.z));
    // With boxMin.x at -300 and a margin of 10, a local x of -310 still passes; a negative margin
    // shrinks the box.
    return local.x >= boxMin.x - margin && local.x <= boxMax.x + margin &&
           local.y >= boxMin.y - margin && local.y <= boxMax.y + margin &&
           local.z >= boxMin.z - margin && local.z <= boxMax.z + margin;
}

bool isCameraName(const char* name) {
    return name != nullptr && name[0] != 0 && std::strpbrk(name, " \t\"") == nullptr;
}

// Unlike a camera name, an empty name or one with blanks is accepted.
bool isLightName(const char* name) { return name != nullptr && std::strchr(name, '"') == nullptr; }
