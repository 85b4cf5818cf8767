// registry.cpp - the registry-like store of string values: one text file, system/registry.txt
// in the program folder. One value a line: key path, value name and text separated by tabs,
// with percent escapes for percent, tab, CR and newline ("%25", "%09", "%0D", "%0A"). Keys and
// value names are matched without regard to case. Writes go to a temporary file renamed over
// the store. A line the store cannot take back exactly as it would write it (fewer than two
// tabs, a bad escape, a NUL byte raw or escaped) is damaged: it is reported on standard error
// and skipped, so that no value is ever held cut short and written back that way.
#include "platform/hostalloc.h"
#include "platform/platform.h"

#include <cerrno>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

namespace plat {
namespace {

constexpr int ERROR_NOT_FOUND = 2;   // the code the host's store gives for a missing key/value

struct SEntry {
    HostString key, name, text;
};

HostString escape(const char* s) {
    HostString out;
    for (; s && *s; ++s) {
        switch (*s) {
        case '%': out += "%25"; break;
        case '\t': out += "%09"; break;
        case '\n': out += "%0A"; break;
        case '\r': out += "%0D"; break;
        default: out += *s; break;
        }
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool unescape(const char* s, size_t n, HostString& out) {
    out.clear();
    for (size_t i = 0; i < n; ++i) {
        if (s[i] == 0) return false; // a C string cannot hold it: never keep a cut value
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        if (i + 2 >= n) return false;
        int hi = hexDigit(s[i + 1]), lo = hexDigit(s[i + 2]);
        if (hi < 0 || lo < 0) return false;
        char c = char(hi * 16 + lo);
        if (c == 0) return false;
        out += c;
        i += 2;
    }
    return true;
}

HostString storePath() { return programFile("system/registry.txt"); }

// Reads the store; a missing file is an empty store. Damaged lines are reported and skipped.
void loadStore(const HostString& path, HostVector<SEntry>& entries) {
    entries.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return;
    HostString text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) text.append(buf, n);
    std::fclose(f);
    int lineNo = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == HostString::npos) end = text.size();
        size_t len = end - pos;
        if (len && text[pos + len - 1] == '\r') --len;
        const char* line = text.data() + pos;
        pos = end + 1;
        ++lineNo;
        if (len == 0) continue;
        const char* tab1 = static_cast<const char*>(std::memchr(line, '\t', len));
        const char* tab2 = tab1 ? static_cast<const char*>(
                                      std::memchr(tab1 + 1, '\t', len - size_t(tab1 + 1 - line)))
                                : nullptr;
        SEntry e;
        if (!tab2 || !unescape(line, size_t(tab1 - line), e.key) ||
            !unescape(tab1 + 1, size_t(tab2 - tab1 - 1), e.name) ||
            !unescape(tab2 + 1, len - size_t(tab2 + 1 - line), e.text)) {
            std::fprintf(stderr, "%s:%d: damaged line skipped\n", path.c_str(), lineNo);
            continue;
        }
        entries.push_back(std::move(e));
    }
}

SEntry* find(HostVector<SEntry>& entries, const char* key, const char* name) {
    for (SEntry& e : entries)
        if (strcasecmp(e.key.c_str(), key) == 0 && strcasecmp(e.name.c_str(), name) == 0) return &e;
    return nullptr;
}

} // namespace

int readValue(const char* keyPath, const char* valueName, char* out, int size) {
    if (out && size > 0) out[0] = 0;
    HostVector<SEntry> entries;
    loadStore(storePath(), entries);
    SEntry* e = find(entries, keyPath ? keyPath : "", valueName ? valueName : "");
    if (!e) return ERROR_NOT_FOUND;
    // A value longer than the buffer is cut at the buffer's size (the last byte ends it).
    if (out && size > 0) std::snprintf(out, size_t(size), "%s", e->text.c_str());
    return 0;
}

bool writeValue(const char* keyPath, const char* valueName, const char* text) {
    HostString folder = programFile("system");
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return false;
    HostString path = storePath();
    HostVector<SEntry> entries;
    loadStore(path, entries);
    const char* key = keyPath ? keyPath : "";
    const char* name = valueName ? valueName : "";
    if (SEntry* e = find(entries, key, name)) {
        e->text = text ? text : "";
    } else {
        entries.push_back(SEntry{key, name, text ? text : ""});
    }
    HostString temp = path + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    bool ok = true;
    for (const SEntry& e : entries) {
        HostString line = escape(e.key.c_str()) + "\t" + escape(e.name.c_str()) + "\t" +
                          escape(e.text.c_str()) + "\n";
        if (std::fwrite(line.data(), 1, line.size(), f) != line.size()) ok = false;
    }
    if (std::fflush(f) != 0) ok = false;
    if (std::fclose(f) != 0) ok = false;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

} // namespace plat
