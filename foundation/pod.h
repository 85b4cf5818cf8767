// pod.h - the mount table: the archives ("pods") searched before the disk, their mount order
// from priorities and dependency records, and the file-information hook that answers for them.
//
// One static CMorvexPod, reached through gPod, is the program's mount table. Start-up calls
// CPod::init(gPod), which reads the archive list from "pod.ini" (or takes every "*.pod" of the
// program folder in name order), mounts the archives and orders them; podFileInfoHook is then
// registered as the first file-information hook, so that the first mounted archive holding a
// member answers for it. Shutdown calls dismountAll. Main thread only.
#pragma once

#include <cstdint>

#include "foundation/fileio.h"

class CPodFile;

constexpr int MAX_MOUNTED_PODS = 100;
constexpr int MAX_POD_ORDER_RULES = 200;

// A member search over the mounted archives (CPod::findFirst / CPod::findNext).
struct SPodSearch {
    SFileInfo info;                  // info.name: the member found; the rest its file information
    char pattern[MAX_PATH_SIZE];     // "*" any run, "?" one character, case ignored
    int32_t podIndex;                // archive being searched
    int32_t memberIndex;             // next member of it to test
};

// The mount table's member index: one open-addressing table from the folded member name to the
// first archive in list order that holds it and the member there (of names equal under the
// folding in one archive, the one that archive's own lookup finds). Built on the first lookup
// after the list of archives changed in any way (mounted, dismounted, reordered, or an archive
// reopened or closed in place), which it tells by each archive's open stamp.
class CMountIndex {
public:
    CMountIndex() = default;
    ~CMountIndex();
    CMountIndex(const CMountIndex&) = delete;
    CMountIndex& operator=(const CMountIndex&) = delete;

    // The position in pods (count archives in search order) of the first archive holding the
    // name, with *member its index there; -1 when none does.
    int32_t lookup(CPodFile* const* pods, int32_t count, const char* name, int32_t* member);

private:
    struct SSlot {
        uint32_t hash;     // podNameHash of the name
        int32_t member;    // -1: empty slot
        int32_t pod;       // position in the list
    };
    bool builtFor(CPodFile* const* pods, int32_t count) const;
    void build(CPodFile* const* pods, int32_t count);

    SSlot* mSlots = nullptr;     // mMask + 1 slots (owned)
    uint32_t mMask = 0;
    int32_t mCount = -1;         // archives it was built for; -1: never built
    const CPodFile* mPods[MAX_MOUNTED_PODS] = {};
    uint64_t mStamps[MAX_MOUNTED_PODS] = {};
};

class CPod {
public:
    CPod();
    // Dismounts every archive.
    virtual ~CPod();
    CPod(const CPod&) = delete;
    CPod& operator=(const CPod&) = delete;

    // Builds the mount list. Does nothing here; CMorvexPod reads pod.ini.
    virtual void readPodIni();
    // Looks the name of info up in each archive in list order; at the first hit fills info
    // with the member's information and returns 1; 0 when no archive holds it.
    virtual int findFile(SFileInfo* info);
    // Appends an archive opened on the file (a program path). Stops with
    // "Too many .POD files at once!" when 100 are mounted, "Out of memory!" and
    // "Can't mount %s" when it cannot be made or opened.
    virtual void mountPod(const char* fileName);
    // When the file exists on the disk, dismounts every archive whose path is its absolute
    // path (case ignored); nothing otherwise.
    virtual void dismountFile(const char* fileName);
    // Re-opens every archive from its own path, in place, keeping the order; a failure stops
    // with "Can't re-mount %s".
    virtual void remountPod();

    // Start-up: stops with "CPod::init - No .POD to init!" for no table; when nothing is
    // mounted, builds the mount list (readPodIni).
    static void init(CPod* table);

    // Frees one archive and closes the gap, keeping the order of the others. An index outside
    // the table stops with "CPod::dismountPod - invalid index".
    void dismountPod(int32_t index);
    // Frees every archive.
    void dismountAll();

    // The first archive in list order holding folder\name, with the member's index; null.
    CPodFile* findInPods(const char* folder, const char* name, int32_t* memberIndex);
    // Member searches: the archives in list order, each one's members in sorted name order. A
    // member held by several archives is reported once per archive. 1 with the record filled;
    // at the end 0 with the name emptied.
    int findFirst(const char* pattern, SPodSearch* search);
    int findNext(SPodSearch* search);
    // Collects the member names ending with the suffix (upper-cased; the member's last
    // characters must equal it exactly), skipping names an earlier archive holds too, into
    // consecutive entries of entrySize bytes (at most entrySize - 1 characters each). Returns
    // how many, at most maxCount.
    int listFilesByExtension(const char* suffix, char* out, int maxCount, int entrySize);

    // Orders the mounted archives: archives whose required partner is not mounted are
    // dismounted (repeated until nothing changes); then a stable sort by priority, lowest
    // first; then the dependency records' ordering rules are honoured, each archive placed as
    // early as its rules allow. Stops with "Too many POD dependency ordering rules" (more than
    // 200) or "Circular POD mount order dependency detected.".
    void applyPodOrderRules();
    // Index of the first mounted archive with the same base name (folder and extension
    // ignored, case ignored), or -1.
    int32_t findMountedPodByName(const char* name) const;

    int32_t getCount() const { return count; }
    CPodFile* getPod(int32_t index) const {
        return index >= 0 && index < count ? pods[index] : nullptr;
    }

protected:
    // The first archive in list order that holds the member (case ignored), answered from the
    // archives' name indexes with the name hashed once; -1 when none holds it. *member: its
    // index in that archive.
    int32_t lookupMember(const char* name, int32_t* member) const;

    int32_t count;                          // archives mounted
    CPodFile* pods[MAX_MOUNTED_PODS];       // owned; entries 0..count-1 in search order

private:
    mutable CMountIndex mIndex;             // answers lookupMember
};

// The program's mount table: builds its list from pod.ini.
class CMorvexPod : public CPod {
public:
    // Mounts the archives named in "pod.ini" (in the program folder): the count, then that
    // many whitespace-delimited paths of at most 255 characters. A count that is not a number
    // or is negative, a path that is too long, or fewer paths than the count stops with a
    // message naming pod.ini. Without pod.ini every "*.pod" of the program folder is mounted,
    // in name order. Then applyPodOrderRules.
    void readPodIni() override;
};

// The program's mount table.
extern CPod* const gPod;

// The archive hook of the file layer: gPod->findFile(info) (gPod always names the table).
int podFileInfoHook(SFileInfo* info);
