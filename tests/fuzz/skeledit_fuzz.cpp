// skeledit_fuzz.cpp - fuzz target of the skeleton editor's settings file and line readers: the
// input is skeledit.ini, read by the settings loader (a box for another version answered with
// Enter), then the same bytes read line by line with readNextLine and quote by quote with
// readQuotedString into small buffers. Settings read in whole are saved and must read back the
// same.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/debugmem.h"
#include "platform/headless.h"
#include "skeletal/edithelpers.h"
#include "editors/skeletal/skeleditsettings.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

void pressEnter(uint32_t, void*) {
    constexpr int ENTER_KEY = 28;
    plat::headless::injectKey(ENTER_KEY, true);
    plat::headless::injectKey(ENTER_KEY, false);
}

struct SPaths {
    std::string pos, mot, dir;
    bool operator==(const SPaths&) const = default;
};
SPaths paths() { return {lastPOSimported, lastMOTimported, lastTestSkeletonDir}; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CToolkit::prepare();
    const std::string file(reinterpret_cast<const char*>(data), size);
    fuzz::putFile("skeledit.ini", file);
    fuzz::putFile("lines.txt", file);
    fuzz::runInput([] {
        plat::headless::reset();
        plat::headless::setFrameHook(pressEnter, nullptr);
        fuzz::CToolkit toolkit;
        lastPOSimported[0] = lastMOTimported[0] = lastTestSkeletonDir[0] = 0;
        loadSkeletonEditorSettings();
        // Values holding a quote or a line end cannot go round the quoted form.
        const SPaths read = paths();
        for (const std::string* value : {&read.pos, &read.mot, &read.dir})
            if (value->find_first_of("\"\r\n") != std::string::npos) return;
        saveSkeletonEditorSettings();
        lastPOSimported[0] = lastMOTimported[0] = lastTestSkeletonDir[0] = 0;
        loadSkeletonEditorSettings();
        if (!(paths() == read)) std::abort();

        std::FILE* lines = DEBUG_FOPEN("lines.txt", "rt");
        if (!lines) return;
        char line[16];
        while (readNextLine(line, sizeof line, lines, 0))
            if (line[0] == 0 || std::strlen(line) >= sizeof line || std::strstr(line, "//"))
                std::abort();
        std::rewind(lines);
        char quoted[8];
        while (readQuotedString(lines, quoted, sizeof quoted) != EOF)
            if (std::strlen(quoted) >= sizeof quoted) std::abort();
        DEBUG_FCLOSE(lines);
    });
    return 0;
}

// A file as the editor writes it, one with CRLF lines and values without quotes.
std::vector<std::string> fuzzSeeds() {
    return {"// version\n1\n// lastPOSimported\n\"pos\\walk.pos\"\n// lastMOTimported\n\"\"\n"
            "// lastTestSkeletonDir\n\"c:\\skel\"\n",
            "// version\r\n1\r\n// a\r\nplain\r\n// b\r\n\"open\r\n// c\r\n\"x\" // tail\r\n"};
}
