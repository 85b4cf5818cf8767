// s3dtext.h - reading the line-structured text of S3D scenes and .lc files: whole lines with LF
// or CRLF, quoted names, and the skipping of comment lines. Only editors/sets/ includes this
// header.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

class C3DSLight;
class C3DSCamera;

namespace s3dtext {

// The next line without its line break (LF or CRLF); false at the end of the file with nothing
// read.
bool readLine(std::FILE* file, std::string& line);
// Skips one line; false at the end of the file.
bool skipLine(std::FILE* file);
// A name between double quotes at the start of text (blanks before it skipped): the name into
// out (size bytes; a longer name is cut) and the position after the closing quote; npos when
// the text does not hold a quoted name.
size_t readQuotedName(const std::string& text, char* out, size_t size);
// The line's values as "%d,%d,..." or "%f,%f,..." (a comma before the first is taken too): the
// number of values read, the rest's start in *used (may be null). Integers beyond the int32
// range are clamped; a float that is not finite ends the values.
int scanInts(const char* text, int* values, int count, size_t* used);
int scanFloats(const char* text, float* values, int count, size_t* used);

// A light record of an S3D scene or .lc file (one line: quoted name, type, position, colour, then
// a spot light's direction or an omni light's attenuation) into light; false with the reason
// recorded (foundation/failreason.h) when it is missing or malformed, *unknownType (may be null)
// telling a type that is neither spot nor omni. C3DSLight::importS3D is its fatal form.
bool readLightRecord(std::FILE* file, C3DSLight& light, bool* unknownType);
// A camera record (the name line with position, angles and field of view, three matrix columns,
// the position) into camera; false with the reason recorded. C3DSCamera::importS3D is its fatal
// form.
bool readCameraRecord(std::FILE* file, C3DSCamera& camera);

} // namespace s3dtext
