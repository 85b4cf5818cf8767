// lzwpieces_fuzz.cpp - fuzz target of the LZW decoder fed in pieces. Input: one byte choosing
// the form (as lzw_fuzz.cpp), one byte choosing the piece sizes, then the stream. One decoder
// is fed the stream in pieces (the stream form called once per piece, then finish), and another
// in pieces through the buffer form into one buffer; both must give exactly the bytes of the
// whole stream decoded at once.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/fuzz/fuzzsupport.h"
#include "tests/fuzz/lzwforms.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CInput input(data, size);
    const lzwfuzz::SForm form = lzwfuzz::formOf(input.u8());
    const uint8_t pattern = uint8_t(input.u8() | 1);
    const std::string stream = input.rest();
    fuzz::runInput([&] {
        const std::vector<uint8_t> whole = lzwfuzz::decodeInPieces(form, stream, 0);
        if (lzwfuzz::decodeInPieces(form, stream, pattern) != whole) std::abort();
        if (lzwfuzz::decodeBufferInPieces(form, stream, pattern) != whole) std::abort();
    });
    return 0;
}

// The sample folder's cursor picture packed in both forms, cut into pieces of 1 to 8 bytes.
std::vector<std::string> fuzzSeeds() {
    std::vector<std::string> seeds;
    const std::string plain = fuzz::sampleFile("art/crsr1.raw").substr(0, 600);
    for (uint8_t selector : {0, 1})
        seeds.push_back(fuzz::COutput()
                            .u8(selector)
                            .u8(7)
                            .rest(lzwfuzz::pack(lzwfuzz::formOf(selector), plain))
                            .bytes());
    return seeds;
}
