// podpatch.cpp - rewriting the bytes of one archive member in place, with its CRCs.
#include "foundation/podpatch.h"

#include <cstdio>
#include <cstring>

#include "foundation/debugmem.h"
#include "foundation/podfile.h"

namespace {

// Overwrites a member's data and then renews the checksums from the inside out: first the data,
// then the member's CRC in its directory entry, then the whole-file CRC. The order matters because
// each checksum is computed over bytes that an earlier step wrote. The entry is searched for again
// in the file, since the sorted directory in memory does not tell where a record lies on disk.
// Each step closes the file before the next one reads it.
bool readAt(std::FILE* stream, long offset, void* buffer, size_t length) {
    return std::fseek(stream, offset, SEEK_SET) == 0 &&
           std::fread(buffer, 1, length, stream) == length;
}

// Where the directory of a "POD2", "POD3" or ".epd" archive lies: its first entry, the entry
// size, the member count and, inside an entry, the fields of size, data offset and CRC.
struct SDirectoryLayout {
    long start;
    long entrySize;
    int32_t count;
    int sizeField, offsetField, crcField;
};

bool directoryLayout(std::FILE* stream, bool epd, SDirectoryLayout& out) {
    if (epd) {
        unsigned char count[4];
        if (!readAt(stream, 260, count, 4)) return false;
        out = {EPD_HEADER_SIZE, EPD_ENTRY_SIZE, int32_t(readLe32(count)), 64, 68, 76};
        return true;
    }
    unsigned char header[POD3_HEADER_SIZE];
    if (!readAt(stream, 0, header, 4)) return false;
    if (std::memcmp(header, "POD3", 4) == 0) {
        if (!readAt(stream, 0, header, POD3_HEADER_SIZE)) return false;
        const long start = long(readLe32(header + 256));
        out = {start, POD_ENTRY_SIZE, int32_t(readLe32(header + 252)), 4, 8, 16};
        return true;
    }
    // Whatever is not "POD3" is read as "POD2"; the caller has already opened the archive as a
    // valid one and keeps the first version, which has no member CRCs, away from here.
    if (!readAt(stream, 0, header, POD2_HEADER_SIZE)) return false;
    out = {POD2_HEADER_SIZE, POD_ENTRY_SIZE, int32_t(readLe32(header + 88)), 4, 8, 16};
    return true;
}

// Writes the CRC into the directory entry whose data offset and size are the member's.
bool writeMemberCrc(const char* path, bool epd, int32_t offset, int32_t size, uint32_t crc) {
    std::FILE* stream = DEBUG_FOPEN(path, "rb+");
    if (!stream) return false;
    SDirectoryLayout layout;
    bool ok = directoryLayout(stream, epd, layout);
    bool found = false;
    for (int32_t i = 0; ok && !found && i < layout.count; ++i) {
        // In a "POD2" archive, entry 3 starts at 96 + 3 * 20 = 156 and its CRC field lies at 156 +
        // 16 = 172.
        const long at = layout.start + long(i) * layout.entrySize;
        // Sized for the larger .epd entry, so the 20-byte entries fit as well.
        unsigned char entry[EPD_ENTRY_SIZE];
        ok = readAt(stream, at, entry, size_t(layout.entrySize));
        if (!ok || int32_t(readLe32(entry + layout.offsetField)) != offset ||
            int32_t(readLe32(entry + layout.sizeField)) != size)
            continue;
        unsigned char bytes[4];
        writeLe32(bytes, crc);
        found = true;
        // Besides finding the field, the seek is required by C between a read and a write on the
        // same update stream.
        ok = std::fseek(stream, at + layout.crcField, SEEK_SET) == 0 &&
             std::fwrite(bytes, 1, 4, stream) == 4;
    }
    ok = DEBUG_FCLOSE(stream) == 0 && ok;
    return ok && found;
}

} // namespace

int patchPodMember(const char* archivePath, int32_t memberOffset, int32_t memberSize,
                   const void* data, int32_t length) {
    CPodFile pod;
    if (!pod.openPodFile(archivePath)) return -1;
    int32_t index = -1;
    for (int32_t i = 0; i < pod.count && index < 0; ++i)
        if (pod.directory[i].offset == memberOffset && pod.directory[i].size == memberSize)
            index = i;
    // A negative length must be refused before it is converted to size_t. Shorter data is
    // accepted: 10 bytes over a 16-byte member leave its last 6 bytes as they were, and the CRC
    // still covers all 16.
    if (index < 0 || length < 0 || length > memberSize) return 0;

    std::FILE* stream = DEBUG_FOPEN(pod.path, "rb+");
    if (!stream) return -1;
    bool ok = std::fseek(stream, memberOffset, SEEK_SET) == 0 &&
              std::fwrite(data, 1, size_t(length), stream) == size_t(length);
    ok = DEBUG_FCLOSE(stream) == 0 && ok;
    if (!ok) return -1;

    const bool epd = pod.version == POD_VERSION_EPD;
    // The CRC argument is computed from the file before writeMemberCrc opens it for update.
    if (pod.version != POD_VERSION_FIRST &&
        !writeMemberCrc(pod.path, epd, memberOffset, memberSize, pod.computeOneFileCRC(index)))
        return -1;
    if (!epd && !writePodCrc(archivePath)) return -1;
    return 1;
}

void (*gPodCrcProgress)(const char* fileName) = nullptr;

int writePodCrc(const char* fileName) {
    if (gPodCrcProgress) gPodCrcProgress(fileName);
    return storePodCrc(fileName);
}
