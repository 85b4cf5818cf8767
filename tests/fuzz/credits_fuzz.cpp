// credits_fuzz.cpp - fuzz target of the credits reader: the input is data\credits.txt. Every line
// read must hold at most 255 characters with its NUL, take one of the two colours, and no more
// than 1024 lines may be read.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/stats.h"
#include "tests/fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::putFile("data/credits.txt", std::string(reinterpret_cast<const char*>(data), size));
    fuzz::runInput([] {
        CreditLines lines;
        if (!readCreditLines(lines)) std::abort(); // the file is there
        if (lines.size() > size_t(MAX_CREDIT_LINES)) std::abort();
        for (const auto& line : lines) {
            if (std::memchr(line->text, 0, sizeof line->text) == nullptr) std::abort();
            if (line->colour != CREDIT_COLOUR && line->colour != CREDIT_BOLD_COLOUR) std::abort();
        }
    });
    return 0;
}

std::vector<std::string> fuzzSeeds() { return {fuzz::sampleFile("data/credits.txt")}; }
