// checkoutlist.h - the version control's shared files: the check-out list "checkout.txt" (which
// user has which file checked out) and the history records of the check-ins, and how they are
// opened while other users may be changing them.
//
// checkout.txt holds one line "<file> = <user>" per checked-out file. A history file holds one
// line per check-in, "%4d: %04d/%02d/%02d %02d:%02d:%02d \"%s\"" (version, local date and time,
// user). Both are opened with an advisory lock (foundation/fileio.h: shared to read, exclusive to
// change) that an open finding it held, or refused access, retries every 0.5 s, 10 attempts in
// all. The list is changed in place under the lock, from its reading to its writing. File names
// compare without regard to case. Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int CHECKOUT_FILE_SIZE = 260; // bytes of a file name (259 characters)
constexpr int CHECKOUT_USER_SIZE = 100; // bytes of a user name (99 characters)
constexpr int SHARED_OPEN_ATTEMPTS = 10;
constexpr double SHARED_OPEN_WAIT = 0.5; // seconds between attempts
constexpr const char* CHECKOUT_LIST_FILE = "checkout.txt";

// Opens a shared file with the tracked open under its advisory lock (shared for "r" modes,
// exclusive otherwise; "r+" creates a missing file without truncating), retrying while access
// is denied or the lock is held. The stream gets a 1 KB buffer. Null when it cannot be opened
// (*missing set when the file does not exist; a missing file is not retried).
std::FILE* openSharedFile(const char* path, const char* mode, bool* missing);

// True when a line "<file> = <user>" reads back as this file: a name of 1 to 259 characters
// without '=', line breaks or NUL bytes, and without blanks at either end.
bool checkOutListCanHold(const char* file);

struct SCheckOutEntry {
    char file[CHECKOUT_FILE_SIZE];
    char user[CHECKOUT_USER_SIZE];
};

// Why a line of checkout.txt or of a history file was refused (for the replay tests).
enum ECheckOutParse {
    eParseDone,
    eParseCorrupt,
    eParseDuplicate,
    eParseOutOfMemory,
    eParseIoError
};

class CCheckOutList {
public:
    CCheckOutList() = default;
    ~CCheckOutList();
    CCheckOutList(const CCheckOutList&) = delete;
    CCheckOutList& operator=(const CCheckOutList&) = delete;

    // Fills the list from checkout.txt of the version-control folder: an empty list when the
    // folder is not set or the file does not exist (1); "Can't access %s." for another open
    // failure and the parse's messages (0).
    int read();
    // Reads the whole list from the start of the stream. The errors are shown in boxes and end
    // the parse with 0: "File I/O error accessing checkout file." (seek), the corrupt-file
    // message (a line without two parts, or parts longer than their fields), the multiple
    // check-out message, the out-of-memory message.
    int parse(std::FILE* stream);
    // The parse without boxes: what went wrong; for a file named twice, its second entry goes to
    // *duplicate (may be null).
    ECheckOutParse parseQuietly(std::FILE* stream, SCheckOutEntry* duplicate);
    // Writes the list from the start of the stream, flushes and cuts the file there. On any
    // failure shows "File I/O error accessing checkout file.\nGet Tobrik, this is a serious
    // situation.", closes the stream (stream becomes null) and returns 0.
    int write(std::FILE*& stream);
    // Appends an entry; 0 when the list cannot grow.
    int add(const SCheckOutEntry& entry);
    // Removes the entry; an index outside the list stops with "CCheckOutList::remove - invalid
    // index!".
    void remove(int index);
    // The index of the file (case ignored), or -1.
    int find(const char* file) const;
    void clear();

    int32_t getCount() const { return mCount; }
    const SCheckOutEntry& get(int index) const { return mEntries[index]; }

private:
    int32_t mCount = 0;
    int32_t mCapacity = 0;
    SCheckOutEntry* mEntries = nullptr; // debug heap
};

// One line of a history file.
struct SHistoryRecord {
    int32_t version;
    int32_t year, month, day, hour, minute, second;
    char user[CHECKOUT_USER_SIZE];
};
// Reads a history line; false when it does not parse ("%d: %d / %d / %d %d : %d : %d
// \"%[^\"]\"", numbers that fit 32 bits, a user of 1 to 99 characters).
bool parseHistoryLine(const char* line, SHistoryRecord* record);
// The highest version of an open history file; -1 when a line does not parse or is longer
// than 1023 characters; 0 for an empty file.
int32_t highestHistoryVersion(std::FILE* stream);
