// pod.cpp - the mount table: mounting from pod.ini, the mount order rules, member lookup and
// searches over the mounted archives.
#include "foundation/pod.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/gtfo.h"
#include "foundation/podfile.h"
#include "foundation/podini.h"
#include "foundation/strutil.h"

namespace {

// Starts out empty: archives enter only when CPod::init runs, and those still mounted at program
// exit are freed by the table's destructor.
CMorvexPod sMountTable;

constexpr const char* POD_INI = "pod.ini";
// Leaves one byte of readPodIni's word buffer for the terminating zero.
constexpr int MAX_POD_PATH_CHARS = MAX_PATH_SIZE - 1;

// The base name of a path: folder and extension dropped.
void baseName(const char* path, char* out) { splitPath(path, nullptr, nullptr, out, nullptr); }

} // namespace

CPod* const gPod = &sMountTable;

// gPod is a constant pointer to the static table, so it is never null here.
int podFileInfoHook(SFileInfo* info) { return gPod->findFile(info); }

// ---------------------------------------------------------------------------------------------
// CPod
// ---------------------------------------------------------------------------------------------

CPod::CPod() : count(0), pods{} {}

CPod::~CPod() { dismountAll(); }

void CPod::readPodIni() {}

// Safe to call again once something is mounted, because only an empty table is filled. readPodIni
// is virtual, so the table's own class decides where the list comes from.
void CPod::init(CPod* table) {
    if (!table) GTFO("CPod::init - No .POD to init!");
    if (table->count == 0) table->readPodIni();
}

// Hands the current list over with each call, so mounting, dismounting and reordering need not
// notify the index; it compares the list with the one it was built from and rebuilds when they
// differ. That rebuild is why a const method needs mIndex to be mutable.
int32_t CPod::lookupMember(const char* name, int32_t* member) const {
    return mIndex.lookup(pods, count, name, member);
}

int CPod::findFile(SFileInfo* info) {
    int32_t member = -1;
    const int32_t pod = lookupMember(info->name, &member);
    if (pod < 0) return 0;
    pods[pod]->getMemberInfo(member, info);
    return 1;
}

// The limit is tested before anything is allocated, which keeps the write to pods in bounds. The
// count grows only after the open succeeded, so a failed archive never enters the list.
void CPod::mountPod(const char* fileName) {
    if (count >= MAX_MOUNTED_PODS) GTFO("Too many .POD files at once!");
    CPodFile* pod = new (std::nothrow) CPodFile;
    if (!pod) GTFO("Out of memory!");
    if (!pod->openPodFile(fileName)) {
        delete pod;
        GTFO("Can't mount %s", fileName ? fileName : "");
    }
    pods[count++] = pod;
}

void CPod::dismountFile(const char* fileName) {
    SFileInfo info;
    std::memset(&info, 0, sizeof info);
    joinPath(info.name, nullptr, fileName);
    if (!getDiskFileInfo(&info)) return;
    // dismountPod moves the next archive into position i, so i advances only when nothing was
    // removed; otherwise two matching neighbours would leave the second one mounted.
    for (int32_t i = 0; i < count;) {
        if (equalFolded(pods[i]->path, info.containerPath)) dismountPod(i);
        else ++i;
    }
}

void CPod::remountPod() {
    for (int32_t i = 0; i < count; ++i) {
        char path[MAX_PATH_SIZE];
        // openPodFile works on the same object that holds the path, so it gets a local copy that
        // cannot change while the archive is reopened. The copy also serves the failure message.
        std::memcpy(path, pods[i]->path, sizeof path);
        if (!pods[i]->openPodFile(path)) GTFO("Can't re-mount %s", path);
    }
}

void CPod::dismountPod(int32_t index) {
    if (index < 0 || index >= count) GTFO("CPod::dismountPod - invalid index");
    delete pods[index];
    // With four archives and index 1, entries 2 and 3 move to 1 and 2, then entry 3 becomes null
    // and the count 3. Positions kept by callers from before the call may now name another
    // archive.
    for (int32_t i = index; i + 1 < count; ++i) pods[i] = pods[i + 1];
    pods[--count] = nullptr;
}

void CPod::dismountAll() {
    for (int32_t i = 0; i < count; ++i) {
        delete pods[i];
        pods[i] = nullptr;
    }
    count = 0;
}

