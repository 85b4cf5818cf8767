// podfile.h - the archive ("pod") format: one opened archive with its sorted directory and name
// lookup, the audit and dependency records, and the CRC-32/MPEG-2 checks.
//
// Four variants are read: the first version (no magic), "POD2", "POD3" and ".epd" (by file
// extension). Every count, size and offset read from an archive is checked against the file
// before use; a damaged archive fails to open and is never read outside its bytes. The object
// keeps the directory in memory, never the file open.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "foundation/fileio.h"
#include "foundation/podcrc.h"

// Version codes.
constexpr int32_t POD_VERSION_EPD = 0;     // ".epd" archives and closed objects
constexpr int32_t POD_VERSION_FIRST = 1;   // first version, no magic
constexpr int32_t POD_VERSION_2 = 200;     // "POD2" and "POD3"

constexpr int32_t POD_DEFAULT_PRIORITY = 1000;
constexpr int32_t POD1_MAX_COUNT = 99999;

// Record sizes in the file.
constexpr int32_t POD1_HEADER_SIZE = 84;
constexpr int32_t POD1_ENTRY_SIZE = 40;
constexpr int32_t POD2_HEADER_SIZE = 96;
constexpr int32_t POD3_HEADER_SIZE = 288;
constexpr int32_t POD_ENTRY_SIZE = 20;        // "POD2" and "POD3" directory entry
constexpr int32_t EPD_HEADER_SIZE = 272;
constexpr int32_t EPD_ENTRY_SIZE = 80;
constexpr int32_t POD_DEPENDENCY_SIZE = 264;
constexpr int32_t POD_AUDIT_SIZE = 312;

// The numeric fields of every variant: 32 bits, the least significant byte first.
inline uint32_t readLe32(const unsigned char* field) {
    return uint32_t(field[0]) | uint32_t(field[1]) << 8 | uint32_t(field[2]) << 16 |
           uint32_t(field[3]) << 24;
}
inline void writeLe32(unsigned char* field, uint32_t value) {
    for (int i = 0; i < 4; ++i) field[i] = uint8_t(value >> (8 * i));
}

// One member in memory.
struct SPodEntry {
    const char* name;   // points into the archive's name block (NUL-terminated)
    int32_t size;       // bytes
    int32_t offset;     // from the start of the archive file
    int32_t time;       // calendar seconds (the archive's time for the first version and .epd)
    uint32_t crc;       // stored CRC of the member's bytes (0 for the first version)
};

enum EPodAuditAction { ePodAuditAdd = 0, ePodAuditRemove = 1, ePodAuditChange = 2 };

// Audit record ("POD2", "POD3"): one change made by a rebuild.
struct SPodAuditRecord {
    char user[32];
    int32_t time;
    int32_t action;       // EPodAuditAction
    char member[256];
    int32_t oldTime, oldSize;   // 0 for an add
    int32_t newTime, newSize;   // 0 for a remove
};

// Dependency record ("POD3").
struct SPodDependencyRecord {
    char name[256];     // another archive; only its base name counts
    int32_t order;      // > 0 the named archive goes before this one, < 0 after, 0 no rule
    int32_t required;   // non-zero: this archive is dismounted when the named one is not mounted
};

// What CPodFile::checkCrc found.
struct SPodCrcCheck {
    std::vector<int32_t> failedMembers; // directory indices whose member CRC differs
    int32_t wholeFileChecked = 0;       // 1 when the whole-file CRC was compared
    int32_t wholeFileMatches = 0;       // 1 when it held
};

// What CPodFile::checkCrc tells while it runs; every entry may be null.
struct SPodCrcProgress {
    // Before each member: its data offset and the end of the last member's data.
    void (*member)(void* context, int32_t offset, int32_t end) = nullptr;
    // Before the whole-file CRC.
    void (*wholeFile)(void* context) = nullptr;
    void* context = nullptr;
};

// One slot of an archive's member-name index.
struct SPodIndexSlot {
    uint32_t hash;     // podNameHash of the member's name
    int32_t member;    // index in the sorted directory; -1 for an empty slot
};

