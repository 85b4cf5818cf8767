// filemanagernetwork.cpp - bringing the local archives up to date with the archives of a
// network folder: every archive classified against its local copy and its members against the
// loose files, an action recommended per archive, the actions chosen in two pick lists and
// carried out on "Go!".
#include "editors/files/filemanager.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editors/files/checkoutlist.h"
#include "foundation/debugmem.h"
#include "editors/files/filemanagerinternal.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/pod.h"
#include "foundation/podfile.h"
#include "foundation/safesave.h"
#include "foundation/strutil.h"
#include "ui/edtools.h"
#include "ui/filelist.h"
#include "ui/picklist.h"
#include "ui/strlist.h"

namespace {

constexpr int NETWORK_FOLDER_SIZE = 260; // 259 characters

enum EPodState {
    ePodLocalNewer = 0,
    ePodLocalOlder = 1,
    ePodDifferent = 2,
    ePodSame = 3,
    ePodNoLocalCopy = 4,
    ePodNotOnNetwork = 5
};

// Each value is an index into ACTION_NAMES, so a new action needs its text at the same position in
// that table.
enum EPodAction {
    eActionSkip,
    eActionCopy,
    eActionCopyMount,
    eActionCopyExtract,
    eActionDismount,
    eActionDismountDelete
};
const char* const ACTION_NAMES[] = {"Skip",           "Copy",     "Copy & Mount",
                                    "Copy & Extract", "Dismount", "Dismount & Delete"};

// One archive of the update.
struct SPodUpdate {
    // These character arrays have no initialisers, unlike the fields below. A plain local
    // SPodUpdate therefore holds undefined text in them until each one is filled.
    char name[256];
    char localPath[MAX_PATH_SIZE];
    char networkPath[MAX_PATH_SIZE];
    char checkedOutBy[CHECKOUT_USER_SIZE];
    // Not owned: it is set to string literals, and only text that outlives the list of archives
    // may be assigned.
    const char* recommendation = "";
    int state = ePodSame;
    bool mounted = false;
    int action = eActionSkip;
    // Members counted by the state of the loose file beside them: "newer" means that the loose
    // file is newer than the member. The first five add up to total.
    int newer = 0, older = 0, missing = 0, different = 0, inSync = 0, total = 0;
    int32_t networkTime = 0, networkSize = 0;
};

// The first rule that matches gives the text and the action (Skip unless stated).
void recommend(SPodUpdate& pod, const char* user) {
    // Extracting would overwrite loose files that are newer than the archive's members, so each
    // rule that recommends a copy requires this count to be zero.
    const bool noNewer = pod.newer == 0;
    pod.action = eActionSkip;
    // This rule stands first, so the user's own check-out gets Skip even when the network archive
    // is newer.
    if (pod.checkedOutBy[0] && equalFolded(pod.checkedOutBy, user)) {
        pod.recommendation = "You have this pod checked out";
    } else if (pod.state == ePodNoLocalCopy && noNewer && !pod.mounted) {
        pod.recommendation = "You don't have this pod";
        pod.action = eActionCopyMount;
    } else if (pod.state == ePodLocalOlder && noNewer &&
               (pod.inSync || pod.older || pod.different) && !pod.mounted) {
        // Loose files exist, so the user works from an extracted archive. For an older local
        // archive that is not mounted, older = 3 and newer = 0 give Copy & Extract here; if all
        // members are missing on disk, the next rule gives Copy & Mount.
        pod.recommendation = "Extracted, your files are older";
        pod.action = eActionCopyExtract;
    } else if (pod.state == ePodLocalOlder && noNewer && !pod.mounted) {
        pod.recommendation = "Your pod is older and not mounted";
        pod.action = eActionCopyMount;
    } else if (pod.state == ePodLocalOlder && noNewer && pod.mounted) {
        pod.recommendation = "Your pod is older and mounted";
        // Copy without mounting is enough, because pod.ini already names this local path.
        pod.action = eActionCopy;
    } else if (pod.state == ePodLocalNewer) {
        pod.recommendation = "Your pod is newer";
    } else if (pod.state == ePodSame && noNewer && pod.mounted) {
        pod.recommendation = "Your pod is in sync and mounted";
    } else if (pod.state == ePodSame && noNewer && !pod.older && !pod.missing && !pod.different &&
               !pod.mounted) {
        pod.recommendation = "Extracted and in sync";
    } else if (pod.state == ePodSame && noNewer && !pod.mounted) {
        pod.recommendation = "Your pod is in sync but not mounted";
    } else {
        // Reached, for example, by ePodDifferent, or when a loose file is newer although the local
        // archive is not. The action stays at Skip and the decision is left to the user.
        pod.recommendation = "(Cannot recommend action)";
    }
}

// The second list's heading: the state, the members, the check-out and the mount.
std::string actionTitle(const SPodUpdate& pod, const char* user) {
    // The title is joined from separate formatText calls, since each call cuts its text at a fixed
    // buffer size; the joined string has no such limit.
    std::string title = formatText("Select action for %s\n", pod.networkPath);
    switch (pod.state) {
    case ePodLocalNewer:
        title += formatText("Your pod %s is newer than %s\n", pod.localPath, pod.networkPath);
        break;
    case ePodLocalOlder:
        title += formatText("Your pod %s is older than %s\n", pod.localPath, pod.networkPath);
        break;
    case ePodDifferent:
        title += formatText("Your pod %s is different than %s\n", pod.localPath, pod.networkPath);
        break;
    case ePodSame:
        title += formatText("Your pod %s is the same as %s\n", pod.localPath, pod.networkPath);
        break;
    case ePodNoLocalCopy:
        title += formatText("You don't have the pod %s\n", pod.localPath);
        break;
    default:
        title +=
            formatText("%s is mounted, but %s does not exist\n", pod.localPath, pod.networkPath);
        break;
    }
    // An archive that is not on the network was never scanned, so its member counts are all zero
    // and would say nothing.
    if (pod.state != ePodNotOnNetwork) {
        title += "---------------------\n";
        title += formatText("Of the %d files in %s:\n", pod.total, pod.networkPath);
        if (pod.missing) title += formatText("%d files don't exist locally\n", pod.missing);
        if (pod.newer) title += formatText("%d local files are newer\n", pod.newer);
        if (pod.older) title += formatText("%d local files are older\n", pod.older);
        if (pod.different) title += formatText("%d local files are different\n", pod.different);
        if (pod.inSync) title += formatText("%d local files are in sync\n", pod.inSync);
        title += "---------------------\n";
    }
    if (pod.checkedOutBy[0]) {
        if (equalFolded(pod.checkedOutBy, user))
            title += "You currently have this pod checked out\n";
        else
            title += formatText("%s currently has this pod checked out\n", pod.checkedOutBy);
    }
    title += pod.mounted ? "Your currently have this pod mounted.\n"
                         : "Your currently do not have this pod mounted.\n";
    return title;
}

// Lets the user choose the archive's action; "Show local file differences" compares and stays.
void chooseAction(fileManager& manager, SPodUpdate& pod, const char* user) {
    // The row picked in the list is used as an index into this vector. For a mounted network
    // archive it holds Skip, Copy and Copy & Extract as rows 0 to 2, which puts "Show local file
    // differences" at row 3.
    std::vector<int> actions = {eActionSkip};
    if (pod.state != ePodNotOnNetwork) {
        actions.push_back(eActionCopy);
        // Mounting is offered only while pod.ini does not list the archive.
        if (!pod.mounted) actions.push_back(eActionCopyMount);
        actions.push_back(eActionCopyExtract);
    } else {
        actions.push_back(eActionDismount);
        actions.push_back(eActionDismountDelete);
    }
    const std::string title = actionTitle(pod, user);
    for (;;) {
        // Built anew on every pass, because the question is asked again after a comparison.
        CPickList list;
        int current = 0;
        for (size_t i = 0; i < actions.size(); ++i) {
            list.add(ACTION_NAMES[actions[i]]);
            // The cursor starts on the present action, whether it was recommended or chosen
            // earlier.
            if (actions[i] == pod.action) current = int(i);
        }
        if (pod.state != ePodNotOnNetwork) list.add("Show local file differences");
        list.setColumnCount(1);
        const int chosen = list.run(title.c_str(), current, 0);
        // Cancelling keeps the action the archive already had.
        if (chosen < 0) return;
        if (chosen < int(actions.size())) {
            pod.action = actions[size_t(chosen)];
            return;
        }
        // Only the extra row gets here, and it exists only when there is a network archive to
        // open.
        manager.comparePod(pod.networkPath);
    }
}

// Classifies one network archive; false when it cannot be opened (the update ends).
bool scanNetworkPod(const char* networkPath, const CStrList& mounted, const CCheckOutList& list,
                    SPodUpdate& pod) {
    SFileInfo remote, local;
    if (!diskFileInfo(networkPath, &remote))
        GTFO("Can't querry for pod file info: %s", networkPath);
    char base[MAX_PATH_SIZE];
    splitPath(networkPath, nullptr, nullptr, base, nullptr);
    copyString(pod.name, sizeof pod.name, base);
    // The local copy is the bare name with the extension "pod" and no drive or folder, so it is
    // looked up in the current folder: a network file tracks.pod is compared with tracks.pod
    // there.
    makePath(pod.localPath, nullptr, nullptr, base, "pod");
    copyString(pod.networkPath, sizeof pod.networkPath, networkPath);
    pod.networkTime = remote.time;
    pod.networkSize = remote.size;
    // Time decides first, and size counts only when the two times lie within the tolerance; a
    // difference of exactly the tolerance still passes as equal. Widening to int64_t keeps the
    // addition from overflowing 32 bits near the ends of the range.
    if (!diskFileInfo(pod.localPath, &local))
        pod.state = ePodNoLocalCopy;
    else if (int64_t(local.time) > int64_t(remote.time) + FILE_TIME_TOLERANCE)
        pod.state = ePodLocalNewer;
    else if (int64_t(local.time) < int64_t(remote.time) - FILE_TIME_TOLERANCE)
        pod.state = ePodLocalOlder;
    else
        pod.state = local.size == remote.size ? ePodSame : ePodDifferent;
    // Mounted means listed in pod.ini as it was read at the start, not present in the live mount
    // table.
    pod.mounted = findInPodIniList(&mounted, pod.localPath) >= 0;

    CPodFile archive;
    if (!archive.openPodFile(networkPath)) {
        gEdTools->error("Can't mount %s to check status", networkPath);
        return false;
    }
    pod.total = archive.count;
    for (int32_t i = 0; i < archive.count; ++i) {
        // This compares the members with the loose files, independently of the state above: the
        // local archive can be older while the loose files are all in sync. recommend needs both
        // results.
        switch (classifyMember(archive.directory[i])) {
        case eMemberMissing:
            ++pod.missing;
            break;
        case eMemberNewer:
            ++pod.newer;
            break;
        case eMemberOlder:
            ++pod.older;
            break;
        case eMemberSame:
            ++pod.inSync;
            break;
        case eMemberDifferent:
            ++pod.different;
            break;
        }
    }
    const int entry = list.find(pod.localPath);
    // An empty name stands for "nobody has it checked out"; the callers test just the first
    // character.
    pod.checkedOutBy[0] = 0;
    if (entry >= 0) copyString(pod.checkedOutBy, sizeof pod.checkedOutBy, list.get(entry).user);
    return true;
}

} // namespace

