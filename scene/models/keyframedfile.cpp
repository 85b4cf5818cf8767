// keyframedfile.cpp - the .kfm files of a keyframed model: loading (text versions 5 to 8, binary
// versions 3 and 4) with every count, index and length checked before use, and saving the text
// form (version 8).
#include "scene/models/keyframedmodel.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/readstop.h"
#include "foundation/strutil.h"
#include "scene/models/textlines.h"
#include "scene/world/georeader.h"
#include "ui/safesave.h"

namespace {

constexpr const char* MODEL_FOLDER = "models";
constexpr const char* TEXT_READ_ERROR = "Error reading KFM model";
constexpr const char* BINARY_READ_ERROR = "Error reading keyframed model file";
constexpr int32_t FIRST_TEXT_VERSION = 5;
constexpr int32_t FIRST_BINARY_VERSION = 3;
constexpr int32_t LAST_BINARY_VERSION = 4;
constexpr int BINARY_POLY_BYTES = 72;
constexpr int BINARY_TEXTURE_BYTES = TEXTURE_SHORT_REF_BYTES; // type, hint, 16-byte name
constexpr int BINARY_PART_BYTES = 8;

// Fewest bytes each line of the text form takes ("0,0,0\n", "0,3,0,0,0,0,0,0,0,0,0\n", "\n",
// "0,0\n"): the counts of a file are checked against what it holds before anything is allocated.
constexpr int64_t MIN_VERTEX_LINE = 6;
constexpr int64_t MIN_POLY_LINE = 22;
constexpr int64_t MIN_TEXTURE_LINE = 1;
constexpr int64_t MIN_PART_LINE = 4;

struct SCounts {
    int32_t vertices, polys, textures, parts, frames;
};

// Bytes that the counts take at the least, with the bytes of one vertex, polygon, texture and
// part; INT64_MAX when that overflows.
int64_t neededBytes(const SCounts& c, int64_t vertex, int64_t poly, int64_t texture, int64_t part) {
    int64_t total = 0, term = 0;
    const bool overflow = __builtin_mul_overflow(int64_t(c.frames) * c.vertices, vertex, &term) ||
                          __builtin_add_overflow(total, term, &total) ||
                          __builtin_add_overflow(total, int64_t(c.polys) * poly, &total) ||
                          __builtin_add_overflow(total, int64_t(c.textures) * texture, &total) ||
                          __builtin_add_overflow(total, int64_t(c.parts) * part, &total);
    return overflow ? INT64_MAX : total;
}

// models\<name>, as the reports name the file.
std::string modelPath(const char* name) { return std::string(MODEL_FOLDER) + "\\" + name; }

// Counts that a file may hold: none negative, and frames for any vertex or polygon. Records why
// not (foundation/failreason.h).
bool countsAreSound(const SCounts& c) {
    if (c.vertices < 0 || c.polys < 0 || c.textures < 0 || c.parts < 0 || c.frames < 0)
        return failReason("negative count: %d vertices, %d polygons, %d textures, %d parts, %d "
                          "frames",
                          c.vertices, c.polys, c.textures, c.parts, c.frames);
    if (c.frames < 1 && (c.vertices > 0 || c.polys > 0))
        return failReason("%d vertices and %d polygons in %d frames", c.vertices, c.polys,
                          c.frames);
    return true;
}

// At most KFM_MAX_FRAMES frames: a file without vertices holds nothing per frame, so the bytes
// it has left cannot bound its frame count. Checked after those bytes, before anything is
// allocated from the count.
bool frameCountIsSound(const SCounts& c) {
    if (c.frames > KFM_MAX_FRAMES)
        return failReason("%d frames, at most %d", c.frames, KFM_MAX_FRAMES);
    return true;
}

// polyIsSound without its reason, in few branches, for the pass over every polygon of a file.
bool polyIsInRange(const SKeyFramedPoly& poly, int32_t vertexCount) {
    const int32_t n = poly.cornerCount;
    const auto inside = [vertexCount](int32_t v) { return uint32_t(v) < uint32_t(vertexCount); };
    return (n == 3 || n == 4) &&
           (inside(poly.corner[0][0]) & inside(poly.corner[1][0]) & inside(poly.corner[2][0]) &
            (n == 3 || inside(poly.corner[3][0])));
}

// A polygon's corner count and the vertex indices of its corners.
bool polyIsSound(const SKeyFramedPoly& poly, int32_t index, int32_t vertexCount) {
    if (poly.cornerCount != 3 && poly.cornerCount != 4)
        return failReason("polygon %d has %d corners", index, poly.cornerCount);
    for (int k = 0; k < poly.cornerCount; ++k)
        if (poly.corner[k][0] < 0 || poly.corner[k][0] >= vertexCount)
            return failReason("polygon %d, corner %d: vertex %d outside 0..%d", index, k,
                              poly.corner[k][0], vertexCount - 1);
    return true;
}

// The parts' ranges: no negative count, and together no more than the model holds.
bool partsAreSound(const CKeyFramedModel& m) {
    int64_t vertices = 0, polys = 0;
    for (int32_t i = 0; i < m.partCount; ++i) {
        const SKeyFramedPart& p = m.parts[i];
        if (p.vertexCount < 0 || p.polyCount < 0)
            return failReason("part %d has %d vertices and %d polygons", i, p.vertexCount,
                              p.polyCount);
        vertices += p.vertexCount;
        polys += p.polyCount;
    }
    if (vertices > m.vertexCount || polys > m.polyCount)
        return failReason("the parts hold %lld vertices and %lld polygons, the model %d and %d",
                          (long long)vertices, (long long)polys, m.vertexCount, m.polyCount);
    return true;
}

// The text reader's stop: a refused text file names itself on the report's second line.
[[noreturn]] void stopTextRead(const char* path) { READ_STOP("%s\n%s", TEXT_READ_ERROR, path); }

// ---------------------------------------------------------------------------------------------
// The binary form
// ---------------------------------------------------------------------------------------------

// Arrays of int32 values are taken in pieces of at most 12 KB (a short read names its piece).
constexpr int64_t INT_PIECE = 12 * 1024 / 4;

// The binary reader's first piece: the version and the counts (at most 28 bytes). The arrays
// then go from the file straight into the model, and the short records after them into the
// reader, in one read.
constexpr size_t BINARY_READ_WINDOW = 32;

} // namespace

