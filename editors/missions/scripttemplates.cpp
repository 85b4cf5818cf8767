// scripttemplates.cpp - the script command templates, their grammar and the matching of lines.
#include "editors/missions/scripttemplates.h"

#include <cstring>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/script.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "skeletal/character.h"
#include "skeletal/motioncontroller.h"
#include "ui/edtools.h"
#include "ui/picklist.h"

// Each parameter reads <kind:restriction'name'>, with restriction and name optional. All commands
// must come before all conditions, and both counts must match the lists, because
// gConditionTemplates starts at a fixed offset. Too few entries would leave null pointers at the
// end, which the parser would read. Neighbouring literals without a comma form a single template,
// so a forgotten comma silently merges two.
const char* const gScriptTemplates[SCRIPT_COMMAND_TEMPLATES + SCRIPT_CONDITION_TEMPLATES] = {
    // The commands.
    ":<label>",
    "{",
    "}",
    "addItemToInventory(<actor:CHero'hero'>, <actor'itemToAdd'>)",
    "addLightFilter(<spotLight>, <filename:art\\*.raw>, <float'filterTime'>)",
    "advanceLightFilter(<spotLight>)",
    "allowEnemyAttack(<condition>)",
    "allowHeroControls(<condition>)",
    "allowHeroDamage(<condition>)",
    "attachActorToPlatform(<actor'actor to attach'>, <actor:CPlatform'platform to attach to'>)",
    "beginFadeIn",
    "beginFadeOut",
    "breakPoint",
    "cancelCameraHold",
    "cancelWalkTo(<actor:CCharacter>)",
    "chainToMission(<filename:world\\*.msn>)",
    "clearActorVariable(<actorVariable>)",
    "createExplosion(<float'radius'>, <float'posX'>, <float'posY'>, <float'posZ'>)",
    "createExplosion(<float'radius'>, <actor'position actor'>)",
    "createExplosion(<float'radius'>, <float'posX'>, <float'posY'>, <float'posZ'>, "
    "<float'radius'>)",
    "createExplosion(<float'radius'>, <actor'position actor'>, <float'radius'>)",
    "dbSay(<dbTag>)",
    "dbStartSay(<dbTag>)",
    "debug(<text'debug message'>)",
    "dismember(<actor:CCharacter'character to dismember'>, <bodyPartList:0>)",
    "dismember(<actor:CCharacter'character to dismember'>, <bodyPartList:0>, <float'velX'>, "
    "<float'velY'>, <float'velZ'>, <float'velConeAngle'>)",
    "deleteActor(<actor'actor to delete'>)",
    "display(<text'display text'>)",
    "displayBitmap(<filename:art\\*.raw'bitmap filename'>, <int'xSize'>, <int'ySize'>)",
    "else",
    "enableCamera(<camera>, <condition>)",
    "enableCameraGroup(<int'cameraGroupNumber'>, <condition>)",
    "enableHealthBar(<actor:CCharacter>, <condition>)",
    "end",
    "fadeAmbientSound(<float'volume'>, <float'fadeTime'>)",
    "fadeIn",
    "fadeOut",
    "fadeSfx(<sfxUsed>, <float'volume'>, <float'fadeTime'>)",
    "finishedAct()",
    "flagOn(<persistentEventName>)",
    "flagOff(<persistentEventName>)",
    "gameFlagOn(<gameFlagName>)",
    "gameFlagOff(<gameFlagName>)",
    "gesture(<actor:CCharacter>, <motionName:0>)",
    "getIniInt(<iniVariable>, <counterSet>)",
    "getTriggerActor(<actorVariable>, <actor:CTrigger>)",
    "gosub <label>",
    "goto <label>",
    "gtfo(<text>)",
    "holsterWeapon(<actor:CHero>)",
    "holsterWeapon(<actor:CHero>, <condition>)",
    "hurtCharacter(<actor:CCharacter>, <damageType>, <float'damageAmount'>)",
    "idle",
    "if(<condition>)",
    "incCounter(<counterSet>)",
    "killCharacter(<actor:CCharacter>, <deathType>)",
    "killCharacter(<actor:CCharacter>, <deathType>, <float'velX'>, <float'velY'>, <float'velZ'>)",
    "killCharacter(<actor:CCharacter>, <deathType>, <float'velX'>, <float'velY'>, <float'velZ'>, "
    "<float'angle'>)",
    "killHero(<deathType>)",
    "killSfx(<sfxUsed>)",
    "killSfx(<sfxUsed>, <float'fadeOutTime'>)",
    "letterBox(<letterBoxMode>)",
    "lightning()",
    "lockFocusActor(<condition>)",
    "lookAt(<actor:CCharacter>, <actor>)",
    "openDoor(<actor:CCharacter>, <actor:CDoor>)",
    "movePlatform(<actor:CPlatform'platformToMove'>, <float'destination parameter (0..1)'>, "
    "<float'movement rate (params/sec)'>)",
    "playSfx(<wav>)",
    "playSfx(<wav>, <sfxSet>)",
    "pressButton(<actor:CHero>, <controlButton>)",
    "raise(<eventCommand>)",
    "releaseButton(<actor:CHero>, <controlButton>)",
    "removeAllItemsFromInventory(<actor:CHero>)",
    "removeItemFromInventory(<actor:CHero>, <actor>)",
    "removeKeys(<int'keyMask'>)",
    "return",
    "rollCredits()",
    "say(<actor:CCharacter>, <wav>, <text>)",
    "selectWeapon(<actor:CHero>, <actorClass:CWeapon>)",
    "setActorVariable(<actorVariable>, <actor>)",
    "setAmbientSound(<wav>)",
    "setCameraAmbient(<camera>, <float'ambientValue'>)",
    "setCameraGroup(<camera>, <int'cameraGroupIndex'>)",
    "setCounter(<counterSet>)",
    "setCounter(<counterSet>, <int>)",
    "setCharacterHealth(<actor:CCharacter>, <float'health pct (0..1)'>)",
    "setFocusActor(<actor>)",
    "setGroupAmbient(<int'cameraGroupIndex'>, <float'ambientValue'>)",
    "setHeroTask(<actor:CHero>, <heroTask>)",
    "setIniInt(<iniVariable>, <int>)",
    "setLeverState(<actor:CLever>, <condition>)",
    "setLightFilterFrame(<spotLight>, <int'frameNumber'>)",
    "setModelState(<actor:CCharacter>, <motionState:0>)",
    "setSayTimeOverride()",
    "setSayTimeOverride(<float'sayTimeDuration'>)",
    "setSkipLabel(<label>)",
    "setSpeaker(<actor:CCharacter>)",
    "setTimer(<timer>, <float'timerDuration'>)",
    "setTimeFactor(<float>)",
    "setVictim(<actor:CEnemy>)",
    "setVictim(<actor:CEnemy>, disable)",
    "setVictim(<actor:CEnemy>, <actor:CCharacter>)",
    "setWeather(<weather>)",
    "shakeScreen(<float'frequency'>, <float'attackTime'>, <float'sustainTime'>, "
    "<float'releaseTime'>)",
    "slamModelToMotion(<actor:CCharacter>, <motionName:0>)",
    "snapToFace(<actor'actorToTurn'>, <actor'actorToFace'>)",
    "startSay(<actor:CCharacter>, <wav>, <text>)",
    "switchCamera(<camera>)",
    "switchCamera(<camera>, <float'holdTime'>)",
    "syntaxCheckOff",
    "syntaxCheckOn",
    "timedDisplay(<float>, <text>)",
    "turnToFace(<actor:CCharacter'actorToTurn'>, <actor'actorToFace'>)",
    "waitFor(<condition>)",
    "wait(<float>)",
    "walkTo(<actor:CCharacter'actorToWalk'>, <actor'destActor'>, <float'walkDist'>)",
    "walkTo(<actor:CCharacter'actorToWalk'>, <actor'destActor'>, <float'walkDist'>, "
    "<float'runDist'>)",
    "warpTo(<actor'actorToWarp'>, <actor'destActor'>)",
    "warpTo(<actor'actorToWarp'>, <float'x'>, <float'y'>, <float'z'>, <float'h'>)",
    "warpTo(<actor'actorToWarp'>, <float'x'>, <float'y'>, <float'z'>, <float'p'>, <float'b'>, "
    "<float'h'>)",
    // The conditions.
    "cmp(<counterUsed> <relOp> <counterUsed>)",
    "exists(<actor>)",
    "hasItem(<actor>)",
    "hasItemType(<actor:CHero>, <actorClass>)",
    "isBroken(<actor:CGlass>)",
    "isCurrentCamera(<camera>)",
    "isDead(<actor:CCharacter>)",
    "isFacing(<actor'lookActor'>, <actor'targetActor'>)",
    "isFacing(<actor'lookActor'>, <actor'targetActor'>, <float'toleranceAngle'>)",
    "isFadeFinished()",
    "isInRange(<actor'actor1'>, <actor'actor2'>, <float'distance'>)",
    "isLightOn(<spotLight>)",
    "isNudityEnabled()",
    "isOfType(<actor>, <text>)",
    "isSfxActive(<sfxUsed>)",
    "isTalking(<actor:CCharacter>)",
    "isVictim(<actor:CCharacter>)",
    "isWeaponDrawn(<actor:CHero>)",
    "isWearingGasMask(<actor:CHero>)",
    "randBool(<float'odds'>)",
    "reachedDest(<actor>)",
};
const char* const* const gCommandTemplates = gScriptTemplates;
// Points into the same array just past the commands, so its first entry must be the first
// condition.
const char* const* const gConditionTemplates = gScriptTemplates + SCRIPT_COMMAND_TEMPLATES;

