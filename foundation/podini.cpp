// podini.cpp - reading and rewriting the archive list pod.ini.
#include "foundation/podini.h"

#include <atomic>
#include <cstring>

#include "foundation/failreason.h"
#include "foundation/fileio.h"

namespace {

// Turns a text stream into a checked count followed by single-word paths, and writes such a list
// back. Both readers draw their words from the same helper, and the stream position carries over
// between calls, so the count has to be read before the first path. A refused read records its
// reason, while the writer reports failure only by returning false. The flag below is the one
// piece of state kept between calls.
std::atomic<bool> sFailWrite{false};

bool isBlank(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Reads the next whitespace-delimited word of at most maxChars characters into out.
EPodIniEntry readWord(std::FILE* in, char* out, int maxChars) {
    int c;
    do {
        c = std::getc(in);
    } while (c != EOF && isBlank(c));
    if (c == EOF) return ePodIniEntryEnd;
    int length = 0;
    // The blank that ends a word is consumed with it. The length test comes before the store: with
    // maxChars 3, "abcd" stops at the d with three characters stored and no terminator written.
    for (; c != EOF && !isBlank(c); c = std::getc(in)) {
        if (c == 0) return ePodIniEntryNul;
        if (length == maxChars) return ePodIniEntryTooLong;
        out[length++] = char(c);
    }
    out[length] = 0;
    return ePodIniEntryRead;
}

// The count: a decimal number of at most 9 digits, optionally signed.
bool parseCount(const char* word, int& count) {
    const char* p = word;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    // A lone sign is refused here, and the nine-digit limit keeps value at or below 999999999, so
    // the arithmetic below cannot overflow a 32-bit int.
    if (!*p || std::strlen(p) > 9) return false;
    int value = 0;
    for (; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + (*p - '0');
    }
    count = negative ? -value : value;
    return true;
}

} // namespace

bool readPodIniCount(std::FILE* in, int* count) {
    constexpr int MAX_COUNT_CHARS = 255; // longer is no count of at most 9 digits anyway
    char word[MAX_COUNT_CHARS + 1];
    int wanted = 0;
    switch (readWord(in, word, MAX_COUNT_CHARS)) {
    case ePodIniEntryEnd:
        return failReason("the file holds no archive count");
    case ePodIniEntryTooLong:
        return failReason("the archive count is not a number");
    case ePodIniEntryNul:
        return failReason("the archive count holds a NUL byte");
    case ePodIniEntryRead:
        break;
    }
    if (!parseCount(word, wanted))
        return failReason("the archive count \"%s\" is not a number of at most 9 digits", word);
    // "-0" passes, because it parses to 0.
    if (wanted < 0) return failReason("the archive count %d is negative", wanted);
    *count = wanted;
    return true;
}

EPodIniEntry readPodIniEntry(std::FILE* in, char* out, int maxChars, int index, int count) {
    const EPodIniEntry result = readWord(in, out, maxChars);
    if (result == ePodIniEntryTooLong)
        failReason("archive path %d is too long", index + 1);
    else if (result == ePodIniEntryNul)
        failReason("archive path %d holds a NUL byte", index + 1);
    else if (result == ePodIniEntryEnd)
        failReason("the file ends after %d of the %d archive paths", index, count);
    // A refused word can leave unterminated text behind, so the caller gets an empty string
    // instead.
    if (result != ePodIniEntryRead) out[0] = 0;
    return result;
}

bool podIniCanHold(const std::string& path) {
    if (path.empty()) return false;
    for (char c : path)
        if (c == 0 || isBlank(static_cast<unsigned char>(c))) return false;
    return true;
}

void setPodIniWriteFailure(bool fail) { sFailWrite = fail; }

bool writePodIni(const std::string& hostFile, const std::vector<std::string>& entries) {
    if (hostFile.empty()) return false;
    std::string temp;
    std::FILE* out = openHostSaveTemp(hostFile.c_str(), "w", &temp);
    if (!out) return false;
    bool ok = std::fprintf(out, "%d\n", int(entries.size())) > 0;
    for (const std::string& entry : entries) {
        if (!ok) break;
        ok = std::fputs(entry.c_str(), out) >= 0 && std::fputc('\n', out) != EOF;
    }
    if (sFailWrite) ok = false;
    // The flush stands first in the condition so that it runs even after an earlier failure;
    // buffered text may meet a write error only here.
    ok = std::fflush(out) == 0 && !std::ferror(out) && ok;
    ok = std::fclose(out) == 0 && ok;
    // The rename waits for a successful close, so a partly written list never takes the old one's
    // place.
    if (ok) ok = replaceWithSaveTemp(temp.c_str(), hostFile.c_str());
    if (!ok) std::remove(temp.c_str());
    return ok;
}
