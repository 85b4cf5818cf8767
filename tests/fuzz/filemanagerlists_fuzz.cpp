// filemanagerlists_fuzz.cpp - fuzz target of the file manager's list files: each input is read
// as level.lst into the archive builder's file list (an art texture brings its opacity file when
// the sizes agree) and as the file manager's copy of pod.ini's mount list. A bad line stops with
// the file's report (the end of that input); a list read must hold only non-empty names, unique
// and in order.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editors/files/filemanager.h"
#include "foundation/podfile.h"
#include "tests/fuzz/fuzzsupport.h"
#include "ui/strlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool written = false;
    if (!written) {
        written = true;
        fuzz::putFile("art/door.raw", "door");
        fuzz::putFile("art/door.opa", "opa!");
        fuzz::putFile("art/wall.raw", "wall");
        fuzz::putFile("art/wall.opa", "longer");
    }
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzz::putFile("level.lst", bytes);
    fuzz::putFile("pod.ini", bytes);
    fuzz::runInput([] {
        gFileManager.readExtractList();
        const int32_t count = gFileManager.fileCount;
        if (count < 0 || count >= FILE_LIST_SLOTS) std::abort();
        for (int32_t i = 0; i < count; ++i) {
            const char* name = gFileManager.fileList[i];
            if (!name[0] || std::strlen(name) >= FILE_LIST_NAME_SIZE) std::abort();
            if (i > 0 && podNameCompare(gFileManager.fileList[i - 1], name) >= 0) std::abort();
        }
    });
    fuzz::runInput([] {
        CStrList list;
        gFileManager.readPodIniList(&list);
        for (int e = 0; e < list.getCount(); ++e)
            if (!list.get(e)[0]) std::abort();
    });
    return 0;
}

// A list naming textures with and without a matching opacity file, and a mount list.
std::vector<std::string> fuzzSeeds() {
    return {"art\\door.raw\n  ART\\DOOR.RAW\r\nmodels\\chair.bin\n\nsound\\hit.wav\n",
            "3\nA.POD\nsub\\B.POD\n\\abs\\C.POD\n", "art/wall.raw\n"};
}
