// readstop_test.cpp - a reader's refusal: fatal outside tryReading, with its text and the pending
// reason; inside it, the report returned to the caller, the reason forgotten and what the
// reader held released; every other fatal stop stays fatal there.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/readstop.h"
#include "tests/support/fatalchild.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

using testing::HasSubstr;

// A reader of one file that refuses it after opening it.
void refusingReader(const char* name) {
    CFailReasonFile reading("data", name);
    CReadFile file(openInDir("data", name, "rb"));
    if (!file.get()) READ_STOP("Can't open %s", name);
    failReason("line 2: the count %d", -1);
    READ_STOP("Bad file\ndata\\%s", name);
}

TEST(ReadStop, InsideTryReadingTheReportReturnsAndTheCallerGoesOn) {
    testhome::writeFile("data/a.txt", "x\n");
    const struct {
        const char* name;
        const char* report;
    } cases[] = {
        {"a.txt", "Bad file\ndata\\a.txt\n\ndata\\a.txt: line 2: the count -1"},
        {"missing.txt", "Can't open missing.txt"},
    };
    for (const auto& c : cases) {
        std::string report;
        bool after = false;
        EXPECT_FALSE(tryReading(
            [&] {
                refusingReader(c.name);
                after = true;
            },
            &report));
        EXPECT_FALSE(after);
        EXPECT_THAT(report, HasSubstr(c.report)) << c.name;
        EXPECT_STREQ(pendingFailReason(), "");
    }
    // A body that ends normally; nested calls each take their own refusal.
    std::string outer, inner;
    EXPECT_TRUE(tryReading(
        [&] { EXPECT_FALSE(tryReading([] { refusingReader("a.txt"); }, &inner)); }, &outer));
    EXPECT_THAT(inner, HasSubstr("Bad file"));
    EXPECT_EQ(outer, "");
}

TEST(ReadStop, OutsideTryReadingItIsTheFatalStop) {
    testhome::writeFile("data/a.txt", "x\n");
    const std::string text = testhome::fatalTextOf([] { refusingReader("a.txt"); });
    EXPECT_THAT(text, HasSubstr("data\\a.txt: line 2: the count -1\n"));
    EXPECT_THAT(text, HasSubstr("Bad file\ndata\\a.txt"));
    // After a report, a refusal outside is fatal again.
    EXPECT_THAT(testhome::fatalTextOf([] {
                    tryReading([] { refusingReader("a.txt"); }, nullptr);
                    refusingReader("a.txt");
                }),
                HasSubstr("Bad file"));
}

TEST(ReadStop, OtherFatalStopsStayFatalInsideTryReading) {
    EXPECT_THAT(testhome::fatalTextOf([] { tryReading([] { GTFO("Out of memory"); }, nullptr); }),
                HasSubstr("Out of memory"));
}

} // namespace
