// scriptactorcommands.cpp - the script's commands on characters, heroes, monsters and props:
// walking, facing, looking, gestures, doors, dismembering, health, victims, hero tasks, buttons,
// weapons, inventories, keys, platforms and light filters.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "actors/actor.h"
#include "actors/actorclasses.h"
#include "actors/actortype.h"
#include "actors/eventlist.h"
#include "actors/mission.h"
#include "actors/script.h"
#include "actors/scriptcommands.h"
#include "actors/simrandom.h"
#include "actors/trigger.h"
#include "foundation/console.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "foundation/vecmath.h"
#include "game/game.h"
#include "game/herotable.h"
#include "game/hero.h"
#include "game/netgame.h"
#include "monsters/enemy.h"
#include "props/platform.h"
#include "sets/set.h"
#include "sets/setlight.h"
#include "skeletal/bodypart.h"
#include "skeletal/character.h"
#include "skeletal/motioncontroller.h"
#include "skeletal/motionlist.h"
#include "weapons/weapon.h"

namespace {

// True in mode 2 (checking suspended) as well as in mode 1, so a command changes no actor,
// inventory or light in either. The commands share one path: split the argument text, resolve the
// named actors, then test this and either stop or call the character, hero, platform or light that
// does the work. Because the test comes after parsing and resolving, the syntax check reports the
// same bad arguments as play would. They return 1 for finished, 0 to be tried again and -1 with
// the error text set.
bool checking() { return gScriptShared.checkMode != 0; }

// 1 found, 0 names nobody now (the command does nothing), -1 error.
int actorArg(const std::string& text, SActorType& type, CMorvexActor*& out) {
    // A null result has two meanings, and only actorNotPresent tells them apart, so a caller must
    // not take null alone for an error.
    out = resolveScriptActor(text.c_str(), &type, type.name);
    if (out) return 1;
    return gScriptShared.actorNotPresent ? 0 : -1;
}

// The argument list with between min and max parts, or the command's parse error.
bool arguments(SScriptCall& call, std::vector<std::string>& parts, size_t min, size_t max,
               const char* parseError, int& result) {
    // The result is written only on failure. A caller may return it only after a false, since its
    // starting 0 would mean "not finished" to the interpreter.
    if (!parseArgumentList(call.cursor, parts, 0) || parts.size() < min || parts.size() > max) {
        result = scriptError("%s", parseError);
        return false;
    }
    return true;
}

// The command's parenthesised argument into buffer; else false with result the command's error:
// missingClose when the ")" is missing, parseError for any other fault.
bool longArgument(SScriptCall& call, char (&buffer)[SCRIPT_LONG_ARG], const char* missingClose,
                  const char* parseError, int& result) {
    // The buffer comes in as an array reference, so sizeof gives its real capacity; with a plain
    // pointer it would give the pointer's size.
    const char* error = parseScriptArgument(call.cursor, buffer, sizeof buffer);
    if (!error) return true;
    // The missing parenthesis is recognised by comparing the error's text, so parseScriptArgument
    // must go on reporting it with exactly the words of SCRIPT_NO_CLOSING_PARENTHESIS.
    result = scriptError("%s", std::strcmp(error, SCRIPT_NO_CLOSING_PARENTHESIS) == 0 ? missingClose
                                                                                      : parseError);
    return false;
}

// A command whose arguments are actors only: each resolved; 0 when one names nobody now.
int resolveAll(const std::vector<std::string>& parts, std::initializer_list<SActorType*> types,
               CMorvexActor** out) {
    // Pairs parts[i] with the i-th type without testing any size: the caller must already have
    // checked that there are enough parts, and out needs one slot per type. Further parts are
    // ignored, which lets walkTo pass its optional numbers along in the same list.
    size_t i = 0;
    for (SActorType* type : types) {
        const int found = actorArg(parts[i], *type, out[i]);
        // Stops at the first name that does not resolve and leaves the later slots of out unset,
        // so they may be read only after a result of 1.
        if (found <= 0) return found;
        ++i;
    }
    return 1;
}

} // namespace