namespace {

// Indexed by the kParm value, so the order must follow that enumeration. A word serves both to
// recognise a kind in a template and as the parameter's name when the template gives none.
const char* const sKindWords[PARM_KIND_COUNT] = {
    "Int",           "Float",
    "Text",          "Actor",
    "Condition",     "Label",
    "Camera",        "ActorVariable",
    "ControlButton", "DamageType",
    "DeathType",     "SfxSet",
    "SfxUsed",       "Wav",
    "Weather",       "CounterSet",
    "CounterUsed",   "LetterBoxMode",
    "Filename",      "SpotLight",
    "EventCommand",  "PersistentEventName",
    "GameFlagName",  "MotionName",
    "MotionState",   "DBTag",
    "HeroTask",      "ActorClass",
    "Timer",         "RelOp",
    "BodyPartList",  "IniVariable",
};

// The order in which the words are tried: longer words that begin alike come first.
const int sKindOrder[PARM_KIND_COUNT] = {
    kParmInt,
    kParmFloat,
    kParmText,
    kParmActorVariable,
    kParmActorClass,
    kParmActor,
    kParmCondition,
    kParmLabel,
    kParmCamera,
    kParmControlButton,
    kParmDamageType,
    kParmDeathType,
    kParmSfxSet,
    kParmSfxUsed,
    kParmWav,
    kParmWeather,
    kParmCounterSet,
    kParmCounterUsed,
    kParmLetterBoxMode,
    kParmFilename,
    kParmSpotLight,
    kParmEventCommand,
    kParmPersistentEventName,
    kParmGameFlagName,
    kParmMotionName,
    kParmMotionState,
    kParmDBTag,
    kParmHeroTask,
    kParmTimer,
    kParmRelOp,
    kParmBodyPartList,
    kParmIniVariable,
};

// Only blanks and tabs count, so a line break would be treated as ordinary text.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Appends the characters to a fixed buffer of `max` characters; false when they do not fit.
bool appendTo(char* buffer, int max, const char* text, size_t length) {
    const size_t used = std::strlen(buffer);
    // The terminator comes on top of `max`, so the buffer needs max + 1 bytes. Text that does not
    // fit is not copied even in part.
    if (used + length > static_cast<size_t>(max)) return false;
    std::memcpy(buffer + used, text, length);
    buffer[used + length] = '\0';
    return true;
}

// One piece of a condition: its text and where it starts.
struct SPiece {
    // The start is an index into the whole condition, which lets splitCondition compare it with a
    // cursor position and cut the condition around the piece.
    std::string text;
    int start;
};

// Collects the names in a condition, each with its argument list if one follows directly, and
// skips operators, blanks and loose parentheses. "!isDead(bob) && flag1" gives "isDead(bob)"
// starting at 1 and "flag1" starting at 16.
std::vector<SPiece> conditionPieces(const char* condition) {
    std::vector<SPiece> pieces;
    const int length = static_cast<int>(std::strlen(condition));
    int at = 0;
    while (at < length) {
        if (!isScriptNameChar(condition[at])) {
            ++at;
            continue;
        }
        const int start = at;
        while (at < length && isScriptNameChar(condition[at])) ++at;
        // The parenthesis must touch the name: "foo (a)" gives the two pieces "foo" and "a".
        // Nested parentheses are counted, and a list that is never closed runs to the end of the
        // condition.
        if (at < length && condition[at] == '(') {
            int depth = 0;
            while (at < length) {
                if (condition[at] == '(') ++depth;
                if (condition[at] == ')' && --depth == 0) {
                    ++at;
                    break;
                }
                ++at;
            }
        }
        pieces.push_back({std::string(condition + start, static_cast<size_t>(at - start)), start});
    }
    return pieces;
}

} // namespace

