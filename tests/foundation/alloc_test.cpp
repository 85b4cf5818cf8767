// alloc_test.cpp - the debug allocator and open-file tracker: blocks, guards, the live list,
// the usage dump, threads, the fatal misuse reports and the exit report to memdbg.txt.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "foundation/debugmem.h"
#include "foundation/memusage.h"
#include "tests/support/testhome.h"

// Checks the allocator mostly by comparison: a test takes a usage() snapshot, allocates and frees,
// and compares a second snapshot with the first, so blocks already live in the process do not
// matter. CHECK_HEAP() in between makes the allocator verify its guards. The DEBUG_ macros serve
// where the call site is of no interest; where a report's text is checked, the functions behind
// them are called with made-up file names and lines. Misuse ends the process, so those cases run
// in a child, and the parent then reads gtfo.txt and memdbg.txt from the program folder.
GRIM_TEST_PROGRAM_FOLDER();

namespace fs = std::filesystem;
using testhome::exists;
using testhome::hostFile;
using testhome::readFile;

namespace {

// Live blocks and bytes as the usage dump reports them.
struct SUsage {
    // The -1 stays when the dump has no readable total line, so a failed parse cannot pass for an
    // empty heap.
    long blocks = -1;
    long long bytes = -1;
    std::string text;
};

// Gets the figures by parsing the printed dump, so every test using it also depends on the wording
// of the "Total" line. The whole text is kept for tests that look at the block lines.
SUsage usage() {
    char* buffer = nullptr;
    size_t length = 0;
    std::FILE* out = open_memstream(&buffer, &length);
    dumpMemoryUsage(out);
    // The stream must be closed before the buffer is read: open_memstream only guarantees the
    // pointer and length after a flush or close.
    std::fclose(out);
    SUsage u;
    u.text.assign(buffer, length);
    // open_memstream takes this buffer from the C library's malloc, so it goes back through
    // std::free and not through the tracked DEBUG_FREE.
    std::free(buffer);
    // Searches from the end because the total follows the block lines, where a file name could
    // hold the same word.
    size_t at = u.text.rfind("Total ");
    if (at != std::string::npos)
        std::sscanf(u.text.c_str() + at, "Total %ld blocks, %lld bytes", &u.blocks, &u.bytes);
    return u;
}

TEST(AllocBlocks, ZeroBytesAndOverflowingSizesGiveNullAndNoBlock) {
    SUsage before = usage();
    EXPECT_EQ(DEBUG_MALLOC(0), nullptr);
    EXPECT_EQ(DEBUG_MALLOC(SIZE_MAX), nullptr);
    // This size fits in size_t by itself but leaves only 40 bytes before the sum wraps, so the
    // room for the allocator's own data must be part of the overflow check.
    EXPECT_EQ(DEBUG_MALLOC(SIZE_MAX - 40), nullptr);
    EXPECT_EQ(DEBUG_CALLOC(SIZE_MAX / 2 + 1, 2), nullptr); // the product overflows
    EXPECT_EQ(DEBUG_CALLOC(0, 16), nullptr);
    EXPECT_EQ(usage().blocks, before.blocks);
}

// Covers the sizes 1 to 64, so each remainder modulo 16 occurs four times. All blocks stay live
// until the heap check, and each is filled to its last byte, so a guard placed inside the user's
// bytes would be found damaged.
TEST(AllocBlocks, UserBlocksAreSixteenByteAlignedAndWritable) {
    void* blocks[64];
    for (size_t i = 0; i < 64; ++i) {
        blocks[i] = DEBUG_MALLOC(i + 1);
        ASSERT_NE(blocks[i], nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[i]) % 16, 0u) << "size " << i + 1;
        std::memset(blocks[i], 0xAB, i + 1);
    }
    CHECK_HEAP();
    for (void* p : blocks) DEBUG_FREE(p);
}

TEST(AllocBlocks, CallocZeroes) {
    auto* p = static_cast<unsigned char*>(DEBUG_CALLOC(100, 3));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(p[i], 0) << i;
    DEBUG_FREE(p);
}

