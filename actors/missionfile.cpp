// missionfile.cpp - the mission file (.msn text in "world"): writing and reading it.
//
// The file, line by line: "// mission version, actor version", "7,4", "// Root name of
// mission", the root name, "// setList", the set count and one set file name per line,
// "// actorTypeList" (from version 3), the class count and one "<class> <version>" line per
// registered class, "// actor count", the count, "// inventory actor count" and its count (from
// version 6), "// actor name list" with one "<class> \"<name>\"" line per actor (the list's,
// then the heroes' inventories'), "// actor data list", one actor block per actor of the list,
// and the blood block (from version 7). Comment lines are skipped whole on reading.
#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/actortype.h"
#include "actors/mission.h"
#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/msgtable.h"
#include "foundation/safesave.h"
#include "foundation/streamcursor.h"
#include "foundation/strutil.h"
#include "game/hero.h"
#include "game/loadscreen.h"
#include "ui/edtools.h"
#include "ui/fonttable.h"
#include "weapons/gore.h"

namespace {

constexpr size_t MAX_LINE = 4096;

// The file being read, for the fatal text of a refused file.
const char* sReadingName = "(stream)";

// Records the reason and stops with the mission's text for a refused file.
[[noreturn]] __attribute__((format(printf, 1, 2))) void refuse(const char* format, ...) {
    char reason[FAIL_REASON_SIZE];
    va_list args;
    va_start(args, format);
    std::vsnprintf(reason, sizeof reason, format, args);
    va_end(args);
    failReason("%s", reason);
    GTFO("CMorvexMission::load - bad mission file %s", sReadingName);
}

// The next line without its line end (a CR before it dropped); false at the end of the file.
// A line longer than MAX_LINE is refused.
bool readLine(std::FILE* file, std::string& out, const char* what) {
    out.clear();
    int c = getc_unlocked(file);
    if (c == EOF) return false;
    while (c != EOF && c != '\n') {
        if (out.size() >= MAX_LINE)
            refuse("the %s line is longer than %zu characters", what, MAX_LINE);
        out += char(c);
        c = getc_unlocked(file);
    }
    if (!out.empty() && out.back() == '\r') out.pop_back();
    return true;
}

// A line that must be there.
std::string needLine(std::FILE* file, const char* what) {
    std::string line;
    if (!readLine(file, line, what)) refuse("the file ends before the %s line", what);
    return line;
}

// A comment line, skipped whole whatever it holds.
void skipLine(std::FILE* file, const char* what) {
    int c = getc_unlocked(file);
    if (c == EOF) refuse("the file ends before the %s line", what);
    while (c != EOF && c != '\n') c = getc_unlocked(file);
}

// The first blank-free word of text from `at` (blanks skipped first); `at` moves past it.
std::string word(const std::string& text, size_t& at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    const size_t start = at;
    while (at < text.size() && text[at] != ' ' && text[at] != '\t') ++at;
    return text.substr(start, at - start);
}

// A count line of 0..limit.
int32_t readCount(std::FILE* file, const char* what, int32_t limit) {
    const std::string line = needLine(file, what);
    int32_t value = 0;
    char tail = 0;
    if (std::sscanf(line.c_str(), "%d %c", &value, &tail) != 1)
        refuse("the %s line \"%.40s\" is not a number", what, line.c_str());
    if (value < 0 || value > limit) refuse("the %s %d is outside 0 to %d", what, value, limit);
    return value;
}

// A set or root name: one word that fits its field and is a plain content name.
void readName(const std::string& line, const char* what, const char* folder, char* out, size_t size,
              bool mayBeEmpty) {
    size_t at = 0;
    const std::string name = word(line, at);
    if (name.empty() && mayBeEmpty) {
        out[0] = 0;
        return;
    }
    if (name.empty()) refuse("the %s is empty", what);
    if (name.size() >= size)
        refuse("the %s \"%.40s...\" is longer than %zu characters", what, name.c_str(), size - 1);
    char path[MAX_PATH_SIZE];
    if (!contentPath(path, folder, name.c_str()))
        refuse("the %s \"%s\" is not a plain file name", what, name.c_str());
    copyString(out, size, name.c_str());
}

// The next line through the cursor, as readLine gives it (a CR before its end dropped): in place
// in the stream's buffer when it lies there whole, else copied into spill. False at the end of
// the file.
bool readLineView(CStreamCursor& in, std::string& spill, const char** text, size_t* length,
                  const char* what) {
    size_t count = 0;
    const char* at = in.window(&count);
    const void* end = count ? std::memchr(at, '\n', std::min(count, MAX_LINE + 1)) : nullptr;
    if (end) {
        size_t n = size_t(static_cast<const char*>(end) - at);
        in.advance(n + 1);
        if (n > 0 && at[n - 1] == '\r') --n;
        *text = at;
        *length = n;
        return true;
    }
    spill.clear();
    int c = in.take();
    if (c == EOF) return false;
    while (c != EOF && c != '\n') {
        if (spill.size() >= MAX_LINE)
            refuse("the %s line is longer than %zu characters", what, MAX_LINE);
        spill += char(c);
        c = in.take();
    }
    if (!spill.empty() && spill.back() == '\r') spill.pop_back();
    *text = spill.data();
    *length = spill.size();
    return true;
}

// "<class> \"<name>\"" into its two fields.
void readNameLine(CStreamCursor& in, int number, char (&className)[ACTOR_TYPE_NAME_SIZE],
                  char (&actorName)[ACTOR_NAME_SIZE]) {
    std::string spill;
    const char* line = nullptr;
    size_t size = 0;
    if (!readLineView(in, spill, &line, &size, "actor name"))
        refuse("the file ends before the %s line", "actor name");
    // A field's text as a string of the program: it ends at a NUL.
    const auto field = [](const char* text, size_t length) {
        return std::string(text, strnlen(text, length));
    };
    size_t at = 0;
    while (at < size && (line[at] == ' ' || line[at] == '\t')) ++at;
    const size_t typeStart = at;
    while (at < size && line[at] != ' ' && line[at] != '\t') ++at;
    const size_t typeLength = at - typeStart;
    if (typeLength == 0 || typeLength >= sizeof className)
        refuse("actor name line %d: the class name \"%.40s\" is empty or longer than %zu "
               "characters",
               number, field(line + typeStart, typeLength).c_str(), sizeof className - 1);
    while (at < size && (line[at] == ' ' || line[at] == '\t')) ++at;
    const void* close = at + 1 < size ? std::memchr(line + at + 1, '"', size - at - 1) : nullptr;
    if (at >= size || line[at] != '"' || close == nullptr)
        refuse("actor name line %d has no quoted actor name", number);
    const size_t nameLength = size_t(static_cast<const char*>(close) - (line + at + 1));
    if (nameLength > size_t(ACTOR_NAME_MAX))
        refuse("actor name line %d: the name \"%.40s\" is longer than %d characters", number,
               field(line + at + 1, nameLength).c_str(), ACTOR_NAME_MAX);
    copyStringN(className, sizeof className, line + typeStart,
                strnlen(line + typeStart, typeLength));
    copyStringN(actorName, sizeof actorName, line + at + 1, strnlen(line + at + 1, nameLength));
}

// A name folded as equalFolded compares, the name index's key, with its hash (FNV-1a).
struct SNameKey {
    char text[ACTOR_NAME_SIZE];
    size_t length;
    uint32_t hash;
};

// The key of a name; false for a name too long to be an actor's (no actor's name equals it).
bool foldNameKey(const char* name, SNameKey& key) {
    uint32_t hash = 2166136261u;
    size_t n = 0;
    for (; name[n]; ++n) {
        if (n + 1 >= sizeof key.text) return false;
        const unsigned char c = foldAscii(static_cast<unsigned char>(name[n]));
        key.text[n] = char(c);
        hash = (hash ^ c) * 16777619u;
    }
    key.text[n] = 0;
    key.length = n;
    key.hash = hash;
    return true;
}

// world\<path> as a stream that reads as its text-mode stream. The file is read whole in one go:
// when its bytes hold no CR (both modes then read alike, and the file layer's copy of the whole
// file for a text-mode open is spared) the stream reads them from memory (text holds them until
// the stream is closed), else the file is opened again in text mode. Null when it does not open.
// *inMemory tells which of the two the stream is (std::fclose, or DEBUG_FCLOSE for the file).
std::FILE* openMissionText(const char* path, std::vector<char>& text, bool* inMemory) {
    *inMemory = false;
    std::FILE* file = openInDir("world", path, "rb");
    if (!file) return nullptr;
    text.resize(size_t(streamBytesLeft(file)) + 1);
    size_t size = 0;
    for (size_t got; (got = std::fread(text.data() + size, 1, text.size() - size, file)) > 0;) {
        size += got;
        if (size == text.size()) text.resize(2 * text.size());
    }
    const bool failed = std::ferror(file) != 0;
    const bool carriageReturn = std::memchr(text.data(), '\r', size) != nullptr;
    if (!failed && !carriageReturn) {
        if (std::FILE* memory = openMemoryStream(text.data(), size)) {
            DEBUG_FCLOSE(file);
            *inMemory = true;
            return memory;
        }
        if (std::fseek(file, 0, SEEK_SET) == 0) return file; // empty: the file reads alike
    }
    DEBUG_FCLOSE(file);
    return openInDir("world", path, "rt");
}

} // namespace

