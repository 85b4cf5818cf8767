// failreason.h - why a file reader refused a file, kept until the fatal report tells it.
//
// A reader names the file it reads with a CFailReasonFile scope and, at the check that fails,
// records why with failReason, in terms of the file's bytes ("enemy.pod: directory runs past the
// end of the file (1000 entries of 20 bytes from byte 96 end at byte 20096, the file has 170)").
// The reason waits for the fatal report: gtfo writes it to standard error (stderr.txt once
// start-up has redirected it) on the line before the report's own line, then forgets it. The
// fatal texts themselves do not change. A caller that handles a refusal without stopping may read
// the reason (pendingFailReason) and forget it; opening a new scope also forgets a reason that
// nobody reported.
//
// The record is per thread: a reader and the fatal stop it leads to run on one thread.
#pragma once

#include <cstddef>
#include <cstdio>

constexpr size_t FAIL_REASON_SIZE = 512;   // bytes of the record, NUL included

// Names the file that a reader reads while the scope lives; scopes nest and the innermost names
// the file. folder may be null or empty. Both texts must outlive the scope. Opening a scope
// forgets any pending reason.
class CFailReasonFile {
public:
    CFailReasonFile(const char* folder, const char* name);
    ~CFailReasonFile();
    CFailReasonFile(const CFailReasonFile&) = delete;
    CFailReasonFile& operator=(const CFailReasonFile&) = delete;

private:
    friend bool failReason(const char* format, ...);
    const char* mFolder;
    const char* mName;
    CFailReasonFile* mOuter;
};

// Records why the reader refuses its file: "folder\name: reason" with the innermost scope's
// file, the reason alone outside every scope; replaces a pending reason (the text is cut to
// FAIL_REASON_SIZE - 1 bytes). Returns false, so that a check can end in
// `return failReason("member count %d", count);`.
bool failReason(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The pending reason; "" when none.
const char* pendingFailReason();
// Forgets the pending reason.
void clearFailReason();
// Writes the pending reason as one line to out and forgets it; nothing when none is pending.
void writeFailReason(std::FILE* out);
