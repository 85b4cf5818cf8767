// podinilist.cpp - the file manager's pod.ini list: reading it into a string list, rewriting it,
// finding an archive in it, making sure it exists, and the mount selection.
#include "editors/files/filemanager.h"

#include <string>
#include <vector>

#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/podini.h"
#include "foundation/strutil.h"
#include "ui/edtools.h"
#include "ui/filelist.h"
#include "ui/picklist.h"

// Loads the names in pod.ini into a string list, writes such a list back, and runs the two dialogs
// that lead to a rewrite. A missing file adds nothing to the list and raises no error here, while
// a bad count or entry ends in GTFO. Both dialogs save through the same writer, which drops names
// the format can't hold and reports them. The mount dialog works on a list in memory, and archives
// are remounted only after that list has been written.
void fileManager::readPodIniList(CStrList* list) {
    CFailReasonFile reading(nullptr, POD_INI_FILE);
    std::FILE* in = DEBUG_FOPEN(POD_INI_FILE, "rt");
    if (!in) return;
    int count = 0;
    bool ok = readPodIniCount(in, &count);
    char entry[MAX_PATH_SIZE];
    for (int i = 0; ok && i < count; ++i) {
        // The first entry that fails ends the loop, and names added before it stay in the list.
        ok = readPodIniEntry(in, entry, MAX_PATH_SIZE - 1, i, count) == ePodIniEntryRead;
        if (ok) list->add(entry);
    }
    DEBUG_FCLOSE(in);
    if (!ok) GTFO("Error parsing POD.INI");
}

// A name left out is reported but doesn't make the result false; only an empty host path or a
// failed write does.
bool fileManager::writePodIniList(CStrList* list) {
    // A name the list cannot hold would be read back as other names: it is left out.
    std::vector<std::string> entries;
    for (int i = 0; i < list->getCount(); ++i) {
        if (podIniCanHold(list->get(i)))
            entries.emplace_back(list->get(i));
        else
            gEdTools->error("%s can't be mounted: pod.ini can't hold a name with blanks.",
                            list->get(i));
    }
    const std::string host = hostPathOf(POD_INI_FILE);
    if (!host.empty() && writePodIni(host, entries)) return true;
    // The list as it was stays; the file manager goes on.
    if (hostFileReadOnly(host.c_str()))
        gEdTools->error("Can't re-write %s", POD_INI_FILE);
    else
        gEdTools->error("Can't create POD.INI!");
    return false;
}

// Both names are expanded with getFullPath and compared without regard to case, so a relative and
// a full spelling of one path match. Returns the first matching index, or -1.
int findInPodIniList(const CStrList* list, const char* name) {
    char wanted[MAX_PATH_SIZE];
    getFullPath(wanted, name);
    for (int i = 0; i < list->getCount(); ++i) {
        char entry[MAX_PATH_SIZE];
        getFullPath(entry, list->get(i));
        if (equalFolded(entry, wanted)) return i;
    }
    return -1;
}

int fileManager::ensurePodIni() {
    if (std::FILE* existing = DEBUG_FOPEN(POD_INI_FILE, "rt")) {
        DEBUG_FCLOSE(existing);
        return 1;
    }
    CPickList choices;
    choices.add("Create a POD.INI file now with all pods mounted.");
    choices.add("Create a POD.INI file now with no pods mounted.");
    choices.add("Oops - forget about it.");
    const int chosen = choices.run("You do not have a POD.INI file.\nThe file manager requires a "
                                   "POD.INI\nfile to operate properly.",
                                   0, 0);
    // Row 2 and a cancelled list both end here, before anything is written.
    if (chosen != 0 && chosen != 1) return 0;
    CStrList archives;
    if (chosen == 0) {
        CFileFinder finder;
        for (int found = finder.findFirst("*.pod"); found; found = finder.open())
            if (!(finder.attributes & eAttrFolder)) archives.add(finder.name);
    }
    // For row 1 the list is still empty, so the file is written with no entries.
    return writePodIniList(&archives) ? 1 : 0;
}

void fileManager::selectMountedPods() {
    CStrList mounted;
    readPodIniList(&mounted);
    CStrList candidates;
    addFileNames(&candidates, nullptr, "*.pod");
    // Mounted archives that the *.pod search didn't list get a row too, otherwise they couldn't be
    // unmounted here.
    for (int i = 0; i < mounted.getCount(); ++i)
        if (findInPodIniList(&candidates, mounted.get(i)) < 0) candidates.add(mounted.get(i));

    for (int selection = 0;;) {
        CPickList list;
        for (int i = 0; i < candidates.getCount(); ++i) {
            const bool on = findInPodIniList(&mounted, candidates.get(i)) >= 0;
            list.add(
                (std::string(candidates.get(i)) + (on ? "\tMounted" : "\tNot mounted")).c_str());
        }
        list.setOkButtonText(nullptr);
        list.setCancelButtonText("Close");
        const int chosen = list.run("Select PODs you wish to have mounted", selection, 0);
        // Closing the list is the normal way out: the toggles made so far are written below, not
        // discarded.
        if (chosen < 0) break;
        selection = chosen;
        const int entry = findInPodIniList(&mounted, candidates.get(chosen));
        if (entry >= 0)
            mounted.removeAt(entry);
        else
            mounted.add(candidates.get(chosen));
    }
    gEdTools->showStatus("Applying changes to POD.INI");
    if (writePodIniList(&mounted)) remountAll();
}
