// sfxlength_fuzz.cpp - fuzz target of the MP3 length tool's line reader and writer: each input is
// a ".sfx" definition whose length line is set (to 1 + the input's size in frames). A definition
// the tool accepts must come back with exactly one line that sets the length, reading
// "length = N"; one with two such lines stops the program (the end of that input).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/strutil.h"
#include "sound/samplefile.h"
#include "sound/soundfiletools.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/support/testhome.h"

namespace {

// The lines of the written file that set the length: those whose first five characters, after
// the comment is cut and the line trimmed, are "lengt" in any case.
std::vector<std::string> lengthLines(const std::string& text) {
    std::vector<std::string> found;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        char copy[400];
        std::strncpy(copy, line.c_str(), sizeof copy - 1);
        copy[sizeof copy - 1] = 0;
        trimSfxLine(copy);
        char head[6];
        copyStringN(head, sizeof head, copy, 5);
        if (equalFolded(head, "lengt")) found.push_back(line);
    }
    return found;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::putFile("fuzz.sfx", std::string(reinterpret_cast<const char*>(data), size));
    const int32_t frames = int32_t(1 + size % 100000000);
    fuzz::runInput([frames] {
        setSfxLengthLine("fuzz.sfx", frames);
        const std::vector<std::string> lines = lengthLines(testhome::readFile("fuzz.sfx"));
        if (lines.size() != 1 || lines[0] != "length = " + std::to_string(frames)) std::abort();
        if (testhome::exists("fuzz.sfx.tmp")) std::abort();
    });
    return 0;
}

// Definitions with a length line to replace, without one, with CRLF line ends and with a comment
// that names the length.
std::vector<std::string> fuzzSeeds() {
    return {"refDist = 10\n// note\nLENGTH = 5 // old\n", "refDist = 10\r\nloop\r\n",
            "// length = 3\nmaxDist = 100\n", "length = 7", ""};
}