// The minus belongs to a name, so "a-b" is one name and the sign of a negative number stays with
// its digits.
bool isScriptNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

const char* parmKindWord(int kind) {
    // A value outside the kinds, such as -1 for "nothing found", gives an empty word instead of
    // reading past the table.
    return kind >= 0 && kind < PARM_KIND_COUNT ? sKindWords[kind] : "";
}

// Reads one parameter description starting at the '<' at `position`. On success `position` moves
// just behind the '>', so the caller can go on with the template; on failure it stays where it
// was, though other fields may already have changed. From <actor:CHero'hero'> come the kind
// kParmActor, the restriction "CHero" and the name "hero".
int SCmdParm::setTemplateText(const char* templateText, int& position) {
    const char* at = templateText + position;
    if (*at != '<') {
        gEdTools->error("SCmdParm::setTemplateText - expected opening '<' in %s", at);
        return 0;
    }
    const char* close = std::strchr(at, '>');
    if (!close) {
        gEdTools->error("SCmdParm::setTemplateText - expected closing '>' in %s", at);
        return 0;
    }
    const std::string text(at + 1, static_cast<size_t>(close - at - 1));
    const char* word = nullptr;
    for (int kindIndex : sKindOrder) {
        // Only the beginning has to agree, in either case. What follows the word must start with
        // ':' or a quote, or the loop below rejects the description.
        if (hasPrefixFolded(text.c_str(), sKindWords[kindIndex])) {
            kind = kindIndex;
            word = sKindWords[kindIndex];
            break;
        }
    }
    if (!word) {
        gEdTools->error("SCmdParm::setTemplateText - %s unknown template type!", text.c_str());
        return 0;
    }
    // The word is the default name, replaced below when the template has a quoted one: <camera> is
    // called "Camera".
    copyString(name, sizeof name, word);
    restriction[0] = '\0';
    size_t part = std::strlen(word);
    while (part < text.size()) {
        if (text[part] == ':') {
            // The restriction reaches to the quote that opens the name, or to the end of the
            // description if there is no name.
            size_t end = text.find('\'', part + 1);
            if (end == std::string::npos) end = text.size();
            copyStringN(restriction, sizeof restriction, text.c_str() + part + 1, end - part - 1);
            part = end;
        } else if (text[part] == '\'') {
            const size_t end = text.find('\'', part + 1);
            if (end == std::string::npos) GTFO("Missing closing ' in template string: %s", at);
            copyStringN(name, sizeof name, text.c_str() + part + 1, end - part - 1);
            part = end + 1;
        } else {
            gEdTools->error("SCmdParm::setTemplateText - Invalid template string: %s", at);
            return 0;
        }
    }
    position = static_cast<int>(close - templateText) + 1;
    return 1;
}

