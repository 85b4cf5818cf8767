// scriptargs.cpp - the argument rules of the script's commands: parenthesised arguments and
// argument lists, actor arguments, actor variable names, conditions, control buttons and model
// part lists.
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "actors/actor.h"
#include "actors/actorclasses.h"
#include "actors/actortype.h"
#include "actors/eventlist.h"
#include "actors/mission.h"
#include "actors/script.h"
#include "actors/scriptcommands.h"
#include "foundation/strutil.h"
#include "game/herotable.h"
#include "game/hero.h"
#include "game/netgame.h"
#include "skeletal/character.h"

// Turns the text after a command's name into checked values and actors. parseScriptArgument cuts
// out the parenthesised text, splitArgumentList divides it at its outer commas, and the number
// readers and resolveScriptActor take the parts. Failures travel in two ways: as a plain return
// value or message that the caller words as it likes, or through scriptError, which fills the
// error text in gScriptShared. An actor who is merely absent is a third outcome, marked there by
// actorNotPresent, which callers must test before they treat a null actor as an error.
SScriptShared gScriptShared;

// Returns -1 so that a command can fail in one return statement; callers with another result type
// drop it through the comma operator. Each call replaces the previous text, and a text too long
// for the buffer is cut.
int scriptError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(gScriptShared.errorText, sizeof gScriptShared.errorText, format, args);
    va_end(args);
    return -1;
}

void addMissingSound(const char* name) {
    for (const std::string& known : gScriptShared.missingSounds)
        if (equalFolded(known.c_str(), name)) return;
    gScriptShared.missingSounds.emplace_back(name);
}

namespace {

bool isBlankChar(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The actor named nobody now: the command does nothing.
CMorvexActor* notPresent() {
    gScriptShared.actorNotPresent = 1;
    return nullptr;
}

} // namespace

void trimInPlace(std::string& text) {
    size_t begin = 0;
    while (begin < text.size() && isBlankChar(text[begin])) ++begin;
    size_t end = text.size();
    while (end > begin && isBlankChar(text[end - 1])) --end;
    text = text.substr(begin, end - begin);
}

void skipScriptBlanks(const char*& cursor) {
    while (isBlankChar(*cursor)) ++cursor;
}

int checkActorVariableName(const char* text) {
    if (text[0] != '@') return scriptError("Actor variable name must begin with '@'"), 0;
    // The limit of 30 counts the "@", so 29 characters may follow it.
    if (std::strlen(text) > 30)
        return scriptError("Actor variable name \"%s\" is too long", text), 0;
    bool valid = text[1] != 0;
    for (const char* p = text + 1; *p; ++p)
        if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '_') valid = false;
    if (!valid) return scriptError("Actor variable name \"%s\" is not valid", text), 0;
    return 1;
}

// A null result has two meanings: with actorNotPresent set the command should do nothing, without
// it the error text holds a real mistake. An "@" variable whose actor is gone or of the wrong kind
// gives the first, while a plain name that is unknown or of the wrong kind gives the second.
CMorvexActor* resolveScriptActor(const char* text, SActorType* type, const char* typeName) {
    if (!text || !*text) return scriptError("Must specify actor name"), nullptr;
    CMorvexActor* actor = nullptr;
    if (text[0] == '@') {
        if (!checkActorVariableName(text)) return nullptr;
        actor = gEventList.findActorVariable(text);
        if (!actor) {
            scriptError("Actor variable %s not defined, or doesn't reference an existing actor",
                        text);
            return notPresent();
        }
        if (type && !isActorKindOf(actor, type->hash)) return notPresent();
        return actor;
    }
    if (std::strcmp(text, "$") == 0) {
        if (gNetGame.role != 0)
            return scriptError("Can't use '$' actor specifier in multi-player"), nullptr;
        if (gLocalHeroIndex < 0 || !gLocalHero) {
            scriptError("Hero doesn't exist!!?!");
            return notPresent();
        }
        actor = gLocalHero;
    } else {
        actor = gSit->findActor(text);
        if (!actor) return scriptError("Actor \"%s\" does not exist.", text), nullptr;
    }
    if (type && !isActorKindOf(actor, type->hash)) {
        scriptError("Actor \"%s\" is of type %s, this command requires an actor of type %s.", text,
                    actor->getActorType()->name, typeName);
        return nullptr;
    }
    return actor;
}

