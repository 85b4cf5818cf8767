// podfile.cpp - CPodFile: reads the directory of one archive of any of the four variants,
// checking every count, size and offset against the file before use, and keeps it sorted for
// lookups; reads audit and dependency records; checks and writes the CRCs.
#include "foundation/podfile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"

namespace {

// Counts, sizes and offsets are stored signed: the bytes FF FF FF FF give -1, which the readers'
// negative checks then refuse.
int32_t les32(const unsigned char* p) { return int32_t(readLe32(p)); }

// Copies a NUL-terminated text field of width bytes (a missing NUL ends it at the width).
void copyField(char* out, size_t outSize, const unsigned char* field, size_t width) {
    copyStringN(out, outSize, reinterpret_cast<const char*>(field), width);
}

// True when a name field of width bytes holds its NUL.
bool fieldTerminated(const unsigned char* field, size_t width) {
    return std::memchr(field, 0, width) != nullptr;
}

// True only when all length bytes arrive: fread is asked for one item of that length, so a short
// read counts as none. The offset goes through long, which has 32 bits on some platforms, so it
// must stay below 2 GB there.
bool readAt(std::FILE* stream, int64_t offset, void* buffer, size_t length) {
    if (std::fseek(stream, long(offset), SEEK_SET) != 0) return false;
    // fread returns 0 for an item of no bytes, which the test below would take for a failure; an
    // empty directory or name block must succeed.
    if (length == 0) return true;
    return std::fread(buffer, length, 1, stream) == 1 && !std::ferror(stream);
}

// The .epd layout is chosen by the file's extension alone, in any letter case; openPodFile looks
// for a magic only in files with other names.
bool isEpdName(const char* fileName) {
    char extension[MAX_PATH_SIZE];
    splitPath(fileName, nullptr, nullptr, nullptr, extension);
    return equalFolded(extension[0] == '.' ? extension + 1 : extension, "epd");
}

// A member's data must lie inside the file.
bool memberInside(int32_t offset, int32_t size, int64_t fileSize) {
    // Summed in 64 bits: offset 2147483000 with size 1000 would wrap to a negative number in 32
    // bits and pass. An empty member may lie exactly at the end of the file.
    return offset >= 0 && size >= 0 && int64_t(offset) + size <= fileSize;
}

// The first byte that the whole-file CRC covers. The stored CRC is the four bytes just before it,
// so for POD_VERSION_2 it lies at bytes 4 to 7 and the CRC runs from byte 8. Any other version,
// .epd included, is a fatal stop, so callers must sort those out first.
int32_t skipLength(int32_t version, const char* name) {
    if (version == POD_VERSION_FIRST) return POD1_HEADER_SIZE;
    if (version == POD_VERSION_2) return 8;
    GTFO("Invalid pod version for %s: %d", name, version);
}

// The directory as read, before names become pointers: name offsets into the name block.
struct SRawEntry {
    int32_t nameOffset;
    int32_t size;
    int32_t offset;
    // The first version and ".epd" readers put the archive's own file time here.
    int32_t time;
    // Zero for the first version. checkCrc compares it only in archives of POD_VERSION_2.
    uint32_t crc;
};

// Collects the names of the first version and ".epd" into a growing block: when a name does not
// fit, the block grows to the bytes used plus 48 for every entry still to come (the current one
// included), and never less than the name needs.
class CNameCollector {
public:
    // Frees the names gathered so far when a reader gives up halfway, as on a name without a NUL.
    // After release() there is nothing left to free.
    ~CNameCollector() {
        if (mBlock) DEBUG_FREE(mBlock);
    }
    // Gives back an offset and not a pointer, because a later call may move the block when it
    // grows. remaining counts the entries still to come with this one included, so the callers
    // pass count - i.
    int32_t add(const char* name, int32_t remaining) {
        int32_t length = int32_t(std::strlen(name)) + 1;
        if (mUsed + length > mCapacity) {
            // For the first of 100 names, 12 characters long, this is max(4800, 13) = 4800 bytes.
            // For a last name of 60 characters it is the second term, the bytes used plus 61,
            // since 48 would not hold it.
            int32_t capacity = std::max(mUsed + 48 * remaining, mUsed + length);
            char* grown = static_cast<char*>(DEBUG_REALLOC(mBlock, size_t(capacity)));
            if (!grown) GTFO("Out of memory!");
            mBlock = grown;
            mCapacity = capacity;
        }
        std::memcpy(mBlock + mUsed, name, size_t(length));
        int32_t at = mUsed;
        mUsed += length;
        return at;
    }
    // Hands the block, shrunk to the bytes used, to the caller.
    char* release(int32_t* size) {
        // A block exists only after a name was added, so mUsed is at least 1 here and the shrink
        // never asks for zero bytes. With no names the caller gets a null block and size 0.
        if (mBlock && mUsed < mCapacity) {
            char* shrunk = static_cast<char*>(DEBUG_REALLOC(mBlock, size_t(mUsed)));
            if (!shrunk) GTFO("realloc returns NULL shrinking filenameBlockSize to fit.");
            mBlock = shrunk;
        }
        char* block = mBlock;
        *size = mUsed;
        // From here the caller owns the block; without this the destructor would free it a second
        // time.
        mBlock = nullptr;
        mUsed = mCapacity = 0;
        return block;
    }

private:
    char* mBlock = nullptr;
    int32_t mUsed = 0;
    int32_t mCapacity = 0;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Reading the directory
// ---------------------------------------------------------------------------------------------

// The per-variant readers of CPodFile::openPodFile. Each fills the header fields of pod and
// returns the raw directory and name block, or false, with the reason recorded
// (foundation/failreason.h), when anything does not fit the file.
namespace {

// What a reader works on. Header fields go straight into pod while reading, so a reader that fails
// leaves it half filled, and openPodFile then clears it with close(). Entries keep the file's
// order until openPodFile has checked and sorted them.
struct SReadState {
    CPodFile& pod;
    std::FILE* stream;
    int64_t fileSize;
    std::vector<SRawEntry> entries;
    char* nameBlock = nullptr;   // owned until handed to the pod
    int32_t nameBlockSize = 0;
    int64_t entryStart = 0;      // where the directory's first entry lies in the file
    int32_t entrySize = 0;       // bytes of one entry in the file
};

// Reads length bytes at offset, or records why not.
bool readPart(SReadState& s, int64_t offset, void* buffer, size_t length, const char* what) {
    if (readAt(s.stream, offset, buffer, length)) return true;
    return failReason("%s: %zu bytes at byte %" PRId64 " cannot be read (the file has %" PRId64
                      ")",
                      what, length, offset, s.fileSize);
}

// Like negativeField and nameUnterminated, hands back failReason's result, so that a reader can
// record the reason and return false in one statement.
bool headerTooShort(const SReadState& s, int32_t headerSize, const char* variant) {
    return failReason("the file has %" PRId64 " bytes, too few for the %d-byte header of %s",
                      s.fileSize, headerSize, variant);
}

// A directory of count entries from byte start must end inside the file.
bool directoryInside(SReadState& s, int64_t start, int32_t count, int32_t entrySize) {
    // Kept for the messages about single entries, which compute an entry's place in the file as
    // entryStart + index * entrySize.
    s.entryStart = start;
    s.entrySize = entrySize;
    // The product needs 64 bits: 200,000,000 entries of 20 bytes are 4,000,000,000 bytes, which
    // would wrap in 32 bits and seem to fit. count must already be known not to be negative. A
    // directory that ends exactly at the end of the file is accepted.
    const int64_t end = start + int64_t(count) * entrySize;
    if (end <= s.fileSize) return true;
    return failReason("directory runs past the end of the file (%d entries of %d bytes from "
                      "byte %" PRId64 " end at byte %" PRId64 ", the file has %" PRId64 ")",
                      count, entrySize, start, end, s.fileSize);
}

bool negativeField(const char* field, int64_t value) {
    return failReason("%s %" PRId64 " is negative", field, value);
}

// Reads count directory entries of 20 bytes at offset.
bool readPodEntries(SReadState& s, int64_t offset, int32_t count) {
    // The buffer is sized from a count read from the file, so directoryInside must have accepted
    // that count first; it bounds the allocation by the file's size.
    std::vector<unsigned char> raw(size_t(count) * POD_ENTRY_SIZE);
    if (!readPart(s, offset, raw.data(), raw.size(), "directory")) return false;
    s.entries.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        const unsigned char* e = raw.data() + size_t(i) * POD_ENTRY_SIZE;
        // In the file an entry holds name offset, size, data offset, time and CRC, four bytes
        // each.
        s.entries[i] = {les32(e), les32(e + 4), les32(e + 8), les32(e + 12), readLe32(e + 16)};
    }
    return true;
}

// Reads a name block of size bytes at offset; it must end with a NUL, so every name offset
// inside it has its terminator inside it too.
bool readNameBlock(SReadState& s, int64_t offset, int32_t size, int32_t count) {
    // Even an empty name takes one byte for its NUL, so 10 members need at least 10 bytes. As
    // count is not negative here, this also refuses a negative size before it reaches the
    // allocation.
    if (int64_t(size) < count)
        return failReason("name block of %d bytes is smaller than the member count %d", size,
                          count);
    // A name has at most 255 characters and its NUL. An archive without members must therefore
    // have an empty name block.
    if (int64_t(size) > 256 * int64_t(count))
        return failReason("name block of %d bytes is larger than 256 bytes for each of the %d "
                          "members",
                          size, count);
    if (offset + size > s.fileSize)
        return failReason("name block runs past the end of the file (%d bytes from byte "
                          "%" PRId64 ", the file has %" PRId64 ")",
                          size, offset, s.fileSize);
    // At least one byte is requested, so that a null result can only mean that memory ran out and
    // not that the block is empty.
    s.nameBlock = static_cast<char*>(DEBUG_MALLOC(size_t(size > 0 ? size : 1)));
    if (!s.nameBlock) GTFO("Out of memory!");
    // From here the block belongs to the read state, even if the read below fails: openPodFile
    // hands it to the pod in either case, and close() frees it.
    s.nameBlockSize = size;
    if (!readPart(s, offset, s.nameBlock, size_t(size), "name block")) return false;
    if (size == 0 || s.nameBlock[size - 1] == 0) return true;
    return failReason("name block (%d bytes from byte %" PRId64 ") does not end with a NUL",
                      size, offset);
}

bool readPod3(SReadState& s) {
    unsigned char h[POD3_HEADER_SIZE];
    if (s.fileSize < POD3_HEADER_SIZE) return headerTooShort(s, POD3_HEADER_SIZE, "\"POD3\"");
    if (!readPart(s, 0, h, sizeof h, "header")) return false;
    CPodFile& pod = s.pod;
    // A "POD3" archive counts as version 2 from here on, so checkCrc compares its members' CRCs
    // and skipLength starts its whole-file CRC at byte 8, just as for "POD2".
    pod.version = POD_VERSION_2;
    copyField(pod.comment, sizeof pod.comment, h + 8, 80);
    copyField(pod.secondText, sizeof pod.secondText, h + 92, 80);
    copyField(pod.thirdText, sizeof pod.thirdText, h + 172, 80);
    int32_t count = les32(h + 252);
    int64_t directory = les32(h + 256);
    pod.priority = les32(h + 264);
    int32_t nameSize = les32(h + 268);
    int32_t dependencies = les32(h + 272);
    int32_t audits = les32(h + 280);
    if (count < 0) return negativeField("member count", count);
    if (directory < 0) return negativeField("directory offset", directory);
    if (dependencies < 0) return negativeField("dependency record count", dependencies);
    if (audits < 0) return negativeField("audit record count", audits);
    // The directory lies where the header says, and the other parts follow it without gaps. With
    // the directory at byte 1000, 10 entries, a name block of 150 bytes and no dependency records,
    // the names start at 1200, the audit records at 1350, and three of those end at 1350 + 3 * 312
    // = 2286.
    int64_t nameStart = directory + int64_t(count) * POD_ENTRY_SIZE;
    int64_t dependencyStart = nameStart + nameSize;
    int64_t auditStart = dependencyStart + int64_t(dependencies) * POD_DEPENDENCY_SIZE;
    int64_t end = auditStart + int64_t(audits) * POD_AUDIT_SIZE;
    // The parts are checked in file order, so the reason names the first one that does not fit.
    // The name size is tested for its sign before anything is concluded from the starts computed
    // with it: a negative one would move the later parts backwards.
    if (!directoryInside(s, directory, count, POD_ENTRY_SIZE)) return false;
    if (nameSize < 0) return negativeField("name block size", nameSize);
    if (dependencyStart > s.fileSize)
        return failReason("name block runs past the end of the file (%d bytes from byte "
                          "%" PRId64 ", the file has %" PRId64 ")",
                          nameSize, nameStart, s.fileSize);
    if (auditStart > s.fileSize)
        return failReason("dependency records run past the end of the file (%d records from "
                          "byte %" PRId64 ", the file has %" PRId64 ")",
                          dependencies, dependencyStart, s.fileSize);
    if (end > s.fileSize)
        return failReason("audit records run past the end of the file (%d records from byte "
                          "%" PRId64 " end at byte %" PRId64 ", the file has %" PRId64 ")",
                          audits, auditStart, end, s.fileSize);
    if (!readPodEntries(s, directory, count)) return false;
    if (!readNameBlock(s, nameStart, nameSize, count)) return false;
    pod.count = count;
    pod.dependencyCount = dependencies;
    // The checks above hold this and the audit start within the file's size, so the narrowing
    // loses nothing for files below 2 GB.
    pod.dependencyOffset = int32_t(dependencyStart);
    pod.auditCount = audits;
    pod.auditOffset = int32_t(auditStart);
    return true;
}

bool readPod2(SReadState& s) {
    unsigned char h[POD2_HEADER_SIZE];
    if (s.fileSize < POD2_HEADER_SIZE) return headerTooShort(s, POD2_HEADER_SIZE, "\"POD2\"");
    if (!readPart(s, 0, h, sizeof h, "header")) return false;
    CPodFile& pod = s.pod;
    pod.version = POD_VERSION_2;
    copyField(pod.comment, sizeof pod.comment, h + 8, 80);
    int32_t count = les32(h + 88);
    int32_t audits = les32(h + 92);
    // The name block's size comes from the first entry: without one there is no directory.
    if (count < 1)
        return failReason("member count %d: the name block's size comes from the first member",
                          count);
    if (audits < 0) return negativeField("audit record count", audits);
    int64_t nameStart = POD2_HEADER_SIZE + int64_t(count) * POD_ENTRY_SIZE;
    if (!directoryInside(s, POD2_HEADER_SIZE, count, POD_ENTRY_SIZE)) return false;
    if (!readPodEntries(s, POD2_HEADER_SIZE, count)) return false;
    // The header has no name block size, so the first member's data must begin right after the
    // names. If two members' names start at byte 136 and the first data lies at byte 160, the
    // block has 24 bytes. This means the first entry in file order, so it has to be read before
    // openPodFile sorts.
    int64_t nameSize = int64_t(s.entries[0].offset) - nameStart;
    if (nameSize < 0 || nameSize > INT32_MAX)
        return failReason("the first member's data offset %d lies inside the directory (the "
                          "name block starts at byte %" PRId64 ")",
                          s.entries[0].offset, nameStart);
    if (!readNameBlock(s, nameStart, int32_t(nameSize), count)) return false;
    // The audit records start where the data of the last entry in file order ends. openPodFile
    // checks all members later, but this one must be checked here, before its offset and size are
    // used to place the records.
    const SRawEntry& last = s.entries.back();
    if (!memberInside(last.offset, last.size, s.fileSize))
        return failReason("the last member's data (%d bytes at byte %d), after which the audit "
                          "records begin, does not lie inside the file (%" PRId64 " bytes)",
                          last.size, last.offset, s.fileSize);
    int64_t auditStart = int64_t(last.offset) + last.size;
    int64_t auditEnd = auditStart + int64_t(audits) * POD_AUDIT_SIZE;
    if (auditEnd > s.fileSize)
        return failReason("audit records run past the end of the file (%d records from byte "
                          "%" PRId64 " end at byte %" PRId64 ", the file has %" PRId64 ")",
                          audits, auditStart, auditEnd, s.fileSize);
    pod.count = count;
    pod.auditCount = audits;
    pod.auditOffset = int32_t(auditStart);
    return true;
}

// A name field of width bytes without its NUL.
bool nameUnterminated(const SReadState& s, int32_t index, int32_t width) {
    return failReason("member %d: its %d-byte name field at byte %" PRId64 " holds no NUL",
                      index, width, s.entryStart + int64_t(index) * s.entrySize);
}

// Takes files that have neither magic and are not named .epd, so a file that is no archive at all
// may arrive here. The size and count checks are the first that can turn it away.
bool readPod1(SReadState& s) {
    unsigned char h[POD1_HEADER_SIZE];
    if (s.fileSize < POD1_HEADER_SIZE)
        return headerTooShort(s, POD1_HEADER_SIZE, "the first version (no \"POD2\" or \"POD3\")");
    if (!readPart(s, 0, h, sizeof h, "header")) return false;
    CPodFile& pod = s.pod;
    pod.version = POD_VERSION_FIRST;
    int32_t count = les32(h);
    if (count < 1 || count > POD1_MAX_COUNT)
        return failReason("member count %d lies outside 1 to %d (a first-version archive)", count,
                          POD1_MAX_COUNT);
    copyField(pod.comment, sizeof pod.comment, h + 4, 76);
    if (!directoryInside(s, POD1_HEADER_SIZE, count, POD1_ENTRY_SIZE)) return false;
    std::vector<unsigned char> raw(size_t(count) * POD1_ENTRY_SIZE);
    if (!readPart(s, POD1_HEADER_SIZE, raw.data(), raw.size(), "directory")) return false;
    CNameCollector names;
    s.entries.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        const unsigned char* e = raw.data() + size_t(i) * POD1_ENTRY_SIZE;
        // Must come before add(), whose strlen would otherwise run on past the name field into the
        // numbers behind it.
        if (!fieldTerminated(e, 32)) return nameUnterminated(s, i, 32);
        int32_t at = names.add(reinterpret_cast<const char*>(e), count - i);
        // After the 32 bytes of name come the size and the data offset. The archive's file time
        // stands in as the member's time, which is why openPodFile sets fileTime before it calls a
        // reader.
        s.entries[i] = {at, les32(e + 32), les32(e + 36), pod.fileTime, 0};
    }
    // The names pass to the read state only once all entries are accepted; on an earlier return
    // the collector still owns and frees them.
    s.nameBlock = names.release(&s.nameBlockSize);
    pod.count = count;
    return true;
}

bool readEpd(SReadState& s) {
    unsigned char h[EPD_HEADER_SIZE];
    if (s.fileSize < EPD_HEADER_SIZE) return headerTooShort(s, EPD_HEADER_SIZE, "\".epd\"");
    if (!readPart(s, 0, h, sizeof h, "header")) return false;
    CPodFile& pod = s.pod;
    pod.version = POD_VERSION_EPD;
    copyField(pod.comment, sizeof pod.comment, h + 4, 256);
    int32_t count = les32(h + 260);
    // Unlike the first version and "POD2", an archive without members is accepted here. Its name
    // block is then null with size 0.
    if (count < 0) return negativeField("member count", count);
    if (!directoryInside(s, EPD_HEADER_SIZE, count, EPD_ENTRY_SIZE)) return false;
    std::vector<unsigned char> raw(size_t(count) * EPD_ENTRY_SIZE);
    if (!readPart(s, EPD_HEADER_SIZE, raw.data(), raw.size(), "directory")) return false;
    CNameCollector names;
    s.entries.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        const unsigned char* e = raw.data() + size_t(i) * EPD_ENTRY_SIZE;
        if (!fieldTerminated(e, 64)) return nameUnterminated(s, i, 64);
        int32_t at = names.add(reinterpret_cast<const char*>(e), count - i);
        // The size, the data offset and the CRC lie at bytes 64, 68 and 76 of the entry; the four
        // bytes at 72 are passed over.
        s.entries[i] = {at, les32(e + 64), les32(e + 68), pod.fileTime, readLe32(e + 76)};
    }
    s.nameBlock = names.release(&s.nameBlockSize);
    pod.count = count;
    return true;
}

} // namespace