// Matches a line against one template and cuts it into indent, command name, separator and value
// pairs, and trailing text. Returns 0 when the name differs or a part does not fit its buffer, 1
// when the line ends within the name, 2 when the name matches but the rest departs or stops early,
// and 3 for a full match. "setTimer(t1, 5)" gives the separators "(" and ", ", the values "t1" and
// "5", the trailing text ")" and the result 3. After 0 the fields are only partly filled.
int SCmdParse::parse(const char* line, const char* templ) {
    templateText = templ;
    parmCount = 0;
    trailing[0] = '\0';
    indent[0] = '\0';
    commandName[0] = '\0';
    size_t i = 0;
    while (isBlank(line[i])) ++i;
    if (!appendTo(indent, CMDPARSE_INDENT_MAX, line, i)) return 0;
    // Matching stops at the comment, but `finish` copies from the current position to the real end
    // of the line, so the comment survives in the trailing text.
    const char* comment = std::strstr(line + i, "//");
    const size_t end = comment ? static_cast<size_t>(comment - line) : std::strlen(line);

    // The rest of the line after a separator buffer, into the trailing text.
    auto finish = [&](const std::string& separator, int result) {
        // Text that was matched but belongs to no parameter goes first, then the unread rest. If
        // either does not fit, the result turns into 0, as a shortened line could not be rebuilt.
        if (!appendTo(trailing, CMDPARSE_TRAILING_MAX, separator.c_str(), separator.size()) ||
            !appendTo(trailing, CMDPARSE_TRAILING_MAX, line + i, std::strlen(line + i)))
            return 0;
        return result;
    };

    int t = 0;
    while (templ[t] && templ[t] != '(' && templ[t] != '<' && templ[t] != ' ') {
        // The line ran out before the name was complete. An empty line ends here too, with any
        // template that begins with a name.
        if (i >= end) return finish("", 1);
        if (foldAscii(static_cast<unsigned char>(templ[t])) !=
            foldAscii(static_cast<unsigned char>(line[i])))
            return 0;
        // The name is kept as the line spells it, so rebuilding does not change its case to the
        // template's.
        if (!appendTo(commandName, CMDPARSE_COMMAND_MAX, line + i, 1)) return 0;
        ++i;
        ++t;
    }

    std::string separator;
    for (;;) {
        // Blanks in the line are collected and blanks in the template skipped independently, so
        // the spacing need not agree. The collected ones stay in the separator and are written
        // back unchanged.
        if (i < end && isBlank(line[i])) {
            separator += line[i++];
        } else if (templ[t] == ' ') {
            ++t;
        } else if (templ[t] == '<') {
            if (parmCount == CMDPARSE_MAX_PARMS) GTFO("SCmdParse::parse - too many parms!");
            SCmdParm& parm = parms[parmCount];
            // setTemplateText moves `t` past the description. If the description itself is bad,
            // the match ends here as a partial one.
            if (!parm.setTemplateText(templ, t)) return finish(separator, 2);
            parm.separator[0] = '\0';
            parm.value[0] = '\0';
            while (i < end && isBlank(line[i])) separator += line[i++];
            if (!appendTo(parm.separator, CMDPARM_SEPARATOR_MAX, separator.c_str(),
                          separator.size()))
                return 0;
            separator.clear();
            const size_t start = i;
            int depth = 0;
            while (i < end) {
                const char c = line[i];
                // A value ends at a comma or closing parenthesis outside its own parentheses, so
                // the condition in "waitFor(isInRange(a, b, 5))" is taken whole. In a text
                // parameter commas are part of the value.
                if (depth == 0 && ((c == ',' && parm.kind != kParmText) || c == ')')) break;
                if (c == '(') ++depth;
                if (c == ')') --depth;
                ++i;
            }
            while (i > start && isBlank(line[i - 1])) --i;
            // Blanks behind the value have just been handed back and fall into the next separator.
            // At the end of the line the value is empty but the parameter still counts, so
            // "setTimer(" has one empty parameter that can be filled in.
            if (!appendTo(parm.value, CMDPARM_VALUE_MAX, line + start, i - start)) return 0;
            ++parmCount;
        } else if (i >= end) {
            // The line is used up: a full match only if the template is as well.
            return finish(separator, templ[t] == '\0' ? 3 : 2);
        } else if (templ[t] != '\0' && foldAscii(static_cast<unsigned char>(templ[t])) ==
                                           foldAscii(static_cast<unsigned char>(line[i]))) {
            separator += line[i++];
            ++t;
        } else {
            // Either the fixed text differs or the line goes on after the template's end; what was
            // read so far is kept.
            return finish(separator, 2);
        }
    }
}