// The site is shortened for the dump: folders go with either kind of slash, the extension goes,
// and the name is cut to 19 characters, as in "second_file_with_a_". A null file name prints as
// "(unknown)".
TEST(AllocBlocks, DumpListsNewestBlockFirstWithItsSite) {
    SUsage before = usage();
    void* a = debugMalloc(10, "..\\shape\\first.cpp", 11);
    void* b = debugMalloc(20, "/src/engine/second_file_with_a_long_name.cpp", 22);
    void* c = debugMalloc(30, nullptr, 33);
    SUsage now = usage();
    EXPECT_EQ(now.blocks, before.blocks + 3);
    // The total counts the bytes asked for, 10 + 20 + 30, without guards or bookkeeping.
    EXPECT_EQ(now.bytes, before.bytes + 60);
    // rfind with position 0 can only match at the start of the text, so this is a "starts with"
    // test: the three new blocks must come before any older ones.
    EXPECT_EQ(now.text.rfind("================================\nmemory usage summary\n"
                             "================================\n"
                             "30 bytes, (unknown) line 33\n"
                             "20 bytes, second_file_with_a_ line 22\n"
                             "10 bytes, first line 11\n",
                             0),
              0u)
        << now.text;
    EXPECT_NE(now.text.find("--------------------------------\nTotal "), std::string::npos);
    // Frees the middle block first, then the oldest and the newest of the three, so unlinking is
    // tried at different places in the list.
    DEBUG_FREE(b);
    DEBUG_FREE(a);
    DEBUG_FREE(c);
    EXPECT_EQ(usage().blocks, before.blocks);
}

// Only the operatorNew block may show in the totals: one block and 16 bytes, with nothing for the
// 48 host bytes. operatorDelete must therefore tell the two kinds apart from the pointer alone.
TEST(AllocBlocks, HostBlocksStayOutOfTheListAndDeleteFreesBothKinds) {
    SUsage before = usage();
    auto* host = static_cast<unsigned char*>(hostNew(48));
    void* tracked = operatorNew(16);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(host) % 16, 0u);
    std::memset(host, 0xAB, 48);
    EXPECT_EQ(hostNew(0), nullptr);
    EXPECT_EQ(hostNew(SIZE_MAX - 8), nullptr);
    SUsage now = usage();
    EXPECT_EQ(now.blocks, before.blocks + 1);
    EXPECT_EQ(now.bytes, before.bytes + 16);
    CHECK_HEAP();
    operatorDelete(host);
    operatorDelete(tracked);
    EXPECT_EQ(usage().blocks, before.blocks);
}

// Live and peak bytes follow allocation, growth, shrinking, freeing and the release of what an
// input left behind; a reset starts the peak at what is live.
TEST(AllocBlocks, LiveAndPeakBytesFollowEveryBlock) {
    // Everything below is relative to this value, since other code in the process may hold tracked
    // blocks.
    const size_t base = debugUsage().liveBytes;
    resetDebugPeak();
    EXPECT_EQ(debugUsage().peakBytes, base);
    void* a = DEBUG_MALLOC(1000);
    void* b = DEBUG_CALLOC(10, 30);
    // 1000 from the first block and 10 * 30 from the second.
    EXPECT_EQ(debugUsage().liveBytes, base + 1300);
    a = DEBUG_REALLOC(a, 5000);
    EXPECT_EQ(debugUsage().liveBytes, base + 5300);
    a = DEBUG_REALLOC(a, 100);
    EXPECT_EQ(debugUsage().liveBytes, base + 400);
    // The peak is 5000 + 300. Old and new block are not counted together while a reallocation
    // moves the bytes; that would have given 6300.
    EXPECT_EQ(debugUsage().peakBytes, base + 5300);
    DEBUG_FREE(b);
    resetDebugPeak();
    // With the 300 bytes freed only the shrunken block of 100 is live, and the reset brings the
    // peak down to it.
    EXPECT_EQ(debugUsage().peakBytes, base + 100);
    const SDebugMark mark = debugMark();
    (void)DEBUG_MALLOC(700);
    debugReleaseSince(mark);
    EXPECT_EQ(debugUsage().liveBytes, base + 100);
    // The 700 bytes released through the mark leave the live count but stay in the peak: 100 +
    // 700.
    EXPECT_EQ(debugUsage().peakBytes, base + 800);
    DEBUG_FREE(a);
    EXPECT_EQ(debugUsage().liveBytes, base);
}

TEST(AllocRealloc, NullPointerAllocatesAndZeroSizeFrees) {
    SUsage before = usage();
    void* p = DEBUG_REALLOC(nullptr, 8);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(usage().blocks, before.blocks + 1);
    // A size of zero frees the block and returns null, so p is dead from here on and must not be
    // freed again.
    EXPECT_EQ(DEBUG_REALLOC(p, 0), nullptr);
    EXPECT_EQ(usage().blocks, before.blocks);
}