// Gathers everything first and acts last. Cancelling any dialog before "Go!" returns with no
// action carried out, while cancelling a replace question during the run ends only the remaining
// work and still writes pod.ini and the summary for what was done.
void fileManager::updatePodsFromNetwork(const char* networkFolder) {
    // 1. pod.ini, the folder, the user.
    if (!ensurePodIni()) return;
    char folder[NETWORK_FOLDER_SIZE] = "";
    // The folder passed in becomes the text offered in the input box, so the user can still change
    // it.
    if (networkFolder) copyString(folder, sizeof folder, networkFolder);
    if (!gEdTools->inputString("Enter path to update PODs from", folder, sizeof folder, 1)) return;
    gEdTools->showStatus("Scanning pods...");
    const bool versionControl = versionControlDirectory()[0] != 0;
    // The user's name is compared with the holders of the check-outs, so under version control the
    // update cannot go on without one.
    if (versionControl && !getUserName()) return;

    // 2. The network archives, pod.ini, the check-outs.
    CStrList networkPods;
    addMatchingPaths(&networkPods, folder, "*.pod");
    if (networkPods.getCount() == 0) {
        gEdTools->error("No POD files found in %s", folder);
        return;
    }
    // The working copy of pod.ini. The actions add and remove entries here, and the file is
    // written once after the loop.
    CStrList mounted;
    readPodIniList(&mounted);
    CCheckOutList checkOuts;
    if (versionControl && !checkOuts.read()) return;

    // 3.-4. Each network archive classified, with its recommendation.
    std::vector<SPodUpdate> pods(size_t(networkPods.getCount()));
    gEdTools->openPercentageWindow("Scanning pods");
    for (int i = 0; i < networkPods.getCount(); ++i) {
        gEdTools->updatePercentageWindow(float(i), float(networkPods.getCount()));
        if (!scanNetworkPod(networkPods.get(i), mounted, checkOuts, pods[size_t(i)])) {
            gEdTools->closeWindow();
            return;
        }
        recommend(pods[size_t(i)], userName());
    }
    gEdTools->closeWindow();

    // 5. pod.ini entries without a network archive.
    CStrList localPaths;
    for (const SPodUpdate& pod : pods) localPaths.add(pod.localPath);
    for (int i = 0; i < mounted.getCount(); ++i) {
        if (findInPodIniList(&localPaths, mounted.get(i)) >= 0) continue;
        SPodUpdate pod;
        char base[MAX_PATH_SIZE], extension[MAX_PATH_SIZE];
        splitPath(mounted.get(i), nullptr, nullptr, base, extension);
        copyString(pod.name, sizeof pod.name, base);
        copyString(pod.localPath, sizeof pod.localPath, mounted.get(i));
        joinPath(pod.networkPath, folder, (std::string(base) + extension).c_str());
        // This local's character arrays start undefined, and the list below would read a garbage
        // holder name without this terminator.
        pod.checkedOutBy[0] = 0;
        pod.state = ePodNotOnNetwork;
        pod.mounted = true;
        pod.recommendation = "POD not under version control";
        pods.push_back(pod);
        // Adding the path makes a repeated pod.ini entry for the same archive fall out at the test
        // above.
        localPaths.add(pod.localPath);
    }

    // 6. The choice of actions.
    for (int selection = 0;;) {
        // Rebuilt after each choice so that the row shows the new action.
        CPickList list;
        for (const SPodUpdate& pod : pods) {
            std::string line = formatText("%s\t%s\t%s", pod.localPath, pod.recommendation,
                                          ACTION_NAMES[pod.action]);
            if (pod.checkedOutBy[0]) line += formatText("\tChecked out by %s", pod.checkedOutBy);
            list.add(line.c_str());
        }
        list.add("Go!");
        list.setColumnCount(1);
        const int chosen =
            list.run("Select action for each pod, select \"Go!\" when you are done", selection, 0);
        if (chosen < 0) return;
        selection = chosen;
        // Rows match indexes in pods, and "Go!" is the row after them: with four archives, rows 0
        // to 3 are archives and row 4 starts the run.
        if (chosen == int(pods.size())) break;
        chooseAction(*this, pods[size_t(chosen)], userName());
    }

    // 7. Go!
    const int32_t wasQuiet = quiet;
    // While this is set, extractPod skips its CRC question, its replace questions and its final
    // wait for a key. The previous value is put back after the loop.
    quiet = 1;
    resetReplaceAnswers();
    int copied = 0, extracted = 0, mountedCount = 0, dismounted = 0, deleted = 0;
    // A break inside the switch leaves only the switch, so ending the whole loop needs this flag.
    bool stopped = false;
    for (SPodUpdate& pod : pods) {
        if (stopped) break;
        const bool mine = pod.checkedOutBy[0] && equalFolded(pod.checkedOutBy, userName());
        switch (pod.action) {
        case eActionDismountDelete:
            // The archive leaves the live mount table before its file is deleted.
            gPod->dismountFile(pod.localPath);
            makeFileWritable(pod.localPath);
            if (removeFile(pod.localPath) != 0)
                gEdTools->error("Can't delete %s", pod.localPath);
            else
                ++deleted;
            // The pod.ini entry is removed even when the deletion failed.
            [[fallthrough]];
        case eActionDismount: {
            // Dismount by itself changes only the pod.ini list; the live mount table keeps the
            // archive, which is why the summary asks for a restart.
            const int entry = findInPodIniList(&mounted, pod.localPath);
            if (entry < 0) {
                gEdTools->error("Can't dismount %s because it isn't mounted??  Get Tobrik.",
                                pod.localPath);
            } else {
                mounted.removeAt(entry);
                ++dismounted;
            }
            break;
        }
        case eActionCopy:
        case eActionCopyMount:
        case eActionCopyExtract: {
            SFileInfo local;
            const bool exists = diskFileInfo(pod.localPath, &local);
            // Without version control a read-only local archive is refused and a writable one is
            // replaced with no question here. A negative attribute value does not count as
            // read-only.
            if (!versionControl) {
                const int32_t attributes = getFileAttributes(nullptr, pod.localPath);
                if (exists && attributes >= 0 && (attributes & eAttrReadOnly)) {
                    gEdTools->error("%s exists and is read only.  Cannot copy POD.", pod.localPath);
                    break;
                }
            } else if (exists) {
                // An answer of 1 replaces this archive, a negative one stops the whole run, and
                // any other skips just this archive.
                const int replace = confirmLocalReplace(pod.localPath, mine);
                if (replace < 0) stopped = true;
                if (replace != 1) break;
                makeFileWritable(pod.localPath);
            }
            std::FILE* in = openSharedFile(pod.networkPath, "rb", nullptr);
            if (!in) {
                gEdTools->error("Can't open %s", pod.networkPath);
                break;
            }
            CSafeSave save(pod.localPath);
            std::FILE* out = save.open("wb");
            if (!out) {
                DEBUG_FCLOSE(in);
                gEdTools->error("Can't create local %s", pod.localPath);
                break;
            }
            // A count of -1 copies to the end of the file, in blocks of 32768 bytes and without a
            // progress window.
            const ECopyResult result = copyBytes(in, out, -1, 32768, nullptr);
            DEBUG_FCLOSE(in);
            // A failed copy leaves the local archive, and its place in the mount table, as
            // they were.
            if (result == eCopyReadError) {
                gEdTools->error("Error reading %s", pod.networkPath);
                break;
            }
            // The commit is tried only when all bytes were written, because || stops at the first
            // true operand.
            if (result == eCopyWriteError || !save.commit()) {
                gEdTools->error("Error writing %s", pod.localPath);
                break;
            }
            // The mounted copy leaves the live mount table once its file was replaced.
            gPod->dismountFile(pod.localPath);
            // With the network file's time on the copy, the next scan finds both times within the
            // tolerance and reports the archive as the same.
            if (!setFileTime(pod.localPath, pod.networkTime)) warnFileTime(pod.localPath);
            // Under version control a local copy is writable only for the user who holds the
            // check-out.
            if (versionControl && !mine && !setFileAttributes(pod.localPath, eAttrReadOnly))
                gEdTools->warning("Warning: couldn't mark %s as read-only.", pod.localPath);
            // A failed check only warns: the copy stays in place and is still counted, and mounted
            // if that was chosen.
            if (pod.action != eActionCopyExtract && !verifyPodFile(pod.localPath))
                gEdTools->warning("Warning: %s failed CRC check", pod.localPath);
            ++copied;
            if (pod.action == eActionCopyMount) {
                // The list must not name an archive twice.
                if (findInPodIniList(&mounted, pod.localPath) < 0) mounted.add(pod.localPath);
                ++mountedCount;
            } else if (pod.action == eActionCopyExtract) {
                extractPod(pod.localPath, 1);
                ++extracted;
            }
            break;
        }
        default:
            // Skip: an archive in sync and mounted keeps its read-only mark.
            if (versionControl && pod.state == ePodSame && pod.newer == 0 && pod.mounted) {
                const int32_t attributes = getFileAttributes(nullptr, pod.localPath);
                if (attributes >= 0 && !(attributes & eAttrReadOnly))
                    setFileAttributes(pod.localPath, eAttrReadOnly);
            }
            break;
        }
    }
    quiet = wasQuiet;

    // 8. pod.ini and the summary.
    const bool rewritten = (mountedCount > 0 || dismounted > 0) && writePodIniList(&mounted);
    std::string summary;
    if (copied) summary += formatText("%d pods copied\n", copied);
    if (extracted) summary += formatText("%d pods extracted\n", extracted);
    if (mountedCount) summary += formatText("%d pods mounted\n", mountedCount);
    if (dismounted) summary += formatText("%d pods dismounted\n", dismounted);
    if (deleted) summary += formatText("%d local pods deleted\n", deleted);
    if (summary.empty()) {
        gEdTools->message("PODs not changed.");
        return;
    }
    if (rewritten) summary += "POD.INI re-written\n";
    summary += "To apply these changes, you should restart the application.";
    gEdTools->message("%s", summary.c_str());
}
