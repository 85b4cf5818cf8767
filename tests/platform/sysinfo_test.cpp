// sysinfo_test.cpp - memory figures (parsing, the GRIM_MEMORY override of the headless backend
// and the 32-bit clamp), user and computer names, and the registry-like store's file round trip.
#include "platform/platform.h"
#include "platform/sysinfo.h"
#include "tests/support/testhome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Saturation, not truncation, is what counts here: 0x100000000 and 64 GiB both have 32 zero low
// bits, so a plain cast would report no memory on a large machine. 0xFFFFFFFF is the largest
// figure reported exactly, and larger counts share it.
TEST(Memory, FiguresAreClampedToThirtyTwoBits) {
    struct SCase {
        uint64_t bytes;
        uint32_t figure;
    } cases[] = {{0, 0},
                 {62914560, 62914560},
                 {0xFFFFFFFEull, 0xFFFFFFFEu},
                 {0xFFFFFFFFull, 0xFFFFFFFFu},
                 {0x100000000ull, 0xFFFFFFFFu},
                 {64ull << 30, 0xFFFFFFFFu},
                 {~0ull, 0xFFFFFFFFu}};
    for (const SCase& c : cases) EXPECT_EQ(plat::clampMemoryFigure(c.bytes), c.figure) << c.bytes;
}

TEST(Memory, MemInfoGivesTotalAndCommittable) {
    uint64_t total = 0, commit = 0;
    ASSERT_TRUE(plat::parseMemInfo("MemTotal:       16384000 kB\n"
                                   "MemFree:         1000000 kB\n"
                                   "MemAvailable:    8000000 kB\n"
                                   "Buffers:          100000 kB\n"
                                   "SwapTotal:       2000000 kB\n"
                                   "SwapFree:        1500000 kB\n",
                                   &total, &commit));
    // The kB figures are units of 1024 bytes, so 16384000 kB is 16777216000 bytes, which already
    // needs the 64-bit output.
    EXPECT_EQ(total, 16384000ull * 1024);
    // With MemAvailable present, the committable figure is MemAvailable plus SwapFree: 9500000 kB.
    // MemFree, Buffers and SwapTotal do not enter the sum.
    EXPECT_EQ(commit, (8000000ull + 1500000ull) * 1024);
    EXPECT_EQ(plat::clampMemoryFigure(total), 0xFFFFFFFFu);

    // Older kernels: no MemAvailable; no swap at all.
    ASSERT_TRUE(plat::parseMemInfo("MemTotal: 65536 kB\nMemFree: 1000 kB\nBuffers: 200 kB\n"
                                   "Cached: 300 kB\n",
                                   &total, &commit));
    EXPECT_EQ(total, 65536ull * 1024);
    // Without MemAvailable the sum falls back to MemFree, Buffers and Cached, 1000 + 200 + 300 =
    // 1500 kB, and the absent swap lines count as zero rather than as a failure.
    EXPECT_EQ(commit, 1500ull * 1024);

    // MemTotal is required: an empty text, a text with another line alone and a null pointer are
    // refused.
    EXPECT_FALSE(plat::parseMemInfo("", &total, &commit));
    EXPECT_FALSE(plat::parseMemInfo("MemFree: 10 kB\n", &total, &commit));
    EXPECT_FALSE(plat::parseMemInfo(nullptr, &total, &commit));
}

// The accepted form is strict: decimal digits, one comma, decimal digits, with no sign, space,
// exponent or hex prefix. The largest 64-bit number passes and one more is refused instead of
// wrapping to 0.
TEST(Memory, OverrideIsTwoByteCountsSeparatedByAComma) {
    struct SCase {
        const char* text;
        bool valid;
        uint64_t total, free;
    } cases[] = {
        {"62914559,209715199", true, 62914559, 209715199},
        {"0,0", true, 0, 0},
        {"18446744073709551615,1", true, ~0ull, 1},
        {"18446744073709551616,1", false, 0, 0}, // beyond 64 bits
        {"", false, 0, 0},
        {"12", false, 0, 0},
        {"12,", false, 0, 0},
        {",12", false, 0, 0},
        {"12,34,56", false, 0, 0},
        {"12 ,34", false, 0, 0},
        {" 12,34", false, 0, 0},
        {"12,34 ", false, 0, 0},
        {"-12,34", false, 0, 0},
        {"12,+34", false, 0, 0},
        {"1e9,34", false, 0, 0},
        {"0x10,34", false, 0, 0},
    };
    for (const SCase& c : cases) {
        // Both outputs start at 7, so a refused text can be seen to leave them alone, and the
        // valid "0,0" can be seen to write its zeros.
        uint64_t total = 7, free = 7;
        EXPECT_EQ(plat::parseMemoryOverride(c.text, &total, &free), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(total, c.total) << c.text;
            EXPECT_EQ(free, c.free) << c.text;
        } else {
            EXPECT_EQ(total, 7u) << c.text;
            EXPECT_EQ(free, 7u) << c.text;
        }
    }
    // The null text has to be refused before the outputs are written, since those pointers are
    // null too.
    EXPECT_FALSE(plat::parseMemoryOverride(nullptr, nullptr, nullptr));
}

