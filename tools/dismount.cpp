// dismount.cpp - the dismount console tool: switches, finding pod.ini, reading it, removing the
// named archives, rewriting and listing it.
#include "tools/dismount.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/podini.h"
#include "foundation/strutil.h"

namespace {

constexpr const char* PROGRAM_NAME = "DISMOUNT";
constexpr const char* VERB = "dismount"; // "%sed" makes "dismounted"
constexpr size_t HOST_PATH_SIZE = 4096;

struct SOptions {
    bool list = false;
    bool verbose = false;
    std::vector<const char*> archives; // in command-line order
};

// The mount list as read from pod.ini, with where it was found.
struct SMountList {
    std::string path;     // program path as found ("..\test\pod.ini")
    std::string hostFile; // the host path it was opened through
    std::string drive, folder;
    std::vector<std::string> entries; // as stored, in file order
};

void printUsage(std::FILE* out) {
    std::fprintf(out, "Usage: %s [/switches] [podfile1] [podfile2] ...\n", PROGRAM_NAME);
    std::fprintf(out, "\n");
    std::fprintf(out, "Valid switches:\n");
    std::fprintf(out, "  /?  Show this help screen\n");
    std::fprintf(out, "  /l  List pods mounted\n");
    std::fprintf(out, "  /v  Verbose output\n");
    std::fprintf(out, "%s with no options will show currently mounted pods.\n", PROGRAM_NAME);
}

// A switch group: '/' or '-' and then one or more of '?', 'l', 'v' in any case. Anything else
// names an archive, so that '/' paths stay archive names.
bool isSwitchGroup(const char* arg) {
    if ((arg[0] != '/' && arg[0] != '-') || !arg[1]) return false;
    for (const char* p = arg + 1; *p; ++p) {
        const unsigned char c = foldAscii((unsigned char)*p);
        if (c != '?' && c != 'l' && c != 'v') return false;
    }
    return true;
}

// The program form of a typed path: '/' is a backslash and a run of separators counts as one.
std::string programForm(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == '/') c = '\\';
        if (c == '\\' && !out.empty() && out.back() == '\\') continue;
        out += c;
    }
    return out;
}

// The comparison form of an archive name: drive, folder, name and extension, with pod.ini's
// drive and folder for a name without either and "pod" for a name without extension.
std::string normalise(const std::string& name, const SMountList& list) {
    SPathParts parts = splitPathParts(programForm(name).c_str());
    if (parts.drive.empty() && parts.folder.empty()) {
        parts.drive = list.drive;
        parts.folder = list.folder;
    }
    if (parts.extension.empty()) parts.extension = "pod";
    return makePathString(parts.drive.c_str(), parts.folder.c_str(), parts.name.c_str(),
                          parts.extension.c_str());
}

// Opens the candidate (a program path from the current folder) for reading; null when it does
// not name a readable file.
std::FILE* openCandidate(const std::string& candidate, const std::string& currentFolder,
                         std::string& hostFile) {
    if (candidate.size() > size_t(MAX_DISMOUNT_PATH_CHARS)) return nullptr;
    char host[HOST_PATH_SIZE];
    if (!hostPathFrom(currentFolder.c_str(), candidate.c_str(), host, sizeof host)) return nullptr;
    std::error_code error;
    if (std::filesystem::is_directory(host, error)) return nullptr;
    std::FILE* in = std::fopen(host, "r");
    if (in) hostFile = host;
    return in;
}

// Finds pod.ini: the fixed candidates, then the two formed from projmain and project.
std::FILE* findPodIni(SMountList& list) {
    std::error_code error;
    const std::string currentFolder = std::filesystem::current_path(error).string();
    if (error) return nullptr;
    std::vector<std::string> candidates = {"pod.ini", "..\\test\\pod.ini", "test\\pod.ini",
                                           "..\\pod\\pod.ini", "pod\\pod.ini"};
    const char* projmain = std::getenv("projmain");
    const char* project = std::getenv("project");
    if (projmain && project) {
        const std::string base = std::string("\\") + projmain + "\\" + project;
        candidates.push_back(programForm(base + "\\test\\pod.ini"));
        candidates.push_back(programForm(base + "\\pod\\pod.ini"));
    }
    for (const std::string& candidate : candidates) {
        if (std::FILE* in = openCandidate(candidate, currentFolder, list.hostFile)) {
            list.path = candidate;
            return in;
        }
    }
    return nullptr;
}

