// scriptentry.cpp - the script editor's command entry: the chooser of each parameter kind, the
// dialog that fills in the parameter under the cursor, the jump to the actor, label or sound under
// it, and the usage line.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "actors/actortype.h"
#include "actors/mission.h"
#include "actors/script.h"
#include "editors/missions/scripttemplates.h"
#include "foundation/fileio.h"
#include "foundation/strutil.h"
#include "sets/set.h"
#include "skeletal/character.h"
#include "skeletal/motionlist.h"
#include "ui/edtools.h"
#include "ui/inputstring.h"
#include "ui/picklist.h"

namespace {

// A pick list of the rows titled `title`, starting at the row whose first column equals value;
// the chosen row's first column goes into value. 1 when chosen.
int pickRow(const char* title, CPickList& list, std::string& value, int start = -1) {
    // A start of 0 or more is used as given; a negative one asks for a search. The loop doesn't
    // stop at a match, so among duplicates the last row wins, and without a match row 0 is the
    // start.
    if (start < 0) {
        start = 0;
        char first[512];
        for (int n = 0; n < list.getCount(); ++n) {
            list.getColumn(n, first, sizeof first, 0);
            if (equalFolded(first, value.c_str())) start = n;
        }
    }
    const int chosen = list.run(title, start, 0);
    if (chosen < 0) return 0;
    char first[512];
    list.getColumn(chosen, first, sizeof first, 0);
    value = first;
    return 1;
}

int pickWord(const char* title, const char* const* words, int count, std::string& value) {
    CPickList list;
    for (int n = 0; n < count; ++n) list.add(words[n]);
    return pickRow(title, list, value);
}

// The chosen word goes into the command text exactly as spelled in these tables, and the rows
// appear in table order.
const char* const sDamageTypes[] = {"generic", "bullet", "fire",       "blade",
                                    "stake",   "gas",    "electrocute"};
const char* const sDeathTypes[] = {"generic", "drown",     "fall",        "explode",
                                   "shatter", "fallApart", "electrocute", "chopped",
                                   "crushed", "impale",    "fire"};
const char* const sLetterBoxModes[] = {"true", "false", "bottom"};

// N is deduced from the array, so a word added to a table is offered without a count to update.
template <size_t N>
int pickWords(const char* title, const char* const (&words)[N], std::string& value) {
    return pickWord(title, words, static_cast<int>(N), value);
}

// The cross-reference list of the kinds from .. to and the kind `also` (-1: none).
int pickXRef(CScript& script, const char* title, int from, int to, int also, std::string& value) {
    // The filtering below cuts script.xrefs down to the wanted kinds, so each call has to build
    // the full list again first.
    script.buildEventXRef();
    // Goes from the last entry to the first, so that a removal can't shift entries still to be
    // checked.
    for (int n = static_cast<int>(script.xrefs.size()) - 1; n >= 0; --n) {
        const int kind = script.xrefs[static_cast<size_t>(n)].kind;
        if (!((kind >= from && kind <= to) || kind == also)) gMission.removeEventXRef(&script, n);
    }
    return script.chooseXRef(title, value);
}

// The current value seeds the path given to the file chooser, and value changes only when a file
// is chosen.
int pickFile(const char* title, const char* folder, const char* pattern, std::string& value) {
    char path[MAX_PATH_SIZE];
    copyString(path, sizeof path, value.c_str());
    if (!gEdTools->chooseFile(title, folder, pattern, path, 1)) return 0;
    value = path;
    return 1;
}

int pickActor(const char* title, const SCmdParm& parm, std::string& value) {
    CPickList list;
    const uint32_t placeholder = actorTypeHash("CHeroPlaceHolder");
    for (int n = 0; n < gSet.actors.count; ++n) {
        CMorvexActor* actor = gSet.actors.actors[n];
        // Empty slots and placeholder actors are never offered, whatever the restriction.
        if (!actor || isActorKindOf(actor, placeholder)) continue;
        if (parm.restriction[0] && !isActorOfType(actor, parm.restriction)) continue;
        list.add(actor->name);
    }
    const SActorType* hero = findActorType("CHero");
    // The "$" row doesn't come from an actor in the set. It is offered when there is no
    // restriction, or when the class CHero itself satisfies it.
    if (!parm.restriction[0] || (hero && matchesClassExpression(hero, parm.restriction)))
        list.add("$");
    // Sorting is harmless to the result because pickRow finds the start row and reads the choice
    // by row text, not by actor index.
    list.sortAll();
    return pickRow(title, list, value);
}

int pickBodyParts(const char* title, const SCmdParm& parm, const SCmdParse& parse,
                  std::string& value) {
    // Part names depend on the character this parameter refers to; without one the parser's error
    // text is shown and value stays as it was.
    CCharacter* character = parse.characterOfParm(parm);
    if (!character) {
        gEdTools->error("%s", gScriptShared.errorText);
        return 0;
    }
    // One flag for each part, set from the names already in value. If those don't parse, the error
    // is shown and all flags are cleared, so no half-parsed marks remain.
    int32_t flags[30] = {};
    if (!value.empty() && !parseBodyPartList(character, value.c_str(), flags)) {
        gEdTools->error("%s", gScriptShared.errorText);
        std::fill(std::begin(flags), std::end(flags), 0);
    }
    // Capped at the size of flags, since the row number indexes that array directly; parts after
    // the thirtieth get no row.
    const int parts = std::min(character->getModelPartCount(), 30);
    int row = 0;
    for (;;) {
        CPickList list;
        for (int n = 0; n < parts; ++n) {
            char text[200];
            std::snprintf(text, sizeof text, "%s\t%s", character->getModelPartName(n),
                          flags[n] ? "Yes" : "No");
            list.add(text);
        }
        // This row's index equals parts, which is how the loop tells it from a part. With 12
        // parts, rows 0 to 11 toggle and row 12 finishes.
        list.add("Done");
        row = list.run(title, row, 0);
        // Cancelling leaves before value is cleared, so the toggles are dropped and the old text
        // survives.
        if (row < 0) return 0;
        if (row == parts) break;
        flags[row] = !flags[row];
    }
    // Rebuilds the text in model order with single blanks between names, whatever order the parts
    // were marked in. With no part marked, value becomes empty and the result is still 1.
    value.clear();
    for (int n = 0; n < parts; ++n) {
        if (!flags[n]) continue;
        if (!value.empty()) value += ' ';
        value += character->getModelPartName(n);
    }
    return 1;
}

} // namespace

