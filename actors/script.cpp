// script.cpp - the script interpreter: one frame of statements with the runaway guard, one
// statement, timed waits, the reset for a fresh run, speech and the cinematic skip.
#include "actors/script.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "actors/actor.h"
#include "actors/actorclasses.h"
#include "actors/mission.h"
#include "actors/scriptcommands.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "game/game.h"
#include "game/herotable.h"
#include "skeletal/character.h"
#include "sound/sound.h"
#include "ui/edtools.h"

// Runs a script as a list of statements, spending each frame's time as a budget. process() calls
// step() until the budget is gone, a statement has to wait, an error occurs or the script halts or
// ends. A step's result steers the flow: 1 goes on, 0 puts nextCmd back so the same statement is
// retried next frame, and a negative value is an error described in gScriptShared.errorText. Waits
// therefore live in cmdTimer between frames, not in the statement. skipCinematic() drives the same
// step() outside the frame budget.
CScript gScript;

namespace {

constexpr const char* NO_ERROR_TEXT = "(no error message provided)";

// The cast is needed because isalnum is undefined for negative values, which non-ASCII characters
// give where char is signed.
bool isLabelChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// A label statement, executed: tested in check mode only (its name, and that no earlier
// statement is a label of that name).
int runLabel(CScript& script, int index) {
    if (!gScriptShared.checkMode) return 1;
    const char* name = script.statements[static_cast<size_t>(index)].text.c_str() + 1;
    while (std::isspace(static_cast<unsigned char>(*name))) ++name;
    const int line = script.lineOf(index);
    bool valid = *name != 0;
    for (const char* p = name; *p; ++p)
        if (!isLabelChar(*p)) valid = false;
    if (!valid) return scriptError("Invalid label \"%s\" on line %d", name, line);
    // The statement being tested is itself a label, so a search that finds nothing is an internal
    // fault. Finding its own index means the name is new; with the same name at 4 and 9, statement
    // 9 gets 4 back and is reported.
    const int first = script.findLabel(name);
    if (first < 0) GTFO("Internal script error checking for duplicate label.");
    if (first < index)
        return scriptError("Duplicate label %s on lines %d and %d", name, line,
                           script.lineOf(first));
    return 1;
}

} // namespace

// Gives 0 for an index outside the script, so error messages can pass nextCmd even when it has run
// past the end.
int CScript::lineOf(int index) const {
    if (index < 0 || index >= statementCount()) return 0;
    return statements[static_cast<size_t>(index)].line;
}

void CScript::process() {
    gScriptShared.checkMode = 0;
    if (statements.empty()) return;
    if (gGame->runningOutCinematic) runState = SCRIPT_RUNNING;
    float budget = gGame->getFrameTime();
    gScriptShared.controlsChanged = 0;
    int steps = 0;
    while (budget > 0.0f && runState != SCRIPT_HALTED && !ended) {
        // Kept because step() moves nextCmd on, perhaps by a jump, before an error can be
        // reported.
        const int stepped = nextCmd;
        const int result = step(budget);
        ++steps;
        if (result == 0) break;
        if (result < 0) {
            const SScriptStatement& s = statements[static_cast<size_t>(stepped)];
            gEdTools->error("Error processing script.\nLine: %d\nText: %s\nWhat's wrong: %s\n",
                            s.line, s.text.c_str(), gScriptShared.errorText);
            runState = SCRIPT_HALTED;
        } else if (runState == SCRIPT_SINGLE_STEP) {
            runState = SCRIPT_HALTED;
        }
        // Ends only this frame's work: the script stays running and goes on next frame. The
        // warning appears once until reset() clears the flag.
        if (steps > SCRIPT_RUNAWAY_STEPS) {
            if (!gScriptShared.runawayWarned) {
                gScriptShared.runawayWarned = 1;
                gEdTools->error("!WARNING!  Infinite loop detected in script at line %d",
                                lineOf(stepped));
            }
            break;
        }
    }
    if (gScriptShared.controlsChanged) {
        gGame->clearControls();
        gScriptShared.controlsChanged = 0;
    }
    // Cuts off the voice of a speaker whose death state has risen above 0; zeroing the handle
    // keeps the kill from repeating every frame.
    if (whoIsSpeaking && whoIsSpeaking->getDeathState() > 0 && dialogSound) {
        gSound.kill(dialogSound);
        dialogSound = 0;
    }
}

