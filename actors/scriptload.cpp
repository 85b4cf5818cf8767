// scriptload.cpp - loading the script and its dialogue database, the statements, labels, the
// skip over a statement for the conditional statements, the syntax check with its choices, the
// initialisation section and releasing.
//
// Script file (world\<mission>.scr): text lines ended by LF (CR ignored); "//" starts a comment
// wherever it stands; a line of more than 511 characters is kept whole and is an error of its
// statement. Database (world\<script>.txt): lines "tag, speaker, text"; a field longer than its
// width is fatal, as the database's other errors are.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "actors/script.h"
#include "actors/scriptcommands.h"
#include "foundation/debugmem.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/input.h"
#include "foundation/strutil.h"
#include "game/game.h"
#include "platform/platform.h"
#include "ui/edtools.h"
#include "ui/picklist.h"

namespace {

// The cast matters: isspace is undefined for negative values, which a plain char above 127 can
// give.
bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The cleaned statement of a line: blanks at the start, everything from "//", blanks at the end.
std::string cleanLine(const char* line) {
    while (isBlank(*line)) ++line;
    // The comment is cut before the trailing blanks are trimmed, so the blanks in front of "//" go
    // too. A line holding only a comment becomes empty, and buildStatements drops it.
    const char* comment = std::strstr(line, "//");
    size_t length = comment ? static_cast<size_t>(comment - line) : std::strlen(line);
    while (length > 0 && isBlank(line[length - 1])) --length;
    return std::string(line, length);
}

// The bare file name: no folder, no extension.
std::string bareName(const char* name) {
    const char* start = name;
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/') start = p + 1;
    std::string bare(start);
    // Searched after the folder is gone, so a dot in a folder name does no harm. Only the last
    // extension goes: "a.b.wav" gives "a.b".
    const size_t dot = bare.rfind('.');
    if (dot != std::string::npos) bare.erase(dot);
    return bare;
}

// size includes the terminating zero, so a text of exactly size characters is already too long.
void copyField(char* out, size_t size, const std::string& text, const char* file, int record) {
    if (text.size() >= size)
        GTFO("SCScipt::dbLoad - field too long in %s record %d (at most %d characters)", file,
             record, static_cast<int>(size) - 1);
    copyString(out, size, text.c_str());
}

// An empty file counts as present; only a negative size means there is none.
bool soundFileExists(const std::string& name) { return getFileSize("sound", name.c_str()) >= 0; }

// Starts the user's editor (VISUAL, else EDITOR) on the script's file, never through a shell.
void startEditor(const char* scriptName) {
    const char* editor = std::getenv("VISUAL");
    if (!editor || !*editor) editor = std::getenv("EDITOR");
    if (!editor || !*editor) {
        gEdTools->error("No editor to start: set VISUAL or EDITOR to the program that edits "
                        "the script.");
        return;
    }
    char programPath[MAX_PATH_SIZE];
    joinPath(programPath, "world", scriptName);
    const std::string host = hostPathOf(programPath);
    const char* const argv[] = {editor, host.c_str(), nullptr};
    if (host.empty() || !plat::startProgram(argv))
        gEdTools->error("Can't start the editor %s on %s", editor, programPath);
}

// The values are the positions of the entries in the pick list of chooseAfterSyntaxError, so both
// orders must change together.
enum ESyntaxChoice { eReload, eKeepGoing, eEdit, eCancel };

int chooseAfterSyntaxError(const char* name, int line, const char* error) {
    CPickList list;
    list.add("Try to load the script again.  (You can ALT-TAB and edit the script now.)");
    list.add("Don't use the script, just keep going.");
    list.add("Execute NOTEPAD on the script right now.");
    list.add("Cancel");
    char heading[SCRIPT_ERROR_SIZE + 600];
    std::snprintf(heading, sizeof heading, "Syntax error on %s line %d:\n%s", name, line, error);
    for (;;) {
        const int choice = list.run(heading, 0, 0);
        // Only the edit choice stays in the loop and shows the list again; a negative result from
        // the list counts as Cancel.
        if (choice != eEdit) return choice < 0 ? eCancel : choice;
        gEdTools->message("Note: This only works in NT.\nWhen you are done editing the script, "
                          "close notepad\nand ALT-TAB back to Grimholt.\nThen you can try to "
                          "reload the script.");
        startEditor(name);
        gKeyboard->flush();
        flushKeyQueue();
    }
}

} // namespace