// Picks the dialog by parameter kind. A result of 1 means value holds the new text; on 0
// editorEnterParm leaves the line alone.
int CScript::chooseParm(std::string& value, int kind, const SCmdParm& parm,
                        const SCmdParse& parse) {
    char title[CMDPARM_NAME_MAX + 10];
    std::snprintf(title, sizeof title, "Enter %s", parm.name);
    switch (kind) {
    case kParmInt: {
        char* end = nullptr;
        const long current = std::strtol(value.c_str(), &end, 10);
        // end moves past the start only if strtol read a number, so "12abc" starts the prompt at
        // 12, while "abc" or an empty value starts it at 0 and passes 0 as the last argument.
        int number = end != value.c_str() ? static_cast<int>(current) : 0;
        if (!gEdTools->inputInt(title, &number, 0, 0, 0, end != value.c_str() ? 1 : 0)) return 0;
        value = std::to_string(number);
        return 1;
    }
    case kParmFloat: {
        char* end = nullptr;
        const float current = std::strtof(value.c_str(), &end);
        float number = end != value.c_str() ? current : 0.0f;
        if (!gEdTools->inputFloat(title, &number, 0, 0, 0, end != value.c_str() ? 1 : 0)) return 0;
        char text[64];
        // %g drops trailing zeros and keeps six significant digits, so 2.50 is written as 2.5.
        std::snprintf(text, sizeof text, "%g", static_cast<double>(number));
        value = text;
        return 1;
    }
    case kParmText:
    case kParmIniVariable:
    case kParmCondition:
    case kParmEventCommand: {
        // The prompt takes the longest text the line editor holds; a longer value is refused
        // whole, never cut to what the prompt shows.
        char buffer[INPUT_STRING_MAX];
        if (value.size() >= sizeof buffer) {
            gEdTools->error("%s is too long to edit here: at most %d characters.", parm.name,
                            int(sizeof buffer) - 1);
            return 0;
        }
        copyString(buffer, sizeof buffer, value.c_str());
        if (!gEdTools->inputString(title, buffer, sizeof buffer, 1)) return 0;
        value = buffer;
        return 1;
    }
    case kParmActor:
        return pickActor(title, parm, value);
    case kParmLabel: {
        // The statements are rebuilt from the script before its labels are listed, as editorJump
        // does before it looks one up.
        buildStatements();
        CPickList list;
        listLabels(list);
        return pickRow(title, list, value);
    }
    case kParmCamera: {
        CPickList list;
        for (int n = 0; n < gSet.cameraCount; ++n) list.add(gSet.cameras[n].name);
        return pickRow(title, list, value);
    }
    case kParmSpotLight: {
        CPickList list;
        for (int n = 0; n < gSet.lightCount; ++n) list.add(gSet.lights[n].name);
        return pickRow(title, list, value);
    }
    case kParmControlButton:
        return pickWords(title, SCRIPT_BUTTON_NAMES, value);
    case kParmDamageType:
        return pickWords(title, sDamageTypes, value);
    case kParmDeathType:
        return pickWords(title, sDeathTypes, value);
    case kParmLetterBoxMode:
        return pickWords(title, sLetterBoxModes, value);
    case kParmHeroTask:
        return pickWords(title, SCRIPT_HERO_TASKS, value);
    case kParmSfxSet:
    case kParmSfxUsed:
        return pickXRef(*this, title, 8, 9, -1, value);
    case kParmCounterSet:
    case kParmCounterUsed:
        return pickXRef(*this, title, 5, 6, -1, value);
    case kParmPersistentEventName:
        // The range 0 to 0 keeps kind 0 and the extra argument keeps kind 2. The next two cases
        // differ only in that extra kind, and PARM_EVENT_NAME takes kinds 0 to 4 together.
        return pickXRef(*this, title, 0, 0, 2, value);
    case kParmGameFlagName:
        return pickXRef(*this, title, 0, 0, 3, value);
    case kParmTimer:
        return pickXRef(*this, title, 0, 0, 4, value);
    case kParmActorVariable:
        return pickXRef(*this, title, 10, 11, -1, value);
    case PARM_EVENT_NAME:
        return pickXRef(*this, title, 0, 4, -1, value);
    case kParmWav:
        return pickFile(title, "sound", "*.wav", value);
    case kParmWeather:
    case kParmActorClass:
        gEdTools->message("Can't pick this yet");
        return 0;
    case kParmFilename: {
        const std::string restriction = parm.restriction;
        // The restriction is split at its last backslash: "a\b\*.txt" gives folder "a\b" and
        // pattern "*.txt". Without a backslash the folder is empty and the whole restriction is
        // the pattern.
        const size_t slash = restriction.rfind('\\');
        const std::string folder = slash == std::string::npos ? "" : restriction.substr(0, slash);
        const std::string pattern =
            slash == std::string::npos ? restriction : restriction.substr(slash + 1);
        return pickFile(title, folder.c_str(), pattern.c_str(), value);
    }
    case kParmMotionName:
    case kParmMotionState: {
        // May be null, in which case the list is shown without rows.
        const CMotionList* motions = parse.motionListOfParm(parm);
        CPickList list;
        if (motions && kind == kParmMotionName) {
            for (int n = 0; n < motions->motionCount; ++n) {
                const SMotion& motion = motions->motions[n];
                const int state = motion.state;
                char row[200];
                // The state name is there for the reader only, as pickRow returns just the first
                // column. A state number outside the list's range leaves that column blank.
                std::snprintf(row, sizeof row, "%s\t%s", motion.name,
                              state >= 0 && state < motions->stateCount ? motions->stateNames[state]
                                                                        : "");
                list.add(row);
            }
        } else if (motions) {
            for (int n = 0; n < motions->stateCount; ++n) list.add(motions->stateNames[n]);
        }
        return pickRow(title, list, value);
    }
    case kParmDBTag: {
        if (database.empty()) {
            gEdTools->message("No database loaded.");
            return 0;
        }
        CPickList list;
        // start is the record whose tag is already in value; afterLast is the one following the
        // tag picked last, so lines can be entered in sequence. With 10 records, a last pick at 3
        // gives 4, and one at 9 stays at 9.
        int start = -1, afterLast = 0;
        for (size_t n = 0; n < database.size(); ++n) {
            const SScriptDbRecord& r = database[n];
            // The 4 extra bytes cover the two tabs and the terminator.
            char row[SCRIPT_DB_TAG_SIZE + SCRIPT_DB_SPEAKER_SIZE + SCRIPT_DB_TEXT_SIZE + 4];
            std::snprintf(row, sizeof row, "%s\t%s\t%s", r.tag, r.speaker, r.text);
            list.add(row);
            if (equalFolded(r.tag, value.c_str())) start = static_cast<int>(n);
            if (equalFolded(r.tag, editor.lastDbTag.c_str()))
                afterLast =
                    std::min(static_cast<int>(n) + 1, static_cast<int>(database.size()) - 1);
        }
        // afterLast is never negative, so pickRow skips its own search and uses the row given.
        if (!pickRow(title, list, value, start >= 0 ? start : afterLast)) return 0;
        // Stored only after a real choice, so a cancelled list doesn't move the starting point of
        // the next one.
        editor.lastDbTag = value;
        return 1;
    }
    case kParmBodyPartList:
        return pickBodyParts(title, parm, parse, value);
    default:
        gEdTools->message("WARNING! chooseParm - unknown parm type %d (code needs to be updated)",
                          kind);
        return 0;
    }
}