void CMorvexMission::indexActorNames() {
    forgetActorNames();
    size_t capacity = 64;
    while (capacity < 2 * size_t(countActors() + 1)) capacity *= 2;
    if (mNameSlots.size() < capacity) growNameIndex(capacity);
    for (CMorvexActor* a = firstActor; a; a = a->next) indexActor(a);
    mActorNamesOn = true;
}

void CMorvexMission::forgetActorNames() {
    mActorNamesOn = false;
    // Every actor that leaves the list comes here: an empty index is not cleared again (a clear
    // wipes every slot, as many as the largest mission needed).
    if (mNamesIndexed == 0) return;
    for (SNameSlot& slot : mNameSlots) slot.actor = nullptr;
    mNamesIndexed = 0;
}

void CMorvexMission::growNameIndex(size_t capacity) {
    std::vector<SNameSlot> old(capacity, SNameSlot{nullptr, 0, {}});
    old.swap(mNameSlots);
    for (const SNameSlot& slot : old) {
        if (!slot.actor) continue;
        size_t at = slot.hash & (capacity - 1);
        while (mNameSlots[at].actor) at = (at + 1) & (capacity - 1);
        mNameSlots[at] = slot;
    }
}

CMorvexActor* CMorvexMission::findIndexed(const char* name) const {
    SNameKey key;
    if (!foldNameKey(name, key) || mNameSlots.empty()) return nullptr;
    const size_t mask = mNameSlots.size() - 1;
    for (size_t at = key.hash & mask; mNameSlots[at].actor; at = (at + 1) & mask) {
        const SNameSlot& slot = mNameSlots[at];
        if (slot.hash == key.hash && std::memcmp(slot.key, key.text, key.length + 1) == 0)
            return slot.actor;
    }
    return nullptr;
}