// ---------------------------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------------------------

void CKeyFramedModel::load(const char* modelName) {
    freeMemory();
    const char* shown = modelName ? modelName : "";
    CFailReasonFile opening(MODEL_FOLDER, shown);
    if (std::strlen(shown) >= size_t(KFM_NAME_SIZE)) {
        failReason("the name has %zu characters, at most %d fit", std::strlen(shown),
                   KFM_NAME_SIZE - 1);
        READ_STOP("Can't open keyframed model %s", shown);
    }
    int64_t size = -1;
    CReadFile opened(openInDir(MODEL_FOLDER, shown, "rb", &size));
    std::FILE* file = opened.get();
    if (!file) {
        recordOpenFailure();
        READ_STOP("Can't open keyframed model %s", shown);
    }
    copyString(name, sizeof name, shown);
    // One open: a text model is read from its bytes with its CR LFs joined, as a text stream
    // would give it. Both readers take the file in a few large reads straight into their
    // arrays, which the stream's buffer would only split in two (a whole number of blocks, then
    // the rest through the buffer): the stream is unbuffered, before anything is read from it.
    // The binary reader takes the file's size from the open, and its first piece tells the two
    // forms apart; a text model is read again from its start.
    std::setvbuf(file, nullptr, _IONBF, 0);
    bool text = false;
    {
        const std::string path = modelPath(name);
        CGeoReader reader(file, path.c_str(), BINARY_READ_ERROR, BINARY_READ_ERROR,
                          BINARY_READ_WINDOW, size);
        const uint8_t* first = reader.peek(1);
        text = first && *first == '/';
        if (!text) readBinary(reader, path);
    }
    if (text) readText(file);
    opened.close();
    computeBounds();
    for (STextureRef& texture : textures) texture.hint = 0;
    if (frameCount == 1) calcNormals();
}