// Finds the parameter whose value holds a character index, counting both ends of the value. In
// "setTimer(t1, 5)" the indices 9 to 11 give 0, index 12 lies in the separator and gives -1, and
// 13 and 14 give 1.
int SCmdParse::parmAtIndex(int index) const {
    int running = static_cast<int>(std::strlen(indent) + std::strlen(commandName));
    for (int n = 0; n < parmCount; ++n) {
        running += static_cast<int>(std::strlen(parms[n].separator));
        if (running > index) return -1;
        running += static_cast<int>(std::strlen(parms[n].value));
        if (running >= index) return n;
    }
    // One position past the last value still belongs to it, which covers a cursor right behind the
    // closing parenthesis.
    if (parmCount > 0 && index <= running + 1) return parmCount - 1;
    return -1;
}

// Tries every template and leaves this object holding the parse of the one chosen. Returns the
// number of the parameter at `index`, or -1 when no template has one there or the user cancels the
// choice.
int SCmdParse::bestParse(const char* line, int index, const char* const* templates, int count) {
    struct SCandidate {
        int templateIndex;
        int parm;
    };
    SCandidate candidates[CMDPARSE_MAX_CANDIDATES];
    int candidateCount = 0;
    // Starting at 2 shuts out lines whose command name is wrong or incomplete.
    int best = 2;
    bool agree = true;
    for (int n = 0; n < count; ++n) {
        const int result = parse(line, templates[n]);
        if (result < best) continue;
        const int parm = parmAtIndex(index);
        // A template without a parameter at the index is passed over before it can raise `best`,
        // however well it matches.
        if (parm == -1) continue;
        // A better match discards the weaker ones: for "createExplosion(5, bob)" the form with a
        // position actor reaches 3 and displaces the form with three coordinates, which only
        // reaches 2.
        if (result > best) {
            best = result;
            candidateCount = 0;
            agree = true;
        }
        if (candidateCount == CMDPARSE_MAX_CANDIDATES)
            GTFO("SCmdParse::bestParse - too many matches!");
        candidates[candidateCount++] = {n, parm};
        // Only the parameter's number is compared. With the cursor on the 5 of "createExplosion(5"
        // all four forms give parameter 0, so the first is taken without asking.
        if (parm != candidates[0].parm) agree = false;
    }
    if (candidateCount == 0) return -1;
    int chosen = 0;
    if (!agree) {
        CPickList list;
        for (int n = 0; n < candidateCount; ++n) list.add(templates[candidates[n].templateIndex]);
        chosen = list.run("Choose command form", 0, 0);
        if (chosen < 0) return -1;
    }
    // The loop left the parse of the last template tried in this object, so the chosen one has to
    // be parsed again.
    parse(line, templates[candidates[chosen].templateIndex]);
    return parmAtIndex(index);
}

