// lcrecords.cpp - the light and camera records of S3D scenes and .lc files: read into a set's
// light or camera, written from them.
#include <cmath>
#include <cstdio>
#include <string>

#include "editors/sets/s3dtext.h"
#include "foundation/gtfo.h"
#include "sets/setcamera.h"
#include "sets/setlight.h"

namespace {
constexpr float FILM_HALF_WIDTH = 18.0f; // millimetres: fov = 2 atan(18 / lens)
constexpr float PI = 3.14159265358979f;
constexpr const char* NAMELESS_CAMERA = "Camera"; // a scene camera's name when it has none

// A name as the .lc file's quotes carry it: a '"' (which would end it) becomes a '\''.
std::string quotable(const char* name) {
    std::string text = name;
    for (char& c : text)
        if (c == '"') c = '\'';
    return text;
}
} // namespace

void C3DSLight::importS3D(std::FILE* file) {
    *this = C3DSLight();
    std::string line;
    char readName[SET_NAME_SIZE];
    size_t at = std::string::npos;
    if (s3dtext::readLine(file, line))
        at = s3dtext::readQuotedName(line, readName, sizeof readName);
    if (at == std::string::npos) GTFO("Can't parse light from S3D file.");
    int lightType = 0;
    size_t used = 0;
    const char* rest = line.c_str() + at;
    if (s3dtext::scanInts(rest, &lightType, 1, &used) != 1)
        GTFO("Can't parse light from S3D file.");
    rest += used;
    float values[6];
    if (s3dtext::scanFloats(rest, values, 6, &used) != 6) GTFO("Can't parse light from S3D file.");
    rest += used;
    std::snprintf(name, sizeof name, "%s", readName);
    type = lightType;
    pos = CVector(values[0], values[1], values[2]);
    colour[0] = values[3];
    colour[1] = values[4];
    colour[2] = values[5];
    float tail[3];
    if (type == eSpotLight) {
        if (s3dtext::scanFloats(rest, tail, 3, nullptr) != 3)
            GTFO("Can't parse light from S3D file.");
        orient = CVector(tail[0], tail[2], tail[1]); // the file gives pitch, bank, heading
    } else if (type == eOmniLight) {
        if (s3dtext::scanFloats(rest, tail, 2, nullptr) != 2)
            GTFO("Can't parse light from S3D file.");
        attenStart = tail[0] < 0.0f ? 0.0f : tail[0];
        attenEnd = tail[1] < 0.0f ? 0.0f : tail[1];
        deriveAttenuation();
    } else {
        GTFO("Unknown light type!");
    }
}

void C3DSLight::exportLC(std::FILE* file) const {
    std::fprintf(file, "\"%s\",%d,%g,%g,%g,%g,%g,%g ", quotable(name).c_str(), int(type),
                 double(pos.x), double(pos.y), double(pos.z), double(colour[0]), double(colour[1]),
                 double(colour[2]));
    if (type == eSpotLight)
        std::fprintf(file, ",%g,%g,%g\n", double(orient.x), double(orient.z), double(orient.y));
    else
        std::fprintf(file, ",%g,%g\n", double(attenStart), double(attenEnd));
}

void C3DSCamera::importS3D(std::FILE* file) {
    reset();
    std::string line;
    char readName[SET_NAME_SIZE];
    size_t at = std::string::npos;
    if (s3dtext::readLine(file, line))
        at = s3dtext::readQuotedName(line, readName, sizeof readName);
    float values[7];
    if (at == std::string::npos || s3dtext::scanFloats(line.c_str() + at, values, 7, nullptr) != 7)
        GTFO("File is corrupt in C3DSCamera::importS3D");
    // A field of view outside (0, pi) gives no lens.
    if (!(values[6] > 0.0f && values[6] < PI)) GTFO("File is corrupt in C3DSCamera::importS3D");
    // The set file keeps one word of a camera name: blanks become '_', and a nameless camera
    // gets a name.
    std::snprintf(name, sizeof name, "%s", readName[0] != 0 ? readName : NAMELESS_CAMERA);
    for (char* c = name; *c != 0; ++c)
        if (*c == ' ' || *c == '\t' || *c == '"') *c = '_';
    pos = CVector(values[0], values[1], values[2]);
    orient = CVector(values[3], values[5], values[4]); // the file gives pitch, bank, heading
    fov = FILM_HALF_WIDTH / std::tan(values[6] * 0.5f);
    for (int c = 0; c < 3; ++c) {
        float column[3];
        if (!s3dtext::readLine(file, line) ||
            s3dtext::scanFloats(line.c_str(), column, 3, nullptr) != 3)
            GTFO("File is corrupt in C3DSCamera::importS3D");
        for (int r = 0; r < 3; ++r) vmat.m[r][c] = column[r];
    }
    float position[3];
    if (!s3dtext::readLine(file, line) ||
        s3dtext::scanFloats(line.c_str(), position, 3, nullptr) != 3)
        GTFO("File is corrupt in C3DSCamera::importS3D");
    vmat.setRotation(orient);
}

void C3DSCamera::exportLC(std::FILE* file) const {
    const float fieldOfView = 2.0f * std::atan(FILM_HALF_WIDTH / fov);
    std::fprintf(file, "\"%s\",%g,%g,%g,%g,%g,%g,%g\n", quotable(name).c_str(), double(pos.x),
                 double(pos.y), double(pos.z), double(orient.x), double(orient.z), double(orient.y),
                 double(fieldOfView));
    for (int c = 0; c < 3; ++c)
        std::fprintf(file, "%g,%g,%g\n", double(vmat.m[0][c]), double(vmat.m[1][c]),
                     double(vmat.m[2][c]));
    std::fprintf(file, "%g,%g,%g\n", double(pos.x), double(pos.y), double(pos.z));
}