void CKeyFramedModel::readText(std::FILE* file) {
    const std::string path = modelPath(name);
    CFailReasonFile reading(MODEL_FOLDER, name);
    CSceneText text(file, path.c_str(), stopTextRead, true);

    // The version and the counts.
    text.skipLine();
    const int32_t version = text.lineValue("version");
    if (version < FIRST_TEXT_VERSION) {
        failReason("the text form has versions %d to %d", FIRST_TEXT_VERSION, KFM_TEXT_VERSION);
        READ_STOP("KFM file is invalid version %d", version);
    }
    if (version > KFM_TEXT_VERSION) {
        failReason("the text form has versions %d to %d", FIRST_TEXT_VERSION, KFM_TEXT_VERSION);
        READ_STOP("KFM file is version %d, this .exe can only handle up to version %d", version,
                  KFM_TEXT_VERSION);
    }
    text.skipLine();
    text.valueLine("counts");
    SCounts c;
    c.vertices = text.number();
    text.comma();
    c.polys = text.number();
    text.comma();
    c.textures = text.number();
    text.comma();
    c.parts = text.number();
    text.comma();
    c.frames = text.number();
    text.endOfLine();
    if (!countsAreSound(c)) READ_STOP("%s\n%s", TEXT_READ_ERROR, path.c_str());
    const int64_t needed =
        neededBytes(c, MIN_VERTEX_LINE, MIN_POLY_LINE, MIN_TEXTURE_LINE, MIN_PART_LINE);
    if (needed > text.bytesLeft())
        text.fail("the counts need at least %lld bytes, %lld are left", (long long)needed,
                  (long long)text.bytesLeft());
    if (c.frames > KFM_MAX_FRAMES) text.fail("%d frames, at most %d", c.frames, KFM_MAX_FRAMES);
    allocate(c.vertices, c.polys, c.textures, c.parts, c.frames);

    // The flags of each version.
    text.skipLine();
    const int32_t useCollisionList = text.lineValue("useCollisionListFlag");
    if (version >= 6) {
        text.skipLine();
        transparentPixelFlag = text.lineValue("transparentPixelFlag");
    }
    if (version >= 8) {
        text.skipLine();
        disableBackfaceCulling = text.lineValue("disableBackfaceCulling");
    }
    int32_t envMapList = 0;
    if (version >= 7) {
        text.skipLine();
        envMapList = text.lineValue("envMapListFlag");
    }

    // Vertices, polygons, opacities, textures, parts.
    text.skipLine();
    const int64_t positionCount = int64_t(frameCount) * vertexCount;
    for (int64_t i = 0; i < positionCount; ++i) {
        int32_t* p = positions + i * 3;
        if (text.peekInts(p, 3) == 3) {
            text.takeLine("vertex");
            continue;
        }
        text.valueLine("vertex");
        p[0] = text.number();
        text.comma();
        p[1] = text.number();
        text.comma();
        p[2] = text.number();
        text.endOfLine();
    }
    text.skipLine();
    int32_t values[2 + 3 * KFM_MAX_CORNERS];
    for (int32_t i = 0; i < polyCount; ++i) {
        SKeyFramedPoly& poly = polys[i];
        const int n = text.peekInts(values, int(std::size(values)));
        if (n >= 2 && (values[1] == 3 || values[1] == 4) && n == 2 + 3 * values[1]) {
            text.takeLine("polygon");
            polyTexture[i] = values[0];
            poly.cornerCount = values[1];
            for (int k = 0; k < poly.cornerCount; ++k)
                for (int w = 0; w < 3; ++w) poly.corner[k][w] = values[2 + 3 * k + w];
            if (!polyIsSound(poly, i, vertexCount))
                READ_STOP("%s\n%s", TEXT_READ_ERROR, path.c_str());
            continue;
        }
        text.valueLine("polygon");
        polyTexture[i] = text.number();
        text.comma();
        poly.cornerCount = text.number();
        if (poly.cornerCount != 3 && poly.cornerCount != 4)
            text.fail("polygon %d has %d corners", i, poly.cornerCount);
        for (int k = 0; k < poly.cornerCount; ++k)
            for (int w = 0; w < 3; ++w) {
                text.comma();
                poly.corner[k][w] = text.number();
            }
        text.endOfLine();
        if (!polyIsSound(poly, i, vertexCount)) READ_STOP("%s\n%s", TEXT_READ_ERROR, path.c_str());
    }
    if (envMapList) {
        if (polyCount > 0) {
            envMapOpacity = static_cast<uint8_t*>(DEBUG_MALLOC(size_t(polyCount)));
            if (!envMapOpacity) GTFO("Out of memory for envMapOpacList");
        }
        text.skipLine();
        for (int32_t i = 0; i < polyCount; ++i) {
            const int32_t opacity = text.lineValue("envMapOpacity");
            if (opacity < 0 || opacity > 255)
                text.fail("opacity %d of polygon %d outside 0..255", opacity, i);
            envMapOpacity[i] = uint8_t(opacity);
        }
    }
    text.skipLine();
    for (int32_t i = 0; i < textureCount; ++i) {
        text.valueLine("texture");
        text.lineText(textures[i].name, sizeof textures[i].name, "texture", i, "name");
        textures[i].type = TEXTURE_REF_TYPE;
    }
    text.skipLine();
    for (int32_t i = 0; i < partCount; ++i) {
        int32_t counts[2];
        if (text.peekInts(counts, 2) == 2) {
            text.takeLine("part");
            parts[i].vertexCount = counts[0];
            parts[i].polyCount = counts[1];
            continue;
        }
        text.valueLine("part");
        parts[i].vertexCount = text.number();
        text.comma();
        parts[i].polyCount = text.number();
        text.endOfLine();
    }
    if (!partsAreSound(*this)) READ_STOP("%s\n%s", TEXT_READ_ERROR, path.c_str());
    if (std::ferror(file)) text.fail("the file could not be read");
    if (useCollisionList) buildCollisionTriList();
}