// The returned archive stays owned by the table and must not be used after it is dismounted.
// memberIndex may be null, and it is written only on a hit.
CPodFile* CPod::findInPods(const char* folder, const char* name, int32_t* memberIndex) {
    char joined[MAX_PATH_SIZE];
    joinPath(joined, folder, name);
    int32_t member = -1;
    const int32_t pod = lookupMember(joined, &member);
    if (pod < 0) return nullptr;
    if (memberIndex) *memberIndex = member;
    return pods[pod];
}

int CPod::findFirst(const char* pattern, SPodSearch* search) {
    // Clears the whole record first, so pattern must not point into it.
    std::memset(search, 0, sizeof *search);
    copyString(search->pattern, sizeof search->pattern, pattern);
    search->podIndex = 0;
    search->memberIndex = 0;
    return findNext(search);
}

// The record holds positions, not pointers, so the mount list must stay unchanged between calls or
// members may be skipped or repeated. After the last archive podIndex equals count, and further
// calls keep returning 0.
int CPod::findNext(SPodSearch* search) {
    while (search->podIndex >= 0 && search->podIndex < count) {
        CPodFile* pod = pods[search->podIndex];
        while (search->memberIndex >= 0 && search->memberIndex < pod->count) {
            // Moves past the member before testing it, so the next call resumes after a hit
            // instead of reporting it again.
            int32_t member = search->memberIndex++;
            const char* name = pod->directory[member].name;
            if (!wildcardMatch(search->pattern, name, false)) continue;
            copyString(search->info.name, sizeof search->info.name, name);
            pod->getMemberInfo(member, &search->info);
            return 1;
        }
        ++search->podIndex;
        search->memberIndex = 0;
    }
    search->info.name[0] = 0;
    return 0;
}

int CPod::listFilesByExtension(const char* suffix, char* out, int maxCount, int entrySize) {
    char upper[MAX_PATH_SIZE];
    copyString(upper, sizeof upper, suffix);
    upperAsciiInPlace(upper);
    const size_t suffixLength = std::strlen(upper);
    int found = 0;
    if (!out || entrySize <= 0) return 0;
    for (int32_t i = 0; i < count && found < maxCount; ++i) {
        for (int32_t m = 0; m < pods[i]->count && found < maxCount; ++m) {
            const char* name = pods[i]->directory[m].name;
            size_t length = std::strlen(name);
            // Only the suffix was upper-cased and strcmp respects case: ".raw" finds "MAP.RAW" by
            // comparing from offset 7 - 4 = 3, but does not find "map.raw". The length test keeps
            // that offset from going negative.
            if (length < suffixLength || std::strcmp(name + length - suffixLength, upper) != 0)
                continue;
            // An earlier archive holding the name has already had its turn in the outer loop, so
            // listing it here would repeat the name.
            bool earlier = false;
            for (int32_t j = 0; j < i && !earlier; ++j) earlier = pods[j]->findMember(name) >= 0;
            if (earlier) continue;
            copyString(out + size_t(found) * size_t(entrySize), size_t(entrySize), name);
            ++found;
        }
    }
    return found;
}

// Compares base names only, so "DATA\Sound.pod" and "sound" count as the same archive. The lowest
// position wins when several share a base name, and it is valid only until the list changes.
int32_t CPod::findMountedPodByName(const char* name) const {
    char wanted[MAX_PATH_SIZE];
    baseName(name, wanted);
    for (int32_t i = 0; i < count; ++i) {
        char mounted[MAX_PATH_SIZE];
        baseName(pods[i]->path, mounted);
        if (equalFolded(wanted, mounted)) return i;
    }
    return -1;
}

