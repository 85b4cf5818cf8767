// wavheader_fuzz.cpp - libFuzzer target of the WAV header reader: each input is a file of the
// sound folder whose header is read; an accepted header must describe data inside the file.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/debugmem.h"
#include "foundation/fileio.h"
#include "sound/sample.h"
#include "sound/samplefile.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testhome::writeFile("sound/fuzz.wav", std::string(reinterpret_cast<const char*>(data), size));
    std::FILE* file = openInDir("sound", "fuzz.wav", "rb");
    if (!file) std::abort();
    SampleInfo info;
    std::strcpy(info.name, "fuzz.wav");
    int32_t offset = 0;
    if (!readWavHeader(file, offset, info)) return 0; // refused: the reader closed the file
    DEBUG_FCLOSE(file);
    const bool sane = (info.bits == 8 || info.bits == 16) &&
                      (info.channels == 1 || info.channels == 2) && info.length >= 0 &&
                      int64_t(offset) + info.getByteSize() <= int64_t(size);
    if (!sane) std::abort();
    return 0;
}