// The first argument is the variable to fill, the second the trigger to read. The variable's name
// is tested before the trigger is looked up, so a bad name is an error even when the trigger names
// nobody now.
int scriptCmdGetTriggerActor(SScriptCall& call) {
    std::vector<std::string> parts;
    int result = 0;
    if (!arguments(call, parts, 2, 2, "Error parsing getTriggerActor command parms", result))
        return result;
    if (!checkActorVariableName(parts[0].c_str())) return -1;
    CMorvexActor* trigger = nullptr;
    const int found = actorArg(parts[1], gTypeCTrigger, trigger);
    // Turns "names nobody now" (0) into "finished" (1). Returning the 0 itself would make the
    // interpreter stop here and try the statement again, so a script would hang on an absent
    // actor. The other commands do the same.
    if (found <= 0) return found < 0 ? -1 : 1;
    if (!checking())
        gEventList.setActorVariable(parts[0].c_str(),
                                    static_cast<CTrigger*>(trigger)->triggeringActor);
    return 1;
}

// Takes a character, the actor to walk to and up to two numbers. With the numbers left out, walk
// is 0 and run is 1e10: walkTo(a, b, 2) passes 2 and 1e10 to setFollowTarget. The statement
// finishes at once and does not wait for the character to arrive.
int scriptCmdWalkTo(SScriptCall& call) {
    char buffer[SCRIPT_LONG_ARG];
    int result = 0;
    if (!longArgument(call, buffer, "Missing closing parenthesis on walkTo parms",
                      "Error parsing walkTo command parms", result))
        return result;
    std::vector<std::string> parts;
    float walk = 0.0f, run = 1e10f;
    // The order of these tests matters: the size is known to be 2 to 4 before parts[2] or parts[3]
    // is read.
    if (!splitArgumentList(buffer, parts, 0) || parts.size() < 2 || parts.size() > 4 ||
        (parts.size() >= 3 && !readNumber(parts[2], walk)) ||
        (parts.size() == 4 && !readNumber(parts[3], run)))
        return scriptError("Error parsing walkTo command parms");
    CMorvexActor* actors[2];
    const int found = resolveAll(parts, {&gTypeCCharacter, &gTypeCMorvexActor}, actors);
    if (found <= 0) return found < 0 ? -1 : 1;
    if (!checking()) static_cast<CCharacter*>(actors[0])->setFollowTarget(actors[1], walk, run);
    return 1;
}

int scriptCmdCancelWalkTo(SScriptCall& call) {
    char name[SCRIPT_MID_ARG];
    if (const char* error = parseScriptArgument(call.cursor, name, sizeof name))
        return scriptError("%s", error);
    // The word "all" is tested before any actor lookup, so it cannot be used here to reach a
    // single character of that name.
    if (equalFolded(name, "all")) {
        if (checking()) return 1;
        for (int i = 0; i < gSet.characters.count; ++i) {
            CMorvexActor* actor = gSet.characters.actors[i];
            // The list holds general actor pointers, so the class is tested before the cast. A
            // null target is what ends the walk, here and for a single character below.
            if (actorCast(actor, gTypeCCharacter.hash))
                static_cast<CCharacter*>(actor)->setFollowTarget(nullptr, 0.0f, 0.0f);
        }
        return 1;
    }
    CMorvexActor* actor = nullptr;
    const int found = actorArg(name, gTypeCCharacter, actor);
    if (found <= 0) return found < 0 ? -1 : 1;
    if (!checking()) static_cast<CCharacter*>(actor)->setFollowTarget(nullptr, 0.0f, 0.0f);
    return 1;
}

// Asks the character to turn and finishes at once; a script that needs the turn to be over must
// wait by itself. The one who turns must be a character, while snapToFace takes any actor.
int scriptCmdTurnToFace(SScriptCall& call) {
    std::vector<std::string> parts;
    int result = 0;
    if (!arguments(call, parts, 2, 2, "Error parsing turnToFace command parms", result))
        return result;
    CMorvexActor* actors[2];
    const int found = resolveAll(parts, {&gTypeCCharacter, &gTypeCMorvexActor}, actors);
    if (found <= 0) return found < 0 ? -1 : 1;
    if (!checking()) static_cast<CCharacter*>(actors[0])->faceActor(actors[1]);
    return 1;
}

