// mp3_fuzz.cpp - libFuzzer target of the MPEG audio decoder's frame parser: each input is a file
// of the sound folder that is attached, read to the end, sought and counted. A damaged stream
// may stop the program through the fatal report (exit code 1), which ends the fuzzing process, so
// run it in fork mode and look for sanitizer reports, not for exits:
//     mp3_fuzz -fork=4 -ignore_crashes=1 -close_fd_mask=2 corpus/
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/fileio.h"
#include "sound/mp3decoder.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testhome::writeFile("sound/fuzz.mp3", std::string(reinterpret_cast<const char*>(data), size));
    std::FILE* file = openInDir("sound", "fuzz.mp3", "rb");
    if (!file) std::abort();
    static CMP3Decoder decoder;
    if (!decoder.attach(file, int32_t(size), "fuzz.mp3")) return 0;
    if (decoder.rate <= 0 || (decoder.channels != 1 && decoder.channels != 2)) std::abort();
    std::vector<int16_t> buffer(2500 * 2);
    int32_t total = 0;
    for (int32_t n; (n = decoder.read(buffer.data(), 2500)) > 0;) {
        if (n > 2500) std::abort();
        total += n;
    }
    if (decoder.seek(total / 2)) decoder.read(buffer.data(), 1000);
    if (decoder.countFrames() != total) std::abort();
    decoder.close();
    return 0;
}