enum EReadResult { eReadOk, eReadTooMany, eReadBad };

// Reads the count and the entries. A damaged list (eReadBad) leaves its reason pending.
EReadResult readEntries(std::FILE* in, SMountList& list) {
    CFailReasonFile reading(nullptr, list.path.c_str());
    int count = 0;
    if (!readPodIniCount(in, &count)) return eReadBad;
    if (count > MAX_DISMOUNT_PODS) return eReadTooMany;
    char entry[MAX_DISMOUNT_PATH_CHARS + 1];
    for (int i = 0; i < count; ++i) {
        if (readPodIniEntry(in, entry, MAX_DISMOUNT_PATH_CHARS, i, count) != ePodIniEntryRead)
            return eReadBad;
        list.entries.push_back(entry);
    }
    return eReadOk;
}

} // namespace

int runDismount(int argc, const char* const* argv, std::FILE* out) {
    // 1. Switches, wherever they stand.
    SOptions options;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!isSwitchGroup(arg)) {
            options.archives.push_back(arg);
            continue;
        }
        for (const char* p = arg + 1; *p; ++p) {
            const unsigned char c = foldAscii((unsigned char)*p);
            if (c == '?') {
                printUsage(out);
                return 0;
            }
            if (c == 'l') options.list = true;
            if (c == 'v') options.verbose = true;
        }
    }
    if (options.archives.empty()) options.list = true;

    // 2. Find pod.ini.
    SMountList list;
    std::FILE* in = findPodIni(list);
    if (!in) {
        std::fprintf(out, "Can't find pod.ini file!\n");
        return 1;
    }
    const SPathParts where = splitPathParts(list.path.c_str());
    list.drive = where.drive;
    list.folder = where.folder;

    // 3, 4. Read it whole before anything changes.
    if (options.verbose) std::fprintf(out, "Reading %s...\n", list.path.c_str());
    const EReadResult read = readEntries(in, list);
    std::fclose(in);
    if (read == eReadTooMany) {
        std::fprintf(out, "Too many pods!\n");
        return 1;
    }
    if (read == eReadBad) {
        std::fprintf(out, "%s\n", pendingFailReason());
        clearFailReason();
        return 1;
    }

    // 5, 6. Remove the first entry equal to each argument.
    int removed = 0;
    for (const char* archive : options.archives) {
        const std::string wanted = normalise(archive, list);
        bool found = false;
        for (size_t i = 0; i < list.entries.size() && !found; ++i) {
            if (!equalFolded(normalise(list.entries[i], list).c_str(), wanted.c_str())) continue;
            list.entries.erase(list.entries.begin() + long(i));
            found = true;
        }
        if (found) {
            ++removed;
            std::fprintf(out, "%s %sed in %s\n", wanted.c_str(), VERB, list.path.c_str());
        } else {
            std::fprintf(out, "%s not mounted, not dismounting it.\n", wanted.c_str());
        }
    }

    // 7, 8. Rewrite, or say that nothing changed.
    if (removed > 0) {
        if (options.verbose)
            std::fprintf(out, "Writing new %s with %d pods now mounted...", list.path.c_str(),
                         int(list.entries.size()));
        if (!writePodIni(list.hostFile, list.entries)) {
            std::fprintf(out, "\nCan't re-write %s\n", list.path.c_str());
            return 1;
        }
        if (options.verbose)
            std::fprintf(out, "OK!\n%d pod%s %sed OK.\n", removed, removed == 1 ? "" : "s", VERB);
    } else {
        if (options.verbose) std::fprintf(out, "No pods were %sed.\n", VERB);
        if (!options.list) return 1;
    }

    // 9. The list.
    if (options.list) {
        std::fprintf(out, "%d pods mounted in %s:\n", int(list.entries.size()), list.path.c_str());
        for (const std::string& entry : list.entries) std::fprintf(out, "%s\n", entry.c_str());
    }
    return 0;
}