// Sets the heading directly, within this one statement, from the two positions on the ground
// plane. Height differences are ignored and only orient.y is changed.
int scriptCmdSnapToFace(SScriptCall& call) {
    std::vector<std::string> parts;
    int result = 0;
    if (!arguments(call, parts, 2, 2, "Error parsing snapToFace command parms", result))
        return result;
    CMorvexActor* actors[2];
    const int found = resolveAll(parts, {&gTypeCMorvexActor, &gTypeCMorvexActor}, actors);
    if (found <= 0) return found < 0 ? -1 : 1;
    if (checking()) return 1;
    const CVector from = actors[0]->position(), to = actors[1]->position();
    const float dx = to.x - from.x, dz = to.z - from.z;
    // The heading is measured from the +z axis towards +x: a target at dx = 1, dz = 0 gives
    // atan2(1, 0), about 1.57, and one straight along +z gives 0. When both differences are 0
    // there is no direction to face, so the old heading stays.
    if (dx != 0.0f || dz != 0.0f) actors[0]->orient.y = std::atan2(dx, dz);
    actors[0]->updateOrientation();
    return 1;
}

// With a second argument the character looks at that actor; with one argument the target stays
// null, and that null is passed on as the new look target.
int scriptCmdLookAt(SScriptCall& call) {
    char buffer[SCRIPT_LONG_ARG];
    int result = 0;
    if (!longArgument(call, buffer, "Missing closing ')' in lookAt command",
                      "Error parsing lookAt command parms", result))
        return result;
    std::vector<std::string> parts;
    if (!splitArgumentList(buffer, parts, 0) || parts.size() > 2)
        return scriptError("Error parsing lookAt command parms");
    CMorvexActor* character = nullptr;
    int found = actorArg(parts[0], gTypeCCharacter, character);
    if (found <= 0) return found < 0 ? -1 : 1;
    CMorvexActor* target = nullptr;
    if (parts.size() == 2) {
        found = actorArg(parts[1], gTypeCMorvexActor, target);
        // A target that names nobody now leaves the character's present look target as it was. It
        // is not treated like the form without a target.
        if (found <= 0) return found < 0 ? -1 : 1;
    }
    if (!checking()) static_cast<CCharacter*>(character)->setLookAtActor(target);
    return 1;
}

// Looks the gesture up in the motion list of the character's own model, in check mode too, so a
// name this model lacks is found before play. The statement does not wait for the motion to end.
int scriptCmdGesture(SScriptCall& call) {
    std::vector<std::string> parts;
    int result = 0;
    if (!arguments(call, parts, 2, 2, "Error parsing gesture command parms", result)) return result;
    CMorvexActor* actor = nullptr;
    const int found = actorArg(parts[0], gTypeCCharacter, actor);
    if (found <= 0) return found < 0 ? -1 : 1;
    CCharacter* character = static_cast<CCharacter*>(actor);
    CMotionController* controller = &character->modelInstance;
    // A model without a motion list gives -1 as well, so it ends in the same error as an unknown
    // gesture name.
    const int32_t motion = controller && controller->getMotionList()
                               ? controller->getMotionList()->findMotion(parts[1].c_str(), 0)
                               : -1;
    if (motion < 0)
        return scriptError("Gesture name %s is not valid for actor %s, model %s", parts[1].c_str(),
                           character->name, character->modelInstance.getModelName());
    if (!checking()) character->setScriptMotion(parts[1].c_str());
    return 1;
}

// Spans several frames. The first call hands the door to the character; later calls of the same
// statement only ask whether it is still pending, and 0 keeps the script here until it is not. If
// either actor names nobody in the meantime, the statement finishes.
int scriptCmdOpenDoor(SScriptCall& call) {
    std::vector<std::string> parts;
    int result = 0;
    if (!arguments(call, parts, 2, 2, "Error parsing openDoor command parms", result))
        return result;
    CMorvexActor* actors[2];
    const int found = resolveAll(parts, {&gTypeCCharacter, &gTypeCDoor}, actors);
    if (found <= 0) return found < 0 ? -1 : 1;
    if (checking()) return 1;
    CCharacter* character = static_cast<CCharacter*>(actors[0]);
    CScript& s = call.script;
    // The timer serves as a "door already given" mark: negative means a first call, and 1.0 is not
    // counted down here. Without the mark the door would be set again on each retry, and the wait
    // might never end. It relies on cmdTimer being negative when a new statement starts.
    if (s.cmdTimer < 0.0f) {
        character->setPendingDoor(actors[1]);
        s.cmdTimer = 1.0f;
    }
    return character->hasNoPendingDoor() ? 1 : 0;
}

