// checkoutlist.cpp - the check-out list and the history lines of the version control, and the
// locked, retried opens of the shared files.
#include "editors/files/checkoutlist.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "editors/files/filemanager.h"
#include "foundation/debugmem.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "foundation/sysservices.h"
#include "ui/edtools.h"

namespace {

// Keeps a text list of who has which file checked out, and reads the records of history files. A
// shared stream is opened under a lock, the whole list is parsed into a growing array, the array
// is searched and edited in memory, and the result is written back over the same stream. Both
// kinds of file go through one line reader, which skips blank lines and marks damaged ones, and a
// single damaged line makes the whole read fail. A caller that changes the list must keep its
// stream open from the parse to the write, as the lock belongs to that stream.
constexpr size_t SHARED_BUFFER = 1024;
constexpr int LINE_SIZE = 1024;

bool isBlank(int c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The part [begin, end) without the blanks around it into out; false when it is empty or does
// not fit.
bool takePart(char* out, size_t size, const char* begin, const char* end) {
    while (begin < end && isBlank((unsigned char)*begin)) ++begin;
    while (end > begin && isBlank((unsigned char)end[-1])) --end;
    // The comparison leaves room for the terminator: with a 100-byte field, 99 characters pass and
    // 100 are refused. Nothing is ever cut short to fit.
    if (begin == end || size_t(end - begin) >= size) return false;
    copyStringN(out, size, begin, size_t(end - begin));
    return true;
}

// The next line that holds more than blanks (LF or the end ends a line), without its leading
// blanks, in *text (pointing into line, size bytes); false at the end of the file. *bad when the
// line did not fit or held a NUL byte (the rest of such a line is consumed).
bool nextLine(std::FILE* in, char* line, int size, const char** text, bool* bad) {
    for (;;) {
        int length = 0, c = std::getc(in);
        bool tooLong = false, nul = false;
        // Only an EOF before the first character ends the file. A last line without LF is still
        // returned, and the next call then reports the end.
        if (c == EOF) return false;
        for (; c != EOF && c != '\n'; c = std::getc(in)) {
            if (c == 0) nul = true;
            // Storing stops at size - 1, which keeps the terminator below inside the buffer.
            // Reading goes on to the LF, so the next call starts on a fresh line and not in the
            // middle of this one.
            if (length >= size - 1)
                tooLong = true;
            else
                line[length++] = char(c);
        }
        line[length] = 0;
        const char* start = line;
        while (isBlank((unsigned char)*start)) ++start;
        *bad = tooLong || nul;
        // A line that begins with a NUL looks empty as a string. Testing *bad as well hands it to
        // the caller for refusal where it would otherwise be skipped as blank.
        if (!*start && !*bad) continue;
        *text = start;
        return true;
    }
}

// A number as "%d" reads it: blanks, an optional sign, digits; false when none or it does not
// fit 32 bits.
bool readNumber(const char*& p, int32_t* value) {
    while (isBlank((unsigned char)*p)) ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (*p < '0' || *p > '9') return false;
    int64_t number = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        number = number * 10 + (*p - '0');
        // One more than INT32_MAX is let through here because -2147483648 is valid; the range test
        // after the sign is applied refuses +2147483648. Testing at each digit also keeps the
        // 64-bit sum from overflowing on a long run of digits.
        if (number > int64_t(INT32_MAX) + 1) return false;
    }
    if (negative) number = -number;
    if (number < INT32_MIN || number > INT32_MAX) return false;
    *value = int32_t(number);
    return true;
}

// A literal character of the format, after any blanks when `blanksFirst`.
bool expect(const char*& p, char c, bool blanksFirst) {
    // Without blanksFirst the character must follow at once: "12:" passes for a history version,
    // "12 :" does not.
    if (blanksFirst)
        while (isBlank((unsigned char)*p)) ++p;
    if (*p != c) return false;
    ++p;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Shared opens
// ---------------------------------------------------------------------------------------------

std::FILE* openSharedFile(const char* path, const char* mode, bool* missing) {
    if (missing) *missing = false;
    const bool update = std::strchr(mode, '+') != nullptr;
    // "rt" takes the shared lock; a mode with '+', 'w' or 'a' takes the exclusive one.
    const bool exclusive = update || std::strpbrk(mode, "wa") != nullptr;
    for (int attempt = 1; attempt <= SHARED_OPEN_ATTEMPTS; ++attempt) {
        // The wait comes before each attempt but the first, so 10 attempts sleep 9 times, 4.5
        // seconds at most.
        if (attempt > 1) sleepSeconds(SHARED_OPEN_WAIT);
        if (update && mode[0] == 'r') {
            // The list is changed in place: a missing one is made empty, never truncated.
            if (std::FILE* touch = DEBUG_FOPEN(path, "ab")) DEBUG_FCLOSE(touch);
        }
        std::FILE* stream = DEBUG_FOPEN(path, mode);
        if (!stream) {
            if (errno == ENOENT) {
                if (missing) *missing = true;
                return nullptr;
            }
            // These errors can pass when another user lets go of the file, so they are retried.
            // Other errors end the call at once.
            if (errno == EACCES || errno == EPERM || errno == EBUSY) continue;
            return nullptr;
        }
        // 1 means the lock is held and a negative result gives up. Any other result closes the
        // stream and goes round again with a new open.
        const int locked = lockFileStream(stream, exclusive ? 1 : 0);
        if (locked == 1) {
            // setvbuf has to come before the first read or write on the stream, so it is done here
            // and not left to the caller.
            std::setvbuf(stream, nullptr, _IOFBF, SHARED_BUFFER);
            return stream;
        }
        DEBUG_FCLOSE(stream);
        if (locked < 0) return nullptr;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// The check-out list
// ---------------------------------------------------------------------------------------------

CCheckOutList::~CCheckOutList() { clear(); }

void CCheckOutList::clear() {
    if (mEntries) DEBUG_FREE(mEntries);
    mEntries = nullptr;
    mCount = mCapacity = 0;
}

// Capacity goes 16, 32, 64 and so on. When the reallocation fails, the old block and its entries
// stay valid. Duplicates are not looked for here, and entry must not refer to an element of this
// list, since growing may move the block before the copy is made.
int CCheckOutList::add(const SCheckOutEntry& entry) {
    if (mCount == mCapacity) {
        const int32_t capacity = mCapacity ? mCapacity * 2 : 16;
        auto* grown = static_cast<SCheckOutEntry*>(
            DEBUG_REALLOC(mEntries, sizeof(SCheckOutEntry) * size_t(capacity)));
        if (!grown) return 0;
        mEntries = grown;
        mCapacity = capacity;
    }
    mEntries[mCount++] = entry;
    return 1;
}

void CCheckOutList::remove(int index) {
    if (index < 0 || index >= mCount) GTFO("CCheckOutList::remove - invalid index!");
    // Closing the gap keeps the order of the lines in the file. Every later index drops by one, so
    // indexes found earlier must be looked up again.
    for (int i = index; i + 1 < mCount; ++i) mEntries[i] = mEntries[i + 1];
    --mCount;
}

int CCheckOutList::find(const char* file) const {
    for (int i = 0; i < mCount; ++i)
        if (equalFolded(mEntries[i].file, file)) return i;
    return -1;
}

bool checkOutListCanHold(const char* file) {
    if (!file || !file[0]) return false;
    const size_t length = std::strlen(file);
    // These tests mirror what parseQuietly does to a line. It splits at the first '=', so a file
    // "a=b.raw" of user joe would come back as file "a" and user "b.raw = joe"; blanks at the ends
    // would be trimmed away.
    if (length >= size_t(CHECKOUT_FILE_SIZE)) return false;
    if (isBlank((unsigned char)file[0]) || isBlank((unsigned char)file[length - 1])) return false;
    return std::strpbrk(file, "=\r\n") == nullptr;
}

// On failure the entries read so far stay in the list. parse() needs them to name the first holder
// of a duplicate.
ECheckOutParse CCheckOutList::parseQuietly(std::FILE* stream, SCheckOutEntry* duplicate) {
    clear();
    if (std::fseek(stream, 0, SEEK_SET) != 0) return eParseIoError;
    char line[LINE_SIZE];
    const char* start = nullptr;
    bool bad = false;
    while (nextLine(stream, line, sizeof line, &start, &bad)) {
        const char* equals = std::strchr(start, '=');
        SCheckOutEntry entry = {};
        if (bad || !equals || !takePart(entry.file, sizeof entry.file, start, equals) ||
            !takePart(entry.user, sizeof entry.user, equals + 1, start + std::strlen(start)))
            return eParseCorrupt;
        // find() ignores case, so "ART\A.RAW" and "art\a.raw" count as the same file. The second
        // entry is handed out but not added.
        if (find(entry.file) >= 0) {
            if (duplicate) *duplicate = entry;
            return eParseDuplicate;
        }
        if (!add(entry)) return eParseOutOfMemory;
    }
    // nextLine returns false for a read error as well as for the end of the file; ferror tells the
    // two apart, so a partly read list is not taken for a whole one.
    return std::ferror(stream) ? eParseIoError : eParseDone;
}

int CCheckOutList::parse(std::FILE* stream) {
    SCheckOutEntry duplicate = {};
    // In the duplicate case the find() below cannot return -1, because the first entry of that
    // file is still in the list.
    switch (parseQuietly(stream, &duplicate)) {
    case eParseDone:
        return 1;
    case eParseIoError:
        gEdTools->error("File I/O error accessing checkout file.");
        return 0;
    case eParseCorrupt:
        gEdTools->error("Checkout file is corrupt, or file I/O error.\nGet Tobrik, this is a "
                        "serious situation.");
        return 0;
    case eParseDuplicate:
        gEdTools->error("Multiple checkout detected for %s (users %s and %s).\nCheckout file "
                        "probably corrupt.\nGet Tobrik, this is a serious situation.",
                        duplicate.file, get(find(duplicate.file)).user, duplicate.user);
        return 0;
    case eParseOutOfMemory:
        gEdTools->error("Out of memory reading checkout file...Restart the application NOW.\n"
                        "Better yet, reboot the computer.");
        return 0;
    }
    return 0;
}

// The stream is closed before returning, so the list is a snapshot that other users may outdate.
// For a change, the file has to be opened for update, parsed and written on one stream.
int CCheckOutList::read() {
    clear();
    const char* folder = versionControlDirectory();
    if (!folder[0]) return 1;
    char path[MAX_PATH_SIZE];
    joinPath(path, folder, CHECKOUT_LIST_FILE);
    bool missing = false;
    std::FILE* stream = openSharedFile(path, "rt", &missing);
    if (!stream) {
        if (missing) return 1;
        gEdTools->error("Can't access %s.", path);
        return 0;
    }
    const int result = parse(stream);
    DEBUG_FCLOSE(stream);
    return result;
}

int CCheckOutList::write(std::FILE*& stream) {
    bool ok = std::fseek(stream, 0, SEEK_SET) == 0;
    for (int i = 0; ok && i < mCount; ++i)
        ok = std::fprintf(stream, "%s = %s\n", mEntries[i].file, mEntries[i].user) > 0;
    ok = ok && std::fflush(stream) == 0 && !std::ferror(stream);
    // The position after the last line becomes the file's length. If the old list took 300 bytes
    // and the new one 240, the last 60 would otherwise remain as stale lines. An empty list cuts
    // the file to nothing. The flush comes first so that the buffered lines are in the file before
    // it is cut.
    const long end = ok ? std::ftell(stream) : -1;
    ok = ok && end >= 0 && setFileLength(stream, int32_t(end)) == 1;
    if (ok) return 1;
    gEdTools->error("File I/O error accessing checkout file.\nGet Tobrik, this is a serious "
                    "situation.");
    DEBUG_FCLOSE(stream);
    // The caller's pointer is cleared so that it does not close the stream a second time. After
    // success the stream stays open and is the caller's to close.
    stream = nullptr;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// History lines
// ---------------------------------------------------------------------------------------------

bool parseHistoryLine(const char* line, SHistoryRecord* record) {
    const char* p = line;
    // The fields are gathered in a local record, so *record is left untouched when the line is
    // refused.
    SHistoryRecord r = {};
    if (!readNumber(p, &r.version) || !expect(p, ':', false) || !readNumber(p, &r.year) ||
        !expect(p, '/', true) || !readNumber(p, &r.month) || !expect(p, '/', true) ||
        !readNumber(p, &r.day) || !readNumber(p, &r.hour) || !expect(p, ':', true) ||
        !readNumber(p, &r.minute) || !expect(p, ':', true) || !readNumber(p, &r.second) ||
        !expect(p, '"', true))
        return false;
    const char* quote = std::strchr(p, '"');
    // The user may hold blanks, but not a quote. Text after the closing quote is ignored.
    if (!quote || quote == p || quote - p >= CHECKOUT_USER_SIZE) return false;
    copyStringN(r.user, sizeof r.user, p, size_t(quote - p));
    *record = r;
    return true;
}

// Reads from the stream's current position, without the rewind that parseQuietly does. The maximum
// is taken, not the last line: versions 1, 3, 2 give 3.
int32_t highestHistoryVersion(std::FILE* stream) {
    int32_t highest = 0;
    char line[LINE_SIZE];
    const char* start = nullptr;
    bool bad = false;
    while (nextLine(stream, line, sizeof line, &start, &bad)) {
        SHistoryRecord record;
        if (bad || !parseHistoryLine(start, &record)) return -1;
        if (record.version > highest) highest = record.version;
    }
    return std::ferror(stream) ? -1 : highest;
}