void CPod::applyPodOrderRules() {
    SPodDependencyRecord record;

    // 1. Archives whose required partner is not mounted go, until a whole pass drops none (an
    //    archive may lose its partner in the same pass, after it was tested).
    for (bool dropped = true; dropped;) {
        // If A requires B, B requires C and C is absent, with A listed first, the first pass keeps
        // A and drops B; only the second pass finds A's partner gone.
        dropped = false;
        for (int32_t i = 0; i < count;) {
            bool missing = false;
            for (int32_t d = 0; d < pods[i]->dependencyCount && !missing; ++d) {
                pods[i]->getDependencyRecord(&record, d);
                // Forces a terminator into the fixed-size field, so the name search cannot read
                // past its end.
                record.name[sizeof record.name - 1] = 0;
                missing = record.required && findMountedPodByName(record.name) < 0;
            }
            if (missing) {
                dismountPod(i);
                dropped = true;
            } else {
                ++i;
            }
        }
    }

    // 2. Priority, lowest first; equal priorities keep their order.
    for (int32_t pass = 0; pass < count; ++pass)
        for (int32_t i = 0; i + 1 < count - pass; ++i)
            if (pods[i]->priority > pods[i + 1]->priority) {
                CPodFile* swap = pods[i];
                pods[i] = pods[i + 1];
                pods[i + 1] = swap;
            }

    // 3. Rules (first, second): first goes before second.
    struct SRule {
        // Rules keep archive pointers rather than positions, because the placement step below
        // moves the archives while the rules are still in use.
        const CPodFile* first;
        const CPodFile* second;
    };
    SRule rules[MAX_POD_ORDER_RULES];
    int ruleCount = 0;
    for (int32_t i = 0; i < count; ++i) {
        for (int32_t d = 0; d < pods[i]->dependencyCount; ++d) {
            pods[i]->getDependencyRecord(&record, d);
            record.name[sizeof record.name - 1] = 0;
            if (record.order == 0) continue;
            int32_t named = findMountedPodByName(record.name);
            if (named < 0) continue;
            if (ruleCount == MAX_POD_ORDER_RULES) GTFO("Too many POD dependency ordering rules");
            // A positive order puts the named partner before this archive, a negative one puts
            // this archive first. Zero and partners that are not mounted were skipped above.
            if (record.order > 0) rules[ruleCount++] = {pods[named], pods[i]};
            else rules[ruleCount++] = {pods[i], pods[named]};
        }
    }

    // 4. Placement: each position takes the first archive not held back by a rule whose first
    //    archive is not placed yet.
    auto positionOf = [this](const CPodFile* pod) {
        for (int32_t i = 0; i < count; ++i)
            if (pods[i] == pod) return i;
        return int32_t(-1);
    };
    // Positions below p are final. With A, B, C and the rule that C precedes A, position 0 skips A
    // and takes B; position 1 skips A again and takes C, giving B, C, A.
    for (int32_t p = 0; p < count; ++p) {
        int32_t chosen = -1;
        for (int32_t q = p; q < count && chosen < 0; ++q) {
            bool heldBack = false;
            for (int r = 0; r < ruleCount && !heldBack; ++r)
                heldBack = rules[r].second == pods[q] && positionOf(rules[r].first) >= p;
            if (!heldBack) chosen = q;
        }
        // Every remaining archive waits for another unplaced one, or for itself where both sides
        // of a rule are the same archive.
        if (chosen < 0) GTFO("Circular POD mount order dependency detected.");
        CPodFile* moved = pods[chosen];
        // Shifts the skipped archives up by one instead of swapping, so they keep their priority
        // order among themselves.
        for (int32_t i = chosen; i > p; --i) pods[i] = pods[i - 1];
        pods[p] = moved;
    }
}

// ---------------------------------------------------------------------------------------------
// CMorvexPod
// ---------------------------------------------------------------------------------------------

void CMorvexPod::readPodIni() {
    CFailReasonFile reading(nullptr, POD_INI);
    std::FILE* in = DEBUG_FOPEN(POD_INI, "rt");
    if (in) {
        char word[MAX_PATH_SIZE];
        int wanted = 0;
        if (!readPodIniCount(in, &wanted)) {
            DEBUG_FCLOSE(in);
            GTFO("Bad archive count in %s", POD_INI);
        }
        for (int i = 0; i < wanted; ++i) {
            const EPodIniEntry result = readPodIniEntry(in, word, MAX_POD_PATH_CHARS, i, wanted);
            if (result != ePodIniEntryRead) {
                DEBUG_FCLOSE(in);
                if (result == ePodIniEntryTooLong)
                    GTFO("Archive path longer than %d characters in %s", MAX_POD_PATH_CHARS,
                         POD_INI);
                if (result == ePodIniEntryNul) GTFO("Bad archive path in %s", POD_INI);
                GTFO("%s names %d archives but lists %d", POD_INI, wanted, i);
            }
            // Archives are mounted in listing order, which is the order the later priority sort
            // keeps among equals.
            mountPod(word);
        }
        DEBUG_FCLOSE(in);
    } else {
        CFileFinder finder;
        for (int found = finder.findFirst("*.pod"); found; found = finder.open())
            if (!(finder.attributes & eAttrFolder)) mountPod(finder.name);
    }
    // Runs only once the whole list is mounted, since an archive's required partner may be listed
    // after it.
    applyPodOrderRules();
}