// Cuts the line into the text before the parameter, its value and the text after it, lets
// chooseParm replace the value, and joins the three again. A line number past the end of the
// script counts as an empty line.
void CScript::editorEnterParm(int column, int line) {
    const std::string lineText = line < text.getCount() ? text.get(line) : "";
    std::string before, value, after;
    SCmdParm parm = {};
    SCmdParse parse = {};
    const int kind = splitCommandAtParm(lineText.c_str(), before, value, after,
                                        editorX2Index(column, line), &parm, &parse);
    // A negative kind means no parameter was recognised at the cursor. This exit and a cancelled
    // chooser both come before any change to the editor.
    if (kind < 0) return;
    if (!chooseParm(value, kind, parm, parse)) return;
    const std::string changed = before + value + after;
    // A joined line over the editor's limit is not stored, and the script keeps its old line.
    if (changed.size() > static_cast<size_t>(SCRIPT_EDITOR_LINE_MAX)) return;
    // editorPutLine is given only the line number, so the new text has to be in lineBuffer before
    // the call.
    editor.lineBuffer = changed;
    editorPutLine(line);
    editor.cursorLine = line;
    // Puts the cursor just behind the new value: with 5 characters before it and a value of 3,
    // that is index 8. The index is converted to a column after editorPutLine, when the line
    // already holds the new text.
    editor.cursorColumn = editorIndex2X(static_cast<int>(before.size() + value.size()), line);
    editor.anchorLine = -1;
}

