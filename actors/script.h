// script.h - CScript, the mission script: its text, statements and dialogue database (loading,
// labels, blocks, jumps, subroutines, the syntax check and the initialisation section), the
// interpreter that steps statements each simulation step (timed waits, speech, the cinematic
// skip, the letterbox bars and the message), its commands, and its block in saved games.
//
// One object, gScript, exists for the whole program; the interpreter's shared state (check mode,
// error text, missing sounds, letterbox position) is gScriptShared. Statement indexes (the
// instruction pointer, labels, the call stack) refer to the statement array; line numbers count
// the text's lines from 1. Statement errors during play halt the script with an error box;
// internal inconsistencies and fixed limits are fatal. Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sound/sfx.h"
#include "ui/edcontrols.h"
#include "ui/strlist.h"

class CMorvexActor;
class CCharacter;
struct SCmdParm;
struct SCmdParse;

constexpr int SCRIPT_LINE_MAX = 511;        // characters of one line or statement
constexpr int SCRIPT_MESSAGE_SIZE = 1024;   // the current message: 1023 characters
constexpr int SCRIPT_CALL_DEPTH = 8;        // gosub entries
constexpr int SCRIPT_ERROR_SIZE = 1024;     // the error text
constexpr int SCRIPT_ACTOR_NAME_SIZE = 200; // an actor name in the saved block: 199 characters
constexpr int SCRIPT_DB_TAG_SIZE = 61;      // 60 characters
constexpr int SCRIPT_DB_SOUND_SIZE = 61;
constexpr int SCRIPT_DB_SPEAKER_SIZE = 31;
constexpr int SCRIPT_DB_TEXT_SIZE = 401;
constexpr int SCRIPT_STATE_VERSION = 6;
constexpr int SCRIPT_RUNAWAY_STEPS = 200;    // steps of one frame before the runaway guard
constexpr float SCRIPT_CHECK_BUDGET = 0.25f; // seconds given to each statement checked or run alone
constexpr const char* SCRIPT_LISTING_FILE = "script.txt";

// One statement: the text line it came from (from 1) and its cleaned text.
struct SScriptStatement {
    int32_t line;
    std::string text;
};

// One record of the dialogue database.
struct SScriptDbRecord {
    char tag[SCRIPT_DB_TAG_SIZE];
    char sound[SCRIPT_DB_SOUND_SIZE];
    char speaker[SCRIPT_DB_SPEAKER_SIZE];
    char text[SCRIPT_DB_TEXT_SIZE];
};

// One use of a name in the event cross-reference: the script's line or an actor's property.
constexpr int XREF_NAME_SIZE = 256; // 255 characters; longer names are cut
struct SEventXRef {
    char name[XREF_NAME_SIZE];
    int32_t kind;          // 0 .. 12, see xrefKindLabel
    CMorvexActor* actor;   // the actor whose property uses the name; null for the script
    int32_t propertyIndex; // in the actor's property list
    int32_t line;          // script line, from 1
    int32_t row;           // the pick-list row showing this use (while the list is built)
};
// "Event tested" (0) .. "Ini file variable" (12); "????" for any other kind.
const char* xrefKindLabel(int kind);

// The script editor panel's state (one, shared by the panel; see editors/missions/).
constexpr int SCRIPT_EDITOR_LINE_MAX = 16383; // characters of the line buffer
constexpr int SCRIPT_SEARCH_SIZE = 100;       // the search text: 99 characters
struct SScriptEditor {
    int32_t cursorLine = 0, cursorColumn = 0;   // from 0; the column is a display column
    int32_t anchorLine = -1, anchorColumn = -1; // selection anchor; -1: none
    int32_t insertMode = 1;
    CEdScrollBar vScroll; // first visible line, line count + 2, visible lines
    CEdScrollBar hScroll; // first visible column, longest line, visible columns
    int32_t left = 0, top = 0, right = 0, bottom = 0;                 // the panel, screen pixels
    int32_t textLeft = 0, textTop = 0, textRight = 0, textBottom = 0; // text area (exclusive)
    int32_t statusTop = 0;
    int32_t charWidth = 8, lineHeight = 8; // the Console font's cell
    int32_t visibleLines = 1, visibleColumns = 1;
    int32_t longestLine = 0;
    char searchText[SCRIPT_SEARCH_SIZE] = {};
    std::string status;
    std::string lineBuffer; // at most SCRIPT_EDITOR_LINE_MAX characters
    uint32_t blink = 0;     // 1/65536 s, kept to 20 bits; the cursor shows while bit 14 is 0
    int32_t dragging = 0;
    int32_t mouseButtonsBefore = 0; // gMouseButtons of the last frame
    std::string lastDbTag;          // the dialogue tag chosen last
    int32_t dragStartLine = 0, dragStartColumn = 0;
};

