// groundtypes_fuzz.cpp - fuzz target of the ground-type file reader: the input is the file,
// imported into an empty list; a list read in whole is written, read again and must be the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editors/sets/groundtypelist.h"
#include "tests/fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CToolkit::prepare();
    fuzz::putFile("types.txt", std::string(reinterpret_cast<const char*>(data), size));
    fuzz::runInput([] {
        fuzz::CToolkit toolkit;
        gGroundTypeList.clear();
        gGroundTypeList.import("types.txt");
        const CGroundTypeList first = gGroundTypeList;
        const std::string written =
            fuzz::writtenText("back.txt", [](std::FILE* f) { gGroundTypeList.write(f); });
        fuzz::putFile("back.txt", written);
        gGroundTypeList.clear();
        gGroundTypeList.import("back.txt");
        if (gGroundTypeList.count != first.count) std::abort();
        for (int32_t i = 0; i < first.count; ++i)
            if (std::strcmp(gGroundTypeList.names[i], first.names[i]) != 0 ||
                gGroundTypeList.types[i] != first.types[i])
                std::abort();
    });
    return 0;
}

// Codes, short codes and full names, a blank line and CRLF.
std::vector<std::string> fuzzSeeds() {
    return {"wall, CONCRETE\nfloor, gr\n\nmetal.raw, 5\n", "  a, DEFAULT\r\n\tB, wd\r\n"};
}