int CScript::step(float& budget) {
    if (nextCmd < 0 || nextCmd >= statementCount())
        GTFO("CScript::step - Invalid instruction pointer!\n(This is an internal script "
             "processing error,\nand doesn't mean there's anything wrong with the\nscript "
             "file.)");
    // Preset so that a command failing without a message of its own still reports readable text,
    // not the previous error.
    copyString(gScriptShared.errorText, sizeof gScriptShared.errorText, NO_ERROR_TEXT);
    gScriptShared.actorNotPresent = 0;
    const int index = nextCmd;
    const SScriptStatement& statement = statements[static_cast<size_t>(index)];
    retryIndex = index;
    ++nextCmd;
    const char* text = statement.text.c_str();
    int result = 1;
    if (statement.text.size() > SCRIPT_LINE_MAX) {
        result =
            scriptError("Line %d is longer than %d characters", statement.line, SCRIPT_LINE_MAX);
    } else if (text[0] == ':') {
        result = runLabel(*this, index);
    } else if (text[0] == '{' || text[0] == '}') {
        result = 1;
    } else {
        const SScriptCommand* command = findScriptCommand(text);
        // These two must run even while checking is suspended, or nothing in the script could
        // switch it on again.
        const bool switchesChecking = command && (!std::strcmp(command->name, "syntaxCheckOn") ||
                                                  !std::strcmp(command->name, "syntaxCheckOff"));
        if (gScriptShared.checkMode == 2 && !switchesChecking) {
            result = 1; // checking suspended: passes untested
        } else if (!command) {
            result = scriptError("Unknown command on line %d: %s", statement.line, text);
        } else {
            SScriptCall call{*this, budget, text + std::strlen(command->name), text};
            result = command->run(call);
            // Text left after the arguments is an error, except for commands flagged eventList,
            // when the actor is absent, or when the command has just suspended checking.
            if (result >= 0 && !command->eventList && !gScriptShared.actorNotPresent &&
                gScriptShared.checkMode != 2) {
                skipScriptBlanks(call.cursor);
                if (*call.cursor)
                    result = scriptError("Extra characters \"%s\" on line %d", call.cursor,
                                         statement.line);
            }
        }
    }
    // Back to -1, meaning "not started", so the next statement begins its own wait. A result of 0
    // leaves both timers alone, which is how a wait survives the retry.
    if (result == 1) {
        cmdTimer = -1.0f;
        dialogWavTime = -1.0f;
        if (!gScriptShared.checkMode && nextCmd >= statementCount())
            result = scriptError("Overrun past the end of the script.");
    } else if (result == 0) {
        nextCmd = retryIndex;
    }
    return result;
}

// Returns 0 while the wait lasts and 1 once it is over. The length counts only on the first call,
// when cmdTimer is negative. A 1.0 s wait with 0.4 s frames leaves 0.6, then 0.2; the third frame
// finishes it and keeps 0.2 s of budget for the statements that follow.
int CScript::processTimer(float seconds, float& budget) {
    if (seconds < 0.0f) GTFO("CScript::processTimer - invalidTimeToWait");
    if (cmdTimer < 0.0f) cmdTimer = seconds;
    if (cmdTimer > budget) {
        cmdTimer -= budget;
        budget = 0.0f;
        return 0;
    }
    budget -= cmdTimer;
    cmdTimer = 0.0f;
    return 1;
}

void CScript::reset() {
    nextCmd = 0;
    currentMessage[0] = 0;
    cmdTimer = -1.0f;
    dialogWavTime = -1.0f;
    ended = 0;
    whoIsSpeaking = nullptr;
    focusActor = gLocalHero;
    focusChanged = 1;
    gGame->letterboxMode = 0;
    gGame->allowDamageFlag = 1;
    gGame->allowEnemyAttackFlag = 1;
    gScriptShared.letterboxPosition = 0.0f;
    sayTimeOverride = -1.0f;
    skipLabel = -1;
    callDepth = 0;
    gScriptShared.runawayWarned = 0;
    focusLocked = 0;
    if (gSit->currentSet >= 0 && gSit->currentSet < MAX_MISSION_SETS) {
        char name[MAX_PATH_SIZE];
        splitPath(gSit->setNames[gSit->currentSet], nullptr, nullptr, name, nullptr);
        char ambient[MAX_PATH_SIZE + 16];
        const bool quieter = equalFolded(name, "smill") || equalFolded(name, "town");
        std::snprintf(ambient, sizeof ambient, "%s.wav%s", name, quieter ? "@0.85" : "");
        gSound.setAmbientSound(ambient);
    }
    runState = SCRIPT_RUNNING;
}