// Returns null on success and the error message otherwise; the cursor moves only on success. Inner
// parentheses are counted, so " (a(b), c ) x" yields "a(b), c" and leaves the cursor at x.
const char* parseScriptArgument(const char*& cursor, char* buffer, int capacity) {
    const char* p = cursor;
    skipScriptBlanks(p);
    if (*p != '(') return "No opening parenthesis";
    ++p;
    const char* start = p;
    int depth = 0;
    for (;; ++p) {
        if (!*p) return SCRIPT_NO_CLOSING_PARENTHESIS;
        if (*p == '(') ++depth;
        if (*p == ')') {
            if (depth == 0) break;
            --depth;
        }
    }
    const char* end = p;
    while (start < end && isBlankChar(*start)) ++start;
    while (end > start && isBlankChar(end[-1])) --end;
    const long length = end - start;
    // The terminator needs a place too, so a capacity of 64 admits 63 characters.
    if (length >= capacity) return "Argument too long";
    std::memcpy(buffer, start, static_cast<size_t>(length));
    buffer[length] = 0;
    ++p;
    skipScriptBlanks(p);
    cursor = p;
    return nullptr;
}

const char* parseConditionArgument(const char*& cursor, char* buffer) {
    if (const char* error = parseScriptArgument(cursor, buffer, SCRIPT_SHORT_ARG)) return error;
    if (gScriptShared.checkMode) return gEventList.checkCondition(buffer);
    return nullptr;
}

// Commas inside parentheses do not split, and once maxParts is reached the rest stays whole: with
// 3, "bob, hi, Well, come in" gives "bob", "hi" and "Well, come in". Zero sets no limit. An empty
// part, as in "a,,b" or an empty argument, fails the whole list.
int splitArgumentList(const char* argument, std::vector<std::string>& out, size_t maxParts) {
    out.clear();
    int depth = 0;
    std::string part;
    for (const char* p = argument;; ++p) {
        const bool split = *p == ',' && depth == 0 && (maxParts == 0 || out.size() + 1 < maxParts);
        if (!*p || split) {
            trimInPlace(part);
            if (part.empty()) return 0;
            out.push_back(part);
            part.clear();
            if (!*p) break;
            continue;
        }
        if (*p == '(') ++depth;
        if (*p == ')' && depth > 0) --depth;
        part += *p;
    }
    return 1;
}

int parseArgumentList(const char*& cursor, std::vector<std::string>& out, size_t maxParts) {
    char buffer[SCRIPT_LONG_ARG];
    const char* p = cursor;
    if (parseScriptArgument(p, buffer, sizeof buffer)) return 0;
    if (!splitArgumentList(buffer, out, maxParts)) return 0;
    cursor = p;
    return 1;
}

bool readNumber(const std::string& text, float& out) {
    const char* s = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(s, &end);
    if (end == s) return false;
    while (isBlankChar(*end)) ++end;
    if (*end) return false;
    out = static_cast<float>(value);
    return true;
}

// Base 10 is fixed, so "010" is ten, and trailing text as in "3x" fails. The range is tested
// before the cast because long may be wider than int.
bool readWhole(const std::string& text, int& out) {
    const char* s = text.c_str();
    char* end = nullptr;
    const long value = std::strtol(s, &end, 10);
    if (end == s) return false;
    while (isBlankChar(*end)) ++end;
    if (*end) return false;
    if (value < INT32_MIN || value > INT32_MAX) return false;
    out = static_cast<int>(value);
    return true;
}

// The order must match FLAGS in parseControlButton, which pairs name and flag by index.
const char* const SCRIPT_BUTTON_NAMES[SCRIPT_BUTTON_COUNT] = {
    "walk", "backup", "run", "fire", "useItem", "light", "draw", "jump",
};

int32_t* parseControlButton(CHero* hero, const char* name) {
    // "walk" is the forward flag and "backup" the back flag.
    static int32_t SPlayerControls::*const FLAGS[SCRIPT_BUTTON_COUNT] = {
        &SPlayerControls::forward, &SPlayerControls::back,  &SPlayerControls::run,
        &SPlayerControls::fire,    &SPlayerControls::useItem, &SPlayerControls::light,
        &SPlayerControls::draw,    &SPlayerControls::jump,
    };
    for (int i = 0; i < SCRIPT_BUTTON_COUNT; ++i)
        if (equalFolded(SCRIPT_BUTTON_NAMES[i], name)) return &(hero->controls.*FLAGS[i]);
    return nullptr;
}

// A blank list succeeds with all flags zero. An unknown name stops the scan, and the flags set by
// the names before it remain.
int parseBodyPartList(CCharacter* character, const char* text, int32_t flags[30]) {
    for (int i = 0; i < 30; ++i) flags[i] = 0;
    const char* p = text;
    for (;;) {
        skipScriptBlanks(p);
        if (!*p) break;
        const char* start = p;
        while (*p && !isBlankChar(*p)) ++p;
        const std::string name(start, static_cast<size_t>(p - start));
        const int part = character->findModelPart(name.c_str());
        if (part < 0 || part >= 30) {
            scriptError("Character %s model %s does not have a part '%s'", character->name,
                        character->modelInstance.getModelName(), name.c_str());
            return 0;
        }
        flags[part] = 1;
    }
    return 1;
}