// ---------------------------------------------------------------------------------------------
// CMountIndex
// ---------------------------------------------------------------------------------------------

namespace {

// The index's first slot for a hash (the archives' own indexes use other bits of it).
uint32_t mountSlot(uint32_t hash, uint32_t mask) {
    // The product is shifted before the mask is applied, so a table of 8 slots uses bits 3 to 5 of
    // it.
    return (hash ^ (hash >> 15)) * 0x2C1B3C6Du >> 3 & mask;
}

} // namespace

CMountIndex::~CMountIndex() {
    if (mSlots) DEBUG_FREE(mSlots);
}

// Order matters as well as content, because the slots store list positions. The stamp is needed
// beside the pointer because remountPod reopens an archive inside the same object.
bool CMountIndex::builtFor(CPodFile* const* pods, int32_t count) const {
    if (count != mCount) return false;
    for (int32_t i = 0; i < count; ++i)
        if (pods[i] != mPods[i] || pods[i]->openStamp != mStamps[i]) return false;
    return true;
}

void CMountIndex::build(CPodFile* const* pods, int32_t count) {
    int64_t names = 0;
    for (int32_t i = 0; i < count; ++i) names += pods[i]->count;
    // The size is a power of two, so the mask can wrap the probing, and larger than the total of
    // names, so an empty slot always remains to end a search. Six names need 6 + 2 + 1 = 9 and get
    // 16 slots; names held by several archives are counted each time.
    uint32_t slots = 8;
    while (slots < names + names / 3 + 1) slots <<= 1;
    if (slots != mMask + 1 || !mSlots) {
        if (mSlots) DEBUG_FREE(mSlots);
        mSlots = static_cast<SSlot*>(DEBUG_MALLOC(sizeof(SSlot) * slots));
        if (!mSlots) GTFO("Out of memory!");
        mMask = slots - 1;
    }
    // Clears a reused table too, since old entries may refer to archives that have gone or moved.
    for (uint32_t s = 0; s < slots; ++s) mSlots[s] = {0, -1, -1};
    // Each archive's index holds one slot per distinct name with the member its lookup finds;
    // taken in list order, a name an earlier archive holds is skipped.
    for (int32_t p = 0; p < count; ++p) {
        const CPodFile& pod = *pods[p];
        for (uint32_t i = 0; pod.indexSlots && i <= pod.indexMask; ++i) {
            const SPodIndexSlot& entry = pod.indexSlots[i];
            if (entry.member < 0) continue;
            const char* name = pod.directory[entry.member].name;
            uint32_t s = mountSlot(entry.hash, mMask);
            // Probing ends at an empty slot or at the same name from an earlier archive. Only the
            // empty slot is filled below, which is how the first archive in the list wins.
            for (; mSlots[s].member >= 0; s = (s + 1) & mMask) {
                const SSlot& held = mSlots[s];
                if (held.hash == entry.hash &&
                    podNameCompare(name, pods[held.pod]->directory[held.member].name) == 0)
                    break;
            }
            if (mSlots[s].member < 0) mSlots[s] = {entry.hash, entry.member, p};
        }
        mPods[p] = pods[p];
        mStamps[p] = pods[p]->openStamp;
    }
    mCount = count;
}

int32_t CMountIndex::lookup(CPodFile* const* pods, int32_t count, const char* name,
                            int32_t* member) {
    if (!name || count <= 0) return -1;
    if (!builtFor(pods, count)) build(pods, count);
    const uint32_t hash = podNameHash(name);
    // The loop needs no bound, as build always leaves an empty slot. Names with equal hashes can
    // still differ, so a hash match is confirmed by comparing names. *member is left untouched
    // when nothing is found.
    for (uint32_t s = mountSlot(hash, mMask);; s = (s + 1) & mMask) {
        const SSlot& slot = mSlots[s];
        if (slot.member < 0) return -1;
        if (slot.hash == hash &&
            podNameCompare(name, pods[slot.pod]->directory[slot.member].name) == 0) {
            *member = slot.member;
            return slot.pod;
        }
    }
}