// Reads dismember(who, parts) or dismember(who, parts, x, y, z, cone) straight from the statement
// text, and moves the script's cursor only once the closing parenthesis is found. The parts are a
// blank-separated list, so the list itself ends at the next comma or parenthesis.
int scriptCmdDismember(SScriptCall& call) {
    static const char* const PARSE = "Error parsing dismember command parms";
    const char* p = call.cursor;
    skipScriptBlanks(p);
    if (*p != '(') return scriptError("%s", PARSE);
    ++p;
    const char* start = p;
    while (*p && *p != ',') ++p;
    if (*p != ',') return scriptError("%s", PARSE);
    std::string who(start, static_cast<size_t>(p - start));
    trimInPlace(who);
    ++p;
    start = p;
    while (*p && *p != ',' && *p != ')') ++p;
    if (!*p) return scriptError("%s", PARSE);
    std::string list(start, static_cast<size_t>(p - start));
    trimInPlace(list);
    if (who.empty() || list.empty()) return scriptError("%s", PARSE);
    CMorvexActor* actor = nullptr;
    const int found = actorArg(who, gTypeCCharacter, actor);
    // Unlike the other commands, this one returns early only on an error. With nobody present (0)
    // the rest is still parsed, so that the cursor passes the ")" and faulty text is still
    // reported.
    if (found < 0) return -1;
    // Null when found is 0, and flags is then never filled in; neither may be used before the
    // return on found == 0 further down.
    CCharacter* character = static_cast<CCharacter*>(actor);
    int32_t flags[30];
    if (found > 0 && !parseBodyPartList(character, list.c_str(), flags)) return -1;
    bool hasVelocity = false;
    CVector velocity(0.0f, 0.0f, 0.0f);
    if (*p == ',') {
        float x, y, z, cone;
        int used = -1;
        // The velocity is all or nothing: four numbers must follow, or the command is an error.
        // Blanks around the commas are accepted. %n stores how much was read, so ",0, 100, 0, 15"
        // sets used to 14 and p moves to the text after the 15. The starting -1 shows whether %n
        // was reached.
        if (std::sscanf(p, ",%f ,%f ,%f ,%f%n", &x, &y, &z, &cone, &used) != 4 || used < 0)
            return scriptError("%s", PARSE);
        p += used;
        hasVelocity = true;
        velocity = CVector(x, y, z);
        // The cone is in degrees and spreads the direction at random: 15 becomes about 0.262
        // radians, and each of two angles is drawn from -0.262 to 0.262. A cone of 0 or less draws
        // no random numbers and leaves the velocity as written.
        if (cone > 0.0f) {
            const float angle = cone * 3.1415926535f / 180.0f;
            // Two separate statements fix the order of the draws. Inside one call's argument list
            // C++ would leave that order open, and the same random sequence could then give
            // different throws.
            const float first = randomFloat(-angle, angle);
            const float second = randomFloat(-angle, angle);
            CMatrix turn;
            turn.setRotation(CVector(second, first, 0.0f));
            CVector turned;
            turn.transformVector(turned, velocity);
            velocity = turned;
        }
    }
    skipScriptBlanks(p);
    if (*p != ')') return scriptError("Error parsing dismember command parms near '%s'", p);
    call.cursor = p + 1;
    if (found == 0 || checking()) return 1;
    // One body part carries all the named pieces away together. A null velocity tells
    // createBodyPart that the script gave none, which differs from a velocity of 0, 0, 0.
    CBodyPart* part = createBodyPart(character->position(), character->orient,
                                     hasVelocity ? &velocity : nullptr, character, 0, 0, 0);
    for (int i = 0; i < 30; ++i)
        if (flags[i]) character->attachSeveredPart(part, i, 0);
    // Launched last, after the loop has attached each flagged piece, so that it does not set off
    // without them.
    part->launch();
    return 1;
}

