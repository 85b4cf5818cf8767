// podbuild.h - writing a "POD2" archive: the members copied from their files with their CRCs,
// the audit trail of the archive it replaces carried over and extended by this build's records,
// and the whole-file CRC stored. The archive is written to a temporary file made beside it for
// this build (foundation/fileio.h: createSaveTemp, never an existing file) and renamed over it
// only when every write and the close succeeded, so a build that fails leaves the old archive
// as it was and no temporary file. A read-only archive is never replaced.
//
// Part of the base library: no platform layer, allocator, fatal stop or toolkit. Files are
// reached through an SPodBuildIo record that the caller fills (the engine: its file layer;
// the sample generator: host paths). The file manager's build wraps it with its texts and
// windows. Thread-safe as far as the I/O record is.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/podfile.h"

// One member to store.
struct SPodBuildMember {
    std::string name;   // as stored: upper case, at most 255 characters
    std::string source; // the file its bytes come from, as SPodBuildIo::openSource takes it
    int32_t size = 0;   // bytes: exactly this many are copied
    int32_t time = 0;   // modification time, calendar seconds
};

// One member of the archive being replaced.
struct SPodOldMember {
    std::string name;
    int32_t time = 0;
    int32_t size = 0;
    uint32_t crc = 0;
};

struct SPodBuildInput {
    std::vector<SPodBuildMember> members;  // in directory order
    std::string volumeName;                // the header's comment; at most 79 characters stored
    std::string userName;                  // of this build's audit records; at most 31 stored
    int32_t buildTime = 0;                 // of this build's audit records
    std::string target;                    // the archive, as SPodBuildIo takes paths
    std::vector<SPodOldMember> oldMembers; // the replaced archive's members (none: new)
    std::vector<SPodAuditRecord> oldAudit; // its audit records, kept first, in order
};

// The file access of a build. Every function gets `context`.
struct SPodBuildIo {
    std::FILE* (*openSource)(void* context, const char* source); // binary reading; null
    // A new temporary file beside the target for binary writing, its path into *temp; null when
    // the target is read-only or nothing can be created.
    std::FILE* (*createTemp)(void* context, const char* target, std::string* temp);
    int (*closeFile)(void* context, std::FILE* stream); // 0 on success
    // The temporary file in place of the target, keeping an existing target's permission bits;
    // a read-only target is refused. 0 on success.
    int (*replaceTarget)(void* context, const char* temp, const char* target);
    int (*removeFile)(void* context, const char* path);
    void* context = nullptr;
};
// Host paths through the C library.
SPodBuildIo hostPodBuildIo();

// Told before each member is copied: the member bytes written before it and the total.
struct SPodBuildProgress {
    void (*member)(void* context, int64_t done, int64_t total) = nullptr;
    void* context = nullptr;
};

enum EPodBuildError {
    ePodBuildDone,
    ePodBuildCannotCreate,  // the temporary file could not be made (file: the archive)
    ePodBuildCannotOpen,    // a member's source did not open (file: the source)
    ePodBuildReadError,     // a source failed or ended before its size (file: the source)
    ePodBuildWriteError,    // a write, the flush or the close failed (file: the archive)
    ePodBuildCannotReplace, // the rename over the archive failed (file: the archive)
    ePodBuildTooLarge       // the archive would reach 2 GB, which its offsets cannot hold
};

struct SPodBuildResult {
    EPodBuildError error = ePodBuildDone;
    std::string file; // what the error names
    int32_t added = 0, removed = 0, changed = 0;
    int64_t dataBytes = 0;              // the members' bytes
    int64_t podSize = 0;                // the archive's bytes
    std::vector<SPodAuditRecord> audit; // the trail written: the old records, then "Remove"
                                        // records in the old archive's order, then "Add" and
                                        // "Change" records in member order
};

// The 312 bytes of an audit record as the archive stores it (texts zero-filled after their NUL).
void encodeAuditRecord(const SPodAuditRecord& record, unsigned char* out);

// Writes the archive: header ("POD2", whole-file CRC over bytes 8 to the end, the volume name,
// the member and audit counts), the 20-byte directory, the name block, the members' bytes in
// directory order, the audit records. A member whose name the old archive does not hold (case
// ignored) is added; one it holds with another CRC is changed; old members not listed are
// removed. progress may be null.
SPodBuildResult writePod2Archive(const SPodBuildInput& input, const SPodBuildIo& io,
                                 const SPodBuildProgress* progress);
