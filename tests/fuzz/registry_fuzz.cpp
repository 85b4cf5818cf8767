// registry_fuzz.cpp - fuzz target of the registry-like store: each input is
// system\registry.txt. A value is read, one is written, and the written one must read back;
// every other value that read before the write must read the same after it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "platform/platform.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

constexpr const char* KEY = "SOFTWARE\\Matrox\\PowerDesk\\Current Settings";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzz::putFile("system/registry.txt", text);
    fuzz::runInput([&] {
        // The key and value of each line that has two tabs, as a reader would ask for them.
        std::vector<std::pair<std::string, std::string>> asked = {{KEY, "Flip on VBlank"}};
        for (size_t at = 0; at < text.size() && asked.size() < 8;) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(at, end - at);
            const size_t tab1 = line.find('\t'), tab2 = line.find('\t', tab1 + 1);
            if (tab1 != std::string::npos && tab2 != std::string::npos)
                asked.push_back({line.substr(0, tab1), line.substr(tab1 + 1, tab2 - tab1 - 1)});
            at = end + 1;
        }
        std::vector<std::string> before;
        char out[512];
        for (const auto& [key, name] : asked)
            before.push_back(plat::readValue(key.c_str(), name.c_str(), out, sizeof out) == 0
                                 ? std::string(out)
                                 : std::string("\x01missing"));
        if (!plat::writeValue(KEY, "Written", "fuzz\t100%\nvalue")) return;
        if (plat::readValue(KEY, "Written", out, sizeof out) != 0 ||
            std::strcmp(out, "fuzz\t100%\nvalue") != 0)
            std::abort();
        for (size_t i = 0; i < asked.size(); ++i) {
            if (asked[i].first == KEY && strcasecmp(asked[i].second.c_str(), "Written") == 0)
                continue;
            const std::string after = plat::readValue(asked[i].first.c_str(),
                                                      asked[i].second.c_str(), out, sizeof out) == 0
                                          ? std::string(out)
                                          : std::string("\x01missing");
            if (after != before[i]) std::abort();
        }
    });
    return 0;
}

// A store as start-up leaves it, and one with escapes (the sample folder has no store).
std::vector<std::string> fuzzSeeds() {
    return {std::string(KEY) + "\tFlip on VBlank\t0\n",
            std::string(KEY) + "\tOdd%09name\tline1%0Aline2\\ %0D 100%25 end\nOther\tV\t\n"};
}
