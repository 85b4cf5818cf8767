// filemanager_replay_test.cpp - replays corpora of damaged file-manager lists: level.lst through
// the line reader and the file list (whose refusals are fatal; each input runs in this process,
// as the fuzz targets run theirs, a stop ending only that input), .vox response files through
// the tagged-line reader, and pod.ini through the file manager's list reader. Nothing may crash,
// read outside its data or stop with another report.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "editors/files/extractlist.h"
#include "editors/files/filemanager.h"
#include "foundation/failreason.h"
#include "tests/support/replay.h"
#include "tests/support/testhome.h"
#include "tests/support/textdamage.h"
#include "ui/strlist.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

// A damage that makes long lines (runs of x), breaks and joins lines, and plants NULs.
constexpr textdamage::SDamage LIST_DAMAGE = {
    std::string_view("\n\r \t\\/:.xA0-\0", 13), 6, 12, 160, 'x', true};

const std::string GOOD_LIST = "art\\door.raw\n  ART\\DOOR.RAW\r\nmodels\\chair.bin\n\n"
                              "sound\\hit.wav\ndata\\level.txt\n";
const std::string GOOD_VOX = "// the level's files\nart\\door.raw\nsounds: sound\\new // fresh\n"
                             "FILE : models\\chair.bin\n  kfm:tree.kfm  \n\n";
const std::string GOOD_POD_INI = "3\nA.POD\nsub\\B.POD\n\\abs\\C.POD\n";

// Replays the inputs as `path` through body: each must run to its end or stop with the fatal
// report `report`; both must occur.
void replayStopping(const std::string& path, const std::vector<std::string>& inputs,
                    const std::function<void()>& body, const char* report) {
    const replay::SOutcomes outcomes =
        replay::replayFiles(path, path, inputs, body, {.afterStop = {}, .report = report});
    EXPECT_GT(outcomes.stopped, 0);
    EXPECT_GT(outcomes.finished, 0);
}

TEST(FileManagerReplay, DamagedExtractListsAreReadOrRefusedLineByLine) {
    const auto inputs = textdamage::damagedCopies(GOOD_LIST, LIST_DAMAGE, 400, 2101);
    int refused = 0;
    for (size_t i = 0; i < inputs.size(); ++i) {
        std::FILE* in = textdamage::streamOf(inputs[i]);
        ASSERT_NE(in, nullptr);
        CFailReasonFile reading(nullptr, "level.lst");
        char line[FILE_LIST_NAME_SIZE];
        int number = 0;
        for (int guard = 0; guard < 10000; ++guard) {
            const EListLine read = readExtractListLine(in, line, sizeof line, &number);
            if (read == eListEnd) break;
            if (read == eListBad) {
                EXPECT_NE(std::strstr(pendingFailReason(), "level.lst: line"), nullptr) << i;
                clearFailReason();
                ++refused;
                continue;
            }
            EXPECT_LT(std::strlen(line), sizeof line) << i;
            EXPECT_NE(line[0], ' ') << i;
            EXPECT_EQ(std::strchr(line, '\n'), nullptr) << i;
        }
        std::fclose(in);
    }
    EXPECT_GT(refused, 0);
}

TEST(FileManagerReplay, DamagedExtractListsBuildTheFileListOrStopWithTheirReport) {
    testhome::writeFile("art/door.raw", "door");
    testhome::writeFile("art/door.opa", "opa!");
    replayStopping(
        "level.lst", textdamage::damagedCopies(GOOD_LIST, LIST_DAMAGE, 60, 2102),
        [] {
            gFileManager.readExtractList();
            EXPECT_LT(gFileManager.fileCount, FILE_LIST_SLOTS);
        },
        "Bad line in level.lst");
}

TEST(FileManagerReplay, DamagedResponseFilesGiveTrimmedEntriesOrRefusals) {
    const auto inputs = textdamage::damagedCopies(GOOD_VOX, LIST_DAMAGE, 400, 2103);
    for (size_t i = 0; i < inputs.size(); ++i) {
        std::FILE* in = textdamage::streamOf(inputs[i]);
        ASSERT_NE(in, nullptr);
        CFailReasonFile reading(nullptr, "LEVEL.VOX");
        SVoxEntry entry;
        int number = 0;
        for (int guard = 0; guard < 10000; ++guard) {
            const EListLine read = readVoxLine(in, &entry, &number);
            if (read == eListEnd) break;
            if (read == eListBad) {
                EXPECT_NE(std::strstr(pendingFailReason(), "LEVEL.VOX: line"), nullptr) << i;
                clearFailReason();
                continue;
            }
            EXPECT_LT(std::strlen(entry.tag), sizeof entry.tag) << i;
            EXPECT_LT(std::strlen(entry.path), sizeof entry.path) << i;
            EXPECT_EQ(std::strstr(entry.path, "//"), nullptr) << i;
            const size_t length = std::strlen(entry.path);
            if (length) {
                EXPECT_NE(entry.path[length - 1], ' ') << i;
            }
        }
        std::fclose(in);
    }
}

TEST(FileManagerReplay, DamagedPodIniListsAreReadOrStopWithTheirReport) {
    const textdamage::SDamage damage = {
        std::string_view("\n\r -+0123456789x\0", 17), 4, 6, 300, 'x', true};
    replayStopping(
        "pod.ini", textdamage::damagedCopies(GOOD_POD_INI, damage, 120, 2104),
        [] {
            CStrList list;
            gFileManager.readPodIniList(&list);
            for (int e = 0; e < list.getCount(); ++e) EXPECT_NE(list.get(e)[0], '\0') << e;
        },
        "Error parsing POD.INI");
}

} // namespace