class CPodFile {
public:
    int32_t version;                 // POD_VERSION_*
    char path[MAX_PATH_SIZE];        // absolute program path of the archive; empty when closed
    int32_t fileTime;                // modification time of the archive file
    char comment[MAX_PATH_SIZE];
    char secondText[MAX_PATH_SIZE];  // "POD3" only
    char thirdText[MAX_PATH_SIZE];   // "POD3" only
    int32_t priority;                // "POD3" header, else POD_DEFAULT_PRIORITY (lower first)
    int32_t count;                   // members
    SPodEntry* directory;            // count entries sorted by podNameCompare (owned)
    char* nameBlock;                 // the members' names (owned)
    int32_t nameBlockSize;
    int32_t auditCount;
    int32_t auditOffset;
    int32_t dependencyCount;
    int32_t dependencyOffset;
    // The member-name index, built at open: an open-addressing table (linear probing, at most
    // three quarters full) from the folded name to the member the binary search of the sorted
    // directory finds for it. Null while closed or without members.
    SPodIndexSlot* indexSlots;   // indexMask + 1 slots (owned)
    uint32_t indexMask;
    // Changes whenever the object is opened or closed, unique over every archive object of the
    // run, so that an index built over mounted archives can tell that one of them changed.
    uint64_t openStamp;

    CPodFile();
    ~CPodFile();
    CPodFile(const CPodFile&) = delete;
    CPodFile& operator=(const CPodFile&) = delete;

    // Frees the directory and name block and returns to the closed state.
    void close();
    // Closes, then opens the archive file (a program path, looked up on the disk only) and reads
    // its directory. 1 on success; 0 on any failure (the object is then closed), with the
    // reason recorded (foundation/failreason.h).
    int openPodFile(const char* fileName);

    // Index in the sorted directory of the member (case ignored), or -1. Of names equal under
    // the folding, always the one the binary search over the sorted directory finds.
    int32_t findMember(const char* memberName) const;
    // The same with the name's podNameHash already computed (the mount table hashes a name once
    // for all its archives).
    int32_t findMemberHashed(const char* memberName, uint32_t hash) const;
    // The binary search over the sorted directory that the index answers for (the index is
    // built from it; tests compare the two).
    int32_t searchMember(const char* memberName) const;
    // Fills container path, offset, size, in archive = 1, time and container time of a member.
    // 0 (nothing filled) for an index outside the directory.
    int getMemberInfo(int32_t index, SFileInfo* info) const;

    // Read one record from the file; a bad index or a failed read stops with the fatal report.
    void getAuditRecord(SPodAuditRecord* out, int32_t index) const;
    void getDependencyRecord(SPodDependencyRecord* out, int32_t index) const;

    // CRC of the member's bytes as they are in the file (a bad index stops).
    uint32_t computeOneFileCRC(int32_t index) const;
    // The archive checks without any window: for "POD2" and "POD3" every member's CRC in sorted
    // order (the failing members' indices go into the result); when none failed, the
    // whole-file CRC (offset 80 over the bytes from 84 for the first version, offset 4 over the
    // bytes from 8 for "POD2" and "POD3"). 1 when everything held; 0 otherwise, and always for
    // ".epd" and closed objects (nothing checked). progress may be null.
    int checkCrc(SPodCrcCheck* result, const SPodCrcProgress* progress) const;
    // The same checks shown in the editor toolkit's windows (editors/files/podverify.cpp): the
    // progress window "Checking individual file CRCs", the pick list "!!!CRC CHECK FAILED!! on
    // these files:" of the failing members and the status line "Verifying CRC for %s...".
    int verifyPodCrc() const;

private:
    // Builds the member-name index over the sorted directory; frees it.
    void buildMemberIndex();
    void freeMemberIndex();
};

// Opens the archive into a temporary object and runs verifyPodCrc; 0 when it cannot be opened.
int verifyPodFile(const char* fileName);
// Computes the whole-file CRC and stores it in the header ("Can't mount %s to check version"
// when it cannot be opened, "Invalid pod version for %s: %d" for ".epd"). 1 on success, 0 when
// the archive could not be read or written. No window.
int storePodCrc(const char* fileName);

// Member name order: bytes compared with A-Z folded to a-z (so "_" sorts between the digits and
// the letters); <0, 0, >0 like strcmp.
int podNameCompare(const char* a, const char* b);
// A hash of the name under the same folding: names equal under podNameCompare hash alike.
uint32_t podNameHash(const char* name);

// CRC (from POD_CRC_INIT) of the file's bytes from offset to its end (0xFFFFFFFF when the file
// cannot be opened).
uint32_t crcOfFileFrom(const char* fileName, int32_t offset);
