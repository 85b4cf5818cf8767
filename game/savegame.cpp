// savegame.cpp - saved games: writing the .zyr text, reading it back (plain or LZW-compressed)
// with every count and name checked, the save and load commands of the game and the choice of a
// saved game to load.
#include "game/savegame.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string>

#include "actors/actorclasses.h"
#include "actors/eventlist.h"
#include "actors/mission.h"
#include "actors/script.h"
#include "foundation/bytestream.h"
#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/lzw.h"
#include "foundation/msgtable.h"
#include "foundation/readstop.h"
#include "foundation/safesave.h"
#include "foundation/strutil.h"
#include "game/game.h"
#include "game/hero.h"
#include "game/herotable.h"
#include "game/loadscreen.h"
#include "sets/set.h"
#include "ui/edtools.h"
#include "ui/fonttable.h"
#include "weapons/firesystem.h"
#include "weapons/gore.h"

// Writes and restores the running game as line-based text and handles the commands that trigger
// this. Saving runs from CGame::saveGame through writeSavedGame into a safe-save target; loading
// runs from CGame::loadGame through readSavedGame, which unpacks a compressed file to a temporary
// one first. Blocks carry no lengths, so the readers must consume them in the order the writer
// emits them, with the version deciding which late blocks exist. The helpers record a reason for a
// refusal and readSavedGame shows it. Load requests made during play are only flags, which the
// loop in loadGame picks up once the running game returns.
const char* const SAVED_GAME_FOLDER = "save";
const char* const QUICK_SAVE_NAME = "quicksavedgame.zyr";

