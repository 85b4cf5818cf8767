// codec_fuzz.cpp - fuzz target of the byte-stream codec (the copying base of every codec).
// Input: a 16-bit output capacity, a 16-bit input count, then the bytes. They go through the
// buffer, stream and file forms, which must copy exactly what the count and the capacity let
// through (the file form: everything).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/bytestream.h"
#include "foundation/codec.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/support/testhome.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CInput input(data, size);
    const int32_t capacity = input.u16(), count = input.u16();
    const std::string bytes = input.rest();
    fuzz::putFile("codec.in", bytes);
    fuzz::runInput([&] {
        CCodec codec;
        codec.reset();
        const uint8_t* in = reinterpret_cast<const uint8_t*>(bytes.data());
        const int32_t length = int32_t(bytes.size());
        const size_t copied = size_t(std::min(capacity, std::min(count, length)));
        std::vector<uint8_t> out(size_t(capacity) + 1, 0xEE);

        int32_t left = std::min(count, length), room = capacity;
        const int result = codec.processBufferToBuffer(in, left, out.data(), room, 1);
        if (result != (std::min(count, length) <= capacity ? 1 : 0)) std::abort();
        if (room != capacity - int32_t(copied) || out[size_t(capacity)] != 0xEE) std::abort();
        if (std::memcmp(out.data(), in, copied) != 0) std::abort();

        CMemoryInStream stream(in, length);
        left = count;
        room = capacity;
        codec.processStreamToBuffer(stream, left, out.data(), room, 0);
        if (room != capacity - int32_t(copied) || std::memcmp(out.data(), in, copied) != 0)
            std::abort();

        if (!codec.processFile("codec.in", "codec.out")) std::abort();
        if (testhome::readFile("codec.out") != bytes) std::abort();
        int32_t tail = capacity;
        if (!codec.finishToBuffer(out.data(), tail) || tail != capacity) std::abort();
    });
    return 0;
}

// The sample folder's palette through a room of every size class.
std::vector<std::string> fuzzSeeds() {
    const std::string act = fuzz::sampleFile("art/vga.act");
    return {fuzz::COutput().u16(1024).u16(768).rest(act).bytes(),
            fuzz::COutput().u16(100).u16(768).rest(act).bytes(),
            fuzz::COutput().u16(768).u16(10).rest(act).bytes()};
}
