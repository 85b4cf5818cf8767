// scriptcommands.cpp - the script's commands: control flow, waits, speech and messages,
// cinematics and cameras, game state, and the statements handed whole to the event list. The
// commands on characters, heroes and props are in actors/scriptactorcommands.cpp.
//
// Every command reads its arguments from the cursor after its name and leaves the cursor after
// the last character it used; in check mode it tests its arguments and changes nothing (but for
// setSpeaker and setFocusActor, which apply in check mode too).
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "actors/actor.h"
#include "actors/actorclasses.h"
#include "actors/eventlist.h"
#include "actors/mission.h"
#include "actors/script.h"
#include "actors/scriptcommands.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/inifile.h"
#include "foundation/settings.h"
#include "foundation/strutil.h"
#include "game/game.h"
#include "game/herotable.h"
#include "sets/set.h"
#include "skeletal/character.h"
#include "sound/sound.h"
#include "ui/edtools.h"

namespace {

// Both nonzero values of checkMode count as checking: 1, set by syntaxCheckOn, and 2, set by
// syntaxCheckOff. Commands must ask this before they change the game. They return 1 when done, 0
// when they are not finished or have ended the script, and -1 after scriptError has stored a
// message.
bool checking() { return gScriptShared.checkMode != 0; }

// The parenthesised argument or the command's own parse error.
bool argument(SScriptCall& call, char* buffer, int capacity, const char* parseError, int& result) {
    if (const char* error = parseScriptArgument(call.cursor, buffer, capacity)) {
        // The result is -1 in both cases; a null parseError lets the parser's own message through.
        // On success the result is left as the caller set it.
        result = parseError ? scriptError("%s", parseError) : scriptError("%s", error);
        return false;
    }
    return true;
}

// Reads "()" with blanks allowed.
bool emptyParentheses(SScriptCall& call) {
    const char* p = call.cursor;
    skipScriptBlanks(p);
    if (*p != '(') return false;
    ++p;
    skipScriptBlanks(p);
    if (*p != ')') return false;
    // The cursor moves only once both parentheses are found, so a mismatch leaves it in place.
    call.cursor = p + 1;
    return true;
}

// The rest of the statement after blanks: the label name of goto and gosub.
std::string restOfStatement(SScriptCall& call) {
    const char* p = call.cursor;
    skipScriptBlanks(p);
    call.cursor = p + std::strlen(p);
    return std::string(p);
}

// In check mode: the condition's syntax, 1 or -1 with its error.
int checkedCondition(const std::string& condition) {
    // Serves the commands whose condition is one part of a list; those with a lone condition get
    // the same test from parseConditionArgument.
    if (const char* error = gEventList.checkCondition(condition.c_str()))
        return scriptError("%s", error);
    return 1;
}

// --- Control flow ---------------------------------------------------------------------------

int cmdIf(SScriptCall& call) {
    char condition[SCRIPT_SHORT_ARG];
    if (const char* error = parseConditionArgument(call.cursor, condition))
        return scriptError("%s", error);
    // In check mode nothing is skipped, so both the guarded statement and the else branch are
    // checked whatever the condition would give.
    if (checking() || gEventList.testCondition(condition)) return 1;
    CScript& s = call.script;
    // nextCmd already stands after the running statement, so nextCmd - 1 is the if itself. The
    // line is taken before nextCmd is changed below.
    const int line = s.lineOf(s.nextCmd - 1);
    const int to = s.skipStatement(s.nextCmd, 0);
    if (to < 0) {
        // An if that is the last statement has nothing to skip and simply finishes; a failed skip
        // anywhere else is an error.
        if (s.nextCmd >= s.statementCount()) {
            s.nextCmd = s.statementCount();
            return 1;
        }
        return scriptError("Can't skip next command after if statement on line %d", line);
    }
    if (to < s.statementCount()) {
        const std::string& at = s.statements[static_cast<size_t>(to)].text;
        // A false condition must enter the else branch without running the else command, which
        // would skip that branch. With the if at 4, the guarded statement at 5 and an else at 6,
        // skipStatement gives 6 and the script goes on at 7. Without an else it goes on at 6.
        const bool isElse = at.size() >= 4 && equalFolded(at.substr(0, 4).c_str(), "else");
        s.nextCmd = isElse ? to + 1 : to;
    } else {
        s.nextCmd = to;
    }
    return 1;
}

int cmdElse(SScriptCall& call) {
    if (checking()) return 1;
    CScript& s = call.script;
    // Running into an else means that the branch before it was taken, because cmdIf jumps past the
    // else when its condition is false. So the else branch is skipped here without a new test.
    const int to = s.skipStatement(s.nextCmd, 1);
    if (to < 0) {
        if (s.nextCmd >= s.statementCount()) return 1;
        return scriptError("Can't skip next command after else statement on line %d",
                           s.lineOf(s.nextCmd - 1));
    }
    s.nextCmd = to;
    return 1;
}

// The whole rest of the statement is the label, with no parentheses. The label is looked up before
// the check mode test, so that an undefined one is reported while checking and not first when the
// jump is run.
int jumpTo(SScriptCall& call, bool pushReturn) {
    CScript& s = call.script;
    const int line = s.lineOf(s.nextCmd - 1);
    const std::string label = restOfStatement(call);
    const int target = s.findLabel(label.c_str());
    if (target < 0)
        return scriptError("Undefined label %s used in %s statement on line %d", label.c_str(),
                           pushReturn ? "gosub" : "goto", line);
    if (checking()) return 1;
    if (pushReturn) {
        // The depth is tested before the push, so callDepth never passes SCRIPT_CALL_DEPTH and the
        // slot written is at most SCRIPT_CALL_DEPTH - 1.
        if (s.callDepth >= SCRIPT_CALL_DEPTH)
            return scriptError("Call stack overflow detected on script line %d.", line);
        // nextCmd is already the statement after the gosub, which is where cmdReturn must resume.
        s.callStack[s.callDepth++] = s.nextCmd;
    }
    s.nextCmd = target;
    return 1;
}

int cmdGoto(SScriptCall& call) { return jumpTo(call, false); }
int cmdGosub(SScriptCall& call) { return jumpTo(call, true); }

int cmdReturn(SScriptCall& call) {
    if (checking()) return 1;
    CScript& s = call.script;
    if (s.callDepth <= 0)
        return scriptError("Return without gosub detected on script line %d.",
                           s.lineOf(s.nextCmd - 1));
    s.nextCmd = s.callStack[--s.callDepth];
    return 1;
}

// In check mode the result is 1, so that the statements after an end are checked too. When run,
// the 0 comes together with the ended flag, which tells it apart from the 0 of a wait.
int endScript(CScript& script) {
    if (checking()) return 1;
    script.ended = 1;
    return 0;
}

int cmdEnd(SScriptCall& call) { return endScript(call.script); }

// --- Waits --------------------------------------------------------------------------------

int cmdIdle(SScriptCall& call) {
    if (checking()) return 1;
    // An idle is finished after one pause, so the statement to resume at is the following one. The
    // other waits return 0 without touching retryIndex, because they have to be run again to find
    // out whether they are done.
    call.script.retryIndex = call.script.nextCmd;
    return 0;
}

int cmdWait(SScriptCall& call) {
    char buffer[SCRIPT_SHORT_ARG];
    int result = 0;
    float seconds = 0.0f;
    if (!argument(call, buffer, sizeof buffer, "Error parsing time value on wait statament",
                  result))
        return result;
    // The number is tested before the check mode return, so a bad time is found without running
    // the script.
    if (!readNumber(buffer, seconds))
        return scriptError("Error parsing time value on wait statament");
    if (checking()) return 1;
    return call.script.processTimer(seconds, call.budget);
}

int cmdWaitFor(SScriptCall& call) {
    char condition[SCRIPT_SHORT_ARG];
    if (const char* error = parseConditionArgument(call.cursor, condition))
        return scriptError("%s", error);
    if (checking()) return 1;
    // The condition is evaluated afresh on each run of the statement; nothing is remembered
    // between runs.
    return gEventList.testCondition(condition) ? 1 : 0;
}

int cmdBreakPoint(SScriptCall& call) {
    if (checking()) return 1;
    char text[64];
    std::snprintf(text, sizeof text, "Script breakpoint reached at line %d",
                  call.script.lineOf(call.script.nextCmd - 1));
    gGame->displayMessage(text, 5.0f);
    // The statement counts as done although the script halts, so nextCmd stays on the statement
    // after the breakpoint.
    call.script.runState = SCRIPT_HALTED;
    return 1;
}

int cmdSyntaxCheckOn(SScriptCall&) {
    // This and syntaxCheckOff act only while a check is running and swap one nonzero value for
    // another. They can therefore neither start nor end check mode, and do nothing when the script
    // is run.
    if (gScriptShared.checkMode) gScriptShared.checkMode = 1;
    return 1;
}

int cmdSyntaxCheckOff(SScriptCall&) {
    if (gScriptShared.checkMode) gScriptShared.checkMode = 2;
    return 1;
}

// --- Speech and messages ------------------------------------------------------------------

// Waits for the speech under way; then the speaker is forgotten and the message emptied.
int waitForSpeech(SScriptCall& call) {
    CScript& s = call.script;
    if (checking()) return 1;
    // While processTimer returns 0 the speaker and the message stay as they are, so the text
    // remains for the whole wait. They are cleared only on the run that finishes it.
    if (!s.processTimer(s.dialogWavTime, call.budget)) return 0;
    s.whoIsSpeaking = nullptr;
    s.currentMessage[0] = 0;
    return 1;
}

// say and startSay: "(speaker, sound, text)".
int speech(SScriptCall& call, bool wait) {
    char buffer[SCRIPT_LONG_ARG];
    int result = 0;
    if (!argument(call, buffer, sizeof buffer, nullptr, result)) return result;
    std::vector<std::string> parts;
    // The limit of 3 keeps commas in the spoken text. Fewer than three parts, or an empty one, is
    // an error.
    if (!splitArgumentList(buffer, parts, 3) || parts.size() != 3)
        return scriptError("Error parsing speaker and wav arguments");
    CScript& s = call.script;
    // A negative dialogWavTime means that no speech has been started yet. Storing the length marks
    // it as started, so that a say which is run again while it waits does not start the sound a
    // second time.
    if (s.dialogWavTime < 0.0f) {
        const float length = s.startSpeech(parts[0].c_str(), parts[1].c_str(), parts[2].c_str());
        // Tested before the length, so that an absent speaker ends the command quietly instead of
        // as an error. dialogWavTime stays negative in that case, and no wait follows.
        if (gScriptShared.actorNotPresent) return 1;
        if (length < 0.0f) return -1;
        s.dialogWavTime = length;
    }
    return wait ? waitForSpeech(call) : 1;
}

int cmdSay(SScriptCall& call) { return speech(call, true); }
int cmdStartSay(SScriptCall& call) { return speech(call, false); }

int dbSpeech(SScriptCall& call, bool wait) {
    char tag[SCRIPT_SHORT_ARG];
    int result = 0;
    if (!argument(call, tag, sizeof tag, "Error parsing dbSay arguments", result)) return result;
    // The parser accepts empty parentheses, so an empty tag has to be refused here.
    if (!*tag) return scriptError("Error parsing dbSay arguments");
    CScript& s = call.script;
    if (s.dialogWavTime < 0.0f) {
        const int record = s.dbFind(tag);
        // These defaults serve a tag that is not in the database: "$", which resolveScriptActor
        // takes as the local hero, speaks with the tag itself as the sound name. The tag is noted
        // as missing and the displayed words say so, but the script goes on without an error.
        std::string speaker = "$", sound = tag, words;
        if (record >= 0) {
            const SScriptDbRecord& r = s.database[static_cast<size_t>(record)];
            speaker = r.speaker;
            sound = r.sound;
            words = r.text;
        } else {
            words = std::string("[Can't find ") + tag + " in database]";
            addMissingSound(tag);
        }
        const float length = s.startSpeech(speaker.c_str(), sound.c_str(), words.c_str());
        if (gScriptShared.actorNotPresent) return 1;
        if (length < 0.0f) return -1;
        s.dialogWavTime = length;
    }
    // As with startSay, the form that does not wait leaves the speaker and the message set;
    // clearing them is the work of waitForSpeech.
    return wait ? waitForSpeech(call) : 1;
}

int cmdDbSay(SScriptCall& call) { return dbSpeech(call, true); }
int cmdDbStartSay(SScriptCall& call) { return dbSpeech(call, false); }

int cmdSetSpeaker(SScriptCall& call) {
    char name[SCRIPT_SHORT_ARG];
    int result = 0;
    if (!argument(call, name, sizeof name, nullptr, result)) return result;
    CScript& s = call.script;
    // Empty parentheses are allowed and clear the speaker; the focus actor is left alone.
    if (!*name) {
        s.whoIsSpeaking = nullptr;
        return 1;
    }
    CMorvexActor* actor = resolveScriptActor(name, &gTypeCCharacter, "CCharacter");
    if (!actor) return gScriptShared.actorNotPresent ? 1 : -1;
    // The cast relies on resolveScriptActor having tested the actor against CCharacter.
    s.whoIsSpeaking = static_cast<CCharacter*>(actor);
    // The focus follows the speaker unless lockFocusActor holds it. focusChanged is raised only
    // for a different actor, so naming the same speaker again signals no change.
    if (!s.focusLocked && s.focusActor != actor) {
        s.focusActor = actor;
        s.focusChanged = 1;
    }
    return 1;
}

int cmdSetSayTimeOverride(SScriptCall& call) {
    char buffer[SCRIPT_SHORT_ARG];
    int result = 0;
    if (!argument(call, buffer, sizeof buffer, "Error parsing setSayTimeOverride parameters.",
                  result))
        return result;
    // Empty parentheses are allowed and store -1; any other text must be a number.
    float seconds = -1.0f;
    if (*buffer && !readNumber(buffer, seconds))
        return scriptError("Error parsing setSayTimeOverride parameters.");
    if (!checking()) call.script.sayTimeOverride = seconds;
    return 1;
}

int cmdDisplay(SScriptCall& call) {
    // The buffer has the same size as the message, so a text that is too long is refused by the
    // parser with an error.
    char buffer[SCRIPT_MESSAGE_SIZE];
    if (const char* error = parseScriptArgument(call.cursor, buffer, sizeof buffer))
        return scriptError("Error parsing message text on display statament: %s", error);
    if (!checking()) copyString(call.script.currentMessage, SCRIPT_MESSAGE_SIZE, buffer);
    return 1;
}

int cmdTimedDisplay(SScriptCall& call) {
    char buffer[SCRIPT_TEXT_ARG];
    int result = 0;
    if (!argument(call, buffer, sizeof buffer, "Error parsing time value", result)) return result;
    std::vector<std::string> parts;
    float seconds = 0.0f;
    // Only the first comma splits: "(3, Wait, please)" shows "Wait, please" for the time 3. A
    // negative time is refused here, before the message is touched.
    if (!splitArgumentList(buffer, parts, 2) || parts.size() != 2 ||
        !readNumber(parts[0], seconds) || seconds < 0.0f)
        return scriptError("Error parsing time value");
    if (checking()) return 1;
    CScript& s = call.script;
    // The message is copied on each run of the statement, also while the time is still passing,
    // and is emptied on the run in which processTimer returns nonzero.
    copyString(s.currentMessage, SCRIPT_MESSAGE_SIZE, parts[1].c_str());
    if (!s.processTimer(seconds, call.budget)) return 0;
    s.currentMessage[0] = 0;
    return 1;
}

int cmdDebug(SScriptCall& call) {
    char buffer[SCRIPT_TEXT_ARG];
    int result = 0;
    if (!argument(call, buffer, sizeof buffer, nullptr, result)) return result;
    if (!checking())
        gEdTools->message("Script debug message at line %d:\n%s",
                          call.script.lineOf(call.script.nextCmd - 1), buffer);
    return 1;
}

int cmdGtfo(SScriptCall& call) {
    char buffer[SCRIPT_TEXT_ARG];
    int result = 0;
    if (!argument(call, buffer, sizeof buffer, nullptr, result)) return result;
    if (checking()) return 1;
    gEdTools->error("Script GTFO at line %d:\n%s\nTerminating mission.",
                    call.script.lineOf(call.script.nextCmd - 1), buffer);
    // In check mode the function has returned above, so neither the error box nor the end of the
    // script can come from a mere check.
    return endScript(call.script);
}

// --- Cinematics, cameras and screen -------------------------------------------------------

int cmdLetterbox(SScriptCall& call) {
    char buffer[SCRIPT_SHORT_ARG];
    int result = 0;
    if (!argument(call, buffer, sizeof buffer, nullptr, result)) return result;
    int mode;
    if (equalFolded(buffer, "true"))
        mode = 1;
    else if (equalFolded(buffer, "false"))
        mode = 0;
    else if (equalFolded(buffer, "bottom"))
        mode = 2;
    else
        return scriptError("Invalid letterBox mode: %s", buffer);
    if (checking()) return 1;
    CScript& s = call.script;
    // Mode 0 is off, 1 is "true" and 2 is "bottom". Both bar modes forbid hero damage and enemy
    // attacks, and mode 0 allows them again, whatever allowHeroDamage or allowEnemyAttack had set
    // before.
    gGame->letterboxMode = mode;
    gGame->allowDamageFlag = mode == 0;
    gGame->allowEnemyAttackFlag = mode == 0;
    // This takes the mode itself, so it holds 2 for "bottom". Readers should test it for nonzero
    // and not compare it with 1.
    gGame->controlsLockedFlag = mode;
    // Each letterbox command drops the skip label, also when the bars are switched on, so a script
    // has to give setSkipLabel after letterbox for the label to last.
    s.skipLabel = -1;
    gScriptShared.controlsChanged = 1;
    if (gGame->alternativeView && mode != 0) gGame->alternativeView = 0;
    // The camera is chosen anew for the focus actor. If the choice falls on the camera already in
    // use, nothing would show that a refresh is wanted, so it is requested explicitly.
    const int32_t remembered = gSet.currentCamera;
    gSet.chooseCamera(s.focusActor, 1);
    // The choice just made has already used the current focus actor, so a pending focus change is
    // settled.
    s.focusChanged = 0;
    if (gSet.currentCamera == remembered) gSet.cameraRefreshRequest = 1;
    return 1;
}

int cmdSetFocusActor(SScriptCall& call) {
    char name[SCRIPT_SHORT_ARG];
    int result = 0;
    if (!argument(call, name, sizeof name, nullptr, result)) return result;
    CMorvexActor* actor = resolveScriptActor(name, &gTypeCMorvexActor, "CMorvexActor");
    if (!actor) return gScriptShared.actorNotPresent ? 1 : -1;
    CScript& s = call.script;
    // Unlike setSpeaker, this ignores focusLocked: an explicit command may move the focus while
    // the lock keeps speakers from doing so.
    if (s.focusActor != actor) {
        s.focusActor = actor;
        s.focusChanged = 1;
    }
    return 1;
}

// Commands whose one argument is a condition; the flag gets its truth (or its negation).
int conditionFlag(SScriptCall& call, int32_t* flag, bool negate) {
    char condition[SCRIPT_SHORT_ARG];
    if (const char* error = parseConditionArgument(call.cursor, condition))
        return scriptError("%s", error);
    if (checking()) return 1;
    // The condition is evaluated once and its result stored. The flag does not follow the
    // condition when that changes later.
    const bool truth = gEventList.testCondition(condition);
    *flag = (negate ? !truth : truth) ? 1 : 0;
    return 1;
}

int cmdLockFocusActor(SScriptCall& call) {
    return conditionFlag(call, &call.script.focusLocked, false);
}
int cmdAllowEnemyAttack(SScriptCall& call) {
    return conditionFlag(call, &gGame->allowEnemyAttackFlag, false);
}
int cmdAllowHeroDamage(SScriptCall& call) {
    return conditionFlag(call, &gGame->allowDamageFlag, false);
}
int cmdAllowHeroControls(SScriptCall& call) {
    // Negated because the command says whether controls are allowed, while the flag says whether
    // they are locked: a true condition stores 0.
    const int result = conditionFlag(call, &gGame->controlsLockedFlag, true);
    // Raised whenever the flag has been written, even if its value is the same as before; a failed
    // parse leaves it alone.
    if (result == 1 && !checking()) gScriptShared.controlsChanged = 1;
    return result;
}

int cmdSwitchCamera(SScriptCall& call) {
    char buffer[SCRIPT_MID_ARG];
    int result = 0;
    if (!argument(call, buffer, sizeof buffer, "Error parsing out camera name", result))
        return result;
    std::vector<std::string> parts;
    // A successful split gives at least one part, so parts[0] exists below. The limit is 0 so that
    // a third part is seen and refused instead of being joined to the second.
    if (!splitArgumentList(buffer, parts, 0) || parts.size() > 2)
        return scriptError("Error parsing out camera name");
    // Without a hold time the value is far above 99999, the longest time a script may give, so the
    // hold lasts in practice until it is replaced or released.
    float hold = 1e10f;
    if (parts.size() == 2 && (!readNumber(parts[1], hold) || hold < 0.0f || hold > 99999.0f))
        return scriptError("Invalid hold time value");
    const int32_t camera = gSet.findCamera(parts[0].c_str());
    if (camera < 0) return scriptError("Camera \"%s\" doesn't exist.", parts[0].c_str());
    if (!checking()) gSet.holdCamera(camera, hold);
    return 1;
}

int cmdCancelCameraHold(SScriptCall&) {
    if (!checking()) gSet.releaseHeldCamera();
    return 1;
}

// enableCamera, enableCameraGroup and setCameraGroup: two arguments.
bool twoArguments(SScriptCall& call, const char* parseError, std::string& a, std::string& b,
                  int& result) {
    std::vector<std::string> parts;
    // With a limit of 2, further commas stay in the second argument: "(hall, a, b)" gives "hall"
    // and "a, b". The cursor moves only if the list could be split.
    if (!parseArgumentList(call.cursor, parts, 2) || parts.size() != 2) {
        result = scriptError("%s", parseError);
        return false;
    }
    a = parts[0];
    b = parts[1];
    return true;
}

int cmdEnableCamera(SScriptCall& call) {
    std::string name, condition;
    int result = 0;
    if (!twoArguments(call, "Error parsing enableCamera parms", name, condition, result))
        return result;
    const int32_t camera = gSet.findCamera(name.c_str());
    if (camera < 0) return scriptError("Camera \"%s\" does not exist.", name.c_str());
    // While checking, the condition is only parsed, never evaluated. The camera name has been
    // tested by then, so its error comes first.
    if (checking()) return checkedCondition(condition);
    gSet.setCameraEnabled(camera, gEventList.testCondition(condition.c_str()) ? 1 : 0);
    return 1;
}

int cmdEnableCameraGroup(SScriptCall& call) {
    std::string group, condition;
    int result = 0;
    int number = 0;
    if (!twoArguments(call, "Error parsing enableCameraGroup parms", group, condition, result))
        return result;
    if (!readWhole(group, number)) return scriptError("Error parsing enableCameraGroup parms");
    if (checking()) return checkedCondition(condition);
    // The number is compared with camera tags, the field that setCameraGroup writes. The group is
    // not looked up, so a number that no camera has is no error.
    gSet.setCameraEnabledByTag(number, gEventList.testCondition(condition.c_str()) ? 1 : 0);
    return 1;
}

int cmdSetCameraGroup(SScriptCall& call) {
    std::string name, group;
    int result = 0;
    int number = 0;
    if (!twoArguments(call, "Error parsing setCameragroup parms", name, group, result))
        return result;
    if (!readWhole(group, number)) return scriptError("Error parsing setCameragroup parms");
    const int32_t camera = gSet.findCamera(name.c_str());
    if (camera < 0) return scriptError("Camera \"%s\" does not exist.", name.c_str());
    // The index is used directly on the camera table, which the test for a negative result above
    // makes possible.
    if (!checking()) gSet.cameras[camera].tag = number;
    return 1;
}

int cmdSetSkipLabel(SScriptCall& call) {
    char label[SCRIPT_SHORT_ARG];
    int result = 0;
    if (!argument(call, label, sizeof label, nullptr, result)) return result;
    const int target = call.script.findLabel(label);
    if (target < 0) return scriptError("Undefined label '%s'", label);
    // The label is stored as a statement index, so no name has to be looked up when the skip
    // happens.
    if (!checking()) call.script.skipLabel = target;
    return 1;
}

// fadeIn and fadeOut: the command timer marks a started fade.
int fade(SScriptCall& call, bool in) {
    if (checking()) return 1;
    CScript& s = call.script;
    // fadeOut forbids hero damage from its first run on and does not allow it again. A finished
    // fadeIn does, as do allowHeroDamage and letterbox(false).
    if (!in) gGame->allowDamageFlag = 0;
    // A negative cmdTimer means that the fade has not begun. The 1 stored below is only a mark,
    // not a duration: the next run sees it and asks isFadeDone instead of starting the fade over.
    if (s.cmdTimer < 0.0f) {
        if (in)
            gGame->beginFadeIn();
        else
            gGame->beginFadeOut();
        s.cmdTimer = 1.0f;
        return 0;
    }
    if (!gGame->isFadeDone()) return 0;
    if (in) gGame->allowDamageFlag = 1;
    return 1;
}

int cmdFadeIn(SScriptCall& call) { return fade(call, true); }
int cmdFadeOut(SScriptCall& call) { return fade(call, false); }

// Unlike fadeIn, this neither waits for the fade nor touches the damage flag.
int cmdBeginFadeIn(SScriptCall&) {
    if (!checking()) gGame->beginFadeIn();
    return 1;
}
int cmdBeginFadeOut(SScriptCall&) {
    if (!checking()) gGame->beginFadeOut();
    return 1;
}

// --- Game state ---------------------------------------------------------------------------

int cmdSetTimeFactor(SScriptCall& call) {
    char buffer[SCRIPT_SHORT_ARG];
    int result = 0;
    if (!argument(call, buffer, sizeof buffer, nullptr, result)) return result;
    float factor = 0.0f;
    // The form !(factor > 0.0f) also refuses "nan", which strtod accepts and which a plain factor
    // <= 0 would let through. The range is above 0 up to and including 4.
    if (!readNumber(buffer, factor) || !(factor > 0.0f) || factor > 4.0f)
        return scriptError("Invalid time factor %s", buffer);
    if (!checking()) gGame->timeFactor = factor;
    return 1;
}

int endMission(SScriptCall& call, int request, const char* parseError) {
    if (!emptyParentheses(call)) return scriptError("%s", parseError);
    if (checking()) return 1;
    // The request is stored before the script ends, and only outside check mode: 1 comes from
    // finishedAct and 2 from rollCredits.
    gGame->missionEndKind = request;
    return endScript(call.script);
}

int cmdFinishedAct(SScriptCall& call) {
    return endMission(call, 1, "Error parsing finishedAct command");
}
int cmdRollCredits(SScriptCall& call) {
    return endMission(call, 2, "Error parsing rollCredits command");
}

int cmdChainToMission(SScriptCall& call) {
    char name[SCRIPT_MID_ARG];
    int result = 0;
    if (!argument(call, name, sizeof name, nullptr, result)) return result;
    char path[MAX_PATH_SIZE];
    // contentPath serves here only as a test of the name; the path it builds is not used, and
    // setNextMission gets the plain name.
    if (!contentPath(path, "world", name))
        return scriptError("chainToMission needs a plain mission file name: %s", name);
    if (checking()) return 1;
    gSit->setNextMission(name);
    return endScript(call.script);
}

int cmdSetAmbientSound(SScriptCall& call) {
    char name[SCRIPT_SHORT_ARG];
    int result = 0;
    if (!argument(call, name, sizeof name, nullptr, result)) return result;
    if (!checking()) gSound.setAmbientSound(name);
    return 1;
}

int cmdRaise(SScriptCall& call) {
    char events[SCRIPT_SHORT_ARG];
    // Nested parentheses survive the parsing, so "(flagOn(a))" passes "flagOn(a)" to the event
    // list.
    if (const char* error = parseScriptArgument(call.cursor, events, sizeof events))
        return scriptError("Error parsing event expression on raise statament: %s", error);
    if (checking()) {
        if (const char* error = gEventList.checkEventList(events)) return scriptError("%s", error);
        return 1;
    }
    gEventList.raiseEventList(events);
    return 1;
}

// Keys of the settings file a script may read and write: letters, digits and "_" only, so that
// a script reaches no other key or section.
bool validIniKey(const std::string& key) {
    if (key.empty()) return false;
    for (char c : key)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

int cmdGetIniInt(SScriptCall& call) {
    std::string key, counter;
    int result = 0;
    if (!twoArguments(call, "Error parsing getIniInt command parms", key, counter, result))
        return result;
    if (!validIniKey(key)) return scriptError("Invalid settings key \"%s\"", key.c_str());
    // The name must leave room for a terminator, so a name of exactly EVENT_NAME_SIZE characters
    // is already too long.
    if (counter.size() >= EVENT_NAME_SIZE)
        return scriptError("Error parsing getIniInt command parms");
    if (checking()) return 1;
    // The counter's present value is passed as the default, so a key missing from the settings
    // leaves the counter as it was.
    const int value =
        iniReadInt("Game", key.c_str(), gEventList.getCounter(counter.c_str()), SETTINGS_FILE);
    gEventList.setCounter(counter.c_str(), value);
    return 1;
}

int cmdSetIniInt(SScriptCall& call) {
    std::string key, number;
    int result = 0;
    int value = 0;
    if (!twoArguments(call, "Error parsing setIniInt command parms", key, number, result))
        return result;
    if (!readWhole(number, value)) return scriptError("Error parsing setIniInt command parms");
    if (!validIniKey(key)) return scriptError("Invalid settings key \"%s\"", key.c_str());
    if (checking()) return 1;
    // The section is the same "Game" that getIniInt reads, so a value written here can be read
    // back there.
    CIniFile ini(SETTINGS_FILE, "Game");
    iniSetInt(ini, key.c_str(), value);
    return 1;
}

int cmdSetActorVariable(SScriptCall& call) {
    std::string variable, name;
    int result = 0;
    if (!twoArguments(call, "Error parsing setActorVariable command parms", variable, name, result))
        return result;
    if (!checkActorVariableName(variable.c_str())) return -1;
    CMorvexActor* actor = resolveScriptActor(name.c_str(), &gTypeCMorvexActor, "CMorvexActor");
    // While checking, an actor that cannot be resolved is an error. When run, a null is stored
    // instead, just as clearActorVariable does, so the variable does not keep an earlier actor.
    if (checking()) return actor ? 1 : -1;
    // Cleared because the command does its work even without an actor; left set, the flag would
    // say that the command did nothing.
    gScriptShared.actorNotPresent = 0;
    gEventList.setActorVariable(variable.c_str(), actor);
    return 1;
}

int cmdClearActorVariable(SScriptCall& call) {
    char variable[SCRIPT_TEXT_ARG];
    int result = 0;
    if (!argument(call, variable, sizeof variable, nullptr, result)) return result;
    if (!checkActorVariableName(variable)) return -1;
    if (!checking()) gEventList.setActorVariable(variable, nullptr);
    return 1;
}

// --- The statements handed whole to the event list ----------------------------------------

int eventListStatement(SScriptCall& call) {
    // The event list gets the statement from its first character, command name included, so all of
    // it counts as used and the cursor goes to its end.
    call.cursor = call.statement + std::strlen(call.statement);
    if (checking()) {
        if (const char* error = gEventList.checkEventList(call.statement))
            return scriptError("%s", error);
        return 1;
    }
    gEventList.raiseEventList(call.statement);
    return 1;
}

} // namespace

// The character, hero and prop commands (actors/scriptactorcommands.cpp).
int scriptCmdGetTriggerActor(SScriptCall& call);
int scriptCmdWalkTo(SScriptCall& call);
int scriptCmdCancelWalkTo(SScriptCall& call);
int scriptCmdTurnToFace(SScriptCall& call);
int scriptCmdSnapToFace(SScriptCall& call);
int scriptCmdLookAt(SScriptCall& call);
int scriptCmdGesture(SScriptCall& call);
int scriptCmdOpenDoor(SScriptCall& call);
int scriptCmdDismember(SScriptCall& call);
int scriptCmdSetCharacterHealth(SScriptCall& call);
int scriptCmdEnableHealthBar(SScriptCall& call);
int scriptCmdSetVictim(SScriptCall& call);
int scriptCmdSetHeroTask(SScriptCall& call);
int scriptCmdPressButton(SScriptCall& call);
int scriptCmdReleaseButton(SScriptCall& call);
int scriptCmdHolsterWeapon(SScriptCall& call);
int scriptCmdSelectWeapon(SScriptCall& call);
int scriptCmdAddItemToInventory(SScriptCall& call);
int scriptCmdRemoveItemFromInventory(SScriptCall& call);
int scriptCmdRemoveAllItemsFromInventory(SScriptCall& call);
int scriptCmdRemoveKeys(SScriptCall& call);
int scriptCmdAttachActorToPlatform(SScriptCall& call);
int scriptCmdMovePlatform(SScriptCall& call);
int scriptCmdAddLightFilter(SScriptCall& call);

// The last field is 1 for the statements passed whole to the event list and 0 for commands that
// parse their own arguments. A new command must be listed here to be found, and its name must
// begin with a letter.
const std::vector<SScriptCommand>& scriptCommands() {
    // The table is static and constant, so the pointers that SCommandIndex and findScriptCommand
    // hand out stay valid.
    static const std::vector<SScriptCommand> COMMANDS = {
        {"if", cmdIf, 0},
        {"else", cmdElse, 0},
        {"goto", cmdGoto, 0},
        {"gosub", cmdGosub, 0},
        {"return", cmdReturn, 0},
        {"end", cmdEnd, 0},
        {"idle", cmdIdle, 0},
        {"wait", cmdWait, 0},
        {"waitFor", cmdWaitFor, 0},
        {"breakPoint", cmdBreakPoint, 0},
        {"syntaxCheckOn", cmdSyntaxCheckOn, 0},
        {"syntaxCheckOff", cmdSyntaxCheckOff, 0},
        {"say", cmdSay, 0},
        {"startSay", cmdStartSay, 0},
        {"dbSay", cmdDbSay, 0},
        {"dbStartSay", cmdDbStartSay, 0},
        {"setSpeaker", cmdSetSpeaker, 0},
        {"setSayTimeOverride", cmdSetSayTimeOverride, 0},
        {"display", cmdDisplay, 0},
        {"timedDisplay", cmdTimedDisplay, 0},
        {"debug", cmdDebug, 0},
        {"gtfo", cmdGtfo, 0},
        {"letterbox", cmdLetterbox, 0},
        {"setFocusActor", cmdSetFocusActor, 0},
        {"lockFocusActor", cmdLockFocusActor, 0},
        {"switchCamera", cmdSwitchCamera, 0},
        {"cancelCameraHold", cmdCancelCameraHold, 0},
        {"enableCamera", cmdEnableCamera, 0},
        {"enableCameraGroup", cmdEnableCameraGroup, 0},
        {"setCameraGroup", cmdSetCameraGroup, 0},
        {"setSkipLabel", cmdSetSkipLabel, 0},
        {"fadeIn", cmdFadeIn, 0},
        {"fadeOut", cmdFadeOut, 0},
        {"beginFadeIn", cmdBeginFadeIn, 0},
        {"beginFadeOut", cmdBeginFadeOut, 0},
        {"allowEnemyAttack", cmdAllowEnemyAttack, 0},
        {"allowHeroDamage", cmdAllowHeroDamage, 0},
        {"allowHeroControls", cmdAllowHeroControls, 0},
        {"setTimeFactor", cmdSetTimeFactor, 0},
        {"finishedAct", cmdFinishedAct, 0},
        {"rollCredits", cmdRollCredits, 0},
        {"chainToMission", cmdChainToMission, 0},
        {"setAmbientSound", cmdSetAmbientSound, 0},
        {"raise", cmdRaise, 0},
        {"getIniInt", cmdGetIniInt, 0},
        {"setIniInt", cmdSetIniInt, 0},
        {"setActorVariable", cmdSetActorVariable, 0},
        {"clearActorVariable", cmdClearActorVariable, 0},
        {"getTriggerActor", scriptCmdGetTriggerActor, 0},
        {"walkTo", scriptCmdWalkTo, 0},
        {"cancelWalkTo", scriptCmdCancelWalkTo, 0},
        {"turnToFace", scriptCmdTurnToFace, 0},
        {"snapToFace", scriptCmdSnapToFace, 0},
        {"lookAt", scriptCmdLookAt, 0},
        {"gesture", scriptCmdGesture, 0},
        {"openDoor", scriptCmdOpenDoor, 0},
        {"dismember", scriptCmdDismember, 0},
        {"setCharacterHealth", scriptCmdSetCharacterHealth, 0},
        {"enableHealthBar", scriptCmdEnableHealthBar, 0},
        {"setVictim", scriptCmdSetVictim, 0},
        {"setHeroTask", scriptCmdSetHeroTask, 0},
        {"pressButton", scriptCmdPressButton, 0},
        {"releaseButton", scriptCmdReleaseButton, 0},
        {"holsterWeapon", scriptCmdHolsterWeapon, 0},
        {"selectWeapon", scriptCmdSelectWeapon, 0},
        {"addItemToInventory", scriptCmdAddItemToInventory, 0},
        {"removeItemFromInventory", scriptCmdRemoveItemFromInventory, 0},
        {"removeAllItemsFromInventory", scriptCmdRemoveAllItemsFromInventory, 0},
        {"removeKeys", scriptCmdRemoveKeys, 0},
        {"attachActorToPlatform", scriptCmdAttachActorToPlatform, 0},
        {"movePlatform", scriptCmdMovePlatform, 0},
        {"addLightFilter", scriptCmdAddLightFilter, 0},
        {"advanceLightFilter", eventListStatement, 1},
        {"createExplosion", eventListStatement, 1},
        {"deleteActor", eventListStatement, 1},
        {"displayBitmap", eventListStatement, 1},
        {"fadeAmbientSound", eventListStatement, 1},
        {"fadeSfx", eventListStatement, 1},
        {"flagOff", eventListStatement, 1},
        {"flagOn", eventListStatement, 1},
        {"gameFlagOff", eventListStatement, 1},
        {"gameFlagOn", eventListStatement, 1},
        {"hurtCharacter", eventListStatement, 1},
        {"incCounter", eventListStatement, 1},
        {"killCharacter", eventListStatement, 1},
        {"killHero", eventListStatement, 1},
        {"killSfx", eventListStatement, 1},
        {"lightning", eventListStatement, 1},
        {"playSfx", eventListStatement, 1},
        {"setCameraAmbient", eventListStatement, 1},
        {"setCounter", eventListStatement, 1},
        {"setGroupAmbient", eventListStatement, 1},
        {"setLeverState", eventListStatement, 1},
        {"setLightFilterFrame", eventListStatement, 1},
        {"setModelState", eventListStatement, 1},
        {"setTimer", eventListStatement, 1},
        {"setWeather", eventListStatement, 1},
        {"shakeScreen", eventListStatement, 1},
        {"slamModelToMotion", eventListStatement, 1},
        {"warpTo", eventListStatement, 1},
    };
    return COMMANDS;
}

namespace {

// The commands by their first letter (folded), so that a statement is compared only with the
// names that can begin it.
struct SCommandIndex {
    std::array<std::vector<const SScriptCommand*>, 26> byLetter;
    SCommandIndex() {
        for (const SScriptCommand& command : scriptCommands()) {
            // The subtraction gives 0 to 25 only for names that begin with a letter; another first
            // character would index outside the array.
            const int letter = std::tolower(static_cast<unsigned char>(command.name[0])) - 'a';
            byLetter[static_cast<size_t>(letter)].push_back(&command);
        }
    }
};

} // namespace

// Matches a whole command name at the start of the statement without regard to case. The statement
// must begin with the name itself, since leading blanks are not skipped.
const SScriptCommand* findScriptCommand(const char* statement) {
    // Built on the first call and then reused, so the table is sorted by letter only once.
    static const SCommandIndex INDEX;
    const int letter = std::tolower(static_cast<unsigned char>(statement[0]));
    // Keeps the index within the 26 lists. An empty statement begins with the terminating zero and
    // is turned away here too.
    if (letter < 'a' || letter > 'z') return nullptr;
    for (const SScriptCommand* command : INDEX.byLetter[static_cast<size_t>(letter - 'a')]) {
        const char* name = command->name;
        size_t i = 0;
        // The end of the statement stops the loop by itself, because its zero never equals a
        // remaining character of the name.
        while (name[i] && std::tolower(static_cast<unsigned char>(statement[i])) ==
                              std::tolower(static_cast<unsigned char>(name[i])))
            ++i;
        if (name[i]) continue;
        // A letter or digit right after the name means a longer word. For "waitFor(x)" the entry
        // "wait" matches four characters, but the "F" rejects it and the search goes on to
        // "waitFor"; "wait (3)" is accepted. The order of the table therefore does not matter for
        // names that begin alike.
        if (std::isalnum(static_cast<unsigned char>(statement[i]))) continue;
        return command;
    }
    return nullptr;
}