// Joins the parts in the order parse() cut them. As every character went into exactly one part, an
// unchanged parse gives the original line back, and a changed value keeps the spacing and comment
// around it.
void SCmdParse::buildLine(std::string& out) const {
    out = indent;
    out += commandName;
    for (int n = 0; n < parmCount; ++n) {
        out += parms[n].separator;
        out += parms[n].value;
    }
    out += trailing;
}

// This is where the parameter's separator begins, not its value: in "setTimer(t1, 5)" parameter 1
// starts at 11, the comma. An n past the last parameter gives the end of the last value.
int SCmdParse::parmStart(int n) const {
    int at = static_cast<int>(std::strlen(indent) + std::strlen(commandName));
    for (int k = 0; k < n && k < parmCount; ++k)
        at += static_cast<int>(std::strlen(parms[k].separator) + std::strlen(parms[k].value));
    return at;
}

// The end of the value, 14 for parameter 1 in "setTimer(t1, 5)". Subtracting the value's length
// gives the value's start, as splitLineAtParm does.
int SCmdParse::parmEnd(int n) const {
    if (n < 0 || n >= parmCount) return parmStart(n);
    return parmStart(n) +
           static_cast<int>(std::strlen(parms[n].separator) + std::strlen(parms[n].value));
}

// Here the restriction is the number of another parameter of the same command: in
// gesture(<actor:CCharacter>, <motionName:0>) the motion belongs to the character named by
// parameter 0. A restriction that doesn't begin with a number, or a number without a parsed
// parameter, gives null.
CCharacter* SCmdParse::characterOfParm(const SCmdParm& parm) const {
    char* rest = nullptr;
    const long index = std::strtol(parm.restriction, &rest, 10);
    if (rest == parm.restriction || index < 0 || index >= parmCount) return nullptr;
    // The cast below relies on this lookup being asked for CCharacter, so the type passed and the
    // cast must change together.
    CMorvexActor* actor = resolveScriptActor(parms[index].value, &gTypeCCharacter, "CCharacter");
    return static_cast<CCharacter*>(actor);
}