// Follows one block through growth from 16 to 4000 bytes and shrinking to 5, comparing at each
// step the bytes that both sizes share.
TEST(AllocRealloc, GrowAndShrinkKeepTheBytesAndTheGuards) {
    auto* p = static_cast<unsigned char*>(DEBUG_MALLOC(16));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 16; ++i) p[i] = static_cast<unsigned char>(i);
    p = static_cast<unsigned char*>(DEBUG_REALLOC(p, 4000));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 16; ++i) ASSERT_EQ(p[i], i);
    // Fills the new part up to its last byte, so a tail guard still lying at the old size would be
    // overwritten and found by a later check.
    std::memset(p + 16, 0x5A, 4000 - 16);
    p = static_cast<unsigned char*>(DEBUG_REALLOC(p, 5));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(p[i], i);
    CHECK_HEAP();
    DEBUG_FREE(p);
}

// As with the C realloc, a refused enlargement returns null and leaves the old block valid and
// owned by the caller. The result is therefore not assigned to p, which is still needed for the
// free.
TEST(AllocRealloc, FailedEnlargementLeavesTheOldBlockInTheList) {
    SUsage before = usage();
    auto* p = static_cast<char*>(DEBUG_MALLOC(12));
    ASSERT_NE(p, nullptr);
    std::strcpy(p, "still here");
    EXPECT_EQ(DEBUG_REALLOC(p, SIZE_MAX - 8), nullptr);
    EXPECT_STREQ(p, "still here");
    EXPECT_EQ(usage().blocks, before.blocks + 1);
    CHECK_HEAP();
    DEBUG_FREE(p);
}

// A placed block lies where it was asked for within its page, keeps its guards, counts as any
// block, and is freed, released since a mark and reallocated (into a plain block, its bytes
// kept) as any block is.
TEST(AllocPlaced, BlocksLieAtTheirPageOffsetAndLiveAsAnyBlock) {
    // The offset is taken modulo the 4096-byte page and rounded down to a multiple of 16. So 2076
    // becomes 2064, and 4096 + 904 first becomes 904 and then 896.
    const struct {
        size_t asked, placed;
    } cases[] = {{0, 0}, {16, 16}, {2048, 2048}, {2076, 2064}, {4095, 4080}, {4096 + 904, 896}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        const SUsage before = usage();
        auto* p = static_cast<unsigned char*>(DEBUG_MALLOC_PLACED(300, c.asked));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 4096, c.placed);
        EXPECT_EQ(usage().blocks, before.blocks + 1);
        EXPECT_EQ(usage().bytes, before.bytes + 300);
        std::memset(p, 0x3C, 300);
        CHECK_HEAP();
        DEBUG_FREE(p);
        EXPECT_EQ(usage().blocks, before.blocks);
    }
    EXPECT_EQ(DEBUG_MALLOC_PLACED(0, 16), nullptr);
    EXPECT_EQ(DEBUG_MALLOC_PLACED(SIZE_MAX - 16, 16), nullptr);

    // The request for 1000 is no multiple of 16. Growing to 5000 and then shrinking to 10 keeps
    // the first 10 bytes both times, which is why only those are compared.
    auto* p = static_cast<unsigned char*>(DEBUG_MALLOC_PLACED(64, 1000));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 64; ++i) p[i] = static_cast<unsigned char>(i);
    for (size_t size : {size_t(5000), size_t(10)}) {
        p = static_cast<unsigned char*>(DEBUG_REALLOC(p, size));
        ASSERT_NE(p, nullptr);
        for (int i = 0; i < 10; ++i) ASSERT_EQ(p[i], i);
        CHECK_HEAP();
    }
    DEBUG_FREE(p);

    // The returned pointers are dropped on purpose, so only the release through the mark can free
    // these blocks. At 70000 bytes each they span many pages, unlike the small ones above.
    const SUsage start = usage();
    const SDebugMark mark = debugMark();
    for (size_t offset : {size_t(8), size_t(3000)})
        ASSERT_NE(DEBUG_MALLOC_PLACED(70000, offset), nullptr);
    debugReleaseSince(mark);
    EXPECT_EQ(usage().blocks, start.blocks);
    CHECK_HEAP();
}