// Returns the seconds the line lasts, 0 when the actor is not present, or -1 on error. The length
// comes from the override, else a number given in place of the sound, else the sound itself; only
// the last case plays anything.
float CScript::startSpeech(const char* speaker, const char* sound, const char* text) {
    float length = 0.0f;
    bool play = false;
    float seconds = 0.0f;
    if (sayTimeOverride >= 0.0f) {
        length = sayTimeOverride;
    } else if (readNumber(sound, seconds)) {
        length = seconds;
    } else {
        length = gSound.getSfxLength(sound);
        if (length < 0.0f) {
            addMissingSound(sound);
            // Estimates reading time for a missing sound: 50 characters give 50 * 0.02 + 0.4 = 1.4
            // s.
            length = static_cast<float>(std::strlen(text)) * 0.02f + 0.4f;
        }
        play = !gScriptShared.checkMode;
    }
    CMorvexActor* actor = resolveScriptActor(speaker, &gTypeCCharacter, "CCharacter");
    if (!actor) return gScriptShared.actorNotPresent ? 0.0f : -1.0f;
    CCharacter* character = static_cast<CCharacter*>(actor);
    whoIsSpeaking = character;
    if (!focusLocked && focusActor != actor) {
        focusActor = actor;
        focusChanged = 1;
    }
    // A check run stops short of showing text or starting the talk timer, though speaker and focus
    // have already been set.
    if (!gScriptShared.checkMode) {
        copyString(currentMessage, sizeof currentMessage, text);
        character->talkTimer = length;
        if (play) {
            pushSfxOptions();
            setNextSfxChannel(2);
            dialogSound = gSound.playNonSpatial(this, sound);
            popSfxOptions();
        }
    }
    return length;
}

void CScript::forgetActor(CMorvexActor* actor) {
    if (!actor || actor != whoIsSpeaking) return;
    whoIsSpeaking = nullptr;
    currentMessage[0] = 0;
}

// Clears both actor pointers the script holds, so that process() does not query a deleted speaker.
// forgetActor() alone leaves the focus in place.
void CScript::actorDeleted(CMorvexActor* actor) {
    if (!actor) return;
    forgetActor(actor);
    if (actor != focusActor) return;
    focusActor = nullptr;
    focusChanged = 1;
}

void CScript::cancelSpeech() {
    whoIsSpeaking = nullptr;
    // Zero, not -1: processTimer() takes 0 as a wait already served, while -1 would start it
    // afresh.
    cmdTimer = 0.0f;
    dialogWavTime = 0.0f;
}

// Jumps to the skip label and runs statements at once until the letterbox is off or the script
// ends. Returns 0 when no label is set.
int CScript::skipCinematic() {
    if (skipLabel < 0) return 0;
    cancelSpeech();
    nextCmd = skipLabel;
    int steps = 0;
    while (gGame->letterboxMode != 0 && !ended) {
        if (++steps > 300)
            GTFO("Infinite loop detected trying to skip cinematic, at script line %d",
                 lineOf(nextCmd));
        if (nextCmd < 0 || nextCmd >= statementCount()) break;
        const int stepped = nextCmd;
        // Refilled for each step, so a wait no longer than this passes in one go; longer ones are
        // retried and count towards the 300 steps.
        float budget = SCRIPT_CHECK_BUDGET;
        // An error is reported but does not stop the skip: step() has already moved past the
        // failed statement.
        if (step(budget) < 0) {
            const SScriptStatement& s = statements[static_cast<size_t>(stepped)];
            gEdTools->error("Error processing script to skip cinematic.\nLine: %d\nText: "
                            "%s\nWhat's wrong: %s\n",
                            s.line, s.text.c_str(), gScriptShared.errorText);
        }
    }
    return 1;
}