// Null when the character can't be determined, for instance while its parameter is still empty, so
// callers must check.
CMotionList* SCmdParse::motionListOfParm(const SCmdParm& parm) const {
    CCharacter* character = characterOfParm(parm);
    if (!character) return nullptr;
    return character->modelInstance.getMotionList();
}

// Copies the template's fixed text and shortens each parameter to its name: "setTimer(<timer>,
// <float'timerDuration'>)" becomes "setTimer(<Timer>, <timerDuration>)".
void formatTemplateUsage(std::string& out, const char* templateText) {
    out.clear();
    int at = 0;
    while (templateText[at]) {
        if (templateText[at] != '<') {
            out += templateText[at++];
            continue;
        }
        SCmdParm parm;
        // Success has moved `at` behind the '>'. On failure the message replaces everything
        // gathered so far.
        if (!parm.setTemplateText(templateText, at)) {
            out = "Template bug, can't show usage";
            return;
        }
        out += '<';
        out += parm.name;
        out += '>';
    }
}

// Cuts a line around the parameter at `index` and returns its kind, going down into conditions.
// For "waitFor(isDead(bob))" with the index on "bob", the parts are "waitFor(isDead(", "bob" and
// "))". Whenever the result isn't -1, the three parts joined give the line again, so a caller can
// replace the value alone. With -1 the strings are left untouched.
int splitLineAtParm(const char* line, std::string& before, std::string& value, std::string& after,
                    int index, SCmdParm* outParm, SCmdParse* outParse, const char* const* templates,
                    int count) {
    SCmdParse parse;
    const int n = parse.bestParse(line, index, templates, count);
    if (n < 0) return -1;
    const SCmdParm& parm = parse.parms[n];
    // parmStart would give the start of the separator, so the value is located from its end.
    const int valueStart = parse.parmEnd(n) - static_cast<int>(std::strlen(parm.value));
    std::string lineText;
    parse.buildLine(lineText);
    std::string head = lineText.substr(0, static_cast<size_t>(valueStart));
    std::string tail = lineText.substr(static_cast<size_t>(parse.parmEnd(n)));
    if (parm.kind == kParmCondition || parm.kind == kParmEventCommand) {
        // The outer parameter, unless a condition template inside it matches.
        if (outParm) *outParm = parm;
        if (outParse) *outParse = parse;
    }
    if (parm.kind == kParmCondition) {
        CStrList pieces;
        int at = index - valueStart;
        // `at` goes in as the cursor's place within the condition and comes back as the start of
        // the piece found.
        const int piece = splitCondition(parm.value, pieces, &at);
        // The cursor is on an operator, a blank or an empty condition. The value is then empty and
        // the line is cut at the cursor, so a name can be inserted there.
        if (piece < 0) {
            before = lineText.substr(0, static_cast<size_t>(index));
            value.clear();
            after = lineText.substr(static_cast<size_t>(index));
            return PARM_EVENT_NAME;
        }
        const std::string pieceText = pieces.get(piece);
        const std::string condition = parm.value;
        const std::string headCondition = condition.substr(0, static_cast<size_t>(at));
        const std::string tailCondition =
            condition.substr(static_cast<size_t>(at) + pieceText.size());
        std::string innerBefore, innerValue, innerAfter;
        int kind = -1;
        // Only a piece with an argument list can match a condition template; a bare name is an
        // event. The index is made relative to the piece, and a condition nested inside it is
        // split by the same call again.
        if (pieceText.find('(') != std::string::npos)
            kind = splitLineAtParm(pieceText.c_str(), innerBefore, innerValue, innerAfter,
                                   index - valueStart - at, outParm, outParse, gConditionTemplates,
                                   SCRIPT_CONDITION_TEMPLATES);
        // No template matched, or the cursor is on the condition's own name rather than on an
        // argument. The whole piece then becomes the value, and the output objects keep the outer
        // parameter stored above.
        if (kind < 0) {
            before = head + headCondition;
            value = pieceText;
            after = tailCondition + tail;
            return PARM_EVENT_NAME;
        }
        // The inner parts refer to the piece alone, so the surrounding condition and command text
        // is put back on both sides.
        before = head + headCondition + innerBefore;
        value = innerValue;
        after = innerAfter + tailCondition + tail;
        return kind;
    }
    before = head;
    value = parm.value;
    after = tail;
    // An event command is reported as an event name; its parameter and parse were already handed
    // out above.
    if (parm.kind == kParmEventCommand) return PARM_EVENT_NAME;
    if (outParm) *outParm = parm;
    if (outParse) *outParse = parse;
    return parm.kind;
}

