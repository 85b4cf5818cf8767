// wildcard_test.cpp - the "*"/"?" pattern match against a table and a reference search.
#include "ui/wildcard.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

struct SCase {
    const char* pattern;
    const char* text;
    int caseSensitive;
    int expected;
};

const SCase kCases[] = {
    {"*.POD", "x.pod", 0, 1},
    {"*.POD", "x.pod", 1, 0},
    {"*.pod", "x.pod", 1, 1},
    {"*", "", 0, 1},
    {"", "", 0, 1},
    {"", "a", 0, 0},
    {"?", "", 0, 0},            // "?" never matches the end of the text
    {"?", "a", 0, 1},
    {"??", "a", 0, 0},
    {"a*", "a", 0, 1},
    {"*a", "banana", 0, 1},
    {"*an*an*", "banana", 0, 1},
    {"*an*an*an*", "banana", 0, 0},
    {"b*n?", "banana", 0, 1},
    {"ART\\*.RAW", "art\\door.raw", 0, 1},
    {"ART\\*.RAW", "art\\door.raws", 0, 0},
    {"ART\\D?OR.RAW", "ART\\DOOR.RAW", 1, 1},
    {"a**b", "ab", 0, 1},
    {"*?*", "", 0, 0},
    {"*?*", "x", 0, 1},
    {"[a]", "[A]", 0, 1},        // only ASCII letters fold; brackets are plain characters
    {"_", "_", 0, 1},
    {"\xC4", "\xE4", 0, 0},      // bytes above 127 are never folded
};

TEST(MatchWildcard, Table) {
    for (const SCase& c : kCases) {
        EXPECT_EQ(matchWildcard(c.pattern, c.text, c.caseSensitive), c.expected)
            << "pattern \"" << c.pattern << "\" text \"" << c.text << "\" case "
            << c.caseSensitive;
    }
}

TEST(MatchWildcard, NullCountsAsEmpty) {
    EXPECT_EQ(matchWildcard(nullptr, "", 0), 1);
    EXPECT_EQ(matchWildcard("*", nullptr, 0), 1);
    EXPECT_EQ(matchWildcard(nullptr, "a", 0), 0);
}

// The plain recursive search: "*" tries the rest of the pattern at every text position from
// the current one up to and including the end.
int reference(const char* p, const char* t, int cs) {
    if (*p == 0) return *t == 0;
    if (*p == '*') {
        for (const char* s = t;; ++s) {
            if (reference(p + 1, s, cs)) return 1;
            if (*s == 0) return 0;
        }
    }
    if (*t == 0) return 0;
    if (*p == '?') return reference(p + 1, t + 1, cs);
    char a = *p, b = *t;
    if (!cs) {
        if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = char(b - 'A' + 'a');
    }
    return a == b && reference(p + 1, t + 1, cs);
}

TEST(MatchWildcard, AgreesWithReferenceSearch) {
    std::mt19937 rng(12345);
    const char patternChars[] = "aAb*?";
    const char textChars[] = "aAbB";
    for (int i = 0; i < 20000; ++i) {
        std::string p, t;
        int pl = int(rng() % 7), tl = int(rng() % 8);
        for (int k = 0; k < pl; ++k) p += patternChars[rng() % 5];
        for (int k = 0; k < tl; ++k) t += textChars[rng() % 4];
        int cs = int(rng() % 2);
        ASSERT_EQ(matchWildcard(p.c_str(), t.c_str(), cs), reference(p.c_str(), t.c_str(), cs))
            << "pattern \"" << p << "\" text \"" << t << "\" case " << cs;
    }
}

TEST(MatchWildcard, ManyStarsStayFast) {
    // A pattern that makes the plain recursive search exponential.
    std::string pattern(30, '*');
    pattern += "b";
    std::string text(5000, 'a');
    EXPECT_EQ(matchWildcard(pattern.c_str(), text.c_str(), 0), 0);
}

} // namespace