// Run states.
constexpr int32_t SCRIPT_RUNNING = 0;
constexpr int32_t SCRIPT_SINGLE_STEP = 1;
constexpr int32_t SCRIPT_HALTED = 2;

class CScript {
public:
    // --- Loading, labels and sections ------------------------------------------------------
    // Reads world\<name> (see actors/scriptload.cpp). 1: a script is ready, or there is no
    // script file, or the user chose to go on without it; 0: not a text file, or the user
    // cancelled at a syntax error. skipCheck set: no syntax check (a saved game loading, the
    // mission editor).
    int load(const char* name, int skipCheck);
    // Reads world\<script's name>.txt, the dialogue database; its errors are fatal, but for a
    // duplicate tag (a warning box; the first one is found).
    void dbLoad(const char* name);
    // The first record whose tag equals the bare file name of tag (case ignored), or -1.
    int dbFind(const char* tag) const;
    // The statements again from the text.
    void buildStatements();
    // The first label statement of that name (case ignored), or -1.
    int findLabel(const char* name) const;
    // The index after the statement (a line, a block, or "if" with its statement) that starts
    // at index, or -1 past the end.
    int skipStatement(int index, int takeElse) const;
    // Each statement once in check mode: null when all pass (the missing sounds then listed),
    // else the first error text with its statement's line index (from 0) in *outLine.
    const char* syntaxCheck(int* outLine);
    // Runs "initSection" up to "initSectionEnd" (fatal on an error or an endless loop).
    void initSection();
    // Empties the text, statements, database and the missing sounds.
    void release();

    // --- The interpreter --------------------------------------------------------------------
    // One frame: statements until a wait, a block, the end, the runaway guard or the budget.
    void process();
    // One statement with the time budget (seconds, in and out): 1 finished, 0 stop for this
    // frame, -1 error (gScriptShared.errorText).
    int step(float& budget);
    // A timed wait of seconds: 1 over, 0 going on. Negative seconds are fatal.
    int processTimer(float seconds, float& budget);
    // A fresh run: everything back to the start (see actors/script.cpp).
    void reset();
    // Starts speech: its length in seconds; 0.0 when the speaker names nobody now; -1.0 when it
    // cannot be found (error text set).
    float startSpeech(const char* speaker, const char* sound, const char* text);
    // The actor is speaking no more (characters call it when their speaking time runs out).
    void forgetActor(CMorvexActor* actor);
    // The mission destroys the actor: it is the speaker and the focus actor no more (the focus
    // goes to none and counts as changed).
    void actorDeleted(CMorvexActor* actor);
    // Speech ends at the next step.
    void cancelSpeech();
    // Runs the script to the end of the cinematic: 1, or 0 without a skip label.
    int skipCinematic();
    // Pixels of each letterbox bar now.
    int letterboxHeight() const;
    // Advances the bars by the frame time, draws them and the message.
    void drawMessages();
    // The script text around the current statement, in a framed area.
    void drawListing(int left, int top, int right, int bottom);

    // --- Saved games ------------------------------------------------------------------------
    // The version 6 text block; loadState reads versions 1 to 6 (a newer one is fatal).
    void saveState(std::FILE* file);
    void loadState(std::FILE* file);
    // CRC (polynomial 0x04C11DB7, from 0) over the statement texts.
    uint32_t checksum() const;

    // The statement's line number (0 outside the statements).
    int lineOf(int index) const;
    int statementCount() const { return static_cast<int>(statements.size()); }
    // The file name of the last load ("" none).
    const char* fileName() const { return mFileName.c_str(); }

    // --- Fields, in this order --------------------------------------------------------------
    int32_t ended = 0;
    CCharacter* whoIsSpeaking = nullptr;
    CMorvexActor* focusActor = nullptr;
    // 0 nothing new; 1 the script changed the focus actor; 2 the mission changed the set.
    int32_t focusChanged = 0;
    int32_t focusLocked = 0;
    int32_t runState = SCRIPT_RUNNING;
    std::vector<SScriptDbRecord> database;
    SfxHandle dialogSound = 0;
    std::vector<SScriptStatement> statements;
    CStrList text;
    int32_t nextCmd = 0;
    float cmdTimer = -1.0f;
    float dialogWavTime = -1.0f;
    char currentMessage[SCRIPT_MESSAGE_SIZE] = {};
    float sayTimeOverride = -1.0f;
    int32_t skipLabel = -1;
    int32_t callDepth = 0;
    int32_t callStack[SCRIPT_CALL_DEPTH] = {};
    // The statement a blocked statement is tried again at (set by step; "idle" moves it on).
    int32_t retryIndex = 0;