// The second argument is a share of the character's maximum, not a number of points: 0.5 with a
// maximum of 80 sets 40. The number is used as given, so 1.5 would set 120.
int scriptCmdSetCharacterHealth(SScriptCall& call) {
    std::vector<std::string> parts;
    int result = 0;
    float fraction = 0.0f;
    if (!arguments(call, parts, 2, 2, "Error parsing setCharacterHealth parms", result))
        return result;
    if (!readNumber(parts[1], fraction))
        return scriptError("Error parsing setCharacterHealth parms");
    CMorvexActor* actor = nullptr;
    const int found = actorArg(parts[0], gTypeCCharacter, actor);
    if (found <= 0) return found < 0 ? -1 : 1;
    if (!checking()) {
        CCharacter* character = static_cast<CCharacter*>(actor);
        character->hitPoints = character->maxHitPoints * fraction;
    }
    return 1;
}

// The mode word is tested before the actor is looked up, so a misspelt mode is an error even while
// the actor names nobody. The stored values are 0 for false, 1 for true and 2 for always.
int scriptCmdEnableHealthBar(SScriptCall& call) {
    std::vector<std::string> parts;
    int result = 0;
    if (!arguments(call, parts, 2, 2, "Error parsing enableHealthBar parms", result)) return result;
    int mode;
    if (equalFolded(parts[1].c_str(), "false"))
        mode = 0;
    else if (equalFolded(parts[1].c_str(), "true"))
        mode = 1;
    else if (equalFolded(parts[1].c_str(), "always"))
        mode = 2;
    else
        return scriptError("Invalid health bar mode '%s'", parts[1].c_str());
    CMorvexActor* actor = nullptr;
    const int found = actorArg(parts[0], gTypeCCharacter, actor);
    if (found <= 0) return found < 0 ? -1 : 1;
    if (!checking()) static_cast<CCharacter*>(actor)->healthBarMode = mode;
    return 1;
}

// Sends one of three things to the enemy: a character, the ENEMY_VICTIM_DISABLED marker for the
// word "disable", or null when no second argument is given. A named victim who is not there now
// changes nothing, so the earlier choice stays.
int scriptCmdSetVictim(SScriptCall& call) {
    char buffer[SCRIPT_LONG_ARG];
    int result = 0;
    if (!longArgument(call, buffer, "Missing closing ')' in setVictim command",
                      "Error parsing setVictim command parms", result))
        return result;
    std::vector<std::string> parts;
    if (!splitArgumentList(buffer, parts, 0) || parts.size() > 2)
        return scriptError("Error parsing setVictim command parms");
    CMorvexActor* enemy = nullptr;
    int found = actorArg(parts[0], gTypeCEnemy, enemy);
    if (found <= 0) return found < 0 ? -1 : 1;
    CMorvexActor* victim = nullptr;
    if (parts.size() == 2) {
        // Tested before the actor lookup, so a character called "disable" cannot be picked as a
        // victim by that name.
        if (equalFolded(parts[1].c_str(), "disable")) {
            victim = ENEMY_VICTIM_DISABLED;
        } else {
            found = actorArg(parts[1], gTypeCCharacter, victim);
            if (found <= 0) return found < 0 ? -1 : 1;
        }
    }
    if (!checking()) enemySetScriptVictim(enemy, victim);
    return 1;
}

// A word's position is the number setHeroTask passes on: "stand" gives 0 and "guard" gives 3.
// Inserting or moving a word changes the meaning of those after it.
const char* const SCRIPT_HERO_TASKS[SCRIPT_HERO_TASK_COUNT] = {"stand", "follow", "kill",
                                                               "guard", "suspend"};

