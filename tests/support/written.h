// written.h - shared test support: what a function writes to a C library stream, as text (a
// file list, the debug allocator's usage report).
#pragma once

#include <cstdio>
#include <string>

namespace written {

// Calls write with a temporary stream and returns everything it wrote.
template <typename F>
std::string textOf(F write) {
    std::FILE* f = std::tmpfile();
    if (!f) return {};
    write(f);
    std::rewind(f);
    std::string s;
    for (int c; (c = std::fgetc(f)) != EOF;) s += char(c);
    std::fclose(f);
    return s;
}

} // namespace written
