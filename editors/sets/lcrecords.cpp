// lcrecords.cpp - the light and camera records of S3D scenes and .lc files: read into a set's
// light or camera, written from them.
#include <cmath>
#include <cstdio>
#include <string>

#include "editors/sets/s3dtext.h"
#include "foundation/failreason.h"
#include "foundation/gtfo.h"
#include "sets/setcamera.h"
#include "sets/setlight.h"

namespace {
constexpr float FILM_HALF_WIDTH = 18.0f; // millimetres: fov = 2 atan(18 / lens)
constexpr float PI = 3.14159265358979f;
constexpr const char* NAMELESS_CAMERA = "Camera"; // a scene camera's name when it has none

// A name as the .lc file's quotes carry it: a '"' (which would end it) becomes a '\''.
std::string quotable(const char* name) {
    // Works on a copy and swaps character for character, so the name keeps its length and the
    // record in memory its quotes.
    std::string text = name;
    for (char& c : text)
        if (c == '"') c = '\'';
    return text;
}
} // namespace

bool s3dtext::readLightRecord(std::FILE* file, C3DSLight& light, bool* unknownType) {
    // Cleared first and set in the last branch alone, so the caller can tell an unknown type from
    // a damaged record.
    if (unknownType) *unknownType = false;
    // Reset before anything is read: after a failure the light holds defaults or a partly filled
    // record, not its former values.
    light = C3DSLight();
    std::string line;
    char readName[SET_NAME_SIZE];
    size_t at = std::string::npos;
    if (!s3dtext::readLine(file, line)) return failReason("a light record is missing");
    at = s3dtext::readQuotedName(line, readName, sizeof readName);
    if (at == std::string::npos) return failReason("a light record without a quoted name");
    int lightType = 0;
    size_t used = 0;
    const char* rest = line.c_str() + at;
    if (s3dtext::scanInts(rest, &lightType, 1, &used) != 1)
        return failReason("light \"%s\" has no type", readName);
    // used is the length of the text just scanned; rest moves past it so that the next scan starts
    // at the following number.
    rest += used;
    float values[6];
    if (s3dtext::scanFloats(rest, values, 6, &used) != 6)
        return failReason("light \"%s\" lacks its position and colour", readName);
    rest += used;
    std::snprintf(light.name, sizeof light.name, "%s", readName);
    light.type = lightType;
    light.pos = CVector(values[0], values[1], values[2]);
    light.colour[0] = values[3];
    light.colour[1] = values[4];
    light.colour[2] = values[5];
    float tail[3];
    if (light.type == eSpotLight) {
        if (s3dtext::scanFloats(rest, tail, 3, nullptr) != 3)
            return failReason("spot light \"%s\" lacks its direction", readName);
        // The last two numbers trade places: 10,20,30 in the file becomes the vector (10, 30, 20),
        // and exportLC swaps them back.
        light.orient = CVector(tail[0], tail[2], tail[1]); // the file gives pitch, bank, heading
    } else if (light.type == eOmniLight) {
        if (s3dtext::scanFloats(rest, tail, 2, nullptr) != 2)
            return failReason("omni light \"%s\" lacks its attenuation", readName);
        // Negative distances are raised to 0, and deriveAttenuation runs once both are stored.
        light.attenStart = tail[0] < 0.0f ? 0.0f : tail[0];
        light.attenEnd = tail[1] < 0.0f ? 0.0f : tail[1];
        light.deriveAttenuation();
    } else {
        if (unknownType) *unknownType = true;
        return failReason("light \"%s\" has the unknown type %d", readName, lightType);
    }
    return true;
}

void C3DSLight::importS3D(std::FILE* file) {
    bool unknownType = false;
    // Both failures are fatal; the flag only chooses the message.
    if (s3dtext::readLightRecord(file, *this, &unknownType)) return;
    if (unknownType) GTFO("Unknown light type!");
    GTFO("Can't parse light from S3D file.");
}