void CMorvexMission::indexActor(CMorvexActor* actor) {
    SNameKey key;
    if (!foldNameKey(actor->name, key)) return; // no reference can name it
    if (2 * (mNamesIndexed + 1) > mNameSlots.size())
        growNameIndex(mNameSlots.empty() ? 64 : 2 * mNameSlots.size());
    const size_t mask = mNameSlots.size() - 1;
    size_t at = key.hash & mask;
    for (; mNameSlots[at].actor; at = (at + 1) & mask) {
        const SNameSlot& slot = mNameSlots[at];
        if (slot.hash == key.hash && std::memcmp(slot.key, key.text, key.length + 1) == 0)
            return; // an earlier actor of the name stays
    }
    SNameSlot& slot = mNameSlots[at];
    slot.actor = actor;
    slot.hash = key.hash;
    std::memcpy(slot.key, key.text, key.length + 1);
    ++mNamesIndexed;
}

void CMorvexMission::tableAdd(CMorvexActor* actor) {
    if (actorTableCount >= MAX_MISSION_ACTORS) GTFO("Too many actors");
    actorTable[actorTableCount++] = actor;
}

void CMorvexMission::load(const char* path, int keepWorld) {
    std::vector<char> text;
    bool inMemory = false;
    std::FILE* file = openMissionText(path, text, &inMemory);
    if (!file) {
        recordOpenFailure();
        GTFO("CMorvexMission::load - Unable to open file");
    }
    drawLoadScreen(gLevelIndicator, translate("Loading mission"), 0);
    {
        CFailReasonFile scope("world", path);
        const char* before = sReadingName;
        sReadingName = path;
        loadBody(file, keepWorld);
        sReadingName = before;
    }
    if (inMemory)
        std::fclose(file);
    else
        DEBUG_FCLOSE(file);
    checkHeroPlaceholders();
}

