// lodcache.cpp - the level-of-detail mesh's precompute file: its name from the CRC of the mesh,
// opening, the existence test and closing; loading the collapse order.
#include <cstring>

#include "foundation/debugmem.h"
#include "foundation/fileio.h"
#include "foundation/podcrc.h"
#include "meshopt/lodmesh.h"

namespace {

constexpr const char* CACHE_FOLDER = "meshlod";

uint32_t addWord(uint32_t crc, uint32_t word) {
    const uint8_t bytes[4] = {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16),
                              uint8_t(word >> 24)};
    return crcAddBuffer(bytes, sizeof bytes, crc);
}
uint32_t addFloat(uint32_t crc, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return addWord(crc, bits);
}

} // namespace

uint32_t LodMesh::cacheCrc() const {
    // CRC-32/MPEG-2 from 0: the must-match attributes, corners and their coordinates of every
    // face, then every vertex's position and meaningful channels, each word little-endian.
    uint32_t crc = 0;
    for (int32_t i = 0; i < numFaces; ++i) {
        const LodFace& f = faces[i];
        for (int32_t j = 0; j < numFaceInts && j < LOD_FACE_INTS; ++j)
            if (faceIntMustMatch[j]) crc = addWord(crc, uint32_t(f.ints[j]));
        for (int c = 0; c < 3; ++c) {
            crc = addWord(crc, uint32_t(f.v[c]));
            for (int32_t k = 0; k < numCornerFloats && k < 2; ++k) crc = addFloat(crc, f.uv[c][k]);
        }
    }
    for (int32_t i = 0; i < numVerts; ++i) {
        const LodVert& v = verts[i];
        for (int k = 0; k < 3; ++k) crc = addFloat(crc, v.pos[k]);
        for (int32_t k = 0; k < numVertFloats && k < LOD_MAX_VERT_FLOATS; ++k)
            crc = addFloat(crc, v.channels[k]);
    }
    return crc;
}

std::FILE* LodMesh::openCache(const char* mode) const {
    char name[16];
    std::snprintf(name, sizeof name, "%08X.lod", unsigned(cacheCrc()));
    return openInDir(CACHE_FOLDER, name, mode);
}

int32_t LodMesh::cacheExists() const {
    std::FILE* file = openCache("rt");
    if (!file) return 0;
    DEBUG_FCLOSE(file);
    return 1;
}

int32_t LodMesh::closeCache() {
    if (!cacheFile) return 0;
    const int32_t result = DEBUG_FCLOSE(cacheFile);
    cacheFile = nullptr;
    return result;
}

// STAND-IN: the cache reader (quick-grid, edge queue and collapse record) replaces this; until
// the reduction is built no collapse order can be loaded, so a cached file is a load failure.
int32_t LodMesh::loadCache(std::FILE*) { return 0; }