// Finds the task's code by its place in SCRIPT_HERO_TASKS, ignoring case, and rejects an unknown
// word before it looks for the hero.
int scriptCmdSetHeroTask(SScriptCall& call) {
    std::vector<std::string> parts;
    int result = 0;
    if (!arguments(call, parts, 2, 2, "Error parsing setHeroTask parameters.", result))
        return result;
    int task = -1;
    for (int i = 0; i < SCRIPT_HERO_TASK_COUNT; ++i)
        if (equalFolded(parts[1].c_str(), SCRIPT_HERO_TASKS[i])) task = i;
    if (task < 0) return scriptError("Invalid Task: %s", parts[1].c_str());
    CMorvexActor* hero = nullptr;
    const int found = actorArg(parts[0], gTypeCHero, hero);
    if (found <= 0) return found < 0 ? -1 : 1;
    if (!checking()) static_cast<CHero*>(hero)->setTask(task);
    return 1;
}

namespace {

// Shared by pressButton and releaseButton, which differ only in the value stored. The flag is a
// pointer into the hero's own controls, so the button name can be tested only when a hero was
// found; with nobody present it goes unchecked.
int button(SScriptCall& call, int pressed, const char* parseError) {
    std::vector<std::string> parts;
    int result = 0;
    if (!arguments(call, parts, 2, 2, parseError, result)) return result;
    CMorvexActor* actor = nullptr;
    const int found = actorArg(parts[0], gTypeCHero, actor);
    if (found < 0) return -1;
    if (found == 0) return 1;
    int32_t* flag = parseControlButton(static_cast<CHero*>(actor), parts[1].c_str());
    if (!flag) return scriptError("Invalid button name: %s", parts[1].c_str());
    if (checking()) return 1;
    // The first button command after the controls changed hands clears what was left in them; the
    // mark is then lowered so that later ones add up. After pressButton of walk and then jump,
    // both are held. The clearing must come before the flag is written, or it could undo this very
    // press.
    if (gScriptShared.controlsChanged) {
        gGame->clearControls();
        gScriptShared.controlsChanged = 0;
    }
    *flag = pressed;
    return 1;
}

} // namespace

// The press is not timed: the command finishes at once and does not release the button itself.
int scriptCmdPressButton(SScriptCall& call) {
    return button(call, 1, "Error parsing pressButton() command parms");
}
int scriptCmdReleaseButton(SScriptCall& call) {
    return button(call, 0, "Error parsing releaseButton() command parms");
}

// Without a condition the weapon is put away. With one, the condition decides between both
// actions: true holsters, false draws. It is evaluated once, when the statement runs, and is not
// waited for.
int scriptCmdHolsterWeapon(SScriptCall& call) {
    char buffer[SCRIPT_LONG_ARG];
    int result = 0;
    if (!longArgument(call, buffer, "Missing closing ')' in holsterWeapon command",
                      "Error parsing holsterWeapon command parms", result))
        return result;
    std::vector<std::string> parts;
    if (!splitArgumentList(buffer, parts, 2))
        return scriptError("Error parsing holsterWeapon command parms");
    // The condition's syntax is tested only in check mode, and before the hero is looked up, so a
    // mistake shows even if the hero names nobody at that time.
    if (parts.size() == 2 && checking()) {
        if (const char* error = gEventList.checkCondition(parts[1].c_str()))
            return scriptError("%s", error);
    }
    CMorvexActor* actor = nullptr;
    const int found = actorArg(parts[0], gTypeCHero, actor);
    if (found <= 0) return found < 0 ? -1 : 1;
    if (checking()) return 1;
    const bool holster = parts.size() == 1 || gEventList.testCondition(parts[1].c_str());
    static_cast<CHero*>(actor)->setDrawnWeapon(holster ? 0 : 1);
    return 1;
}