void CMorvexMission::save(const char* path) {
    CHECK_HEAP();
    CSafeSave target("world", path);
    std::FILE* file = target.open("wt");
    if (!file) GTFO("CMorvexMission::save - Unable to open file");
    saveBody(file);
    if (!target.commit()) {
        failReason("world\\%s could not be written; the old file is kept", path);
        GTFO("CMorvexMission::save - Unable to open file");
    }
}

void CMorvexMission::saveBody(std::FILE* file) {
    CHECK_HEAP();
    if (!actorsPrepared) {
        if (gEdFont) gEdTools->showStatus("Preparing actors...");
        setupActors();
    }
    version = MISSION_FILE_VERSION;
    std::fprintf(file, "// mission version, actor version\n%d,%d\n", MISSION_FILE_VERSION,
                 MISSION_ACTOR_VERSION);
    std::fprintf(file, "// Root name of mission\n%s\n", rootName);
    std::fprintf(file, "// setList\n%d\n", setCount);
    for (int i = 0; i < setCount; ++i) std::fprintf(file, "%s\n", setNames[i]);
    std::fprintf(file, "// actorTypeList\n%d\n", actorTypeCount());
    useCurrentTypeVersions();
    for (int i = 0; i < actorTypeCount(); ++i) {
        const SActorType* type = actorTypeAt(i);
        std::fprintf(file, "%s %d\n", type->name, type->currentVersion);
    }
    int inventoryCount = 0;
    for (CMorvexActor* a = firstActor; a; a = a->next)
        if (CMorvexActor* hero = actorCast(a, gTypeCHero.hash))
            inventoryCount += static_cast<CHero*>(hero)->inventory.itemCount;
    const int count = countActors();
    if (count + inventoryCount > MAX_MISSION_ACTORS) GTFO("Too many actors");
    std::fprintf(file, "// actor count\n%d\n", count);
    std::fprintf(file, "// inventory actor count\n%d\n", inventoryCount);
    std::fprintf(file, "// actor name list\n");
    actorTableCount = 0;
    for (CMorvexActor* a = firstActor; a; a = a->next) {
        CHECK_ACTOR(a);
        std::fprintf(file, "%s \"%s\"\n", a->getTypeName(), a->name);
        tableAdd(a);
    }
    for (CMorvexActor* a = firstActor; a; a = a->next)
        if (CMorvexActor* hero = actorCast(a, gTypeCHero.hash))
            static_cast<CHero*>(hero)->inventory.writeActorNames(file);
    std::fprintf(file, "// actor data list\n");
    for (CMorvexActor* a = firstActor; a; a = a->next) a->save(file);
    gGore->saveState(file);
    actorTableCount = 0;
}