TEST(Memory, HeadlessTakesTheFiguresOfGrimMemory) {
    // The override belongs to the headless backend, so the figures below mean nothing under
    // another one.
    ASSERT_TRUE(plat::isHeadless());
    uint32_t hostTotal = 0, hostFree = 0;
    // The baseline is read with the variable removed, so a value set by whoever started the tests
    // cannot pass for the host's figures.
    unsetenv("GRIM_MEMORY");
    plat::memoryStatus(&hostTotal, &hostFree);

    uint32_t total = 0, free = 0;
    // The variable is changed between calls in one process and each call must follow it, so
    // memoryStatus cannot keep the first answer it found.
    setenv("GRIM_MEMORY", "62914559,209715199", 1);
    plat::memoryStatus(&total, &free);
    EXPECT_EQ(total, 62914559u);
    EXPECT_EQ(free, 209715199u);

    // Clamped like the host's figures.
    setenv("GRIM_MEMORY", "99999999999,4294967296", 1);
    // 99999999999 is far above the 32-bit limit and 4294967296 just one past it; both are valid
    // overrides and saturate.
    plat::memoryStatus(&total, &free);
    EXPECT_EQ(total, 0xFFFFFFFFu);
    EXPECT_EQ(free, 0xFFFFFFFFu);

    // A malformed value is ignored: the host's figures count.
    setenv("GRIM_MEMORY", "lots", 1);
    plat::memoryStatus(&total, &free);
    // The total is compared exactly, but free memory can change between two calls, so it is
    // checked for being non-zero only.
    EXPECT_EQ(total, hostTotal);
    EXPECT_GT(free, 0u);
    // The environment is shared by the whole process, so the variable must not stay behind for
    // later tests.
    unsetenv("GRIM_MEMORY");
}

TEST(Memory, TheHostAnswers) {
    uint32_t total = 0, commit = 0;
    plat::memoryStatus(&total, &commit);
    EXPECT_GT(total, 0u);
    EXPECT_GT(commit, 0u);
}

TEST(Names, LoginAndHostName) {
    char user[256] = "", host[256] = "";
    EXPECT_GT(plat::userName(user, sizeof(user)), 0);
    char expected[256] = "";
    // The size passed is one short of the buffer, so the last byte stays zero and ends the string
    // even if a long name is cut without a terminator.
    gethostname(expected, sizeof(expected) - 1);
    // The result is the name's length without its terminator.
    EXPECT_EQ(plat::computerName(host, sizeof(host)), int(std::string(expected).size()));
    EXPECT_STREQ(host, expected);
    // Three bytes leave room for two characters and the terminator, so a longer host name must be
    // cut, and the returned length may not exceed 2.
    char small[3] = "xx";
    EXPECT_LE(plat::computerName(small, sizeof(small)), 2);
    EXPECT_EQ(small[2], 0);
    EXPECT_EQ(plat::userName(nullptr, 0), 0);
}

// Each test gets a program folder of its own, so the store starts without a file and leaves
// nothing to the next test.
class Store : public ::testing::Test {
protected:
    // The folder is the process's own: the fixture puts the one it found back for the tests after.
    void SetUp() override {
        // This must come before the override, or TearDown would put the temporary folder back
        // instead of the earlier one.
        mBefore = plat::programFolder();
        plat::overrideProgramFolder(mFolder.path().c_str());
    }
    void TearDown() override { plat::overrideProgramFolder(mBefore.c_str()); }
    testhome::CTempFolder mFolder;
    std::string mBefore;
};