namespace {

constexpr int FIRST_LINE_SIZE = 256; // the first line is read up to 255 characters
// Slot 0 of the light table holds the count, so one entry fewer is left for values.
constexpr int MAX_LIGHT_STATES = GAME_LIGHT_STATES - 1;

// A translated text with printf arguments (the toolkit's boxes take the text as it is).
std::string translated(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string translated(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    // The translated text itself serves as the printf format, so a translation must keep the same
    // conversions in the same order as the original. Results beyond 1023 characters are cut.
    std::vsnprintf(text, sizeof text, translate(format), args);
    va_end(args);
    return text;
}

// The output of the unpacking: the temporary file, refusing everything past the cap.
class CCappedFileStream : public CByteStream {
public:
    // The stream borrows the file; unpackSavedGame closes it and checks that close itself.
    explicit CCappedFileStream(std::FILE* file) : mFile(file) {}
    int readByte() override { return -1; }
    bool writeByte(uint8_t value) override { return writeBytes(&value, 1) == 1; }
    int32_t writeBytes(const uint8_t* data, int32_t size) override {
        if (mFailed || size <= 0) return 0;
        // A block that would cross the cap is refused whole, and the failure sticks, so later and
        // smaller blocks are refused too. This bounds the disk space that a small compressed file
        // can expand into.
        if (mWritten + size > MAX_SAVED_GAME_TEXT) {
            mFailed = true;
            return 0;
        }
        const size_t wrote = std::fwrite(data, 1, size_t(size), mFile);
        mWritten += int64_t(wrote);
        if (wrote != size_t(size)) mFailed = true;
        return int32_t(wrote);
    }
    bool failed() const { return mFailed; }
    int64_t written() const { return mWritten; }

private:
    std::FILE* mFile;
    int64_t mWritten = 0;
    bool mFailed = false;
};

// True for the compressed form's first four bytes.
bool isCompressed(const uint8_t head[4], size_t got) {
    if (got >= 4 && std::memcmp(head, "EFD\0", 4) == 0) return true;
    return got >= 3 && std::memcmp(head, "LZW", 3) == 0;
}

// One line without its line end (a CR before it dropped), at most limit characters kept; false
// at the end of the file with nothing read. *tooLong is set when the line held more.
bool readLine(std::FILE* file, std::string& line, size_t limit, bool* tooLong = nullptr) {
    line.clear();
    bool any = false, longer = false;
    for (int c; (c = std::fgetc(file)) != EOF;) {
        any = true;
        if (c == '\n') break;
        // One character beyond the limit is kept so that a CR in that place can still be dropped.
        // With limit 4, "abcd" plus CR LF stores five characters, loses the CR and passes, while
        // "abcde" stays at five and counts as too long.
        if (line.size() < limit + 1)
            line += char(c);
        else
            longer = true;
    }
    // The CR must go before the length test below, or a line of exactly the limit with a CR LF end
    // would be reported as too long.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > limit) longer = true;
    if (longer) line.resize(limit);
    if (tooLong) *tooLong = longer;
    return any;
}

// A line that must be there; false with the reason recorded at the end of the file.
bool needLine(std::FILE* file, std::string& line, const char* what) {
    // Without the tooLong argument an overlong line is cut to 1024 characters and accepted; the
    // rest of it is consumed, so the next read still starts on a new line.
    if (readLine(file, line, 1024)) return true;
    return failReason("the file ends before the %s", what);
}

// One number line ("%d").
bool readInt(std::FILE* file, int32_t* value, const char* what) {
    std::string line;
    if (!needLine(file, line, what)) return false;
    // Text after the number is ignored, so "12 abc" reads as 12.
    if (std::sscanf(line.c_str(), "%d", value) != 1)
        return failReason("the %s \"%.40s\" is not a number", what, line.c_str());
    return true;
}

// The hero list: the count, the local player's index and one actor name per hero; the table is
// filled. 0 refused (reason recorded), -1 a hero is missing (its box shown), 1 read.
int readHeroes(std::FILE* file) {
    std::string line;
    if (!needLine(file, line, "hero list comment") || !needLine(file, line, "hero count")) return 0;
    int32_t count = 0, local = 0;
    if (std::sscanf(line.c_str(), "%d, %d", &count, &local) != 2)
        return failReason("the hero line \"%.40s\" is not two numbers", line.c_str());
    // With no heroes the local index must be negative: "0, -1" passes and "0, 0" is refused. With
    // two heroes only 0 and 1 pass.
    if (count < 0 || count > MAX_HEROS || local >= count || (count > 0 && local < 0))
        return failReason("%d heroes with the local hero %d (at most %d heroes, the local one "
                          "among them)",
                          count, local, MAX_HEROS);
    // Heroes are collected here first, so a missing name leaves the global hero table as it was.
    CMorvexActor* heroes[MAX_HEROS] = {};
    for (int i = 0; i < count; ++i) {
        bool tooLong = false;
        if (!readLine(file, line, MAX_SAVED_HERO_NAME, &tooLong))
            return failReason("the file ends in the hero list");
        if (tooLong)
            return failReason("hero %d's name is longer than %d characters", i + 1,
                              MAX_SAVED_HERO_NAME);
        // The writer emits an empty line for a null hero; the substitute gives the lookup and its
        // error box something readable.
        if (line.empty()) line = "(file corrupt)";
        heroes[i] = actorCast(gSit->findActor(line.c_str()), gTypeCHero.hash);
        if (!heroes[i]) {
            gEdTools->error("%s", translated("Can't find hero %s.  Sorry.", line.c_str()).c_str());
            return -1;
        }
    }
    // The whole table is copied, so slots past the count become null instead of keeping heroes of
    // the previous game.
    for (int i = 0; i < MAX_HEROS; ++i) gHeros[i] = heroes[i];
    gHeroCount = count;
    gLocalHeroIndex = count > 0 ? local : -1;
    gLocalHero = count > 0 ? gHeros[local] : nullptr;
    return 1;
}

// The light-state block into gLightStates; a count the table cannot hold is kept (it matches no
// set) and its values skipped.
bool readLightStates(std::FILE* file) {
    std::string line;
    if (!needLine(file, line, "light state label")) return false;
    int32_t count = 0;
    if (!readInt(file, &count, "light count")) return false;
    if (count < 0) return failReason("the light count %d is negative", count);
    // A value takes at least a digit and a line end, so 100 remaining bytes allow at most 50
    // values. A huge count is refused here before the loop starts.
    if (int64_t(count) > streamBytesLeft(file) / 2)
        return failReason("%d light states do not fit in the rest of the file", count);
    gLightStates[0] = count;
    for (int32_t i = 0; i < count; ++i) {
        int32_t value = 0;
        if (!readInt(file, &value, "light state")) return false;
        // Values that do not fit are still read, because the statistics block follows directly
        // after them.
        if (i < MAX_LIGHT_STATES) gLightStates[1 + i] = value;
    }
    gRestoreLightStates = 1;
    return true;
}

// Parses into locals first, so a malformed line leaves the game's times and body counts unchanged.
// Both the label and the number line are consumed.
bool readStatistics(std::FILE* file) {
    std::string line;
    if (!needLine(file, line, "statistics label") || !needLine(file, line, "statistics"))
        return false;
    float levelTime = 0, missionTime = 0;
    int32_t levelBodies = 0, totalBodies = 0;
    if (std::sscanf(line.c_str(), "%f,%f,%d,%d", &levelTime, &missionTime, &levelBodies,
                    &totalBodies) != 4)
        return failReason("the statistics \"%.60s\" are not two times and two counts",
                          line.c_str());
    gGame->levelTime = levelTime;
    gGame->missionTime = missionTime;
    gGame->levelBodyCount = levelBodies;
    gGame->totalBodyCount = totalBodies;
    return true;
}

// Shows the pending reason in an error box and forgets it.
void showRefusal() {
    // The reason may quote text from the file, so it is passed as an argument and not as the
    // format.
    gEdTools->error("%s", pendingFailReason());
    clearFailReason();
}

// The temporary file of a compressed save: unpacked there and opened as text, or null after
// its error box. *temp receives its program path.
std::FILE* unpackSavedGame(const char* name, std::string* temp) {
    int64_t size = 0;
    CReadFile source(openInDir(SAVED_GAME_FOLDER, name, "rb", &size));
    // Skips the four bytes that isCompressed examined; the packed data starts behind them.
    if (!source.get() || std::fseek(source.get(), 4, SEEK_SET) != 0) {
        gEdTools->error("%s", translate("Can't open saved game file."));
        return nullptr;
    }
    char target[MAX_PATH_SIZE];
    std::snprintf(target, sizeof target, "%s\\%s.load", SAVED_GAME_FOLDER, name);
    std::FILE* out = openSaveTemp(target, "wb", temp);
    if (!out) {
        gEdTools->error("%s", translate("Can't create temp file to load saved game file."));
        return nullptr;
    }
    CLZWDecompress codec(SAVED_GAME_LZW_CAPACITY, SAVED_GAME_LZW_ROOT_BITS);
    codec.reset();
    CFileStream input(source.get());
    CCappedFileStream output(out);
    // The packed length is the file size without those four bytes, never below zero and clamped to
    // what the codec's 32-bit count can hold.
    int32_t count = int32_t(std::min<int64_t>(size > 4 ? size - 4 : 0, INT32_MAX));
    codec.decodeStream(input, count, output);
    bool written = !output.failed() && !std::ferror(out);
    source.close();
    // Buffered output may reach the disk only at the close, so a failing close counts as a failed
    // write.
    if (DEBUG_FCLOSE(out) != 0) written = false;
    if (!written) {
        // The caller sets up its own removal only after a successful unpacking, so a failure here
        // has to delete the temporary file itself.
        removeFile(temp->c_str());
        gEdTools->error("%s", translate("Error writing temp file to load saved game."));
        return nullptr;
    }
    std::FILE* text = openInDir(nullptr, temp->c_str(), "rt");
    if (!text) GTFO("Can't reopen %s", temp->c_str());
    return text;
}

// The file's version after its first line: the version, 0 for an old file (told so), -1 refused
// (reason recorded).
int readVersion(std::FILE* file, const char* name) {
    std::string line;
    if (!readLine(file, line, FIRST_LINE_SIZE - 1)) return failReason("the file is empty"), -1;
    int32_t version = 0;
    // A first line starting with "CInventory" marks an old save, and no version number is read
    // from it.
    const bool inventory = std::strncmp(line.c_str(), "CInventory", 10) == 0;
    if (!inventory && !readInt(file, &version, "version")) return -1;
    if (inventory || version < OLDEST_SAVED_GAME) {
        gEdTools->message("%s",
                          translated("Can't load old save game file %s.  Sorry.", name).c_str());
        return 0;
    }
    if (version > SAVED_GAME_VERSION)
        return failReason("version %d is newer than %d", version, SAVED_GAME_VERSION), -1;
    return version;
}

// The blocks after the script block, by version.
bool readVersionedBlocks(std::FILE* file, int version) {
    // Only version 4 has a gore block. Older saves reset the gore, and from version 5 on it is not
    // touched here.
    if (version == 4) {
        if (!gGore->loadState(file)) return false;
    } else if (version < 4) {
        gGore->reset();
    }
    if (version >= 7) {
        if (!gFire.loadState(file)) return false;
    } else {
        gFire.reset();
    }
    // Cleared first so that a save before version 6 leaves no restore pending; readLightStates
    // sets it again once its block is complete. Version 7, for example, brings fire and lights but
    // neither statistics nor set state.
    gRestoreLightStates = 0;
    if (version >= 6 && !readLightStates(file)) return false;
    if (version >= 8 && !readStatistics(file)) return false;
    if (version >= 9) gSet.loadState(file);
    return true;
}

} // namespace

// The order here is the file format: body, heroes, events, script, fire, lights, statistics, set.
// readSavedGame and readVersionedBlocks read the same sequence, so a new or moved block needs a
// new version number and a matching branch there.
void writeSavedGame(std::FILE* file) {
    std::fprintf(file, "// .ZYR file version\n%d\n", SAVED_GAME_VERSION);
    gSit->saveBody(file);
    std::fprintf(file, "// Hero count, local hero index, hero list\n%d, %d\n", gHeroCount,
                 gLocalHeroIndex);
    // A null hero still gets its empty line, which keeps the number of lines in step with the
    // count.
    for (int i = 0; i < gHeroCount && i < MAX_HEROS; ++i)
        std::fprintf(file, "%s\n", gHeros[i] ? gHeros[i]->name : "");
    gEventList.saveState(file);
    gScript.saveState(file);
    gFire.saveState(file);
    int32_t lights[GAME_LIGHT_STATES] = {};
    gSet.saveLightStates(lights);
    std::fprintf(file, "Light state\n%d\n", lights[0]);
    for (int32_t i = 0; i < lights[0] && i < MAX_LIGHT_STATES; ++i)
        std::fprintf(file, "%d\n", lights[1 + i]);
    std::fprintf(file, "Game stats\n%f,%f,%d,%d\n", double(gGame->levelTime),
                 double(gGame->missionTime), gGame->levelBodyCount, gGame->totalBodyCount);
    gSet.saveState(file);
}

// Offers the last game file only if it was a saved game; for another extension or none the result
// is empty.
void savedGameDefaultName(char* out, size_t size) {
    const char* dot = std::strrchr(gLastGameFile, '.');
    if (dot && equalFolded(dot + 1, "zyr"))
        copyString(out, size, gLastGameFile);
    else if (size > 0)
        out[0] = 0;
}

// Reduces a path to its last component and leaves out empty as the sign of refusal, which saveGame
// reports as a failed save. A typed "saves/..my.save.txt" loses its folder, its leading dots and
// its last extension and becomes "my.save.zyr". A typed name of dots alone is refused.
void savedGameFileName(const char* name, bool typed, char* out, size_t size) {
    if (size == 0) return;
    out[0] = 0;
    if (!name) return;
    const char* last = std::strrchr(name, '\\');
    const char* slash = std::strrchr(name, '/');
    if (slash && (!last || slash > last)) last = slash;
    std::string part = last ? last + 1 : name;
    if (typed) {
        part.erase(0, part.find_first_not_of('.') == std::string::npos
                          ? part.size()
                          : part.find_first_not_of('.'));
        const size_t dot = part.rfind('.');
        if (dot != std::string::npos) part.erase(dot);
        if (part.empty()) return;
        part += ".zyr";
    }
    // A name too long for the buffer is refused and not cut, since a cut name would denote a
    // different file.
    if (!isPlainName(part.c_str()) || part.size() >= size) return;
    copyString(out, size, part.c_str());
}

// Name, compression and version are checked before loadBody starts on the world; a failure after
// that point is reported but nothing here rolls the world back.
ESavedGameRead readSavedGame(const char* name, int keepWorld) {
    if (!isPlainName(name)) {
        gEdTools->error("%s", translate("Can't open saved game file."));
        return eSavedGameFailed;
    }
    CFailReasonFile scope(SAVED_GAME_FOLDER, name);
    std::string temp;
    CReadFile file(openInDir(SAVED_GAME_FOLDER, name, "rt"));
    if (!file.get()) {
        gEdTools->error("%s", translate("Can't open saved game file."));
        return eSavedGameFailed;
    }
    uint8_t head[4] = {};
    const size_t got = std::fread(head, 1, sizeof head, file.get());
    // The probe consumed up to four bytes, and a plain save has to be read from its first line.
    std::rewind(file.get());
    if (isCompressed(head, got)) {
        file.close();
        file.reset(unpackSavedGame(name, &temp));
        if (!file.get()) return eSavedGameFailed;
    }
    // Deletes the unpacked copy on each return below. It refers to temp, which must therefore be
    // declared earlier; for a plain save temp is empty and nothing is removed.
    struct STempRemover {
        const std::string& path;
        ~STempRemover() {
            if (!path.empty()) removeFile(path.c_str());
        }
    } remover{temp};

    const int version = readVersion(file.get(), name);
    if (version == 0) return eSavedGameOld;
    if (version < 0) {
        showRefusal();
        return eSavedGameFailed;
    }
    gSit->loadBody(file.get(), keepWorld);
    // Heroes are stored by name and looked up among the actors, so this can only follow loadBody.
    const int heroes = readHeroes(file.get());
    if (heroes <= 0) {
        // For -1 readHeroes has already shown its own box, so only 0 has a recorded reason to
        // display.
        if (heroes == 0) showRefusal();
        return eSavedGameFailed;
    }
    if (!gSit->prepare()) return eSavedGameFailed;
    gEventList.loadState(file.get());
    gScript.loadState(file.get());
    if (!readVersionedBlocks(file.get(), version)) {
        showRefusal();
        return eSavedGameFailed;
    }
    return eSavedGameLoaded;
}

// Opens the quick save merely to see that it exists, then asks the player. Nothing is loaded here:
// the flag and name are left for loadGame, which acts on them after gSit->run() returns.
void quickLoadRequest() {
    CReadFile quick(openInDir(SAVED_GAME_FOLDER, QUICK_SAVE_NAME, "rt"));
    if (!quick.get()) {
        gGame->displayMessage(translate("No quicked saved game to load"), 2.0f);
        return;
    }
    quick.close();
    if (gEdTools->confirm("%s", translate("Restore quick saved game?"))) {
        gGame->loadRequestFlag = 1;
        copyString(gGame->loadRequestName, sizeof gGame->loadRequestName, QUICK_SAVE_NAME);
    }
}

// --- The game's commands --------------------------------------------------------------------

void CGame::saveGame(const char* name) {
    if (letterboxMode != 0) {
        gEdTools->error("%s", translate("Unable to save during cinematic"));
        return;
    }
    char fileName[MAX_PATH_SIZE];
    // A name passed by the caller keeps its extension as given; one typed by the player is
    // normalised to .zyr. Cancelling the prompt returns without the warning below.
    if (name) {
        savedGameFileName(name, false, fileName, sizeof fileName);
    } else {
        char answer[EDTOOLS_FILENAME_SIZE];
        savedGameDefaultName(answer, sizeof answer);
        if (!gEdTools->inputFilename(translate("Save game"), SAVED_GAME_FOLDER, "zyr", answer, 1))
            return;
        savedGameFileName(answer, true, fileName, sizeof fileName);
    }
    bool saved = false;
    if (fileName[0]) {
        CSafeSave target(SAVED_GAME_FOLDER, fileName);
        if (std::FILE* file = target.open("wt")) {
            writeSavedGame(file);
            // Success is judged by the commit alone. If the name was refused or the target did not
            // open, saved stays false and the warning appears.
            saved = target.commit();
        }
    }
    if (!saved) {
        gEdTools->error("%s", translate("Warning!  Your game didn't save."));
        return;
    }
    // Updated only after a successful save, because loadGame compares against this name and the
    // file prompts offer it as the default.
    copyString(gLastGameFile, sizeof gLastGameFile, fileName);
}

// Runs load after load until no further request is pending. Exits from the loop use break, so the
// font, the indicator and the loading flag are restored at the end.
void CGame::loadGame(const char* name, int runFlag) {
    loadingSavedGameFlag = 1;
    CBitFont* const font = gEdFont;
    if (runFlag && gThemeFont) gEdFont = gThemeFont;
    char fileName[MAX_PATH_SIZE] = {};
    bool given = name != nullptr;
    if (given) copyString(fileName, sizeof fileName, name);
    for (;;) {
        if (!given) {
            savedGameDefaultName(fileName, sizeof fileName);
            if (!gEdTools->chooseFile(translate("Select file to load"), SAVED_GAME_FOLDER, "*.zyr",
                                      fileName, 1))
                break;
        }
        gEventList.clearGameFlags();
        initLoadScreen(gLevelIndicator, 9, 0, -1);
        int keepWorld = 1;
        // The comparison must come before the copy. The world is discarded only when a different
        // file is loaded to be run; reloading the same save, or loading without running, keeps it.
        if (!equalFolded(fileName, gLastGameFile)) {
            copyString(gLastGameFile, sizeof gLastGameFile, fileName);
            if (runFlag) keepWorld = 0;
        }
        const ESavedGameRead read = readSavedGame(fileName, keepWorld);
        // An old file picked in the dialog leads back to the dialog, whereas one named by the
        // caller ends the load.
        if (read == eSavedGameOld && !given) continue;
        if (read != eSavedGameLoaded || !runFlag) break;
        gSit->run();
        if (!loadRequestFlag) break;
        // Cleared before the next pass, or the same request would start another load when that
        // game ends. The requested name then counts as given, so no dialog appears.
        loadRequestFlag = 0;
        copyString(fileName, sizeof fileName, loadRequestName);
        given = true;
    }
    // A load that ended before its game loop leaves no indicator behind.
    if (gLevelIndicator.active) closeLoadScreen(gLevelIndicator);
    gEdFont = font;
    loadingSavedGameFlag = 0;
}

// Drops any earlier request first, so cancelling the dialog leaves none pending. As with the quick
// load, the choice is only recorded.
void CGame::chooseGameToLoad() {
    loadRequestFlag = 0;
    loadRequestName[0] = 0;
    char fileName[MAX_PATH_SIZE];
    savedGameDefaultName(fileName, sizeof fileName);
    if (gEdTools->chooseFile(translate("Select file to load"), SAVED_GAME_FOLDER, "*.zyr",
                             fileName, 1)) {
        loadRequestFlag = 1;
        copyString(loadRequestName, sizeof loadRequestName, fileName);
    }
}