// The index counts characters of the line, not display columns, so an editor position has to be
// converted first where tabs occur.
int splitCommandAtParm(const char* line, std::string& before, std::string& value,
                       std::string& after, int index, SCmdParm* outParm, SCmdParse* outParse) {
    return splitLineAtParm(line, before, value, after, index, outParm, outParse, gCommandTemplates,
                           SCRIPT_COMMAND_TEMPLATES);
}

// For a condition standing alone, without a command around it; the results mean the same as for a
// command line.
int splitConditionAtParm(const char* condition, std::string& before, std::string& value,
                         std::string& after, int index, SCmdParm* outParm, SCmdParse* outParse) {
    return splitLineAtParm(condition, before, value, after, index, outParm, outParse,
                           gConditionTemplates, SCRIPT_CONDITION_TEMPLATES);
}

// Adds all pieces to `list` and returns the list position of the one at `*index`, moving `*index`
// to that piece's start. For "!isDead(bob) && flag1" and index 18 it returns 1 with an empty list
// passed in, and sets the index to 16. When no piece is there it returns -1 and leaves the index
// alone.
int splitCondition(const char* condition, CStrList& list, int* index) {
    int found = -1;
    for (const SPiece& piece : conditionPieces(condition)) {
        const int end = piece.start + static_cast<int>(piece.text.size());
        // Both ends count, so a cursor right behind a name still finds it. Testing `found` first
        // matters because `*index` is overwritten on the first hit and must not be compared again.
        if (found < 0 && *index >= piece.start && *index <= end) {
            found = list.getCount();
            *index = piece.start;
        }
        list.add(piece.text.c_str());
    }
    return found;
}