// Steps the hero's inventory from weapon to weapon until the current one is of the wanted class or
// derived from it. The class name is tested in check mode; whether the hero owns such a weapon is
// known only in play.
int scriptCmdSelectWeapon(SScriptCall& call) {
    std::vector<std::string> parts;
    int result = 0;
    if (!arguments(call, parts, 2, 2, "Error parsing selectWeapon parameters.", result))
        return result;
    SActorType* type = findActorType(parts[1].c_str());
    if (!type) return scriptError("Error parsing selectWeapon parameters.");
    CMorvexActor* actor = nullptr;
    const int found = actorArg(parts[0], gTypeCHero, actor);
    if (found <= 0) return found < 0 ? -1 : 1;
    if (checking()) return 1;
    CHero* hero = static_cast<CHero*>(actor);
    CMorvexActor* start = hero->inventory.getCurrentWeapon();
    // With weapons A, B, C and A current, asking for C steps A, B, C and stops there. Asking for
    // one the hero lacks comes round to A again, which equals start and ends the loop. With a
    // single weapon next equals current, which ends it too. No current weapon skips the loop.
    for (CMorvexActor* current = start; current;) {
        if (isActorKindOf(current, type->hash)) return 1;
        hero->inventory.selectNext(nullptr, 5, 1);
        CMorvexActor* next = hero->inventory.getCurrentWeapon();
        // A hero who had a current weapon must still have one after selectNext; losing it is an
        // internal inconsistency and therefore fatal.
        if (!next) GTFO("script selectWeapon() command - hell froze.");
        if (next == start || next == current) break;
        current = next;
    }
    // Not having the weapon is no script error: a console line is printed and the script goes on.
    consolePrintf(gConsole, "%s can't selectWeapon(%s)\n", hero->name, parts[1].c_str());
    return 1;
}

namespace {

// The hero of an inventory command: 1 found, 0 nobody now, -1 error.
int inventoryHero(const std::string& name, CHero*& hero) {
    CMorvexActor* actor = nullptr;
    const int found = actorArg(name, gTypeCHero, actor);
    // Null unless the result is 1, so the callers test the result before they use the hero.
    hero = static_cast<CHero*>(actor);
    return found;
}

} // namespace

// The item may be an actor of any class, but it must be one that can be named now; otherwise
// nothing is added and the statement finishes.
int scriptCmdAddItemToInventory(SScriptCall& call) {
    std::vector<std::string> parts;
    int result = 0;
    if (!arguments(call, parts, 2, 2, "Error parsing addItemToInventory command parms", result))
        return result;
    CMorvexActor* actors[2];
    const int found = resolveAll(parts, {&gTypeCHero, &gTypeCMorvexActor}, actors);
    if (found <= 0) return found < 0 ? -1 : 1;
    if (!checking()) static_cast<CHero*>(actors[0])->inventory.addItem(actors[1], 0);
    return 1;
}

// The item's name is looked up in the hero's inventory, not among the script's actors. An item the
// hero does not carry is therefore no error, and the syntax check cannot notice a misspelt name.
int scriptCmdRemoveItemFromInventory(SScriptCall& call) {
    std::vector<std::string> parts;
    int result = 0;
    if (!arguments(call, parts, 2, 2, "Error parsing removeItemFromInventory command parms",
                   result))
        return result;
    CHero* hero = nullptr;
    const int found = inventoryHero(parts[0], hero);
    if (found <= 0) return found < 0 ? -1 : 1;
    if (checking()) return 1;
    // Destroyed at the end of the step, with the mission's other deletions, so that no list of
    // the set keeps a pointer to it.
    if (CMorvexActor* item = hero->inventory.findByName(parts[1].c_str())) {
        hero->inventory.removeItem(item, 0);
        gSit->markActorToDelete(item, 1);
    }
    return 1;
}

int scriptCmdRemoveAllItemsFromInventory(SScriptCall& call) {
    std::vector<std::string> parts;
    int result = 0;
    if (!arguments(call, parts, 1, 1, "Error parsing removeAllItemsFromInventory command parms",
                   result))
        return result;
    CHero* hero = nullptr;
    const int found = inventoryHero(parts[0], hero);
    if (found <= 0) return found < 0 ? -1 : 1;
    if (checking()) return 1;
    // Each item is destroyed at the end of the step with the mission's other deletions, as one
    // removed by name is, so that whoever holds it forgets it first.
    while (hero->inventory.itemCount > 0) {
        // Slot 0 is taken each time, which relies on removeItem lowering itemCount and leaving a
        // remaining item in that slot. Counting an index upwards instead would skip items as the
        // list shrinks.
        CMorvexActor* item = hero->inventory.items[0];
        hero->inventory.removeItem(item, 0);
        gSit->markActorToDelete(item, 1);
    }
    return 1;
}