// Each thread toggles random slots of its own table, freeing a full one and filling an empty one,
// so no block is shared and only the allocator's own state is contended. The fixed seeds repeat
// the sequence of sizes and slots, though not the interleaving.
TEST(AllocThreads, TwoThreadsAllocatingAndFreeingStayClean) {
    SUsage before = usage();
    auto work = [](unsigned seed) {
        std::minstd_rand random(seed);
        void* held[16] = {};
        for (int i = 0; i < 100000; ++i) {
            int slot = int(random() % 16);
            if (held[slot]) {
                DEBUG_FREE(held[slot]);
                held[slot] = nullptr;
            } else {
                // Sizes run from 1 to 200, so a zero-size request with its null result never
                // occurs here.
                size_t size = 1 + random() % 200;
                held[slot] = DEBUG_MALLOC(size);
                if (held[slot]) std::memset(held[slot], int(seed), size);
            }
        }
        // Returns what the loop left behind; without this the final block count could not match
        // the first.
        for (void* p : held)
            if (p) DEBUG_FREE(p);
    };
    std::thread a(work, 1u), b(work, 2u);
    a.join();
    b.join();
    // Checked only after both joins, when neither thread is changing the heap any more.
    CHECK_HEAP();
    EXPECT_EQ(usage().blocks, before.blocks);
}

