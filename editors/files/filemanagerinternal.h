// filemanagerinternal.h - helpers shared by the file manager's modules. Only the file manager's
// own files (foundation/filemanager*.cpp and the check-out and network modules) include this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// The archive named by `given`, or one chosen with the toolkit's folder browser over *.pod
// under `title`, into out (MAX_PATH_SIZE bytes). False when the browser was left with Escape.
bool choosePodFile(const char* given, const char* title, char* out);

// The date/time warning of a copy or extraction whose file time could not be set.
void warnFileTime(const char* path);

// Copies `count` bytes (-1: up to the end of the input) from in to out in blocks of
// blockSize bytes. With a progress title, a progress window runs while it copies and is closed
// at the end. Returns what failed.
enum ECopyResult { eCopyDone, eCopyReadError, eCopyWriteError };
ECopyResult copyBytes(std::FILE* in, std::FILE* out, int64_t count, size_t blockSize,
                      const char* progressTitle);

// The audit list (editors/files/filemanager.h) emptied for the scope of one build or audit removal
// and emptied again when it ends.
struct SAuditListScope {
    SAuditListScope();
    ~SAuditListScope();
    SAuditListScope(const SAuditListScope&) = delete;
    SAuditListScope& operator=(const SAuditListScope&) = delete;
};

// The file's information from the disk only; false when it does not exist.
struct SFileInfo;
bool diskFileInfo(const char* path, SFileInfo* info);

// Times of two copies of a file this close (seconds) count as the same.
constexpr int32_t FILE_TIME_TOLERANCE = 2;

// A member of an archive against the loose file of the same path (times within
// FILE_TIME_TOLERANCE count as the same).
struct SPodEntry;
enum EMemberState { eMemberMissing, eMemberNewer, eMemberOlder, eMemberSame, eMemberDifferent };
EMemberState classifyMember(const SPodEntry& member);

// printf into a string (cut to the toolkit's message size).
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
