// podini_fuzz.cpp - fuzz target of the mount table's reader of pod.ini: each input is pod.ini.
// The program folder holds two archives it may name, a.pod (the sample folder's archive) and
// b.pod (a "POD3" that asks to come after a.pod); the table mounts, orders and looks up what
// the file lists, then dismounts it.
#include <cstdint>
#include <string>

#include "foundation/pod.h"
#include "foundation/podfile.h"
#include "foundation/strutil.h"
#include "tests/foundation/podfile_testwriter.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

void writeArchives() {
    static bool written = false;
    if (written) return;
    written = true;
    fuzz::putFile("a.pod", fuzz::sampleFile("enemy.pod"));
    fuzz::putFile("b.pod", podwriter::buildPod3(podwriter::sampleMembers(), 3, {{"A.POD", 1, 1}}));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    writeArchives();
    fuzz::putFile("pod.ini", std::string(reinterpret_cast<const char*>(data), size));
    fuzz::runInput([] {
        CMorvexPod table;
        CPod::init(&table);
        for (int32_t p = 0; p < table.getCount(); ++p) {
            const CPodFile* pod = table.getPod(p);
            for (int32_t m = 0; m < pod->count && m < 16; ++m) {
                SFileInfo info{};
                copyString(info.name, sizeof info.name, pod->directory[m].name);
                table.findFile(&info);
            }
        }
        SPodSearch search;
        for (int more = table.findFirst("*", &search); more; more = table.findNext(&search)) {}
        table.dismountAll();
    });
    return 0;
}

// A pod.ini that mounts both archives, one with a path of its own, and one that names none.
std::vector<std::string> fuzzSeeds() {
    return {"2\na.pod\nb.pod\n", "1\r\n.\\A.POD\r\n", "0\n", "3\nb.pod a.pod\n..\\a.pod\n"};
}
