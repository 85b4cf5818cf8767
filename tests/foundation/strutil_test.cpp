// strutil_test.cpp - the string helpers: folded compares, bounded copies and the wildcard match,
// each against a table.
#include "foundation/strutil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

int sign(int v) { return (v > 0) - (v < 0); }

TEST(StrUtil, FoldedCompares) {
    struct SCase {
        const char* a;
        const char* b;
        int order;   // sign of compareFolded(a, b)
    };
    const SCase cases[] = {
        {"", "", 0},
        {"ART\\DOOR.RAW", "art\\door.raw", 0},
        {"Zz", "zZ", 0},
        {"ab", "ABC", -1},          // a text sorts before its continuations
        {"abc", "AB", 1},
        {"9", "_", -1},             // "_" sorts between the digits and the letters
        {"_", "A", -1},
        {"_", "a", -1},
        {"[", "a", -1},             // "[" lies between upper and lower case: folding decides
        {"@", "`", -1},             // neighbours of the letters are not folded
        {"\xC4", "\xE4", -1},       // bytes above 127 stand for themselves
        {"\xE4", "a", 1},           // and compare as unsigned values
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(sign(compareFolded(c.a, c.b)), c.order);
        EXPECT_EQ(sign(compareFolded(c.b, c.a)), -c.order);
        EXPECT_EQ(equalFolded(c.a, c.b), c.order == 0);
    }
    // The result is the difference of the first folded bytes that differ.
    EXPECT_EQ(compareFolded("AB", "aD"), 'b' - 'd');
    EXPECT_EQ(compareFolded("a", ""), 'a');
}

TEST(StrUtil, SingleBytesAndUpperCasing) {
    for (int c = 0; c < 256; ++c) {
        const bool upper = c >= 'A' && c <= 'Z', lower = c >= 'a' && c <= 'z';
        EXPECT_EQ(foldAscii((unsigned char)c), upper ? c + 32 : c) << c;
        EXPECT_EQ(upperAscii((unsigned char)c), lower ? c - 32 : c) << c;
    }
    char text[] = "art\\Door_1.raw \xE4z";
    upperAsciiInPlace(text);
    EXPECT_STREQ(text, "ART\\DOOR_1.RAW \xE4Z");
}

TEST(StrUtil, BoundedCopies) {
    struct SCase {
        const char* text;     // null: a null text
        size_t length;        // copyStringN's length; SIZE_MAX: copyString
        size_t size;
        const char* out;
        bool fits;
    };
    const SCase cases[] = {
        {"door", SIZE_MAX, 8, "door", true},
        {"door", SIZE_MAX, 5, "door", true},    // exactly room for the NUL
        {"door", SIZE_MAX, 4, "doo", false},
        {"door", SIZE_MAX, 1, "", false},
        {"", SIZE_MAX, 1, "", true},
        {nullptr, SIZE_MAX, 4, "", true},
        {"door", 2, 8, "do", true},             // a part of a longer text
        {"do\0or", 5, 8, "do", true},           // a field ends at its NUL
        {"doorway", 7, 5, "door", false},
        {"door", 0, 3, "", true},
        {nullptr, 0, 3, "", true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.text ? c.text : "(null)") + " size " + std::to_string(c.size));
        char out[16];
        std::memset(out, 'x', sizeof out);
        const bool fits = c.length == SIZE_MAX ? copyString(out, c.size, c.text)
                                               : copyStringN(out, c.size, c.text, c.length);
        EXPECT_EQ(fits, c.fits);
        EXPECT_STREQ(out, c.out);
        EXPECT_EQ(out[c.size], 'x') << "wrote past the buffer";
    }
    // Size 0 writes nothing at all.
    char untouched = 'x';
    EXPECT_FALSE(copyString(&untouched, 0, ""));
    EXPECT_EQ(untouched, 'x');
}

TEST(StrUtil, WildcardMatch) {
    struct SCase {
        const char* pattern;
        const char* text;
        bool caseSensitive;
        bool match;
    };
    const SCase cases[] = {
        {"*.POD", "x.pod", false, true},
        {"*.POD", "x.pod", true, false},
        {"*", "", false, true},
        {"", "", false, true},
        {"", "a", false, false},
        {"?", "", false, false},       // "?" never matches the end of the text
        {"??", "ab", false, true},
        {"*an*an*", "banana", false, true},
        {"*an*an*an*", "banana", false, false},
        {"a**b", "ab", false, true},
        {"ART\\*.RAW", "art\\door.raws", false, false},
        {"*.*", "noext", false, false},   // no directory-search extras: a dot must be there
        {"[a]", "[A]", false, true},
        {"\xC4", "\xE4", false, false},
        {nullptr, "", false, true},
        {"*", nullptr, false, true},
        {nullptr, "a", false, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.pattern ? c.pattern : "(null)") + " ~ " +
                     (c.text ? c.text : "(null)"));
        EXPECT_EQ(wildcardMatch(c.pattern, c.text, c.caseSensitive), c.match);
    }
}

} // namespace