// Acts on the parameter that bestParse finds at the cursor, according to its kind. Without a
// match, or for a kind not listed below, nothing happens.
void CScript::editorJump(int column, int line) {
    const std::string lineText = line < text.getCount() ? text.get(line) : "";
    SCmdParse parse;
    const int n = parse.bestParse(lineText.c_str(), editorX2Index(column, line), gCommandTemplates,
                                  SCRIPT_COMMAND_TEMPLATES);
    if (n < 0) return;
    const SCmdParm& parm = parse.parms[n];
    switch (parm.kind) {
    case kParmActor: {
        CMorvexActor* actor = gMission.findActor(parm.value);
        if (!actor) {
            gEdTools->error("No such actor %s", parm.value);
            return;
        }
        gMission.saveUndo(actor);
        return;
    }
    case kParmLabel: {
        buildStatements();
        const int label = findLabel(parm.value);
        if (label < 0) {
            gEdTools->error("No such label %s", parm.value);
            return;
        }
        editor.cursorLine = lineOf(label) - 1;
        editor.cursorColumn = 0;
        editor.anchorLine = -1;
        editorAction(10, 0);
        return;
    }
    case kParmWav:
        gMission.playSound(parm.value);
        return;
    case kParmDBTag: {
        const int record = dbFind(parm.value);
        // A tag found in the database plays that record's sound; otherwise the parameter's own
        // text is handed to playSound.
        gMission.playSound(record >= 0 ? database[static_cast<size_t>(record)].sound : parm.value);
        return;
    }
    default:
        return;
    }
}

void CScript::editorShowUsage(int column, int line) {
    const std::string lineText = line < text.getCount() ? text.get(line) : "";
    const int index = editorX2Index(column, line);
    std::string before, value, after;
    SCmdParse parse = {};
    const char* templ = nullptr;
    // Tries the split used for entering a parameter first, then the looser match against all
    // templates. Either one leaves the matched template in parse.templateText, and if both fail
    // templ stays null and the hint is shown.
    if (splitCommandAtParm(lineText.c_str(), before, value, after, index, nullptr, &parse) >= 0) {
        templ = parse.templateText;
    } else if (parse.bestParse(lineText.c_str(), index, gCommandTemplates,
                               SCRIPT_COMMAND_TEMPLATES) >= 0) {
        templ = parse.templateText;
    }
    if (!templ) {
        editor.status =
            "Not enough context to show usage.  (Try putting the cursor over the first parm...)";
        return;
    }
    formatTemplateUsage(editor.status, templ);
}