void CMorvexMission::loadBody(std::FILE* file, int keepWorld) {
    clear();
    if (!keepWorld) resetWorld();

    skipLine(file, "first comment");
    const std::string versions = needLine(file, "version");
    int32_t missionVersion = 0, actorVersion = 0;
    if (std::sscanf(versions.c_str(), "%d,%d", &missionVersion, &actorVersion) != 2)
        refuse("the version line \"%.40s\" is not two numbers", versions.c_str());
    if (missionVersion > MISSION_FILE_VERSION)
        GTFO("Invalid mission version number: %d, current version is %d.  (You probably have "
             "an old .exe)",
             missionVersion, MISSION_FILE_VERSION);
    if (actorVersion < MISSION_ACTOR_VERSION)
        GTFO("This mission uses actor format version %d, which we don't support anymore!",
             actorVersion);
    if (missionVersion < 2) GTFO("No name in mission");
    version = missionVersion;

    skipLine(file, "root name comment");
    readName(needLine(file, "root name"), "root name", "world", rootName, sizeof rootName, true);
    skipLine(file, "set list comment");
    const int32_t sets = readCount(file, "set count", MAX_MISSION_SETS);
    for (int i = 0; i < sets; ++i)
        readName(needLine(file, "set name"), "set name", "models", setNames[i], sizeof setNames[i],
                 false);
    setCount = sets;

    resetTypeVersions();
    if (missionVersion > 2) {
        skipLine(file, "class list comment");
        const int32_t classes = readCount(file, "class count", 1000000);
        for (int i = 0; i < classes; ++i) {
            const std::string line = needLine(file, "class");
            size_t at = 0;
            const std::string name = word(line, at);
            int32_t classVersion = 0;
            if (name.empty() || name.size() >= size_t(ACTOR_TYPE_NAME_SIZE))
                refuse("class line %d: the name \"%.40s\" is empty or longer than %d characters",
                       i + 1, name.c_str(), ACTOR_TYPE_NAME_SIZE - 1);
            if (std::sscanf(line.c_str() + at, "%d", &classVersion) != 1)
                refuse("class line %d has no version", i + 1);
            SActorType* type = findActorType(name.c_str());
            if (!type) continue;
            if (classVersion > type->currentVersion)
                GTFO("Actor type %s is saved in mission in format version %d, but the latest "
                     "version this .EXE supports is %d!",
                     name.c_str(), classVersion, type->currentVersion);
            if (type->versionVar) *type->versionVar = classVersion;
        }
    }

    skipLine(file, "actor count comment");
    const int32_t actorCount = readCount(file, "actor count", 1000000);
    int32_t inventoryCount = 0;
    readingInventory = 0;
    if (missionVersion >= 6) {
        skipLine(file, "inventory count comment");
        inventoryCount = readCount(file, "inventory actor count", 1000000);
        readingInventory = 1;
    }
    if (actorCount + inventoryCount > MAX_MISSION_ACTORS) GTFO("Too many actors");

    skipLine(file, "actor name list comment");
    actorTableCount = 0;
    nextInventoryActor = nullptr;
    {
        CStreamCursor names(file); // the stream stands after the list when the cursor goes
        for (int i = 0; i < actorCount + inventoryCount; ++i) {
            char className[ACTOR_TYPE_NAME_SIZE];
            char actorName[ACTOR_NAME_SIZE];
            readNameLine(names, i + 1, className, actorName);
            CMorvexActor* actor = createActor(className);
            copyString(actor->name, sizeof actor->name, actorName);
            addActor(actor);
            tableAdd(actor);
            if (i == actorCount) nextInventoryActor = actor;
        }
    }

    skipLine(file, "actor data list comment");
    // The blocks' references find their actors through the name index.
    indexActorNames();
    CMorvexActor* a = firstActor;
    for (int i = 0; i < actorCount; ++i, a = a->next) {
        if (!a) GTFO("CMorvexMission::load - actor list count mismatch #1!");
        a->load(file);
    }
    if (readingInventory) {
        a = firstActor;
        for (int i = 0; i < actorCount; ++i, a = a->next) {
            if (!a) GTFO("CMorvexMission::load - actor list count mismatch #2!");
            if (CMorvexActor* hero = actorCast(a, gTypeCHero.hash))
                static_cast<CHero*>(hero)->inventory.detachFromMission();
        }
        readingInventory = 0;
    }
    // An inventory actor nobody claimed is the fault to name, before the list's length.
    if (nextInventoryActor) GTFO("CMorvexMission::load - actor list count mismatch #4!");
    a = firstActor;
    for (int i = 0; i < actorCount && a; ++i) a = a->next;
    if (a) GTFO("CMorvexMission::load - actor list count mismatch #3!");

    forgetActorNames();
    actorTableCount = 0;
    CHECK_HEAP();
    if (importing) return;
    if (missionVersion < 4) {
        std::string skipped;
        readLine(file, skipped, "old trailer");
        readLine(file, skipped, "old trailer");
    }
    currentSet = -1;
    gGore->reset();
    if (missionVersion >= 7 && !gGore->loadState(file))
        GTFO("CMorvexMission::load - bad mission file %s", sReadingName);
}

CMorvexActor* CMorvexMission::getNextLoadedInventoryActor(const char* name) {
    CMorvexActor* next = nextInventoryActor;
    if (!next) GTFO("CMorvexMission::getNextLoadedInventoryActor - no more!");
    CHECK_ACTOR(next);
    if (!equalFolded(next->name, name))
        GTFO("CMorvexMission::getNextLoadedInventoryActor - requested %s, but next actor was %s!",
             name, next->name);
    nextInventoryActor = next->next;
    return next;
}
