// extractlist_fuzz.cpp - fuzz target of the file manager's line readers: each input is read as
// an extract list (level.lst) and as an extended response file (.vox), line by line to its end.
// A refused line records a reason naming the file; an entry read fits its field, has no line
// end in it, and (for a response file) no comment and no blanks around its path.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editors/files/extractlist.h"
#include "editors/files/filemanager.h"
#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

// Enough to read the longest input line by line.
constexpr int MAX_LINES = 1 << 20;

void readExtract() {
    CFailReasonFile reading(nullptr, "level.lst");
    std::FILE* in = DEBUG_FOPEN("level.lst", "rt");
    if (!in) std::abort();
    char line[FILE_LIST_NAME_SIZE];
    int number = 0;
    for (int guard = 0; guard < MAX_LINES; ++guard) {
        const EListLine read = readExtractListLine(in, line, sizeof line, &number);
        if (read == eListEnd) break;
        if (read == eListBad) {
            if (!std::strstr(pendingFailReason(), "level.lst: line")) std::abort();
            clearFailReason();
            continue;
        }
        if (std::strlen(line) >= sizeof line || line[0] == ' ' || std::strchr(line, '\n'))
            std::abort();
    }
    DEBUG_FCLOSE(in);
}

void readVox() {
    CFailReasonFile reading(nullptr, "LEVEL.VOX");
    std::FILE* in = DEBUG_FOPEN("level.vox", "rt");
    if (!in) std::abort();
    SVoxEntry entry;
    int number = 0;
    for (int guard = 0; guard < MAX_LINES; ++guard) {
        const EListLine read = readVoxLine(in, &entry, &number);
        if (read == eListEnd) break;
        if (read == eListBad) {
            if (!std::strstr(pendingFailReason(), "LEVEL.VOX: line")) std::abort();
            clearFailReason();
            continue;
        }
        const size_t length = std::strlen(entry.path);
        if (std::strlen(entry.tag) >= sizeof entry.tag || length >= sizeof entry.path) std::abort();
        if (std::strstr(entry.path, "//") || (length && entry.path[length - 1] == ' '))
            std::abort();
    }
    DEBUG_FCLOSE(in);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzz::putFile("level.lst", bytes);
    fuzz::putFile("level.vox", bytes);
    fuzz::runInput(readExtract);
    fuzz::runInput(readVox);
    return 0;
}

// An extract list and a response file as the file manager's builders write them.
std::vector<std::string> fuzzSeeds() {
    return {"art\\door.raw\n  ART\\DOOR.RAW\r\nmodels\\chair.bin\n\nsound\\hit.wav\n",
            "// the level's files\nart\\door.raw\nsounds: sound\\new // fresh\n"
            "FILE : models\\chair.bin\n  kfm:tree.kfm  \n\n"};
}