TEST(AllocFiles, OpenAndCloseTrackAHandle) {
    const fs::path path = hostFile("open.txt");
    std::FILE* f = DEBUG_FOPEN(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("x", f);
    EXPECT_EQ(DEBUG_FCLOSE(f), 0);
    // The path goes through a regular file as if it were a folder, so the open must fail, and the
    // failure comes back as null and not as a fatal report.
    EXPECT_EQ(DEBUG_FOPEN((path / "missing").c_str(), "rb"), nullptr);
    fs::remove(path);
}

// A mark and the release since it: blocks allocated and files opened after the mark go, those
// from before stay (also ones reallocated after it, a placed one too), and the heap stays sound.
TEST(AllocMark, ReleaseSinceFreesOnlyWhatCameAfterTheMark) {
    void* before = DEBUG_MALLOC(32);
    void* movedLater = DEBUG_MALLOC(16);
    void* placedMovedLater = DEBUG_MALLOC_PLACED(24, 100);
    std::FILE* keptFile = DEBUG_FOPEN(hostFile("kept.txt").c_str(), "w");
    ASSERT_NE(keptFile, nullptr);
    // Taken together with the mark, after the three blocks and the kept file, so the later
    // comparisons show exactly what the release removed.
    const SUsage start = usage();
    const SDebugMark mark = debugMark();
    for (int i = 0; i < 5; ++i) (void)DEBUG_MALLOC(100 + size_t(i));
    // Reallocation gives the block a new size and possibly a new address after the mark, yet it
    // must keep its age from before the mark, or the release would free it under its owner.
    movedLater = DEBUG_REALLOC(movedLater, 4000);
    ASSERT_NE(movedLater, nullptr);
    placedMovedLater = DEBUG_REALLOC(placedMovedLater, 48);
    ASSERT_NE(placedMovedLater, nullptr);
    std::FILE* lost = DEBUG_FOPEN(hostFile("lost.txt").c_str(), "w");
    ASSERT_NE(lost, nullptr);
    debugReleaseSince(mark);
    const SUsage after = usage();
    EXPECT_EQ(after.blocks, start.blocks);
    // The survivors changed size only: 16 became 4000 and 24 became 48, a gain of 4008 bytes. The
    // five lost blocks of 100 to 104 bytes no longer count.
    EXPECT_EQ(after.bytes, start.bytes - 16 + 4000 - 24 + 48);
    CHECK_HEAP();
    // Closing a file that the tracker does not know is fatal, so a plain 0 here proves that the
    // release left this entry alone.
    EXPECT_EQ(DEBUG_FCLOSE(keptFile), 0); // still tracked
    DEBUG_FREE(before);
    DEBUG_FREE(movedLater);
    DEBUG_FREE(placedMovedLater);
    EXPECT_EQ(usage().blocks, start.blocks - 3);
}

// ---------------------------------------------------------------------------------------------
// Fatal reports and the exit report. Each death test runs in a child process started afresh
// (threadsafe style) with a temporary program folder of its own, so gtfo.txt and memdbg.txt land
// there; the parent then reads them.
// ---------------------------------------------------------------------------------------------

class AllocReport : public ::testing::Test {
protected:
    // Clears the folder before each test, so that a report left by an earlier one cannot satisfy
    // the checks.
    void SetUp() override { testhome::startWithEmptyProgramFolder(); }
};

// The record of the report in gtfo.txt must contain the message.
#define EXPECT_FATAL_MESSAGE(text)                                                                 \
    do {                                                                                           \
        std::string log = readFile("gtfo.txt");                                                    \
        EXPECT_NE(log.find(std::string("Msg: ") + (text)), std::string::npos) << log;              \
    } while (0)

TEST_F(AllocReport, ByteWrittenPastABlockIsReportedByTheNextHeapCheck) {
    // The numbers are taken before the EXPECT_EXIT macro and passed in by hand, since __LINE__
    // inside a macro argument spanning several lines need not give the line it stands on. The test
    // only needs the same values in the call and in the expected text.
    const int allocLine = __LINE__ + 4;
    const int checkLine = __LINE__ + 5;
    EXPECT_EXIT(
        {
            auto* p = static_cast<char*>(debugMalloc(10, __FILE__, allocLine));
            checkHeap("lastgood.cpp", 7);
            p[10] = 0;
            checkHeap("checker.cpp", checkLine);
        },
        ::testing::ExitedWithCode(1), "");
    // The block's address differs from run to run, so the message is matched in two parts, before
    // and after it. The first checkHeap call passes, and its site must come back as the last good
    // check.
    std::string log = readFile("gtfo.txt");
    EXPECT_NE(log.find("Msg: Tail memory corruption detected in 10-byte block (0x"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("), allocated alloc_test, line " + std::to_string(allocLine) +
                       ", detected at checker.cpp line " + std::to_string(checkLine) +
                       "\n(Last ok check was at lastgood.cpp line 7)"),
              std::string::npos)
        << log;
}

// Flipping all bits of the byte just before the block is sure to change the head guard, whatever
// it holds. operatorDelete receives no file or line, so setDeleteSite has to be called just before
// it to supply the site for the report.
TEST_F(AllocReport, DamagedHeadIsReportedByFreeWithThePendingDeleteSite) {
    EXPECT_EXIT(
        {
            auto* p = static_cast<unsigned char*>(debugMalloc(24, "owner.cpp", 40));
            p[-1] ^= 0xFF;
            setDeleteSite("releaser.cpp", 99);
            operatorDelete(p);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_FATAL_MESSAGE("Head memory corruption detected in 24-byte block (0x");
    EXPECT_NE(readFile("gtfo.txt")
                  .find("), allocated owner, line 40, detected at releaser.cpp "
                        "line 99.\n(Last ok check was at "),
              std::string::npos);
}

TEST_F(AllocReport, DeleteOfNullResetsThePendingSite) {
    EXPECT_EXIT(
        {
            auto* p = static_cast<unsigned char*>(debugMalloc(8, "owner.cpp", 1));
            setDeleteSite("stale.cpp", 5);
            operatorDelete(nullptr);
            p[8] = 1;
            operatorDelete(p);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_FATAL_MESSAGE("Tail memory corruption detected in 8-byte block");
    EXPECT_NE(readFile("gtfo.txt").find("detected at (unknown) line 0\n"), std::string::npos);
}

TEST_F(AllocReport, DamagedTailOfAHostBlockIsReportedByDelete) {
    EXPECT_EXIT(
        {
            auto* p = static_cast<unsigned char*>(hostNew(12));
            p[12] = 0;
            setDeleteSite("releaser.cpp", 5);
            operatorDelete(p);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_FATAL_MESSAGE("Tail memory corruption detected in 12-byte block (0x");
    EXPECT_NE(readFile("gtfo.txt")
                  .find("), allocated (unknown), line 0, detected at "
                        "releaser.cpp line 5\n"),
              std::string::npos);
}

// The guards are checked before any bytes move, and the report names the realloc call as the place
// of detection. Otherwise the damage would vanish with the old block.
TEST_F(AllocReport, ReallocChecksTheBlockFirst) {
    EXPECT_EXIT(
        {
            auto* p = static_cast<unsigned char*>(debugMalloc(4, "owner.cpp", 3));
            p[4] = 0;
            debugRealloc(p, 100, "grower.cpp", 8);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_FATAL_MESSAGE("Tail memory corruption detected in 4-byte block");
    EXPECT_NE(readFile("gtfo.txt").find("detected at grower.cpp line 8\n"), std::string::npos);
}

// Unlike operatorDelete, which accepts null, debugFree treats it as a fatal mistake of the caller.
TEST_F(AllocReport, FreeOfNullIsFatal) {
    EXPECT_EXIT(debugFree(nullptr, "caller.cpp", 12), ::testing::ExitedWithCode(1), "");
    EXPECT_FATAL_MESSAGE("Tried to free NULL pointer at caller.cpp line 12\n");
}

// The first close drops the handle from the tracker, so the second finds no entry and stops the
// program before the dead handle can be used again.
TEST_F(AllocReport, ClosingAFileTwiceIsFatal) {
    std::string path = hostFile("twice.txt");
    EXPECT_EXIT(
        {
            std::FILE* f = debugFopen(path.c_str(), nullptr, "w", "opener.cpp", 1);
            debugFclose(f, "closer.cpp", 2);
            debugFclose(f, "closer.cpp", 3);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_FATAL_MESSAGE("Tried to close file which which was never opened.  (Possibly closing "
                         "a file twice?)\ncloser.cpp line 3\n");
}

TEST_F(AllocReport, ClosingNullIsFatal) {
    EXPECT_EXIT(debugFclose(nullptr, "closer.cpp", 4), ::testing::ExitedWithCode(1), "");
    EXPECT_FATAL_MESSAGE("Tried to close NULL file pointer at closer.cpp line 4\n");
}

TEST_F(AllocReport, TheHundredAndFirstOpenFileIsFatal) {
    std::string path = hostFile("many.txt");
    testhome::writeFile(path, "x");
    // The report itself finds the table full, so gtfo.txt gets no record; the box has the text.
    EXPECT_EXIT(
        {
            for (int i = 0; i < 100; ++i) {
                // Exit code 2 sets an ordinary failure to open apart from the fatal stop with code
                // 1, so the test cannot pass by failing early. Repeated opens of one path each
                // take an entry of their own.
                if (!debugFopen(path.c_str(), nullptr, "rb", "opener.cpp", i)) std::exit(2);
            }
            debugFopen(path.c_str(), nullptr, "rb", "opener.cpp", 100);
        },
        ::testing::ExitedWithCode(1),
        "Too many open files trying to open " + path + ", opener.cpp line 100");
}

TEST_F(AllocReport, CleanRunWritesNoReport) {
    // Only the parent writes the old report: the child runs this body again up to the exit.
    if (testhome::ownsProgramFolder()) testhome::writeFile("memdbg.txt", "an old report\n");
    std::string path = hostFile("clean.txt");
    EXPECT_EXIT(
        {
            void* p = DEBUG_MALLOC(64);
            std::FILE* f = DEBUG_FOPEN(path.c_str(), "w");
            DEBUG_FCLOSE(f);
            DEBUG_FREE(p);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // The report planted above must be gone as well: a clean run removes an old memdbg.txt, so a
    // file found later always belongs to a run with leaks.
    EXPECT_FALSE(exists("memdbg.txt")) << readFile("memdbg.txt");
    EXPECT_FALSE(exists("gtfo.txt"));
}

// The child asks for exit code 0, but the leak check during exit turns it into 1. Leaks are listed
// newest first, so the 7-byte block comes before the 33-byte one, and the 50 host bytes do not
// appear.
TEST_F(AllocReport, LeakIsLoggedAndEndsWithTheFatalReport) {
    const int line = __LINE__ + 3;
    EXPECT_EXIT(
        {
            debugMalloc(33, "/src/sets/leaker.cpp", line);
            hostNew(50); // the host's, never reported
            debugMalloc(7, nullptr, 0);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(readFile("memdbg.txt"),
              "7 bytes, (unknown) line 0\n33 bytes, leaker line " + std::to_string(line) + "\n");
    EXPECT_FATAL_MESSAGE("Memory leaks detected.  Check memdbg.txt\n");
}

// Open files end the run before the leaks are listed: the 5-byte block is lost too, yet the exact
// comparison leaves no room for it. Files appear in the order they were opened, and one with a
// second name is logged as that name in its archive.
TEST_F(AllocReport, FilesLeftOpenAreLoggedBeforeLeaks) {
    std::string loose = hostFile("loose.txt");
    std::string archive = hostFile("data.pod");
    testhome::writeFile(archive, "pod");
    EXPECT_EXIT(
        {
            debugMalloc(5, "leaker.cpp", 1);
            debugFopen(loose.c_str(), nullptr, "w", "writer.cpp", 21);
            debugFopen(archive.c_str(), "ART\\SKY.RAW", "rb", "reader.cpp", 42);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(readFile("memdbg.txt"), loose + ", opened writer.cpp line 21\nART\\SKY.RAW in " +
                                          archive + ", opened reader.cpp line 42\n");
    EXPECT_FATAL_MESSAGE("Files were left open.  Check memdbg.txt\n");
}

} // namespace