TEST_F(Store, RoundTripThroughTheFile) {
    const char* key = "SOFTWARE\\Matrox\\PowerDesk\\Current Settings";
    char out[64] = "junk";
    // readValue returns 0 on success. A failed read also empties the buffer, so "junk" must be
    // gone.
    EXPECT_NE(plat::readValue(key, "Flip on VBlank", out, sizeof(out)), 0);   // no store yet
    EXPECT_STREQ(out, "");
    ASSERT_TRUE(plat::writeValue(key, "Flip on VBlank", "0"));
    // The name holds the column separator and the value holds line ends and the escape sign, so
    // the file format survives only if these are escaped.
    ASSERT_TRUE(plat::writeValue(key, "Odd\tname", "line1\nline2\\ \r 100% end"));
    ASSERT_TRUE(plat::writeValue("Other", "Flip on VBlank", ""));
    // Names match without regard to case, so this replaces the "0" written first; the file text
    // below shows that the first spelling is kept.
    ASSERT_TRUE(plat::writeValue(key, "flip ON vblank", "1"));   // the same value, another case

    EXPECT_EQ(plat::readValue(key, "Flip on VBlank", out, sizeof(out)), 0);
    EXPECT_STREQ(out, "1");
    EXPECT_EQ(plat::readValue("software\\matrox\\powerdesk\\current settings", "Odd\tname", out,
                              sizeof(out)),
              0);
    EXPECT_STREQ(out, "line1\nline2\\ \r 100% end");
    EXPECT_EQ(plat::readValue("Other", "Flip on VBlank", out, sizeof(out)), 0);
    // An empty value exists and reads with success, unlike the missing name and key that follow.
    EXPECT_STREQ(out, "");
    EXPECT_NE(plat::readValue("Other", "missing", out, sizeof(out)), 0);
    EXPECT_NE(plat::readValue("Missing", "Flip on VBlank", out, sizeof(out)), 0);

    // A value longer than the buffer is cut to fit.
    char tiny[4];
    // Cutting is not a failure: the result is still 0, with three characters and the terminator in
    // the four bytes.
    EXPECT_EQ(plat::readValue(key, "Odd\tname", tiny, sizeof(tiny)), 0);
    EXPECT_STREQ(tiny, "lin");

    // The file is plain text, one value a line.
    std::string text = testhome::readFile(mFolder.file("system/registry.txt"));
    // The columns are key, name and value, separated by tabs. Tab, newline, carriage return and
    // percent become %09, %0A, %0D and %25, while backslashes stay as they are.
    EXPECT_EQ(text, std::string(key) + "\tFlip on VBlank\t1\n" + key +
                        "\tOdd%09name\tline1%0Aline2\\ %0D 100%25 end\nOther\tFlip on VBlank\t\n");
}

TEST_F(Store, DamagedLinesAreSkipped) {
    mkdir(mFolder.file("system").c_str(), 0777);
    // The lines cover missing columns, a good line ending in CR LF, an escape that is not hex, an
    // escape cut short and an escaped NUL.
    testhome::writeFile(
        mFolder.file("system/registry.txt"),
        "no tabs here\nK\tV\tgood\r\nK\tbad%zz\tx\nK\tW\ttrailing%0\nK\tY\tnul%00\n");
    char out[32];
    EXPECT_EQ(plat::readValue("K", "V", out, sizeof(out)), 0);
    EXPECT_STREQ(out, "good");
    EXPECT_NE(plat::readValue("K", "W", out, sizeof(out)), 0);
    ASSERT_TRUE(plat::writeValue("K", "X", "new"));
    // A write rewrites the file from the lines that could be read, so the damaged ones disappear
    // and the good line loses its carriage return.
    EXPECT_EQ(testhome::readFile(mFolder.file("system/registry.txt")), "K\tV\tgood\nK\tX\tnew\n");
}

// A line holding a NUL (raw, or escaped as %00) cannot be written back whole: it is refused like
// every damaged line, reported on standard error with its line number, and a later write never
// leaves a value cut at the NUL.
TEST_F(Store, LinesHoldingANulAreRefusedNeverCut) {
    mkdir(mFolder.file("system").c_str(), 0777);
    const std::string store = std::string("K\tV\tgood\n") + "K\tZ\tab" + '\0' + "cd\n" + "K\tN" +
                              '\0' + "x\tvalue\n" + "K\tE\tab%00cd\n";
    testhome::writeFile(mFolder.file("system/registry.txt"), store);
    // The reads run in a child process so its standard error can be inspected. Its exit code from
    // 2 to 6 tells which check failed, as the test's own expectations are made in the parent.
    const testhome::SChildRun run = testhome::runForked([] {
        char out[32] = "junk";
        if (plat::readValue("K", "Z", out, sizeof(out)) == 0) return 2;
        if (plat::readValue("K", "N", out, sizeof(out)) == 0) return 3;
        if (plat::readValue("K", "E", out, sizeof(out)) == 0) return 4;
        if (plat::readValue("K", "V", out, sizeof(out)) != 0 || std::strcmp(out, "good") != 0)
            return 5;
        return plat::writeValue("K", "X", "new") ? 0 : 6;
    });
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (int line : {2, 3, 4})
        EXPECT_NE(run.err.find("registry.txt:" + std::to_string(line) + ": damaged line skipped"),
                  std::string::npos)
            << line << run.err;
    const std::string text = testhome::readFile(mFolder.file("system/registry.txt"));
    EXPECT_EQ(text.find("K\tZ\tab\n"), std::string::npos) << text;
    EXPECT_EQ(text, "K\tV\tgood\nK\tX\tnew\n");
}

TEST_F(Store, UnwritableStoreFails) {
    // A plain file in the folder's place makes the write fail whatever the user's rights, which a
    // read-only folder would not do for root.
    testhome::writeFile(mFolder.file("system"), "a file where the folder should be");
    EXPECT_FALSE(plat::writeValue("K", "V", "x"));
}

} // namespace
