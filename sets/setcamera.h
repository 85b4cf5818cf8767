// setcamera.h - C3DSCamera, one fixed camera of a set: where it stands and looks, its lens,
// ambient level, fog and reverb, the box of space it sees and its list of visible world cubes
// (the PVS list); with its records in the set file.
//
// Units: positions world units; angles radians held as pitch, heading, bank (files write pitch,
// bank, heading); the lens a focal length in millimetres for 36 mm film. Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>

#include "foundation/vecmath.h"
#include "scene/fogparams.h"

class CMorvexCamera;
class CSetFileReader;

constexpr int SET_NAME_SIZE = 256;    // bytes of a camera's or light's name
constexpr float DEFAULT_LENS = 28.0f; // millimetres
constexpr int MAX_SET_CAMERAS = 250;

class C3DSCamera {
public:
    // pvsCount 0, no PVS list, useSetDefaults 1, lens 28, the default box; the rest zero.
    C3DSCamera();
    ~C3DSCamera();
    C3DSCamera(const C3DSCamera&) = delete;
    C3DSCamera& operator=(const C3DSCamera&) = delete;

    // Frees the PVS list and sets every field to its reset value (zero, lens 28, the default
    // box, useSetDefaults 1).
    void reset();
    // Frees the PVS list: pvsList null, pvsCount 0.
    void releasePVS();
    // The camera record (its version gates use the reader's version); a camera without a fog
    // block of its own takes setFog. Refusals stop through the reader; a panning flag stops with
    // "Panning cameras not supported, bucko!".
    void read(CSetFileReader& reader, const SFogParams& setFog);
    void write(std::FILE* file) const;
    // The camera record of S3D scenes and .lc files (set editor, editors/sets/): the quoted
    // name, position, pitch, bank, heading and field of view (radians; the lens is
    // 18 / tan(fov / 2)), the three view-matrix columns and the position again; the matrix is
    // rebuilt from the angles. A record short of its values stops with "File is corrupt in
    // C3DSCamera::importS3D". The name read is made one word (isCameraName): blanks, tabs and
    // '"' become '_', an empty name "Camera". The export writes a '"' of a name as '\''.
    void importS3D(std::FILE* file);
    void exportLC(std::FILE* file) const;
    // The PVS record: a count, then one line per entry, a tab and the number. A count above the
    // lines the file can hold is refused; "Out of memory for pvsList - %d" when it cannot be
    // allocated.
    void readPVS(CSetFileReader& reader);
    void writePVS(std::FILE* file) const;
    // Copies pos, vmat, the lens and the name into the renderer camera and sets its ambient;
    // logs "Ambient set low by script\n" when the ambient is below the set's, "Ambient set
    // ridiculously high\n" when it is above 0.25.
    void apply(CMorvexCamera& renderCamera, float setAmbient) const;
    // The point relative to pos, turned into the camera frame by the inverse (transpose) of
    // vmat, lies within boxMin - margin .. boxMax + margin on all three axes (inclusive).
    bool containsPoint(const CVector& point, float margin) const;

    // Fields, in this order.
    char name[SET_NAME_SIZE];
    CVector pos;
    CVector orient; // pitch, heading, bank
    CMatrix vmat;   // the view matrix
    int32_t panning;
    float fov; // lens, millimetres
    float ambient;
    int32_t tag;
    int32_t useSetDefaults;
    SFogParams fog;
    int32_t reverbPreset;   // 0..REVERB_PRESET_COUNT - 1 (sound/sound.h); the reader refuses others
    CVector boxMin, boxMax; // camera frame
    int32_t pvsCount;
    int32_t* pvsList; // pvsCount entries, owned (debug allocator)
    int32_t directorGroup;
    int32_t directorEnabled;
};

// A camera name the set file and the .lc file carry whole: at least one character and no blank,
// tab or '"' (the set file keeps a camera name's first word; the .lc file ends a name at '"').
bool isCameraName(const char* name);
// A light name the .lc file carries whole: no '"' (the set file keeps a light's whole line).
bool isLightName(const char* name);
