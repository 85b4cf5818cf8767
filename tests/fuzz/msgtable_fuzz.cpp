// msgtable_fuzz.cpp - fuzz target of the message table: each input is msglist.txt; it is loaded
// and every key it may hold is translated.
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/msgtable.h"
#include "tests/fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzz::putFile("msglist.txt", text);
    fuzz::runInput([&] {
        loadMessageTable("msglist.txt");
        for (const char* key : {"Press any key to continue...", "", "A", "\xFF",
                                "This CPU does not have an MMX unit."})
            if (std::strlen(translate(key)) >= MESSAGE_VALUE_SIZE) std::abort();
        // Every quoted text of the input as a key.
        for (size_t at = text.find('"'); at != std::string::npos;) {
            const size_t end = text.find('"', at + 1);
            if (end == std::string::npos) break;
            (void)translate(text.substr(at + 1, end - at - 1).c_str());
            at = text.find('"', end + 1);
        }
    });
    return 0;
}

// The sample folder's table.
std::vector<std::string> fuzzSeeds() { return {fuzz::sampleFile("msglist.txt")}; }
