// checkout_replay_test.cpp - replays corpora of damaged version-control files: checkout.txt
// through the check-out list's parse and history files through the version reader. Long parts,
// lost separators and numbers that do not fit must give a refusal, never a crash or an entry
// that does not fit its fields.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "editors/files/checkoutlist.h"
#include "foundation/strutil.h"
#include "tests/support/testhome.h"
#include "tests/support/textdamage.h"

// Feeds damaged copies of two good texts, and tables of hand-picked lines, to
// CCheckOutList::parseQuietly, highestHistoryVersion and parseHistoryLine. The two replay tests
// check only rules that hold for whatever the damage produced, then require that the corpus gave
// both accepted and refused copies, so neither path goes unexercised. Exact answers are pinned by
// the fixed cases. Each stream from textdamage::streamOf is closed by the test that opened it.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

const std::string GOOD_LIST = "data\\a.txt = ann\nLEVELS.POD = bob\r\n  art\\door.raw=carol  \n\n";
const std::string GOOD_HISTORY = "   1: 1999/07/04 13:05:09 \"ann\"\n"
                                 "   2: 1999/07/05 08:00:00 \"bob\"\r\n"
                                 "  10: 2024/01/01 00:00:00 \"ann\"\n";

TEST(CheckOutReplay, DamagedListsParseIntoFittingEntriesOrAreRefused) {
    // The length 9 is spelled out because the last character of the set is a NUL, where a
    // string_view built from the plain literal would end.
    const textdamage::SDamage damage = {
        std::string_view("=\n\r \t\\x\"\0", 9), 5, 8, 400, 'x', true};
    const auto inputs = textdamage::damagedCopies(GOOD_LIST, damage, 500, 1124);
    int refused = 0;
    for (size_t i = 0; i < inputs.size(); ++i) {
        std::FILE* in = textdamage::streamOf(inputs[i]);
        ASSERT_NE(in, nullptr);
        CCheckOutList list;
        SCheckOutEntry duplicate = {};
        const ECheckOutParse result = list.parseQuietly(in, &duplicate);
        std::fclose(in);
        if (result != eParseDone) {
            ++refused;
            EXPECT_TRUE(result == eParseCorrupt || result == eParseDuplicate) << i;
            continue;
        }
        // Only an accepted list has its entries examined. Each name and user must be non-empty and
        // end inside its array, and find must lead back to the same index, which fails for one of
        // two entries that share a name.
        for (int e = 0; e < list.getCount(); ++e) {
            const SCheckOutEntry& entry = list.get(e);
            EXPECT_GT(std::strlen(entry.file), 0u) << i;
            EXPECT_LT(std::strlen(entry.file), sizeof entry.file) << i;
            EXPECT_GT(std::strlen(entry.user), 0u) << i;
            EXPECT_LT(std::strlen(entry.user), sizeof entry.user) << i;
            EXPECT_EQ(list.find(entry.file), e) << i;
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_LT(refused, int(inputs.size()));
}

TEST(CheckOutReplay, DamagedHistoriesGiveAVersionOrAReadError) {
    const textdamage::SDamage damage = {
        std::string_view("0123456789-+:/\" \n\0", 18), 4, 6, 300, '9', true};
    const auto inputs = textdamage::damagedCopies(GOOD_HISTORY, damage, 500, 1125);
    int errors = 0;
    for (size_t i = 0; i < inputs.size(); ++i) {
        std::FILE* in = textdamage::streamOf(inputs[i]);
        ASSERT_NE(in, nullptr);
        const int32_t version = highestHistoryVersion(in);
        std::fclose(in);
        // -1 is the reader's error value, so anything lower is wrong whatever the damage did.
        EXPECT_GE(version, -1) << i;
        errors += version == -1;
    }
    EXPECT_GT(errors, 0);
    EXPECT_LT(errors, int(inputs.size()));

    // The cases named by the format.
    SHistoryRecord record;
    EXPECT_TRUE(parseHistoryLine("   3: 1999/07/04 13:05:09 \"ann\"", &record));
    EXPECT_EQ(record.version, 3);
    EXPECT_STREQ(record.user, "ann");
    EXPECT_TRUE(parseHistoryLine("4:1999 / 7 / 4 1 : 2 : 3 \"a b\"", &record));
    // The colon must follow the number directly, though the line above shows blanks accepted
    // around the later separators.
    EXPECT_FALSE(parseHistoryLine("4 : 1999/07/04 13:05:09 \"ann\"", &record)); // "%d:"
    // The number exceeds 2147483647, so it has to be refused rather than wrapped into some other
    // version.
    EXPECT_FALSE(parseHistoryLine("99999999999: 1999/07/04 13:05:09 \"ann\"", &record));
    EXPECT_FALSE(parseHistoryLine("1: 1999/07/04 13:05:09 \"\"", &record));
    // The user's limit from both sides: 100 characters are refused, 99 are accepted.
    EXPECT_FALSE(parseHistoryLine(
        ("1: 1999/07/04 13:05:09 \"" + std::string(100, 'u') + "\"").c_str(), &record));
    EXPECT_TRUE(parseHistoryLine(
        ("1: 1999/07/04 13:05:09 \"" + std::string(99, 'u') + "\"").c_str(), &record));
}

TEST(CheckOutReplay, TheListsFieldLimits) {
    // The table brackets each limit: names of 259 characters pass and 260 fail, users of 99 pass
    // and 100 fail. "a" and "A" count as the same file, and a second "=" is no error.
    struct SCase {
        std::string text;
        ECheckOutParse result;
    } const cases[] = {
        {"a = b\n", eParseDone},
        {std::string(259, 'f') + " = u\n", eParseDone},
        {std::string(260, 'f') + " = u\n", eParseCorrupt},
        {"f = " + std::string(99, 'u') + "\n", eParseDone},
        {"f = " + std::string(100, 'u') + "\n", eParseCorrupt},
        {"no separator\n", eParseCorrupt},
        {" = user\n", eParseCorrupt},
        {"file =   \n", eParseCorrupt},
        {"a = b\nA = c\n", eParseDuplicate},
        {"a = b = c\n", eParseDone},
    };
    for (const SCase& c : cases) {
        std::FILE* in = textdamage::streamOf(c.text);
        CCheckOutList list;
        // The duplicate case also runs with a null pointer, so a caller may decline to receive the
        // duplicate entry.
        EXPECT_EQ(list.parseQuietly(in, nullptr), c.result) << c.text;
        std::fclose(in);
    }
}

} // namespace