    // --- The editor panel (defined by the mission editor, editors/missions/) -------------------
    void editorSetWindow(int left, int top, int right, int bottom);
    void editorDraw();
    // One frame of keyboard and mouse input.
    void edit();
    // Actions 0 .. 18 (left .. new line); others are fatal.
    void editorAction(int action, int parameter);
    // Stores the line buffer as line y (adding empty lines up to it).
    void editorPutLine(int y);
    int editorX2Index(int x, int y);
    int editorIndex2X(int index, int y);
    // Searches for the search text from (column, line): 1 found (selected), 0 not.
    int editorSearch(int column, int line, int backwards);
    void editorInsertText(const char* text);
    void editorSyntaxCheck();
    // Writes world\<name>: 1 written, 0 nothing written (an empty text or a failure, in a box).
    int editorSave(const char* name);
    void editorUpdatePointer();
    // Command entry, jump and usage at a cell (column, line).
    void editorEnterParm(int column, int line);
    int chooseParm(std::string& value, int kind, const SCmdParm& parm, const SCmdParse& parse);
    void editorJump(int column, int line);
    void editorShowUsage(int column, int line);

    // --- The event cross-reference (editors/missions/scriptxref.cpp) ----------------------------
    void buildEventXRef();
    void addXRef(const SEventXRef& record);
    void xrefStatement(const char* text, const SEventXRef& source);
    void xrefRaisedEvents(const char* eventList, const SEventXRef& source);
    void xrefTestedEvents(const char* condition, const SEventXRef& source);
    // The cross-reference list titled `title`: 1 with a name row chosen (into value), else 0.
    int chooseXRef(const char* title, std::string& value);
    // "%s\tScript line %d" for every sound parameter of every statement.
    void listSoundsUsed(CStrList& list);
    // The name of every label statement.
    void listLabels(CStrList& list);

    std::vector<SEventXRef> xrefs;
    SScriptEditor editor;

private:
    int loadOnce(const char* name, int skipCheck, int& again);
    std::string mFileName;
};

extern CScript gScript;

// The interpreter's shared state.
struct SScriptShared {
    int32_t checkMode = 0;       // 0 executing, 1 checking, 2 checking suspended
    int32_t controlsChanged = 0; // a command took the hero's controls or gave them back
    int32_t runawayWarned = 0;
    float letterboxPosition = 0.0f; // 0 no bars .. 1 full bars
    int32_t letterboxModeSeen = 0;  // the letterbox mode last seen non-zero
    // Set by resolveScriptActor when an actor argument names nobody now: the command does
    // nothing and the statement finishes without the test for extra characters.
    int32_t actorNotPresent = 0;
    char errorText[SCRIPT_ERROR_SIZE] = {};
    std::vector<std::string> missingSounds;
};
extern SScriptShared gScriptShared;

// Sets the error text (printf form); returns -1 for the statement's error result.
int scriptError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Adds a name to the missing sounds once (case ignored).
void addMissingSound(const char* name);

// --- The commands' argument rules (actors/scriptargs.cpp) --------------------------------------
struct SActorType;
// The actor an actor argument names (of the class or derived), or null with the error text set.
// Names nobody now (an unbound variable, a variable of the wrong class, "$" without a local
// hero): returns null with gScriptShared.actorNotPresent set.
CMorvexActor* resolveScriptActor(const char* text, SActorType* type, const char* typeName);
// 1 when the text is a valid actor variable name ("@" and 1..29 letters, digits or "_").
int checkActorVariableName(const char* text);
// "(" argument ")" after blanks: null on success (buffer gets the trimmed argument, the cursor
// moves past ")" and its blanks), else the error text (SCRIPT_NO_CLOSING_PARENTHESIS when the
// ")" is missing).
constexpr const char* SCRIPT_NO_CLOSING_PARENTHESIS = "Can't find closing parenthesis";
const char* parseScriptArgument(const char*& cursor, char* buffer, int capacity);
// A condition argument (99 characters); in check mode its syntax is tested. Null or the error.
const char* parseConditionArgument(const char*& cursor, char* buffer);
// The names the script reads and its editor offers: the hero tasks of setHeroTask in the order
// of their codes (CHero::setTask), and the control buttons in the order of the flags of the hero's control record.
constexpr int SCRIPT_HERO_TASK_COUNT = 5;
extern const char* const SCRIPT_HERO_TASKS[SCRIPT_HERO_TASK_COUNT];
constexpr int SCRIPT_BUTTON_COUNT = 8;
extern const char* const SCRIPT_BUTTON_NAMES[SCRIPT_BUTTON_COUNT];
// The hero's control flag named (walk .. jump, any case), or null.
class CHero;
int32_t* parseControlButton(CHero* hero, const char* name);
// Each blank-separated name must be a part of the character's model: 1 with the 30 flags set,
// else 0 with the error text.
int parseBodyPartList(CCharacter* character, const char* text, int32_t flags[30]);
