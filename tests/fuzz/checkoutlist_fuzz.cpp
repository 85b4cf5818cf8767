// checkoutlist_fuzz.cpp - fuzz target of the version control's line readers: each input is
// read as checkout.txt and as a history file. A list that parses must hold entries that fit
// their fields and find themselves; written back and read again it must give the same entries.
// A history gives a version of -1 or more.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editors/files/checkoutlist.h"
#include "foundation/debugmem.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

// The entries of a parsed list, compared after the round trip.
std::vector<std::string> entriesOf(const CCheckOutList& list) {
    std::vector<std::string> out;
    for (int e = 0; e < list.getCount(); ++e) {
        const SCheckOutEntry& entry = list.get(e);
        if (!entry.file[0] || !entry.user[0]) std::abort();
        if (std::strlen(entry.file) >= sizeof entry.file) std::abort();
        if (std::strlen(entry.user) >= sizeof entry.user) std::abort();
        if (list.find(entry.file) != e) std::abort();
        out.push_back(std::string(entry.file) + '\n' + entry.user);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzz::putFile(CHECKOUT_LIST_FILE, bytes);
    fuzz::runInput([] {
        std::FILE* stream = openSharedFile(CHECKOUT_LIST_FILE, "r+", nullptr);
        if (!stream) std::abort();
        CCheckOutList list;
        SCheckOutEntry duplicate = {};
        const ECheckOutParse result = list.parseQuietly(stream, &duplicate);
        if (result == eParseDone) {
            const std::vector<std::string> first = entriesOf(list);
            if (!list.write(stream)) std::abort();
            CCheckOutList again;
            if (again.parseQuietly(stream, nullptr) != eParseDone) std::abort();
            if (entriesOf(again) != first) std::abort();
        } else if (result != eParseCorrupt && result != eParseDuplicate) {
            std::abort();
        }
        DEBUG_FCLOSE(stream);
    });
    fuzz::putFile("history.txt", bytes);
    fuzz::runInput([] {
        std::FILE* stream = openSharedFile("history.txt", "rt", nullptr);
        if (!stream) std::abort();
        if (highestHistoryVersion(stream) < -1) std::abort();
        DEBUG_FCLOSE(stream);
    });
    return 0;
}

// A list and a history as the version control writes them, with CRLF lines and blanks.
std::vector<std::string> fuzzSeeds() {
    return {"data\\a.txt = ann\nLEVELS.POD = bob\r\n  art\\door.raw=carol  \n\n",
            "   1: 1999/07/04 13:05:09 \"ann\"\n   2: 1999/07/05 08:00:00 \"bob\"\r\n"
            "  10: 2024/01/01 00:00:00 \"ann\"\n",
            ""};
}