// Acts on the local hero, so the command names no actor; its one argument is the whole number
// handed to CHero::removeKeys.
int scriptCmdRemoveKeys(SScriptCall& call) {
    std::vector<std::string> parts;
    int result = 0;
    int mask = 0;
    if (!arguments(call, parts, 1, 1, "Error parsing removeKeys() command parms", result))
        return result;
    if (!readWhole(parts[0], mask)) return scriptError("Error parsing removeKeys() command parms");
    // Tested before the check-mode return, so a script with this command already fails its syntax
    // check while a network role is set.
    if (gNetGame.role != 0) return scriptError("Can't use removeKeys command in multi-player");
    if (checking()) return 1;
    // With no local hero, or one that is not a CHero, nothing is removed and the statement still
    // finishes.
    if (gLocalHero && gLocalHeroIndex >= 0 && actorCast(gLocalHero, gTypeCHero.hash))
        static_cast<CHero*>(gLocalHero)->removeKeys(mask);
    return 1;
}

// The actor comes first and the platform second, so the call is made on actors[1] with actors[0]
// as its argument.
int scriptCmdAttachActorToPlatform(SScriptCall& call) {
    std::vector<std::string> parts;
    int result = 0;
    if (!arguments(call, parts, 2, 2, "Error parsing attachActorToPlatform command parms", result))
        return result;
    CMorvexActor* actors[2];
    const int found = resolveAll(parts, {&gTypeCMorvexActor, &gTypeCPlatform}, actors);
    if (found <= 0) return found < 0 ? -1 : 1;
    if (!checking()) static_cast<CPlatform*>(actors[1])->attachActor(actors[0]);
    return 1;
}

// Gives the platform a destination from 0 to 1 and a rate, then finishes without waiting for the
// movement. Both numbers are tested before the platform is looked up, so a wrong one is reported
// even when the platform names nobody.
int scriptCmdMovePlatform(SScriptCall& call) {
    std::vector<std::string> parts;
    int result = 0;
    float destination = 0.0f, rate = 0.0f;
    if (!arguments(call, parts, 3, 3, "Error parsing movePlatform command parms", result))
        return result;
    if (!readNumber(parts[1], destination) || !readNumber(parts[2], rate))
        return scriptError("Error parsing movePlatform command parms");
    // Written as a negated "in range" test so that a NaN, for which each comparison is false, is
    // refused as well. The rate test below works the same way; it also refuses 0, so the way back
    // is given by a lower destination and not by a negative rate.
    if (!(destination >= 0.0f && destination <= 1.0f))
        return scriptError("Paramater must be in range 0.0 .. 1.0");
    if (!(rate > 0.0f)) return scriptError("Invalid movement rate %f", static_cast<double>(rate));
    CMorvexActor* platform = nullptr;
    const int found = actorArg(parts[0], gTypeCPlatform, platform);
    if (found <= 0) return found < 0 ? -1 : 1;
    if (!checking()) static_cast<CPlatform*>(platform)->setParam(destination, rate);
    return 1;
}

// Looks for the light in the current set and for the filter file in the art folder, in check mode
// too, so the set must be loaded before such a script is checked.
int scriptCmdAddLightFilter(SScriptCall& call) {
    std::vector<std::string> parts;
    int result = 0;
    float seconds = 0.0f;
    if (!arguments(call, parts, 3, 3, "Error parsing addLightFilter command parms", result))
        return result;
    if (!readNumber(parts[2], seconds))
        return scriptError("Error parsing addLightFilter command parms");
    C3DSLight* light = nullptr;
    CMorvexLight* renderLight = nullptr;
    gSet.findLight(parts[0].c_str(), light, renderLight);
    if (!light) return scriptError("Light \"%s\" does not exist", parts[0].c_str());
    char path[MAX_PATH_SIZE];
    // Called only to test the name: the path it builds is not used afterwards, and the size test
    // and addFilter take the bare file name.
    if (!contentPath(path, "art", parts[1].c_str()))
        return scriptError("addLightFilter needs a plain filter file name: %s", parts[1].c_str());
    // A negative size means the file cannot be opened. Testing it here turns a missing filter into
    // a script error that names the file, before the light is touched.
    if (getFileSize("art", parts[1].c_str()) < 0)
        return scriptError("Can't open filter \"%s\"", parts[1].c_str());
    if (!checking()) light->addFilter(parts[1].c_str(), seconds, 0);
    return 1;
}