void CKeyFramedModel::readBinary(CGeoReader& reader, const std::string& path) {
    CFailReasonFile reading(MODEL_FOLDER, name);
    const int32_t version = reader.readInt("version");
    if (version < FIRST_BINARY_VERSION || version > LAST_BINARY_VERSION) {
        failReason("the binary form has versions %d and %d", FIRST_BINARY_VERSION,
                   LAST_BINARY_VERSION);
        READ_STOP("KFM file is invalid version %d", version);
    }
    SCounts c;
    c.vertices = reader.readInt("vertexCount");
    c.polys = reader.readInt("polyCount");
    c.textures = reader.readInt("textureCount");
    c.parts = reader.readInt("partCount");
    c.frames = reader.readInt("frameCount");
    const int32_t useCollisionList = version == 4 ? reader.readInt("useCollisionListFlag") : 0;
    if (!countsAreSound(c)) READ_STOP("%s\n%s", BINARY_READ_ERROR, path.c_str());
    reader.require(
        neededBytes(c, 12, BINARY_POLY_BYTES + 4, BINARY_TEXTURE_BYTES, BINARY_PART_BYTES),
        "the model");
    if (!frameCountIsSound(c)) READ_STOP("%s\n%s", BINARY_READ_ERROR, path.c_str());
    // Every value of the three arrays is read, straight from the file: they need not be
    // cleared, and they are placed for that read. The int32 values of the positions and of the
    // polygons' records:
    const int64_t positionValues = int64_t(c.frames) * c.vertices * 3;
    const int64_t polyValues = int64_t(c.polys) * (BINARY_POLY_BYTES / 4);
    SKeyFramedFileOffsets offsets;
    offsets.positions = reader.position();
    offsets.polys = offsets.positions + positionValues * 4;
    offsets.polyTexture = offsets.polys + polyValues * 4;
    allocate(c.vertices, c.polys, c.textures, c.parts, c.frames, false, offsets);

    reader.readAhead({{positions, positionValues},
                      {reinterpret_cast<int32_t*>(polys), polyValues},
                      {polyTexture, polyCount}},
                     size_t(textureCount) * BINARY_TEXTURE_BYTES +
                         size_t(partCount) * BINARY_PART_BYTES);
    reader.readInts(positions, positionValues, INT_PIECE, "positions");
    // The polygons' records are their 18 int32 fields in order.
    static_assert(sizeof(SKeyFramedPoly) == BINARY_POLY_BYTES, "a polygon is its record");
    reader.readInts(reinterpret_cast<int32_t*>(polys), polyValues, BINARY_POLY_BYTES / 4,
                    "polygon");
    for (int32_t i = 0; i < polyCount; ++i)
        if (!polyIsInRange(polys[i], vertexCount) && !polyIsSound(polys[i], i, vertexCount))
            READ_STOP("%s\n%s", BINARY_READ_ERROR, path.c_str());
    reader.readInts(polyTexture, polyCount, INT_PIECE, "texture indices");
    std::memset(textures, 0, sizeof textures);
    for (int32_t i = 0; i < textureCount; ++i) {
        const uint8_t* entry = reader.take(BINARY_TEXTURE_BYTES, "texture entry");
        textures[i].type = geoGetI32(entry);
        textures[i].hint = geoGetI32(entry + 4);
        // A name of all 16 bytes has no terminator in the file; it keeps its 16 characters.
        copyStringN(textures[i].name, sizeof textures[i].name,
                    reinterpret_cast<const char*>(entry + 8),
                    strnlen(reinterpret_cast<const char*>(entry + 8), TEXTURE_SHORT_NAME_SIZE));
    }
    for (int32_t i = 0; i < partCount; ++i) {
        parts[i].vertexCount = reader.readInt("part vertexCount");
        parts[i].polyCount = reader.readInt("part polyCount");
    }
    if (!partsAreSound(*this)) READ_STOP("%s\n%s", BINARY_READ_ERROR, path.c_str());
    if (reader.failed()) READ_STOP("%s\n%s", BINARY_READ_ERROR, path.c_str());
    if (useCollisionList) buildCollisionTriList();
}