void CScript::release() {
    text.freeAll();
    statements.clear();
    database.clear();
    xrefs.clear();
    gScriptShared.missingSounds.clear();
}

// Loops as long as loadOnce asks for another try, so repeated reloads do not nest calls. Each try
// starts from an empty script.
int CScript::load(const char* name, int skipCheck) {
    for (;;) {
        int again = 0;
        const int result = loadOnce(name, skipCheck, again);
        if (!again) return result;
    }
}

// Returns 1 not only for a loaded script but also when the file is absent or empty, or the user
// keeps going without it; the script is then empty. 0 means a non-text file, Cancel, or a reload,
// and only the reload sets again.
int CScript::loadOnce(const char* name, int skipCheck, int& again) {
    again = 0;
    release();
    mFileName = name;
    const int32_t size = getFileSize("world", name);
    if (size <= 0) return 1;
    dbLoad(name);
    std::FILE* file = openInDir("world", name, "rb");
    if (!file) return 1;
    std::string line;
    for (int32_t at = 0; at < size; ++at) {
        const int c = std::fgetc(file);
        if (c == EOF) break;
        // A zero byte marks the file as not being text. The lines and database records read so far
        // are released, so no half-read script remains.
        if (c == 0) {
            DEBUG_FCLOSE(file);
            gEdTools->error("Probable non-text file %s detected near line %d.  Cannot use script.",
                            name, text.getCount() + 1);
            release();
            return 0;
        }
        if (c == '\r') continue;
        if (c == '\n') {
            text.add(line.c_str());
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    // Adds the last line, which may have no LF. After a final LF this is an empty line, which
    // yields no statement.
    text.add(line.c_str());
    DEBUG_FCLOSE(file);
    buildStatements();
    // The listing is optional: when its file can't be opened, loading simply goes on.
    if (std::FILE* listing = openHostFile(SCRIPT_LISTING_FILE, "w")) {
        for (const SScriptStatement& s : statements)
            std::fprintf(listing, "%4d | %s\n", s.line, s.text.c_str());
        std::fclose(listing);
    }
    if (!skipCheck) {
        int errorLine = 0;
        if (const char* error = syntaxCheck(&errorLine)) {
            // The error points into the shared errorText, so it is copied before the dialogue runs
            // other code.
            const std::string reason = error;
            switch (chooseAfterSyntaxError(name, errorLine + 1, reason.c_str())) {
            case eReload:
                again = 1;
                return 0;
            case eKeepGoing:
                release();
                return 1;
            default:
                return 0;
            }
        }
    }
    // Needed after the check too, because syntaxCheck has stepped through the statements.
    reset();
    return 1;
}

// Reads one record per line that is not blank. "hello.wav, stranger, Well, hi" gives tag "hello",
// speaker "$" and text "Well, hi", since only the first two commas separate fields. A missing or
// empty database is no error and leaves no records.
void CScript::dbLoad(const char* name) {
    database.clear();
    const std::string dbName = bareName(name) + ".txt";
    const int32_t size = getFileSize("world", dbName.c_str());
    if (size <= 0) return;
    std::FILE* file = openInDir("world", dbName.c_str(), "rb");
    if (!file) GTFO("Can't open world\\%s", dbName.c_str());
    int32_t at = 0;
    // Hands out at most size bytes, then EOF. c always holds the next character not yet used.
    auto next = [&]() -> int {
        if (at >= size) return EOF;
        ++at;
        return std::fgetc(file);
    };
    int c = next();
    for (;;) {
        while (c != EOF && (isBlank(static_cast<char>(c)) || c == 0)) c = next();
        if (c == EOF) break;
        std::string record;
        while (c != EOF && c != '\n') {
            if (c != '\r') record += static_cast<char>(c);
            c = next();
        }
        // The record's future index in the database, counted from 0; blank lines do not count.
        const int number = static_cast<int>(database.size());
        const size_t comma1 = record.find(',');
        // A missing first comma passes npos on, so the one test below catches both cases.
        const size_t comma2 = comma1 == std::string::npos ? comma1 : record.find(',', comma1 + 1);
        if (comma2 == std::string::npos)
            GTFO("SCScipt::dbLoad - error parsing %s record %d", dbName.c_str(), number);
        std::string tag = record.substr(0, comma1);
        std::string speaker = record.substr(comma1 + 1, comma2 - comma1 - 1);
        std::string words = record.substr(comma2 + 1);
        trimInPlace(tag);
        trimInPlace(speaker);
        trimInPlace(words);
        // Stored without folder and extension, the same form dbFind reduces its argument to.
        tag = bareName(tag.c_str());
        if (equalFolded(speaker.c_str(), "stranger")) speaker.assign(1, '$');
        // A .wav is preferred to an .mp3; when neither exists, the sound is the tag without an
        // extension.
        std::string sound = tag + ".wav";
        if (!soundFileExists(sound)) {
            sound = tag + ".mp3";
            if (!soundFileExists(sound)) sound = tag;
        }
        SScriptDbRecord entry{};
        copyField(entry.tag, sizeof entry.tag, tag, dbName.c_str(), number);
        copyField(entry.sound, sizeof entry.sound, sound, dbName.c_str(), number);
        copyField(entry.speaker, sizeof entry.speaker, speaker, dbName.c_str(), number);
        copyField(entry.text, sizeof entry.text, words, dbName.c_str(), number);
        // Must come before push_back, or the record would find itself. A duplicate is still added,
        // but dbFind returns the first one.
        if (dbFind(entry.tag) >= 0)
            gEdTools->error("Warning! Duplicate wav string %s detected in %s", entry.tag,
                            dbName.c_str());
        database.push_back(entry);
    }
    DEBUG_FCLOSE(file);
}

int CScript::dbFind(const char* tag) const {
    const std::string bare = bareName(tag);
    for (size_t i = 0; i < database.size(); ++i)
        if (equalFolded(database[i].tag, bare.c_str())) return static_cast<int>(i);
    return -1;
}

void CScript::buildStatements() {
    statements.clear();
    for (int i = 0; i < text.getCount(); ++i) {
        std::string statement = cleanLine(text.get(i));
        if (!statement.empty()) statements.push_back({i + 1, std::move(statement)});
    }
}

// Everything after the colon and its blanks must equal the name, ignoring case. With duplicate
// labels the first wins; -1 means none.
int CScript::findLabel(const char* name) const {
    for (size_t i = 0; i < statements.size(); ++i) {
        const char* s = statements[i].text.c_str();
        if (s[0] != ':') continue;
        ++s;
        while (isBlank(*s)) ++s;
        if (equalFolded(s, name)) return static_cast<int>(i);
    }
    return -1;
}

// Walks with an explicit stack of the nested skips (an "if" or "else" skips the statement after
// it with the take-else flag), so that deep nesting cannot exhaust the call stack.
int CScript::skipStatement(int index, int takeElse) const {
    // One skip in progress: depth counts its open braces, first holds until it has passed a
    // statement, and takeElse says whether an "else" after the skipped part belongs to it.
    struct SFrame {
        int depth;
        bool first;
        int takeElse;
    };
    // Returns the index to go on from, or -1 when the walk runs past the last statement. For 0
    // "if", 1 "{", 2 "a", 3 "}", 4 "else", 5 "b", 6 "c", skipping from 1 gives 4 without takeElse,
    // leaving the else to the caller, and 6 with it.
    std::vector<SFrame> frames{{0, true, takeElse}};
    const int count = statementCount();
    int i = index;
    for (;;) {
        SFrame& f = frames.back();
        int result;
        if (i < 0 || i >= count) {
            result = -1;
        } else {
            const char* s = statements[static_cast<size_t>(i)].text.c_str();
            if (s[0] == '{') {
                ++f.depth;
                ++i;
                f.first = false;
                continue;
            }
            const bool other = s[0] != '}';
            const bool nestedIf = other && hasPrefixFolded(s, "if") && (f.depth > 0 || f.first);
            const bool nestedElse =
                other && !nestedIf && hasPrefixFolded(s, "else") && (f.depth > 0 || f.takeElse);
            if (nestedIf || nestedElse) {
                // Set before the push, because push_back may move the frames and leave f dangling.
                // The continue then fetches the new top frame.
                f.first = false;
                frames.push_back({0, true, 1});
                ++i;
                continue;
            }
            if (f.depth > 0) {
                if (!other) --f.depth;
                ++i;
                f.first = false;
                continue;
            }
            // A plain statement met first is itself what gets skipped. Otherwise the block or
            // nested part is already behind, and i is the statement to go on from.
            result = f.first ? i + 1 : i;
        }
        // The enclosing skip resumes where the nested one ended, and may still find its own "else"
        // there. A negative result ends all of them at once.
        frames.pop_back();
        if (frames.empty() || result < 0) return result;
        i = result;
    }
}

// Steps every statement once in text order with checkMode set, stopping at the first error. The
// line handed out counts from 0, and the returned text is the shared error buffer, so copy it if
// it must last.
const char* CScript::syntaxCheck(int* outLine) {
    gScriptShared.checkMode = 1;
    reset();
    gScriptShared.missingSounds.clear();
    for (int i = 0; i < statementCount(); ++i) {
        // Set anew on each pass, so a command that moves nextCmd can't make the check leave out
        // statements.
        nextCmd = i;
        float budget = SCRIPT_CHECK_BUDGET;
        if (step(budget) < 0) {
            if (outLine) *outLine = lineOf(i) - 1;
            // checkMode is shared state, so both ways out must clear it.
            gScriptShared.checkMode = 0;
            nextCmd = 0;
            return gScriptShared.errorText;
        }
    }
    gScriptShared.checkMode = 0;
    nextCmd = 0;
    return nullptr;
}

// Runs the statements from the initSection label until nextCmd stands exactly on the
// initSectionEnd label, then puts nextCmd back. Without the first label nothing happens; a missing
// end label is fatal.
void CScript::initSection() {
    if (statements.empty()) return;
    const int start = findLabel("initSection");
    if (start < 0) return;
    const int end = findLabel("initSectionEnd");
    if (end < 0) GTFO("Script has \"initSection\" label, but no \"initSectionEnd\" label.");
    const int saved = nextCmd;
    nextCmd = start;
    gScriptShared.checkMode = 0;
    // Cleared first, so that the test after the loop sees only changes made by this section, and
    // the controls are cleared at most once.
    gScriptShared.controlsChanged = 0;
    int steps = 0;
    while (nextCmd != end) {
        // The section may take 10000 steps; the next one is fatal. This also catches a section
        // that jumps around its end label and never lands on it.
        if (++steps > 10000) GTFO("Infinite loop detected in initSection.\n");
        // step may change nextCmd, so the index is kept to name the right statement in the error.
        const int stepped = nextCmd;
        float budget = SCRIPT_CHECK_BUDGET;
        if (step(budget) < 0) {
            const SScriptStatement& s = statements[static_cast<size_t>(stepped)];
            GTFO("Error processing script.\nLine: %d\nText: %s\nWhat's wrong: %s\n", s.line,
                 s.text.c_str(), gScriptShared.errorText);
        }
    }
    if (gScriptShared.controlsChanged) gGame->clearControls();
    nextCmd = saved;
}
