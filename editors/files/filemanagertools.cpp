// filemanagertools.cpp - the file manager's tools for existing archives: extraction (all, or
// member by member), catalogue, audit trail, CRC check, comparison with the loose files,
// duplicates across a folder's archives, search of the mounted archives, audit removal, and the
// helpers the file manager's modules share.
#include "editors/files/filemanager.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "foundation/debugmem.h"
#include "editors/files/filemanagerinternal.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/input.h"
#include "foundation/pod.h"
#include "foundation/podcrc.h"
#include "foundation/podbuild.h"
#include "foundation/podfile.h"
#include "foundation/safesave.h"
#include "foundation/screendevice.h"
#include "foundation/strutil.h"
#include "raster/backend.h"
#include "raster/screen.h"
#include "ui/edtools.h"
#include "ui/filelist.h"
#include "ui/picklist.h"

namespace {

// Also the size of the buffer in removeAuditRecords, which reads the whole POD2 header into it at
// once, so it must not become smaller than POD2_HEADER_SIZE.
constexpr size_t EXTRACT_BLOCK = 65536;
constexpr int LINE_HEIGHT = 11;
constexpr int TEXT_COLOUR = 255;

// A list text: one tab-separated line per entry, built with printf formats.

std::string timeText(const char* pattern, int32_t time) {
    char text[64];
    formatLocalTime(text, sizeof text, pattern, time);
    return text;
}

// The replace question of the extraction tools.
std::string replaceQuestion(const char* name, const SFileInfo& disk, const SPodEntry& member) {
    // The file on disk comes first and the archive's member second, so the arguments must keep
    // that order.
    return formatText(
        "%s already exists on disk.\n\nWould you like to replace the existing file\n\n%d "
        "bytes\nmodified on %s\n\nwith this one?\n\n%d bytes\nmodified on %s\n",
        name, int(disk.size), timeText(FILE_MANAGER_QUESTION_TIME, disk.time).c_str(),
        int(member.size), timeText(FILE_MANAGER_QUESTION_TIME, member.time).c_str());
}

// The extraction log on the screen: rows of 11 pixels, "More..." and a new page at the bottom.
class CExtractLog {
public:
    // Starts from a blank frame, as the rows are drawn straight onto it from the top.
    CExtractLog() { clearFrameBuffer(); }
    void line(const char* name, const char* mark, int32_t size, int32_t offset) {
        // The bottom 33 pixels, three rows, stay free for the footer. On a screen 480 pixels high
        // the limit is 447: the row at 440 is still drawn, and the next one, at 451, starts a new
        // page at row 0.
        if (mRow >= gScreen.height - 33) {
            drawStringInColor("More...", 0, gScreen.height - 12, TEXT_COLOUR);
            pagePresent();
            clearFrameBuffer();
            mRow = 0;
        }
        const std::string text = formatText("%s %s", name, mark);
        drawStringInColor(text.c_str(), 0, mRow, TEXT_COLOUR);
        // Size and offset sit at fixed fractions of the width, so on a screen 640 pixels wide they
        // start at 320 and 480 whatever the length of the name.
        drawStringInColor(std::to_string(size).c_str(), gScreen.width / 2, mRow, TEXT_COLOUR);
        drawStringInColor(std::to_string(offset).c_str(), gScreen.width * 3 / 4, mRow, TEXT_COLOUR);
        mRow += LINE_HEIGHT;
    }
    void end() {
        drawStringInColor("End.", 0, gScreen.height - 12, TEXT_COLOUR);
        pagePresent();
    }

private:
    int mRow = 0;
};

// The extension of a member name without its dot.
void extensionWithoutDot(const char* extension, char* out, size_t size) {
    // ".TGA" gives "TGA". An empty extension begins with its terminator, not a dot, and is copied
    // as it is.
    copyString(out, size, extension[0] == '.' ? extension + 1 : extension);
}

// A date typed as MM/DD/YYYY: the local midnight of that day, or -1.
int64_t parseCutoffDate(const char* text) {
    int month = 0, day = 0, year = 0;
    // Each %*c swallows one separator of whatever kind, so 07-28-1998 reads like 07/28/1998. Fewer
    // than three numbers is no date.
    if (std::sscanf(text, "%d %*c %d %*c %d", &month, &day, &year) != 3) return -1;
    // Two-digit years are completed around 50: 49 becomes 2049, 50 becomes 1950 and 98 becomes
    // 1998.
    if (year < 50)
        year += 2000;
    else if (year < 100)
        year += 1900;
    std::tm when = {};
    when.tm_mday = day;
    when.tm_mon = month - 1;
    when.tm_year = year - 1900;
    // A negative value lets mktime work out for itself whether daylight saving time applied on
    // that day.
    when.tm_isdst = -1;
    // mktime also normalises the fields in place: 02/31/2023 comes back as 3 March, and the
    // comparison below notices the changed day and month.
    const std::time_t midnight = std::mktime(&when);
    // A date that mktime had to move (31 February) is no date.
    if (midnight == std::time_t(-1) || when.tm_mday != day || when.tm_mon != month - 1 ||
        when.tm_year != year - 1900)
        return -1;
    // Audit times are 32-bit, so a limit outside that range could not be compared meaningfully
    // with them.
    if (midnight < INT32_MIN || midnight > INT32_MAX) return -1;
    return int64_t(midnight);
}

// Chooses the archive (unless given) and opens it; a failure shows `failure` (a format naming
// the archive with one %s). False when the tool ends there.
bool openChosenPod(const char* given, const char* title, const char* failure, char* path,
                   CPodFile& pod) {
    // Cancelling the file dialog ends the tool without a message; only a failed open reports an
    // error.
    if (!choosePodFile(given, title, path)) return false;
    if (pod.openPodFile(path)) return true;
    // The message is formatted first and then passed as an argument to "%s", so a percent sign in
    // the path is not taken for a format.
    const std::string text = formatText(failure, path);
    gEdTools->error("%s", text.c_str());
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Shared helpers
// ---------------------------------------------------------------------------------------------

bool choosePodFile(const char* given, const char* title, char* out) {
    // Returns true whatever copyString reports. The out buffer must hold MAX_PATH_SIZE characters,
    // as its size is not passed in.
    if (given) return copyString(out, MAX_PATH_SIZE, given), true;
    // The dialog gets an empty path to begin with, and out stays a valid string if the user
    // cancels.
    out[0] = 0;
    return gEdTools->browseForFile(title, "*.pod", out, 0) == 1;
}

void warnFileTime(const char* path) {
    gEdTools->warning("WARNING: Error setting date/time on %s.\n(Most likely reason: Tried to set "
                      "the file time to a time\nnewer than the current system time on your "
                      "computer)",
                      path);
}

// Copies count bytes from the current positions, or up to the end of the input when count is
// negative. The two streams stay open and remain the caller's to close, whatever the result.
ECopyResult copyBytes(std::FILE* in, std::FILE* out, int64_t count, size_t blockSize,
                      const char* progressTitle) {
    std::unique_ptr<char[]> block(new char[blockSize]);
    if (progressTitle) gEdTools->openPercentageWindow(progressTitle);
    ECopyResult result = eCopyDone;
    int64_t done = 0;
    while (count < 0 || done < count) {
        size_t want = blockSize;
        // The last block is cut to what remains: 100000 bytes with blocks of 65536 are read as
        // 65536 and then 34464.
        if (count >= 0 && int64_t(want) > count - done) want = size_t(count - done);
        const size_t got = std::fread(block.get(), 1, want, in);
        // With a known count a short read is an error, because the bytes were promised. With a
        // negative count it is simply the end of the file, unless the stream reports an error.
        if (got < want && (count >= 0 || std::ferror(in))) {
            result = eCopyReadError;
            // When some bytes did arrive they are still written below, and the loop ends after
            // that with the read error kept.
            if (got == 0) break;
        }
        if (got > 0 && std::fwrite(block.get(), 1, got, out) != got) {
            result = eCopyWriteError;
            break;
        }
        done += int64_t(got);
        // Progress needs a known total, so a copy to the end of the file opens the window but
        // never moves it.
        if (progressTitle && count > 0) gEdTools->updatePercentageWindow(float(done), float(count));
        if (result != eCopyDone || got < want) break;
    }
    if (progressTitle) gEdTools->closeWindow();
    return result;
}

// Compares a member with the loose file of the same name, with the same order of tests as the
// archive scan: existence, then time outside the tolerance, then size. The contents are never
// read, so "same" means equal size and close times.
EMemberState classifyMember(const SPodEntry& member) {
    SFileInfo disk;
    if (!diskFileInfo(member.name, &disk)) return eMemberMissing;
    if (int64_t(disk.time) > int64_t(member.time) + FILE_TIME_TOLERANCE) return eMemberNewer;
    if (int64_t(disk.time) < int64_t(member.time) - FILE_TIME_TOLERANCE) return eMemberOlder;
    if (disk.size == member.size) return eMemberSame;
    return eMemberDifferent;
}

std::string formatText(const char* text, ...) {
    // vsnprintf cuts longer text at the buffer's size and still terminates it. Long texts are
    // therefore built by appending the results of several calls.
    char buffer[EDTOOLS_MESSAGE_SIZE];
    va_list args;
    va_start(args, text);
    std::vsnprintf(buffer, sizeof buffer, text, args);
    va_end(args);
    return buffer;
}

bool diskFileInfo(const char* path, SFileInfo* info) {
    // Clearing first leaves the caller with zero time and size when the lookup fails.
    std::memset(info, 0, sizeof *info);
    // A path that cannot be copied into the name field is reported like a file that does not
    // exist.
    if (!copyString(info->name, sizeof info->name, path)) return false;
    return getDiskFileInfo(info) != 0;
}

// ---------------------------------------------------------------------------------------------
// Extraction
// ---------------------------------------------------------------------------------------------

int fileManager::extractMember(std::FILE* pod, const char* name, int32_t size, int32_t offset,
                               int32_t time) {
    // Member names come from the archive and are used directly as disk paths, so a name that leads
    // out of the program folder is refused before any folder or file is created.
    if (!staysInsideFolder(name)) {
        std::fprintf(stderr, "extractMember - refused: %s leaves the program folder\n", name);
        return 0;
    }
    // Takes either kind of slash. A member art\sky.tga makes the folder ART first; a name without
    // a slash needs no folder.
    if (const char* slash = std::strpbrk(name, "\\/")) {
        char folder[MAX_PATH_SIZE];
        copyStringN(folder, sizeof folder, name, size_t(slash - name));
        upperAsciiInPlace(folder);
        makeFolder(folder);
    }
    const int32_t attributes = getFileAttributes(nullptr, name);
    // A read-only loose file is never overwritten and counts as a failure. A negative attribute
    // value lets the extraction go on.
    if (attributes >= 0 && (attributes & eAttrReadOnly)) return 0;
    // Each call seeks to its own offset, so one open stream serves the members in any order.
    if (std::fseek(pod, offset, SEEK_SET) != 0) return 0;
    // The member goes through CSafeSave, and the returns before commit leave it uncommitted, so a
    // partial copy does not take the place of an existing file.
    CSafeSave save(name);
    std::FILE* out = save.open("wb");
    if (!out) return 0;
    if (copyBytes(pod, out, size, EXTRACT_BLOCK, nullptr) != eCopyDone) return 0;
    if (!save.commit()) return 0;
    if (!setFileTime(name, time)) {
        warnFileTime(name);
        // The new file is already in place at this point, so a result of 0 does not prove that the
        // disk is unchanged.
        return 0;
    }
    return 1;
}

// Extracts all members, carrying on past single failures, and then may offer to take the archive
// out of pod.ini. With quiet set the extraction asks nothing, but the dismount question still
// comes when offerDismount is set.
void fileManager::extractPod(const char* podName, int offerDismount) {
    char path[MAX_PATH_SIZE];
    CPodFile pod;
    if (!openChosenPod(podName, "Select POD file to extract", "Can't mount %s to extract files!",
                       path, pod))
        return;
    // A CRC mismatch only asks, because archives of an early date have none; quiet skips the check
    // altogether.
    if (!quiet && !pod.verifyPodCrc()) {
        const std::string date = timeText(FILE_MANAGER_DATE, pod.fileTime);
        if (!gEdTools->askYesNo("Warning!  This .POD file has an invalid CRC.  If it's date is "
                                "earlier\nthan 07/28/1998, it has no CRC, and you should ignore "
                                "this message.\n\n%s %s\n\nDo you wish to continue?",
                                path, date.c_str()))
            return;
    }
    std::FILE* stream = DEBUG_FOPEN(pod.path, "rb");
    if (!stream) {
        gEdTools->error("Can't open %s", path);
        return;
    }
    CExtractLog log;
    // The values follow askYesAllNoCancel: 1 is yes, 2 is all, 0 is no and negative is cancel.
    // Starting at 2 in quiet mode means that no question is asked.
    int answer = quiet ? 2 : 1;
    for (int32_t i = 0; i < pod.count; ++i) {
        const SPodEntry& member = pod.directory[i];
        SFileInfo disk;
        const bool exists = diskFileInfo(member.name, &disk);
        // After yes or no the question returns for the next existing file. "All" makes the answer
        // 2, which fails this test for the rest of the archive.
        if (askBeforeOverwrite && (answer == 1 || answer == 0) && exists) {
            answer = gEdTools->askYesAllNoCancel(
                "%s", replaceQuestion(member.name, disk, member).c_str());
            // Cancel ends only the loop: the files extracted so far stay, the log is finished and
            // the dismount offer still follows.
            if (answer < 0) break;
        }
        const char* mark = "";
        // The test for an existing file matters, because a "no" from an earlier member is still in
        // answer when a new file comes along.
        if (exists && answer == 0) {
            mark = "(skipped)";
        } else if (!extractMember(stream, member.name, member.size, member.offset, member.time)) {
            gEdTools->error("Unable to extract file:\n%s", member.name);
            mark = "(error)";
        }
        log.line(member.name, mark, member.size, member.offset);
    }
    DEBUG_FCLOSE(stream);
    log.end();
    if (!quiet) waitKey();

    if (!offerDismount) return;
    CStrList mounted;
    readPodIniList(&mounted);
    // path is searched as it was given or chosen, and an archive that pod.ini does not list ends
    // the tool here.
    const int entry = findInPodIniList(&mounted, path);
    if (entry < 0) return;
    if (!gEdTools->askYesNo("%s is currently mounted.\nDo you want to dismount it now?", path))
        return;
    mounted.removeAt(entry);
    // The live mounts are rebuilt only if pod.ini was really written, so that the two do not drift
    // apart.
    if (writePodIniList(&mounted)) remountAll();
}

void fileManager::extractInteractively() {
    char path[MAX_PATH_SIZE];
    CPodFile pod;
    if (!openChosenPod(nullptr, "Select POD file to extract", "Can't mount %s", path, pod)) return;
    std::FILE* stream = DEBUG_FOPEN(pod.path, "rb");
    if (!stream) {
        gEdTools->error("Can't open %s", path);
        return;
    }
    // The list doubles as the record of what is still to be extracted: a member leaves it only
    // after success, and the tool ends when it is empty or cancelled.
    CPickList members;
    for (int32_t i = 0; i < pod.count; ++i)
        members.add(
            formatText("%s\t%d", pod.directory[i].name, int(pod.directory[i].size)).c_str());
    int last = 0;
    while (members.getCount() > 0) {
        // Keeps the cursor inside a list that has shrunk: after extracting row 2 of three rows,
        // two remain and the cursor moves to row 1.
        last = std::min(last, members.getCount() - 1);
        const int chosen = members.run("Select file to extract", last, 0);
        if (chosen < 0) break;
        last = chosen;
        char name[MAX_PATH_SIZE];
        members.getColumn(chosen, name, sizeof name, 0);
        // Rows and directory indexes drift apart once rows are removed, so the member is looked up
        // again by the name in column 0.
        const int32_t index = pod.findMember(name);
        if (index < 0) {
            DEBUG_FCLOSE(stream);
            GTFO("Hell froze finding file in pod!");
        }
        const SPodEntry& member = pod.directory[index];
        SFileInfo disk;
        // Declining returns to the list with the member still in it.
        if (askBeforeOverwrite && diskFileInfo(member.name, &disk) &&
            !gEdTools->askYesNo("%s", replaceQuestion(member.name, disk, member).c_str()))
            continue;
        if (extractMember(stream, member.name, member.size, member.offset, member.time))
            members.removeAt(chosen);
        else
            gEdTools->error("Unable to extract file:\n%s", member.name);
    }
    DEBUG_FCLOSE(stream);
}

// ---------------------------------------------------------------------------------------------
// Catalogue, audit trail, CRC check, comparison
// ---------------------------------------------------------------------------------------------

void fileManager::catalogPod(const char* podName) {
    char path[MAX_PATH_SIZE];
    CPodFile pod;
    if (!openChosenPod(podName, "Select POD file to catalog", "Can't mount %s to catalog files!",
                       path, pod))
        return;
    CPickList list;
    for (int32_t i = 0; i < pod.count; ++i) {
        const SPodEntry& member = pod.directory[i];
        char folder[MAX_PATH_SIZE], base[MAX_PATH_SIZE], extension[MAX_PATH_SIZE],
            bare[MAX_PATH_SIZE];
        splitPath(member.name, nullptr, folder, base, extension);
        // The extension has its own column, so its dot is dropped.
        extensionWithoutDot(extension, bare, sizeof bare);
        std::string line = formatText("%s\t%s\t%s\t%d\t%s", folder, base, bare, int(member.size),
                                      timeText(FILE_MANAGER_LIST_TIME, member.time).c_str());
        // Upper-cases the finished line as a whole, which includes any letters in the date text.
        for (char& c : line) c = char(upperAscii(uint8_t(c)));
        list.add(line.c_str());
    }
    list.setColumnCount(1);
    list.run(formatText("Contents of pod file:\n%s", path).c_str(), 0, 0);
}

void fileManager::viewAuditTrail(const char* podName) {
    char path[MAX_PATH_SIZE];
    CPodFile pod;
    if (!openChosenPod(podName, "Select POD file to view audit trail",
                       "Can't mount %s to view audit!", path, pod))
        return;
    // Without this an archive with no records would show an empty list.
    if (pod.auditCount <= 0) {
        gEdTools->error("%s doesn't contain any audit information", path);
        return;
    }
    gEdTools->showStatus("Reading %d audit records from %s", int(pod.auditCount), path);
    static const char* const ACTIONS[] = {"Add", "Remove", "Change"};
    CPickList list;
    SPodAuditRecord previous = {};
    for (int32_t i = 0; i < pod.auditCount; ++i) {
        SPodAuditRecord record;
        pod.getAuditRecord(&record, i);
        // The text fields are read from the archive and may fill their arrays completely; ending
        // them here keeps strcmp and the formatting within bounds.
        record.user[sizeof record.user - 1] = 0;
        record.member[sizeof record.member - 1] = 0;
        // Records that share user and time form one group under a single heading. Three changes
        // saved together give one heading and three indented lines; a different user or time
        // starts the next group.
        if (i == 0 || record.time != previous.time || std::strcmp(record.user, previous.user))
            list.add(formatText("--\t%s\t%s", record.user,
                                timeText(FILE_MANAGER_LIST_TIME, record.time).c_str())
                         .c_str());
        const char* action =
            record.action >= 0 && record.action <= 2 ? ACTIONS[record.action] : "???";
        list.add(formatText("\t%s\t%s", action, record.member).c_str());
        previous = record;
    }
    list.run(formatText("Viewing audit history for:\n%s", path).c_str(), 0, 0);
}

void fileManager::verifyPod(const char* podName) {
    char path[MAX_PATH_SIZE];
    if (!choosePodFile(podName, "Select POD file to verify", path)) return;
    if (verifyPodFile(path))
        gEdTools->message("CRC check is valid");
    else
        gEdTools->message("WARNING!  CRC is invalid.  This may be an old .POD");
}

// Opens the archive anew and classifies its members itself, so the network update can call it
// repeatedly from its action list without touching the counts it gathered.
void fileManager::comparePod(const char* podName) {
    char path[MAX_PATH_SIZE];
    CPodFile pod;
    if (!openChosenPod(podName, "Select POD file to compare with local files",
                       "Can't mount %s to compare!", path, pod))
        return;
    // Indexed by EMemberState, so the order of these texts must follow that enumeration. Each is
    // used as a format and needs exactly one %s.
    static const char* const LINES[] = {"%s\tNo local file", "%s\tLocal file is newer",
                                        "%s\tLocal file is older", "%s\tsame",
                                        "%s\tLocal file has different size"};
    int counts[5] = {};
    CPickList list;
    for (int32_t i = 0; i < pod.count; ++i) {
        const EMemberState state = classifyMember(pod.directory[i]);
        ++counts[state];
        char line[EDTOOLS_MESSAGE_SIZE];
        std::snprintf(line, sizeof line, LINES[state], pod.directory[i].name);
        list.add(line);
    }
    std::string title = formatText("Comparing files in:\n%s\n", path) + "-----------------------\n";
    if (counts[eMemberSame])
        title += formatText("%d files in sync with local files\n", counts[eMemberSame]);
    if (counts[eMemberMissing])
        title += formatText("%d files in pod don't exist locally\n", counts[eMemberMissing]);
    if (counts[eMemberNewer])
        title +=
            formatText("%d files with local file newer than file in pod\n", counts[eMemberNewer]);
    if (counts[eMemberOlder])
        title +=
            formatText("%d files with local file older than file in pod\n", counts[eMemberOlder]);
    if (counts[eMemberDifferent])
        title += formatText("%d sizeMismatch\n", counts[eMemberDifferent]);
    title += "-----------------------\n";
    title += formatText("%d total files in pod", int(pod.count));
    list.setColumnCount(1);
    list.run(title.c_str(), 0, 0);
}

// ---------------------------------------------------------------------------------------------
// Duplicates and search
// ---------------------------------------------------------------------------------------------

void fileManager::findDuplicates(const char* folder) {
    // A folder passed in skips the question; otherwise the full path of the current folder is
    // offered as the default.
    char where[MAX_PATH_SIZE] = "";
    if (folder) {
        copyString(where, sizeof where, folder);
    } else {
        getFullPath(where, ".");
        if (!gEdTools->inputString("Enter directory containing PODS to cross reference for "
                                   "duplicates",
                                   where, sizeof where, 1))
            return;
    }
    gEdTools->showStatus("Scanning pods...");
    CStrList paths;
    addMatchingPaths(&paths, where, "*.pod");
    if (paths.getCount() == 0) {
        gEdTools->error("No POD files found in %s", where);
        return;
    }
    std::vector<std::unique_ptr<CPodFile>> pods;
    gEdTools->openPercentageWindow("Scanning pods...");
    for (int i = 0; i < paths.getCount(); ++i) {
        gEdTools->updatePercentageWindow(float(i), float(paths.getCount()));
        pods.push_back(std::make_unique<CPodFile>());
        // One archive that fails to open ends the search. This also keeps pods[i] and paths.get(i)
        // on the same index, which the lines below rely on.
        if (!pods.back()->openPodFile(paths.get(i))) {
            gEdTools->closeWindow();
            gEdTools->error("Can't mount %s", paths.get(i));
            return;
        }
    }
    gEdTools->closeWindow();

    gEdTools->showStatus("Finding duplicates...");
    CPickList list;
    const size_t n = pods.size();
    for (size_t i = 0; i < n; ++i) {
        for (int32_t m = 0; m < pods[i]->count; ++m) {
            const SPodEntry& member = pods[i]->directory[m];
            bool earlier = false;
            // A name found in an earlier archive was already reported from there. With a member in
            // archives 0 and 2, the pass for 0 lists both, and the pass for 2 stops here.
            for (size_t j = 0; j < i && !earlier; ++j)
                earlier = pods[j]->findMember(member.name) >= 0;
            if (earlier) continue;
            bool first = true;
            for (size_t j = i + 1; j < n; ++j) {
                const int32_t other = pods[j]->findMember(member.name);
                if (other < 0) continue;
                // The blank row and the heading with the first archive are added only once a
                // second archive is found, so unique members leave no trace in the list.
                if (first) {
                    list.add("");
                    list.add(formatText("%s\t%s\t%08X", member.name, paths.get(int(i)),
                                        unsigned(member.crc))
                                 .c_str());
                    first = false;
                }
                // Showing the CRC beside each path lets the user tell equal copies from different
                // versions of the same name.
                list.add(formatText("\t%s\t%08X", paths.get(int(j)),
                                    unsigned(pods[j]->directory[other].crc))
                             .c_str());
            }
        }
    }
    if (list.getCount() == 0) {
        gEdTools->message("No duplicates found.");
        return;
    }
    list.setColumnCount(1);
    list.setCancelButtonText(nullptr);
    list.run("List of duplicates", 0, 0);
}

void fileManager::searchPods(const char* wildcard) {
    char pattern[MAX_PATH_SIZE] = "*";
    if (wildcard)
        copyString(pattern, sizeof pattern, wildcard);
    else if (!gEdTools->inputString("Enter filename wildcard", pattern, sizeof pattern, 1))
        return;
    CPickList list;
    SPodSearch search;
    // Searches the archives in the live mount table, not a folder, and shows which archive each
    // match comes from.
    for (int found = gPod->findFirst(pattern, &search); found; found = gPod->findNext(&search))
        list.add(formatText("%s\t%s", search.info.name, search.info.containerPath).c_str());
    if (list.getCount() == 0) {
        gEdTools->error("No files found matching %s", pattern);
        return;
    }
    list.sortAll();
    list.run(pattern, 0, 0);
}

// ---------------------------------------------------------------------------------------------
// Removing audit records
// ---------------------------------------------------------------------------------------------

void fileManager::removeAuditRecords(const char* podName, int32_t cutoff) {
    // Rewrites the archive without the audit records older than the cutoff. A cutoff of zero means
    // "ask the user", so zero cannot be passed as a real date.
    char path[MAX_PATH_SIZE];
    CPodFile pod;
    if (!openChosenPod(podName, "Select POD file to remove audit records", "Can't mount %s!", path,
                       pod))
        return;
    char magic[4] = {};
    if (std::FILE* check = DEBUG_FOPEN(pod.path, "rb")) {
        // A short read clears the first character, so a file of fewer than four bytes fails the
        // comparison below.
        if (std::fread(magic, 1, 4, check) != 4) magic[0] = 0;
        DEBUG_FCLOSE(check);
    }
    if (std::memcmp(magic, "POD2", 4) != 0) {
        gEdTools->error("Can't remove audit records on POD of this version.");
        return;
    }

    int64_t limit = cutoff;
    if (!cutoff) {
        char answer[32] = "";
        for (;;) {
            if (!gEdTools->inputString("Remove audit records earlier than this date (MM/DD/YYYY)",
                                       answer, sizeof answer, 1))
                return;
            limit = parseCutoffDate(answer);
            // Both -1 for an invalid entry and dates before 1970 are negative, and both lead to
            // the question again.
            if (limit >= 0) break;
            gEdTools->error("Please enter a valid date");
        }
    }

    SAuditListScope auditScope;
    int removed = 0;
    // Kept records go to the shared audit list, from which the new count and the records
    // themselves are taken further down.
    for (int32_t i = 0; i < pod.auditCount; ++i) {
        SPodAuditRecord record;
        pod.getAuditRecord(&record, i);
        // A record exactly at the limit is kept: with 07/28/1998 entered, those from midnight of
        // that day onwards stay.
        if (record.time >= limit)
            addAuditRecord(&record);
        else
            ++removed;
    }
    // Nothing to remove means that the archive is not rewritten at all.
    if (removed == 0) {
        gEdTools->message("No audit records removed");
        return;
    }

    // The archive up to its audit records with the new count, then the kept records and the
    // CRC: written to a temporary file that replaces the archive only when all of it was written.
    std::FILE* in = DEBUG_FOPEN(pod.path, "rb");
    if (!in) {
        gEdTools->error("Can't open %s to remove audit records", path);
        return;
    }
    // A read-only archive (not checked out) is never replaced.
    CSafeSave save(pod.path);
    std::FILE* out = save.open("wb");
    if (!out) {
        DEBUG_FCLOSE(in);
        gEdTools->error("Can't open %s to remove audit records", path);
        return;
    }
    // The copy starts with a full header, so an audit offset inside the header is rejected. From
    // here ok carries the first failure through every later step, and the commit depends on it.
    bool ok = pod.auditOffset >= POD2_HEADER_SIZE;
    std::vector<unsigned char> block(EXTRACT_BLOCK);
    ok = ok && std::fread(block.data(), 1, POD2_HEADER_SIZE, in) == size_t(POD2_HEADER_SIZE);
    // The new record count goes into the header before the checksum is taken, so that the CRC
    // covers the changed value.
    if (ok) writeLe32(&block[92], uint32_t(auditListCount()));
    // The first 8 bytes stay out of the checksum: the four-character mark and, at offset 4, the
    // CRC itself, which cannot cover its own value.
    uint32_t crc = crcAddBuffer(block.data() + 8, POD2_HEADER_SIZE - 8, POD_CRC_INIT);
    ok = ok && std::fwrite(block.data(), 1, POD2_HEADER_SIZE, out) == size_t(POD2_HEADER_SIZE);
    // Copies the bytes between the header and the audit records unchanged, stopping exactly at
    // auditOffset. The member data keep their places, so the offsets in the directory stay valid.
    for (int64_t at = POD2_HEADER_SIZE; ok && at < pod.auditOffset;) {
        const size_t want = size_t(std::min<int64_t>(int64_t(block.size()), pod.auditOffset - at));
        ok = std::fread(block.data(), 1, want, in) == want &&
             std::fwrite(block.data(), 1, want, out) == want;
        crc = crcAddBuffer(block.data(), want, crc);
        at += int64_t(want);
    }
    for (int32_t i = 0; ok && i < auditListCount(); ++i) {
        unsigned char bytes[POD_AUDIT_SIZE];
        // Records are written in their encoded form, and the CRC runs over those same bytes,
        // continuing from the data before them.
        encodeAuditRecord(auditList()[i], bytes);
        ok = std::fwrite(bytes, 1, sizeof bytes, out) == sizeof bytes;
        crc = crcAddBuffer(bytes, sizeof bytes, crc);
    }
    DEBUG_FCLOSE(in);
    unsigned char crcBytes[4];
    writeLe32(crcBytes, crc);
    // The header was written with the old CRC, since the new one is known only after the last
    // record. It is put in afterwards at offset 4.
    ok = ok && std::fseek(out, 4, SEEK_SET) == 0 && std::fwrite(crcBytes, 1, 4, out) == 4;
    // commit is not called after a failure, so an incomplete file does not replace the archive.
    if (!ok || !save.commit())
        gEdTools->error("Error accessing %s.  The POD may have been corrupted.", path);
}