// ---------------------------------------------------------------------------------------------
// Saving
// ---------------------------------------------------------------------------------------------

void CKeyFramedModel::saveText(const char* path) {
    std::string failure;
    if (!trySaveText(path, &failure)) GTFO("%s", failure.c_str());
}

int CKeyFramedModel::tryLoad(const char* modelName, std::string* failure) {
    // The file is read once into a model of its own: a refusal leaves this one as it was.
    {
        CKeyFramedModel check;
        if (!tryReading([&] { check.load(modelName); }, failure)) return 0;
    }
    load(modelName);
    return 1;
}

int CKeyFramedModel::trySaveText(const char* path, std::string* failure) {
    const char* given = path ? path : "";
    std::string target = std::strpbrk(given, ":\\") ? std::string(given) : modelPath(given);
    bool created = false, written = false;
    if (target.size() < size_t(MAX_PATH_SIZE)) {
        CSafeSave save(target.c_str());
        if (std::FILE* f = save.open("w")) {
            created = true;
            std::fprintf(f, "// .KFM version\n%d\n", KFM_TEXT_VERSION);
            std::fprintf(f, "// vertexCount,polyCount,textureCount,partCount,frameCount\n");
            std::fprintf(f, "%d,%d,%d,%d,%d\n", vertexCount, polyCount, textureCount, partCount,
                         frameCount);
            std::fprintf(f, "// useCollisionListFlag\n%d\n", collisionTriangles ? 1 : 0);
            std::fprintf(f, "// transparentPixelFlag\n%d\n", transparentPixelFlag);
            std::fprintf(f, "// disableBackfaceCulling\n%d\n", disableBackfaceCulling);
            std::fprintf(f, "// envMapListFlag\n%d\n", envMapOpacity ? 1 : 0);
            std::fprintf(f, "// vertex list: x,y,z\n");
            const int64_t positionCount = int64_t(frameCount) * vertexCount;
            for (int64_t i = 0; i < positionCount; ++i) {
                const int32_t* p = positions + i * 3;
                std::fprintf(f, "%d,%d,%d\n", p[0], p[1], p[2]);
            }
            std::fprintf(f, "// poly list: textureIndex, n, verts(index,x2s,y2s)\n");
            for (int32_t i = 0; i < polyCount; ++i) {
                const SKeyFramedPoly& poly = polys[i];
                std::fprintf(f, "%d,%d", polyTexture[i], poly.cornerCount);
                const int n = std::clamp(poly.cornerCount, 0, KFM_MAX_CORNERS);
                for (int k = 0; k < n; ++k)
                    std::fprintf(f, ", %d,%d,%d", poly.corner[k][0], poly.corner[k][1],
                                 poly.corner[k][2]);
                std::fputc('\n', f);
            }
            if (envMapOpacity) {
                std::fprintf(f, "// envMapOpacity list\n");
                for (int32_t i = 0; i < polyCount; ++i) std::fprintf(f, "%d\n", envMapOpacity[i]);
            }
            std::fprintf(f, "// texture list\n");
            for (int32_t i = 0; i < textureCount; ++i) std::fprintf(f, "%s\n", textures[i].name);
            std::fprintf(f, "// part list (vertexCount, polyCount)\n");
            for (int32_t i = 0; i < partCount; ++i)
                std::fprintf(f, "%d,%d\n", parts[i].vertexCount, parts[i].polyCount);
            written = save.commit();
        }
    }
    if (!created)
        *failure = "Can't create morvex model " + target;
    else if (!written)
        *failure = "Error writing model to " + target;
    return created && written;
}