// close() frees whatever these three pointers hold, so they must be null before it runs. It then
// gives the other fields their values for a closed archive.
CPodFile::CPodFile() : directory(nullptr), nameBlock(nullptr), indexSlots(nullptr) { close(); }

CPodFile::~CPodFile() { close(); }

// Returns the object to its empty state and may be called again on a closed one. Entry names point
// into nameBlock, so directory and block are dropped together, and names or entry pointers taken
// from this object end here.
void CPodFile::close() {
    if (directory) DEBUG_FREE(directory);
    if (nameBlock) DEBUG_FREE(nameBlock);
    directory = nullptr;
    nameBlock = nullptr;
    freeMemberIndex();
    version = POD_VERSION_EPD;
    path[0] = 0;
    fileTime = 0;
    comment[0] = secondText[0] = thirdText[0] = 0;
    priority = POD_DEFAULT_PRIORITY;
    count = 0;
    nameBlockSize = 0;
    auditCount = auditOffset = 0;
    dependencyCount = dependencyOffset = 0;
}

// Returns 1 with the directory sorted and indexed, or 0 with the object closed and a reason
// recorded. An archive opened earlier in this object is dropped first, even if the new one fails.
int CPodFile::openPodFile(const char* fileName) {
    close();
    CFailReasonFile reading(nullptr, fileName ? fileName : "");
    SFileInfo info;
    std::memset(&info, 0, sizeof info);
    // Tested before joinPath writes into info.name, which has a fixed size.
    if (!fileName || std::strlen(fileName) >= sizeof info.name) {
        failReason("the archive's name is longer than %d characters", MAX_PATH_SIZE - 1);
        return 0;
    }
    joinPath(info.name, nullptr, fileName);
    if (!getDiskFileInfo(&info)) {   // archives inside archives are not supported
        failReason("no file of this name on the disk");
        return 0;
    }
    // The stream is not kept after opening. Reading records and checking CRCs open this path anew,
    // so they depend on the file still being the one whose directory was read.
    std::memcpy(path, info.containerPath, sizeof path);
    fileTime = info.time;

    std::FILE* stream = DEBUG_FOPEN(path, "rb");
    if (!stream) {
        failReason("cannot be opened for reading (%s)", std::strerror(errno));
        close();
        return 0;
    }
    SReadState s{*this, stream, info.size, {}, nullptr, 0};
    bool ok;
    if (isEpdName(fileName)) {
        ok = readEpd(s);
    } else {
        char magic[4] = {0, 0, 0, 0};
        readAt(stream, 0, magic, 4);   // a shorter file keeps zeros and fails as a first version
        if (std::memcmp(magic, "POD3", 4) == 0) ok = readPod3(s);
        else if (std::memcmp(magic, "POD2", 4) == 0) ok = readPod2(s);
        else ok = readPod1(s);
    }
    DEBUG_FCLOSE(stream);

    // Every member's name and data must lie inside the name block and the file.
    if (ok) {
        // As with the name block, one entry is requested for an empty directory, so that null
        // means only a lack of memory.
        directory = static_cast<SPodEntry*>(
            DEBUG_MALLOC(sizeof(SPodEntry) * size_t(s.entries.size() ? s.entries.size() : 1)));
        ok = directory != nullptr ||
             failReason("no memory for a directory of %zu members", s.entries.size());
    }
    // Stops at the first bad entry, whose position in the file goes into the reason. The checks
    // must precede the sort, after which an index no longer tells the place in the file.
    for (size_t i = 0; ok && i < s.entries.size(); ++i) {
        const SRawEntry& e = s.entries[i];
        const int64_t at = s.entryStart + int64_t(i) * s.entrySize;
        // It is enough that the name starts inside the block: the block ends with a NUL, so the
        // name ends inside it too.
        if (e.nameOffset < 0 || e.nameOffset >= s.nameBlockSize)
            ok = failReason("member %zu (entry at byte %" PRId64 "): name offset %d lies outside "
                            "the name block of %d bytes",
                            i, at, e.nameOffset, s.nameBlockSize);
        else if (e.size < 0 || e.offset < 0)
            ok = failReason("member %zu (entry at byte %" PRId64 "): negative %s %d", i, at,
                            e.size < 0 ? "size" : "data offset", e.size < 0 ? e.size : e.offset);
        else if (!memberInside(e.offset, e.size, info.size))
            ok = failReason("member %zu (entry at byte %" PRId64 "): its data (%d bytes at byte "
                            "%d) runs past the end of the file (%d bytes)",
                            i, at, e.size, e.offset, info.size);
        if (ok) directory[i] = {s.nameBlock + e.nameOffset, e.size, e.offset, e.time, e.crc};
    }
    // Done before the failure test, so that close() frees the block when a reader or a member
    // check has failed.
    nameBlock = s.nameBlock;
    nameBlockSize = s.nameBlockSize;
    if (!ok) {
        close();
        return 0;
    }
    // Both lookups depend on this order and on this comparison. std::sort leaves the order of
    // equal names open, so which of several duplicates comes first is not defined by the archive.
    std::sort(directory, directory + count, [](const SPodEntry& a, const SPodEntry& b) {
        return podNameCompare(a.name, b.name) < 0;
    });
    // The index stores positions in the sorted directory, so it can only be built after the sort.
    buildMemberIndex();
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Lookup
// ---------------------------------------------------------------------------------------------

int podNameCompare(const char* a, const char* b) { return compareFolded(a, b); }

// Binary search with the comparison that openPodFile sorted by. When several members share a name
// it returns whichever the halving meets first, and buildMemberIndex asks it for just that member
// so that both lookups agree.
int32_t CPodFile::searchMember(const char* memberName) const {
    if (!memberName) return -1;
    // With no members high starts at -1 and the loop does not run.
    int32_t low = 0, high = count - 1;
    while (low <= high) {
        int32_t middle = low + (high - low) / 2;
        int c = podNameCompare(memberName, directory[middle].name);
        if (c == 0) return middle;
        if (c < 0) high = middle - 1;
        else low = middle + 1;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Member-name index
// ---------------------------------------------------------------------------------------------

namespace {

// Multiplying BYTES_01 by a byte value puts that value into all eight bytes of a word; BYTES_80
// selects the top bit of each byte, where the comparisons below leave their answer.
constexpr uint64_t BYTES_01 = 0x0101010101010101ull;
constexpr uint64_t BYTES_80 = 0x8080808080808080ull;

// Eight name bytes with A-Z turned to a-z (foldAscii on each byte at once): a byte below 0x80
// whose low seven bits lie in 'A'..'Z' gets 0x20 added.
uint64_t foldEightBytes(uint64_t w) {
    // Without the top bits, the largest sum below is 0x7F + 0x3F = 0xBE, so no byte carries into
    // its neighbour.
    const uint64_t low7 = w & ~BYTES_80;
    // 'A' is 0x41 and the addend 0x3F, giving 0x80 with the high bit set; '@', one lower, gives
    // 0x7F without it.
    const uint64_t atLeastA = low7 + (0x80 - 'A') * BYTES_01;   // high bit: >= 'A'
    // The addend is 0x25: 'Z' (0x5A) gives 0x7F and the character after it gives 0x80.
    const uint64_t aboveZ = low7 + (0x80 - 'Z' - 1) * BYTES_01; // high bit: > 'Z'
    // ~w leaves out bytes of 0x80 and above, such as 0xC1, whose low seven bits look like 'A'.
    const uint64_t upper = atLeastA & ~aboveZ & ~w & BYTES_80;
    // The mark 0x80 moved down two places is 0x20. Capital letters have that bit clear, so setting
    // it adds 0x20: 0x41 becomes 0x61.
    return w | (upper >> 2);
}

// A multiplication carries only towards the high bits; the shift brings them back down, so that
// the low bits depend on the whole word too.
uint64_t mixWord(uint64_t h, uint64_t w) {
    h = (h ^ w) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
}

// The index's first slot for a hash.
uint32_t homeSlot(uint32_t hash, uint32_t mask) { return (hash * 0x9E3779B1u >> 7) & mask; }

} // namespace

// Names that podNameCompare calls equal must hash alike, or findMember would miss them; a change
// to the folding in one has to be made in the other. The words are taken in the processor's byte
// order, so the value is for use in memory and not for storing in files.
uint32_t podNameHash(const char* name) {
    const size_t length = std::strlen(name);
    // The length seeds the hash, so that a name's end counts even though the last word is filled
    // up with zeros.
    uint64_t h = length * 0xC2B2AE3D27D4EB4Full;
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t w;
        std::memcpy(&w, name + i, 8);
        h = mixWord(h, foldEightBytes(w));
    }
    // The last 1 to 7 bytes: a name of 13 characters is one full word and a tail of 5.
    if (i < length) {
        uint64_t w = 0;
        std::memcpy(&w, name + i, length - i);
        h = mixWord(h, foldEightBytes(w));
    }
    h *= 0xFF51AFD7ED558CCDull;
    return uint32_t(h ^ (h >> 32));
}

void CPodFile::buildMemberIndex() {
    freeMemberIndex();
    if (count <= 0) return;
    // Grows to a power of two above count plus a third of it: 5 members need 7 and get 8 slots,
    // 100 need 134 and get 256. There are always more slots than members, and the empty ones end a
    // search for a name that is not there.
    uint32_t slots = 8;
    while (slots < uint32_t(count) + uint32_t(count) / 3 + 1) slots <<= 1;
    indexSlots = static_cast<SPodIndexSlot*>(DEBUG_MALLOC(sizeof(SPodIndexSlot) * slots));
    if (!indexSlots) GTFO("Out of memory!");
    indexMask = slots - 1;
    // A member of -1 marks an empty slot.
    for (uint32_t s = 0; s < slots; ++s) indexSlots[s] = {0, -1};
    // Names equal under the folding lie next to each other in the sorted directory; the index
    // keeps, for each such run, the member the binary search finds.
    for (int32_t i = 0; i < count; ++i) {
        const char* name = directory[i].name;
        // Only the first entry of a run of equal names makes a slot; the others are passed over.
        if (i > 0 && podNameCompare(directory[i - 1].name, name) == 0) continue;
        int32_t member = i;
        // For three members that all have the same name, the search meets index 1 first, so the
        // slot made at i = 0 holds member 1.
        if (i + 1 < count && podNameCompare(name, directory[i + 1].name) == 0)
            member = searchMember(name);
        const uint32_t hash = podNameHash(name);
        uint32_t s = homeSlot(hash, indexMask);
        while (indexSlots[s].member >= 0) s = (s + 1) & indexMask;
        // The full hash is kept beside the member, so that a lookup compares names only where the
        // hashes agree.
        indexSlots[s] = {hash, member};
    }
}

void CPodFile::freeMemberIndex() {
    if (indexSlots) DEBUG_FREE(indexSlots);
    indexSlots = nullptr;
    indexMask = 0;
    // One counter for all archives in the process. Closing and building the index both draw a new
    // number, so a stamp remembered from before no longer matches, and the atomic keeps numbers
    // distinct between threads.
    static std::atomic<uint64_t> sStamps{0};
    openStamp = ++sStamps;
}

int32_t CPodFile::findMember(const char* memberName) const {
    if (!memberName) return -1;
    return findMemberHashed(memberName, podNameHash(memberName));
}

// For callers that already have the hash, which must be podNameHash of the same name; with another
// value the member is not found.
int32_t CPodFile::findMemberHashed(const char* memberName, uint32_t hash) const {
    // There is no index while the archive is closed or has no members.
    if (!indexSlots || !memberName) return -1;
    // Steps from slot to slot, wrapping at the end of the table, as buildMemberIndex did when
    // placing. The loop needs no bound because an empty slot is always reached.
    for (uint32_t s = homeSlot(hash, indexMask);; s = (s + 1) & indexMask) {
        const SPodIndexSlot& slot = indexSlots[s];
        if (slot.member < 0) return -1;
        if (slot.hash == hash && podNameCompare(memberName, directory[slot.member].name) == 0)
            return slot.member;
    }
}

// Returns 0 and leaves info untouched for a bad index. On success info->name is not written; the
// offset counts from the start of the archive file named by containerPath.
int CPodFile::getMemberInfo(int32_t index, SFileInfo* info) const {
    if (!info || index < 0 || index >= count) return 0;
    std::memcpy(info->containerPath, path, sizeof path);
    info->offset = directory[index].offset;
    info->size = directory[index].size;
    info->inArchive = 1;
    info->time = directory[index].time;
    info->containerTime = fileTime;
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------

void CPodFile::getAuditRecord(SPodAuditRecord* out, int32_t index) const {
    // A wrong index, a file that does not open and a failed read are fatal stops here, not
    // results, so callers must keep to 0 to auditCount - 1.
    if (index < 0 || index >= auditCount)
        GTFO("CPodFile::getAuditRecord - invalid index.  Pod not mounted?");
    std::FILE* stream = DEBUG_FOPEN(path, "rb");
    if (!stream) GTFO("CPodFile::getAuditRecord - can't open %s", path);
    unsigned char r[POD_AUDIT_SIZE];
    // Record 10 lies 3120 bytes after the first. The index is widened before the product is
    // formed.
    bool ok = readAt(stream, auditOffset + int64_t(index) * POD_AUDIT_SIZE, r, sizeof r);
    DEBUG_FCLOSE(stream);
    if (!ok) GTFO("CPodFile::getAuditRecord - error reading %s", path);
    // The record is 32 bytes of user name, the time and action, 256 bytes of member name and four
    // numbers for the old and new file: 32 + 8 + 256 + 16 = 312.
    copyField(out->user, sizeof out->user, r, 32);
    out->time = les32(r + 32);
    out->action = les32(r + 36);
    copyField(out->member, sizeof out->member, r + 40, 256);
    out->oldTime = les32(r + 296);
    out->oldSize = les32(r + 300);
    out->newTime = les32(r + 304);
    out->newSize = les32(r + 308);
}

void CPodFile::getDependencyRecord(SPodDependencyRecord* out, int32_t index) const {
    if (index < 0 || index >= dependencyCount)
        GTFO("CPodFile::getDependencyRecord - invalid index.  Pod not mounted?");
    std::FILE* stream = DEBUG_FOPEN(path, "rb");
    if (!stream) GTFO("CPodFile::getDependencyRecord - can't open %s", path);
    unsigned char r[POD_DEPENDENCY_SIZE];
    bool ok =
        readAt(stream, dependencyOffset + int64_t(index) * POD_DEPENDENCY_SIZE, r, sizeof r);
    DEBUG_FCLOSE(stream);
    if (!ok) GTFO("CPodFile::getDependencyRecord - error reading %s", path);
    copyField(out->name, sizeof out->name, r, 256);
    out->order = les32(r + 256);
    out->required = les32(r + 260);
}

// ---------------------------------------------------------------------------------------------
// Checks
// ---------------------------------------------------------------------------------------------

uint32_t CPodFile::computeOneFileCRC(int32_t index) const {
    if (index < 0 || index >= count) GTFO("CPodFile::computeOneFileCRC - invalid index");
    std::FILE* stream = DEBUG_FOPEN(path, "rb");
    if (!stream) GTFO("CPodFile::computeOneFileCRC - can't open %s", path);
    // Also the result when the seek below fails; it equals the CRC of an empty member.
    uint32_t crc = POD_CRC_INIT;
    if (std::fseek(stream, directory[index].offset, SEEK_SET) == 0)
        crc = crcOfFileRange(stream, directory[index].size);
    DEBUG_FCLOSE(stream);
    return crc;
}

int CPodFile::checkCrc(SPodCrcCheck* result, const SPodCrcProgress* progress) const {
    SPodCrcCheck unused;
    // A caller that wants only the return value may pass null; the details then go into the local.
    SPodCrcCheck& out = result ? *result : unused;
    out = SPodCrcCheck{};
    // Returns with wholeFileChecked still unset, which tells this case from a whole-file CRC that
    // did not match.
    if (version == POD_VERSION_EPD || !path[0]) return 0;
    if (version == POD_VERSION_2) {
        int64_t end = 0;
        // The furthest end of any member's data, given to the progress callback as the total.
        // Members are visited in name order, not file order, so the reported offsets may go down
        // as well as up.
        for (int32_t i = 0; i < count; ++i)
            end = std::max(end, int64_t(directory[i].offset) + directory[i].size);
        for (int32_t i = 0; i < count; ++i) {
            if (progress && progress->member)
                progress->member(progress->context, directory[i].offset,
                                 int32_t(std::min<int64_t>(end, INT32_MAX)));
            if (computeOneFileCRC(i) != directory[i].crc) out.failedMembers.push_back(i);
        }
        // All members are tried first, so the list of failures is complete. The whole-file pass is
        // left out once any has failed.
        if (!out.failedMembers.empty()) return 0;
    }
    int32_t skip = skipLength(version, path);
    if (progress && progress->wholeFile) progress->wholeFile(progress->context);
    out.wholeFileChecked = 1;
    std::FILE* stream = DEBUG_FOPEN(path, "rb");
    if (!stream) return 0;
    unsigned char stored[4];
    // Reading the four stored bytes leaves the stream at byte skip, exactly where the covered
    // range begins. The next call relies on that and does not seek, so nothing may move the stream
    // in between.
    bool ok = readAt(stream, skip - 4, stored, 4);
    // INT32_MAX stands for the rest of the file: the read stops at its end.
    uint32_t crc = crcOfFileRange(stream, INT32_MAX);
    DEBUG_FCLOSE(stream);
    out.wholeFileMatches = ok && crc == readLe32(stored) ? 1 : 0;
    return out.wholeFileMatches;
}

// A file that cannot be opened and an offset at or past its end both give POD_CRC_INIT, the CRC of
// no bytes.
uint32_t crcOfFileFrom(const char* fileName, int32_t offset) {
    uint32_t crc = POD_CRC_INIT;
    std::FILE* stream = DEBUG_FOPEN(fileName, "rb");
    if (!stream) return crc;
    // The range runs to the end of the file.
    int64_t length = INT32_MAX;
    // A file of 1000 bytes taken from offset 8 leaves 992 to read. If its size cannot be found,
    // the length stays INT32_MAX and the end of the file stops the read.
    if (std::fseek(stream, 0, SEEK_END) == 0) {
        const long end = std::ftell(stream);
        if (end >= 0) length = int64_t(end) - offset;
    }
    if (length > 0 && std::fseek(stream, offset, SEEK_SET) == 0)
        crc = crcOfFileRange(stream, length > INT32_MAX ? INT32_MAX : int32_t(length));
    DEBUG_FCLOSE(stream);
    return crc;
}

// Computes the whole-file CRC and writes it into the archive in place. An archive that does not
// open with a valid directory is a fatal stop; a failure while updating is reported on stderr and
// returns 0.
int storePodCrc(const char* fileName) {
    CPodFile pod;
    if (!pod.openPodFile(fileName)) GTFO("Can't mount %s to check version", fileName);
    int32_t version = pod.version;
    char path[MAX_PATH_SIZE];
    // Copied before close(), which empties pod.path.
    std::memcpy(path, pod.path, sizeof path);
    pod.close();
    int32_t skip = skipLength(version, fileName);
    // The covered range starts after the CRC's own four bytes, so storing the result does not
    // change what it was computed from.
    uint32_t crc = crcOfFileFrom(path, skip);
    // "rb+" updates the existing file; a "w" mode would empty it.
    std::FILE* stream = DEBUG_FOPEN(path, "rb+");
    if (!stream) {
        std::fprintf(stderr, "writePodCrc - can't open %s for update\n", path);
        return 0;
    }
    unsigned char bytes[4];
    writeLe32(bytes, crc);
    bool ok = std::fseek(stream, skip - 4, SEEK_SET) == 0 &&
              std::fwrite(bytes, 4, 1, stream) == 1;
    // The close stands first in the condition so that it also runs after a failed write. Buffered
    // bytes may reach the disk only then, so its result counts as well.
    ok = DEBUG_FCLOSE(stream) == 0 && ok;
    if (!ok) std::fprintf(stderr, "writePodCrc - error writing %s\n", path);
    return ok ? 1 : 0;
}
