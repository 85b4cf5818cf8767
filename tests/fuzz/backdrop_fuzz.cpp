// backdrop_fuzz.cpp - fuzz target of the camera editor's backdrop files as read back when cameras
// are cloned or renamed (copyBackdrops over readBackdropFile): each input makes the image and
// palette of cam0 and cam1 and a whole pair of cam2, then cam0 is copied to cam1, cam1 to cam0
// and cam0 to cam2. A source with both files whole (at least 307,200 and 768 bytes) gives its
// first bytes to its target; any other leaves the target as it was and is named once among the
// missing; no temporary copy is left in the folder.
//
// Input: for each of cam0.raw, cam0.act, cam1.raw, cam1.act in turn a u8 (0: the file is
// absent), a u32 length (cut to the image's size plus 16) and a u8 fill: byte j of the file is
// fill + j (mod 256).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "editors/sets/backdropfiles.h"
#include "editors/sets/cameraeditor.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/support/testhome.h"

namespace {

const char* const EXTENSIONS[2] = {".raw", ".act"};
const long SIZES[2] = {BACKDROP_IMAGE_BYTES, BACKDROP_PALETTE_BYTES};

struct SFile {
    bool present = false;
    std::string bytes;
};

std::string path(const std::string& name, int part) {
    return "backdrop/" + name + EXTENSIONS[part];
}

SFile current(const std::string& name, int part) {
    SFile file;
    file.present = testhome::exists(testhome::hostFile(path(name, part)));
    if (file.present) file.bytes = testhome::readFile(testhome::hostFile(path(name, part)));
    return file;
}

bool whole(const SFile (&pair)[2]) {
    return pair[0].present && long(pair[0].bytes.size()) >= SIZES[0] && pair[1].present &&
           long(pair[1].bytes.size()) >= SIZES[1];
}

void fail(const char* what, const std::string& name) {
    std::fprintf(stderr, "backdrop_fuzz: %s %s\n", what, name.c_str());
    std::abort();
}

// The target's files after the copies: the source's first bytes when it was whole, else what
// the target held before.
void expectTarget(const std::string& to, const SFile (&source)[2], const SFile (&before)[2]) {
    for (int part = 0; part < 2; ++part) {
        const SFile now = current(to, part);
        const SFile& want = before[part];
        if (whole(source)) {
            if (!now.present || now.bytes != source[part].bytes.substr(0, size_t(SIZES[part])))
                fail("the copy is not its source's backdrop:", to + EXTENSIONS[part]);
        } else if (now.present != want.present || now.bytes != want.bytes) {
            fail("a target of an unreadable source changed:", to + EXTENSIONS[part]);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CInput input(data, size);
    SFile made[2][2];
    for (int camera = 0; camera < 2; ++camera) {
        for (int part = 0; part < 2; ++part) {
            SFile& file = made[camera][part];
            file.present = input.u8() != 0;
            const uint32_t length = input.u32() % uint32_t(BACKDROP_IMAGE_BYTES + 17);
            const uint8_t fill = input.u8();
            if (file.present) {
                file.bytes.resize(length);
                for (uint32_t j = 0; j < length; ++j) file.bytes[j] = char(uint8_t(fill + j));
            }
        }
    }
    fuzz::runInput([&made] {
        SFile cam2[2];
        for (int camera = 0; camera < 2; ++camera)
            for (int part = 0; part < 2; ++part)
                fuzz::putFile(path("cam" + std::to_string(camera), part),
                              made[camera][part].bytes, made[camera][part].present);
        for (int part = 0; part < 2; ++part) {
            cam2[part].present = true;
            cam2[part].bytes.assign(size_t(SIZES[part]), char(200));
            fuzz::putFile(path("cam2", part), cam2[part].bytes);
        }
        const std::vector<std::string> missing =
            copyBackdrops({{"cam0", "cam1"}, {"cam1", "cam0"}, {"cam0", "cam2"}});
        expectTarget("cam1", made[0], made[1]);
        expectTarget("cam0", made[1], made[0]);
        expectTarget("cam2", made[0], cam2);
        std::vector<std::string> want;
        if (!whole(made[0])) want.push_back("cam0");
        if (!whole(made[1])) want.push_back("cam1");
        if (missing != want) fail("the missing sources are not the unreadable ones:", "");
        for (int k = 0; k < 3; ++k)
            for (int part = 0; part < 2; ++part)
                if (current("~copy" + std::to_string(k), part).present)
                    fail("a temporary copy is left:", "~copy" + std::to_string(k));
    });
    return 0;
}

// Both sources whole, so that the two cameras swap their backdrops.
std::vector<std::string> fuzzSeeds() {
    fuzz::COutput out;
    for (int camera = 0; camera < 2; ++camera)
        for (int part = 0; part < 2; ++part)
            out.u8(1).u32(uint32_t(SIZES[part])).u8(uint32_t(camera * 40 + part));
    return {out.bytes()};
}
