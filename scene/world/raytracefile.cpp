// raytracefile.cpp - the world geometry file: reading versions 1 to 4 (older ones converted in
// memory), writing version 4, and what load does with a converted old file.
#include "scene/world/raytrace.h"

#include <bit>
#include <cstring>
#include <new>
#include <string>

#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/podpatch.h"
#include "scene/world/cubepart.h"
#include "scene/world/georeader.h"
#include "ui/safesave.h"
#include "ui/edtools.h"

namespace {

constexpr int64_t OLD_TRIANGLE_BYTES = TRIANGLE_RECORD_BYTES + 1; // record and ground type

// Fewest bytes one cell takes in a file of each version (v4: an empty cube; v3: a count; v1 and
// v2: a count and the voxel bytes).
int64_t smallestCell(int32_t version) {
    return version == 4 ? GEO_CUBE_HEADER_BYTES : version == 3 ? 4 : 4 + VOXEL_BYTES;
}

// A triangle record of an old file, with its projection axis checked.
void decodeOldTriangle(CGeoReader& reader, const uint8_t* record, CMorvexTriangle& t) {
    t.decode(record);
    if (t.axis < 0 || t.axis > 2) reader.corrupt("triangle with projection axis %d", t.axis);
}

// The bytes after a version-4 cube header of v vertices and t triangles (t > 0).
int64_t cubeRecordBytes(int32_t v, int32_t t) {
    return int64_t(v) * 12 + int64_t(t) * CUBE_TRIANGLE_RECORD_BYTES + t + VOXEL_BYTES;
}

// The file is read in pieces of this size, each decoded while it is in the processor's cache.
constexpr size_t GEO_READ_WINDOW = size_t(256) << 10;

// The size of a new cube block for the cube whose header the reader just read (record bytes
// after it, its arrays taking first bytes) and the cubes of the next cells after it whose records
// the reader's current piece holds: their headers are looked at ahead of the reader (bytes in the
// cache), and the block holds exactly their arrays. A level takes a few hundred blocks in place
// of one per cube, blocks the C heap keeps for the next load. The look-ahead stops at the first
// record the piece does not hold or whose counts are wrong; reading it then stops with its report
// as before.
size_t cubeBlockBytes(const CGeoReader& reader, size_t record, size_t first, int64_t cellsAfter) {
    size_t total = first, offset = record;
    for (int64_t k = 0; k < cellsAfter && offset < GEO_READ_WINDOW; ++k) {
        const uint8_t* head = reader.ahead(offset, GEO_CUBE_HEADER_BYTES);
        if (!head) break;
        const int32_t v = geoGetI32(head + 24), t = geoGetI32(head + 28);
        if (v < 0 || t < 0 || (v == 0) != (t == 0)) break;
        offset += GEO_CUBE_HEADER_BYTES;
        if (t == 0) continue;
        const int64_t size = cubeRecordBytes(v, t);
        const size_t bytes = CMorvexCube::memoryBytes(v, t);
        if (!reader.ahead(offset, size_t(size))) break;
        total += bytes;
        offset += size_t(size);
    }
    return total;
}

// Decodes count triangle records of a cube of v vertices into out, stopping at the first with a
// vertex index outside 0..v - 1 or a projection axis outside 0..2; returns its number, or count
// when every record is sound.
int32_t decodeTriangles(SCubeTriangle* out, const uint8_t* record, const CVector* vertices,
                        int32_t v, int32_t count) {
    for (int32_t k = 0; k < count; ++k, record += CUBE_TRIANGLE_RECORD_BYTES)
        if (!out[k].decode(record, vertices, v)) return k;
    return count;
}

// A level's load is bound by memory: every cache line of a cube block waits for its fetch when
// it is first written, and every line of the reader's piece when it is first read. The decoding
// asks for the lines this many bytes ahead on both sides, so they arrive while it works.
constexpr size_t WARM_AHEAD = 2048;
constexpr size_t CACHE_LINE = 64;

// The reader's next bytes: readAhead is the file position up to which lines were asked for. Near
// the end of the reader's piece nothing is asked for (the next piece's read brings its bytes).
void warmReader(const CGeoReader& reader, int64_t& readAhead) {
    const int64_t at = reader.position();
    const uint8_t* next = reader.ahead(0, WARM_AHEAD);
    if (!next) return;
    if (readAhead < at) readAhead = at;
    for (; readAhead < at + int64_t(WARM_AHEAD); readAhead += int64_t(CACHE_LINE))
        __builtin_prefetch(next + (readAhead - at), 0, 3);
}

// The cube block's bytes after the used ones, for writing; warmed counts the block's bytes asked
// for so far.
void warmBlock(const uint8_t* block, size_t blockSize, size_t used, size_t& warmed) {
    const size_t until = blockSize - used > WARM_AHEAD ? used + WARM_AHEAD : blockSize;
    for (; warmed < until; warmed += CACHE_LINE) __builtin_prefetch(block + warmed, 1, 3);
}

// Appends one cube's version-4 record.
void encodeCube(std::vector<uint8_t>& out, const CMorvexCube& cube) {
    const int32_t v = cube.vertexCount, t = cube.triangleCount;
    const size_t at = out.size();
    out.resize(at + GEO_CUBE_HEADER_BYTES + size_t(v) * 12 +
               size_t(t) * CUBE_TRIANGLE_RECORD_BYTES + (t ? size_t(t) + VOXEL_BYTES : 0));
    uint8_t* p = out.data() + at;
    geoPutVector(p, cube.minimum);
    geoPutVector(p + 12, cube.maximum);
    geoPutU32(p + 24, uint32_t(v));
    geoPutU32(p + 28, uint32_t(t));
    p += GEO_CUBE_HEADER_BYTES;
    for (int32_t i = 0; i < v; ++i, p += 12) geoPutVector(p, cube.vertices[i]);
    for (int32_t i = 0; i < t; ++i, p += CUBE_TRIANGLE_RECORD_BYTES)
        cube.triangles[i].encode(p, cube.vertices);
    if (t) {
        std::memcpy(p, cube.groundTypes, size_t(t));
        std::memcpy(p + t, cube.voxelBits, VOXEL_BYTES);
    }
}

void encodeHeader(std::vector<uint8_t>& out, const CMorvexRaytrace& g) {
    out.resize(GEO_HEADER_BYTES);
    uint8_t* p = out.data();
    geoPutU32(p, uint32_t(GEO_VERSION));
    geoPutU32(p + 4, uint32_t(g.nx));
    geoPutU32(p + 8, uint32_t(g.ny));
    geoPutU32(p + 12, uint32_t(g.nz));
    geoPutVector(p + 16, g.minimum);
    geoPutVector(p + 28, g.maximum);
    geoPutVector(p + 40, g.cellSize);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------------------------

void CMorvexRaytrace::loadBinary(std::FILE* file, const char* name) {
    CFailReasonFile reading(nullptr, name ? name : "");
    freeNewCubeList();
    gGeometryConverted = 0;
    CGeoReader reader(file, name, "CMorvexRaytrace::loadBinary - error reading file",
                      "CMorvexRaytrace::loadBinary - corrupt file", GEO_READ_WINDOW);
    const int32_t version = reader.readInt("version");
    if (version < 1) GTFO("CMorvexRaytrace::loadBinary - invalid version");
    if (version > GEO_VERSION) GTFO("CMorvexRaytrace::loadBinary - file is newer than .exe!");
    const int32_t x = reader.readInt("nx"), y = reader.readInt("ny"), z = reader.readInt("nz");
    minimum = reader.readVector("grid minimum");
    maximum = reader.readVector("grid maximum");
    cellSize = reader.readVector("cell size");
    voxelSize = CVector(cellSize.x / 8.0f, cellSize.y * 0.125f, cellSize.z * 0.125f);
    if (x < 1 || y < 1 || z < 1) reader.corrupt("grid of %d x %d x %d cells", x, y, z);
    // The cells the file has room for; x * y fits 64 bits, x * y * z need not, so z is compared
    // with what is left per layer.
    const int64_t room = reader.bytesLeft() / smallestCell(version);
    if (z > room / (int64_t(x) * y))
        reader.corrupt("grid of %d x %d x %d cells needs at least %lld bytes per cell, the file "
                       "has %lld left",
                       x, y, z, (long long)smallestCell(version), (long long)reader.bytesLeft());
    nx = x;
    ny = y;
    nz = z;
    if (version == GEO_VERSION) {
        readCubes(reader);
    } else {
        readOldCells(reader, version);
        convertOldCells();
    }
    if (std::ferror(file)) GTFO("CMorvexRaytrace::loadBinary - error reading file\n%s", name);
}

void CMorvexRaytrace::readCubes(CGeoReader& reader) {
    allocNewCubeList();
    const int64_t cells = cellCount();
    uint8_t* block = nullptr; // the newest cube block
    size_t blockSize = 0, used = 0, warmed = 0;
    int64_t readAhead = 0;
    for (int64_t i = 0; i < cells; ++i) {
        CMorvexCube& cube = cubes[i];
        warmReader(reader, readAhead);
        const uint8_t* head = reader.take(GEO_CUBE_HEADER_BYTES, "cube header");
        geoGetVector(head, cube.minimum);
        geoGetVector(head + 12, cube.maximum);
        const int32_t v = geoGetI32(head + 24), t = geoGetI32(head + 28);
        if (v < 0 || t < 0 || (v == 0) != (t == 0))
            reader.corrupt("cube %lld: %d vertices and %d triangles", (long long)i, v, t);
        if (t == 0) continue;
        const int64_t size = cubeRecordBytes(v, t);
        reader.require(size, "cube");
        cube.vertexCount = v;
        cube.triangleCount = t;
        const size_t bytes = cube.memoryBytes();
        if (bytes > blockSize - used) {
            blockSize = cubeBlockBytes(reader, size_t(size), bytes, cells - i - 1);
            block = allocCubeBlock(blockSize);
            used = warmed = 0;
        }
        cube.placeMemory(block + used);
        used += bytes;
        warmBlock(block, blockSize, used, warmed);
        const uint8_t* p = reader.take(size_t(size), "cube vertices and triangles");
        // The arrays are written in the order they lie in the block: triangles, vertices, ground
        // types and voxel bits. A triangle only needs its vertices' addresses.
        const uint8_t* const records = p + size_t(v) * 12;
        const int32_t bad = decodeTriangles(cube.triangles, records, cube.vertices, v, t);
        if (bad < t)
            reader.corrupt("cube %lld, triangle %d: a vertex index outside 0..%d or a "
                           "projection axis outside 0..2",
                           (long long)i, bad, v - 1);
        // A vertex record is three little-endian floats: a plain copy on a little-endian host.
        if constexpr (std::endian::native == std::endian::little && sizeof(CVector) == 12) {
            std::memcpy(static_cast<void*>(cube.vertices), p, size_t(v) * 12);
        } else {
            for (int32_t k = 0; k < v; ++k) geoGetVector(p + size_t(k) * 12, cube.vertices[k]);
        }
        // The ground types and the voxel bits follow one another in the file as in the block:
        // one copy for both.
        p = records + size_t(t) * CUBE_TRIANGLE_RECORD_BYTES;
        if (cube.voxelBits == cube.groundTypes + t) {
            std::memcpy(cube.groundTypes, p, size_t(t) + VOXEL_BYTES);
        } else {
            std::memcpy(cube.groundTypes, p, size_t(t));
            std::memcpy(cube.voxelBits, p + t, VOXEL_BYTES);
        }
        std::memcpy(cube.staticVoxelBits, p + t, VOXEL_BYTES);
    }
}

void CMorvexRaytrace::readOldCells(CGeoReader& reader, int32_t version) {
    allocCubeList();
    const int64_t cells = cellCount();
    std::vector<uint8_t> bytes;
    int64_t total = 0;
    for (int64_t i = 0; i < cells; ++i) {
        SOldCube& cell = oldCubes[i];
        const int32_t count = reader.readInt("cell triangle count");
        CVector corner;
        getCellOrigin(corner, int32_t(i));
        if (version == 3) {
            if (count <= 0) continue; // no triangles, voxel bits clear (the list is zeroed)
            cell.triangleCount = count;
            cell.part = new (std::nothrow) CMorvexPart;
            if (!cell.part) GTFO("Out of memory for cube model loading dtrace database");
            cell.part->read(reader, &corner);
            reader.read(cell.voxels, VOXEL_BYTES, "cell voxel bits");
            total += count;
            // Every triangle and its ground type follow the cells.
            reader.require(total * OLD_TRIANGLE_BYTES, "the cells' triangles");
            continue;
        }
        if (count < 0) reader.corrupt("cell %lld with a triangle count of %d", (long long)i, count);
        cell.triangleCount = count;
        if (count != 0) {
            reader.require(int64_t(count) *
                               (version == 2 ? OLD_TRIANGLE_BYTES : TRIANGLE_RECORD_BYTES),
                           "cell triangles");
            cell.triangles = static_cast<CMorvexTriangle*>(
                DEBUG_MALLOC(sizeof(CMorvexTriangle) * size_t(count)));
            cell.groundTypes = static_cast<uint8_t*>(DEBUG_MALLOC(size_t(count)));
            if (!cell.triangles || !cell.groundTypes)
                GTFO("CMorvexRaytrace::loadBinary - out of memory!");
            bytes.resize(size_t(count) * TRIANGLE_RECORD_BYTES);
            reader.read(bytes.data(), bytes.size(), "cell triangles");
            for (int32_t k = 0; k < count; ++k)
                decodeOldTriangle(reader, bytes.data() + size_t(k) * TRIANGLE_RECORD_BYTES,
                                  cell.triangles[k]);
            cell.part = new (std::nothrow) CMorvexPart;
            if (!cell.part) GTFO("Out of memory for cube model loading dtrace database");
            cell.part->read(reader, &corner);
        }
        reader.read(cell.voxels, VOXEL_BYTES, "cell voxel bits");
        if (count == 0) continue;
        if (version == 1)
            std::memset(cell.groundTypes, 0, size_t(count));
        else
            reader.read(cell.groundTypes, size_t(count), "cell ground types");
        total += count;
    }

    if (version == 3) {
        // All triangles of all cells in cell order, then their ground types.
        triangleCount = int32_t(total);
        allocTriList();
        bytes.resize(size_t(total) * TRIANGLE_RECORD_BYTES);
        reader.read(bytes.data(), bytes.size(), "triangles");
        for (int64_t k = 0; k < total; ++k)
            decodeOldTriangle(reader, bytes.data() + size_t(k) * TRIANGLE_RECORD_BYTES,
                              triangles[k]);
        reader.read(groundTypes, size_t(total), "ground types");
        int64_t at = 0;
        for (int64_t i = 0; i < cells; ++i) {
            SOldCube& cell = oldCubes[i];
            if (cell.triangleCount <= 0) continue;
            cell.triangles = triangles + at;
            cell.groundTypes = groundTypes + at;
            at += cell.triangleCount;
        }
        return;
    }

    // Versions 1 and 2: the cells' own arrays consolidated into the building list.
    gEdTools->openPercentageWindow("Consolidating raytrace geometry arrays...");
    freeTriList();
    triangleCount = int32_t(total);
    allocTriList();
    int64_t at = 0;
    for (int64_t i = 0; i < cells; ++i) {
        SOldCube& cell = oldCubes[i];
        if (cell.triangleCount > 0) {
            std::memcpy(static_cast<void*>(triangles + at), cell.triangles,
                        sizeof(CMorvexTriangle) * size_t(cell.triangleCount));
            std::memcpy(groundTypes + at, cell.groundTypes, size_t(cell.triangleCount));
            DEBUG_FREE(cell.triangles);
            DEBUG_FREE(cell.groundTypes);
            cell.triangles = triangles + at;
            cell.groundTypes = groundTypes + at;
            at += cell.triangleCount;
        }
        gEdTools->updatePercentageWindow(float(i + 1), float(cells));
    }
    gEdTools->closeWindow();
}

void CMorvexRaytrace::convertOldCells() {
    allocNewCubeList();
    gEdTools->openPercentageWindow("Converting .GEO file to version 4");
    const int64_t cells = cellCount();
    for (int64_t i = 0; i < cells; ++i) {
        const SOldCube& cell = oldCubes[i];
        CVector lower;
        getCellOrigin(lower, int32_t(i));
        const CVector upper(lower.x + cellSize.x, lower.y + cellSize.y, lower.z + cellSize.z);
        cubes[i].convertOld(lower, upper, cell.triangles, cell.triangleCount, cell.groundTypes,
                            cell.voxels);
        if (i % 16 == 0) gEdTools->updatePercentageWindow(float(i + 1), float(cells));
    }
    gEdTools->closeWindow();
    freeCubeList();
    freeTriList();
    gGeometryConverted = 1;
}

// ---------------------------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------------------------

void CMorvexRaytrace::encodeBinary(std::vector<uint8_t>& out) const {
    encodeHeader(out, *this);
    const int64_t cells = cubes ? cellCount() : 0;
    for (int64_t i = 0; i < cells; ++i) encodeCube(out, cubes[i]);
}

void CMorvexRaytrace::saveBinary(std::FILE* file) const {
    std::vector<uint8_t> chunk;
    encodeHeader(chunk, *this);
    bool ok = std::fwrite(chunk.data(), 1, chunk.size(), file) == chunk.size();
    const int64_t cells = cubes ? cellCount() : 0;
    for (int64_t i = 0; ok && i < cells; ++i) {
        chunk.clear();
        encodeCube(chunk, cubes[i]);
        ok = std::fwrite(chunk.data(), 1, chunk.size(), file) == chunk.size();
    }
    if (!ok || std::ferror(file)) GTFO("CMorvexRaytrace::saveBinary - error writing file");
}

void CMorvexRaytrace::save(const char* name) const {
    char path[MAX_PATH_SIZE];
    if (!name || !staysInsideFolder(name) || std::strlen(name) + 6 >= sizeof path)
        GTFO("CMorvexRaytrace::save - Unable to save file");
    joinPath(path, "data", name);
    // The data folder is made when it is missing; the safe save makes its temporary file there
    // and renames it over the old file, or removes it.
    if (!makeFolder("data")) GTFO("CMorvexRaytrace::save - Unable to save file");
    CSafeSave safe(path);
    std::FILE* file = safe.open("wb");
    if (!file) GTFO("CMorvexRaytrace::save - Unable to save file");
    saveBinary(file);
    if (!safe.commit()) GTFO("CMorvexRaytrace::saveBinary - error writing file");
}

// ---------------------------------------------------------------------------------------------
// Loading by name
// ---------------------------------------------------------------------------------------------

int CMorvexRaytrace::load(const char* name) {
    std::FILE* file = openInDir("data", name, "rb");
    if (!file) return 0;
    // The reader takes the file in pieces of its own, which the stream's buffer would only split
    // in two (a whole number of blocks, then the rest through the buffer): unbuffered, before
    // anything is read.
    std::setvbuf(file, nullptr, _IONBF, 0);
    char path[MAX_PATH_SIZE];
    joinPath(path, "data", name);
    loadBinary(file, path);
    DEBUG_FCLOSE(file);
    if (!gGeometryConverted) return 1;

    SFileInfo info;
    std::memset(&info, 0, sizeof info);
    std::memcpy(info.name, path, sizeof path);
    if (!fileExists(&info) || !info.inArchive) {
        save(name);
        return 1;
    }
    if (gEdTools->askYesNo("Old .GEO file %s exists in file:\n%s\nShall I patch it?\nIf you're "
                           "not sure what this means, type N.",
                           name, info.containerPath))
        patchArchiveMember(info.containerPath, info.offset, info.size);
    return 1;
}

int CMorvexRaytrace::patchArchiveMember(const char* archivePath, int32_t memberOffset,
                                        int32_t memberSize) const {
    std::vector<uint8_t> bytes;
    encodeBinary(bytes);
    if (bytes.size() > size_t(memberSize > 0 ? memberSize : 0)) return 0;
    const int result =
        patchPodMember(archivePath, memberOffset, memberSize, bytes.data(), int32_t(bytes.size()));
    if (result < 0) GTFO("Can't rewrite .POD file for unknown reason");
    return result;
}
