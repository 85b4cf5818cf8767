// missionfile.cpp - the mission file (.msn text in "world"): writing and reading it.
//
// The file, line by line: "// mission version, actor version", "7,4", "// Root name of
// mission", the root name, "// setList", the set count and one set file name per line,
// "// actorTypeList" (from version 3), the class count and one "<class> <version>" line per
// registered class, "// actor count", the count, "// inventory actor count" and its count (from
// version 6), "// actor name list" with one "<class> \"<name>\"" line per actor (the list's,
// then the heroes' inventories'), "// actor data list", one actor block per actor of the list,
// and the blood block (from version 7). Comment lines are skipped whole on reading.
#include <cstdarg>
#include <cstring>
#include <string>

#include "actors/actorclasses.h"
#include "actors/actortype.h"
#include "actors/mission.h"
#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/msgtable.h"
#include "foundation/safesave.h"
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

// "<class> \"<name>\"" into its two fields.
void readNameLine(std::FILE* file, int number, char (&className)[ACTOR_TYPE_NAME_SIZE],
                  char (&actorName)[ACTOR_NAME_SIZE]) {
    const std::string line = needLine(file, "actor name");
    size_t at = 0;
    const std::string type = word(line, at);
    if (type.empty() || type.size() >= sizeof className)
        refuse("actor name line %d: the class name \"%.40s\" is empty or longer than %zu "
               "characters",
               number, type.c_str(), sizeof className - 1);
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    const size_t close = at < line.size() ? line.find('"', at + 1) : std::string::npos;
    if (at >= line.size() || line[at] != '"' || close == std::string::npos)
        refuse("actor name line %d has no quoted actor name", number);
    const std::string name = line.substr(at + 1, close - at - 1);
    if (name.size() > size_t(ACTOR_NAME_MAX))
        refuse("actor name line %d: the name \"%.40s\" is longer than %d characters", number,
               name.c_str(), ACTOR_NAME_MAX);
    copyString(className, sizeof className, type.c_str());
    copyString(actorName, sizeof actorName, name.c_str());
}

// A name folded as equalFolded compares, the name index's key.
std::string foldedName(const char* name) {
    std::string key(name);
    for (char& c : key) c = char(foldAscii(static_cast<unsigned char>(c)));
    return key;
}

} // namespace

void CMorvexMission::indexActorNames() {
    mActorNames.clear();
    for (CMorvexActor* a = firstActor; a; a = a->next) indexActor(a);
    mActorNamesOn = true;
}

void CMorvexMission::forgetActorNames() {
    mActorNamesOn = false;
    mActorNames.clear();
}

CMorvexActor* CMorvexMission::findIndexed(const char* name) const {
    const auto found = mActorNames.find(foldedName(name));
    return found == mActorNames.end() ? nullptr : found->second;
}

void CMorvexMission::indexActor(CMorvexActor* actor) {
    mActorNames.emplace(foldedName(actor->name), actor); // an earlier actor of the name stays
}

void CMorvexMission::tableAdd(CMorvexActor* actor) {
    if (actorTableCount >= MAX_MISSION_ACTORS) GTFO("Too many actors");
    actorTable[actorTableCount++] = actor;
}

void CMorvexMission::load(const char* path, int keepWorld) {
    std::FILE* file = openInDir("world", path, "rt");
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
    for (int i = 0; i < actorCount + inventoryCount; ++i) {
        char className[ACTOR_TYPE_NAME_SIZE];
        char actorName[ACTOR_NAME_SIZE];
        readNameLine(file, i + 1, className, actorName);
        CMorvexActor* actor = createActor(className);
        copyString(actor->name, sizeof actor->name, actorName);
        addActor(actor);
        tableAdd(actor);
        if (i == actorCount) nextInventoryActor = actor;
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