void C3DSLight::exportLC(std::FILE* file) const {
    // This part ends without a line break. The tail for the type adds its own comma and the break,
    // keeping the record on the single line that readLightRecord reads. %g writes six significant
    // digits, so 123.4567 comes back as 123.457.
    std::fprintf(file, "\"%s\",%d,%g,%g,%g,%g,%g,%g ", quotable(name).c_str(), int(type),
                 double(pos.x), double(pos.y), double(pos.z), double(colour[0]), double(colour[1]),
                 double(colour[2]));
    if (type == eSpotLight)
        std::fprintf(file, ",%g,%g,%g\n", double(orient.x), double(orient.z), double(orient.y));
    else
        std::fprintf(file, ",%g,%g\n", double(attenStart), double(attenEnd));
}

// A record takes five lines: the name with seven numbers, three matrix columns and the position.
// Each must be read even where its values are not kept, or the next record would start in the
// wrong place.
bool s3dtext::readCameraRecord(std::FILE* file, C3DSCamera& camera) {
    camera.reset();
    std::string line;
    char readName[SET_NAME_SIZE];
    if (!s3dtext::readLine(file, line)) return failReason("a camera record is missing");
    const size_t at = s3dtext::readQuotedName(line, readName, sizeof readName);
    if (at == std::string::npos) return failReason("a camera record without a quoted name");
    float values[7];
    if (s3dtext::scanFloats(line.c_str() + at, values, 7, nullptr) != 7)
        return failReason("camera \"%s\" lacks its position, angles or field of view", readName);
    // A field of view outside (0, pi) gives no lens.
    if (!(values[6] > 0.0f && values[6] < PI))
        return failReason("camera \"%s\" has the field of view %g, not within (0, pi)", readName,
                          double(values[6]));
    // The set file keeps one word of a camera name: blanks become '_', and a nameless camera
    // gets a name.
    std::snprintf(camera.name, sizeof camera.name, "%s",
                  readName[0] != 0 ? readName : NAMELESS_CAMERA);
    for (char* c = camera.name; *c != 0; ++c)
        if (*c == ' ' || *c == '\t' || *c == '"') *c = '_';
    camera.pos = CVector(values[0], values[1], values[2]);
    camera.orient = CVector(values[3], values[5], values[4]); // the file gives pitch, bank, heading
    // Half the angle lies between 0 and pi/2 after the check above, so the tangent is positive. An
    // angle of pi/2 gives 18 / tan(pi/4) = 18.
    camera.fov = FILM_HALF_WIDTH / std::tan(values[6] * 0.5f);
    for (int c = 0; c < 3; ++c) {
        float column[3];
        if (!s3dtext::readLine(file, line) ||
            s3dtext::scanFloats(line.c_str(), column, 3, nullptr) != 3)
            return failReason("camera \"%s\": matrix column %d is missing or short", readName, c);
        for (int r = 0; r < 3; ++r) camera.vmat.m[r][c] = column[r];
    }
    // Checked for being there but not stored; the camera's position is the one from the first
    // line.
    float position[3];
    if (!s3dtext::readLine(file, line) ||
        s3dtext::scanFloats(line.c_str(), position, 3, nullptr) != 3)
        return failReason("camera \"%s\": the position line is missing or short", readName);
    // Comes after the columns, so the rotation made from the angles has the last word over the one
    // in the file.
    camera.vmat.setRotation(camera.orient);
    return true;
}

void C3DSCamera::importS3D(std::FILE* file) {
    if (!s3dtext::readCameraRecord(file, *this)) GTFO("File is corrupt in C3DSCamera::importS3D");
}

void C3DSCamera::exportLC(std::FILE* file) const {
    // The inverse of the reader's formula: a lens of 18 gives 2 atan(1) = pi/2.
    const float fieldOfView = 2.0f * std::atan(FILM_HALF_WIDTH / fov);
    std::fprintf(file, "\"%s\",%g,%g,%g,%g,%g,%g,%g\n", quotable(name).c_str(), double(pos.x),
                 double(pos.y), double(pos.z), double(orient.x), double(orient.z), double(orient.y),
                 double(fieldOfView));
    // Writes column by column, in the layout readCameraRecord expects.
    for (int c = 0; c < 3; ++c)
        std::fprintf(file, "%g,%g,%g\n", double(vmat.m[0][c]), double(vmat.m[1][c]),
                     double(vmat.m[2][c]));
    // Repeats the position of the first line, as the reader requires a fifth line.
    std::fprintf(file, "%g,%g,%g\n", double(pos.x), double(pos.y), double(pos.z));
}
