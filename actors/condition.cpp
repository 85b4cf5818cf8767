// condition.cpp - the condition language: one pass that evaluates while it parses. Terms combine
// strictly left to right with no precedence and both sides always run; a fact is TRUE or a name
// the event list knows; functions query actors, the hero, the set and the game.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "actors/actor.h"
#include "actors/actorclasses.h"
#include "actors/actortype.h"
#include "actors/eventlist.h"
#include "actors/mission.h"
#include "actors/simrandom.h"
#include "foundation/console.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "game/game.h"
#include "game/herotable.h"
#include "game/heroservices.h"
#include "game/netgame.h"
#include "monsters/enemy.h"
#include "props/glass.h"
#include "scene/light.h"
#include "sets/set.h"
#include "skeletal/character.h"

namespace {

constexpr int ARG_SIZE = 100; // a scanned argument: 99 characters

bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
}

void skipBlanks(const char*& p) {
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
}

const char* trimLeft(const char* s) {
    while (std::isspace(static_cast<unsigned char>(*s))) ++s;
    return s;
}

// A scanned argument that filled its buffer may have been cut: the function's parse error.
bool tooLong(const char* s) { return std::strlen(s) >= ARG_SIZE - 1; }

int fail(const char* text) { return gEventList.setError("%s", text), -1; }

// The actor of class type named by text: 1 found (out set), 0 ACTOR_NOT_PRESENT, -1 error.
int actorArg(const char* text, SActorType* type, CMorvexActor*& out) {
    out = resolveActorArgument(text, type, type->name);
    if (!out) return -1;
    return out == ACTOR_NOT_PRESENT ? 0 : 1;
}

// Functions taking one actor specifier " ( %[^ )] )%n", min 3.
int oneName(const char*& p, const char* error, char* name, bool trim = false) {
    int used = 0;
    char raw[ARG_SIZE];
    if (std::sscanf(p, " ( %99[^ )] )%n", raw, &used) < 1 || used < 3 || tooLong(raw))
        return fail(error);
    p += used;
    copyString(name, ARG_SIZE, trim ? trimLeft(raw) : raw);
    return 1;
}

// A one-actor query: resolved against type, then asked.
template <typename Query>
int actorQuery(const char*& p, const char* error, SActorType* type, Query query) {
    char name[ARG_SIZE];
    if (oneName(p, error, name, true) < 0) return -1;
    CMorvexActor* actor = nullptr;
    const int found = actorArg(name, type, actor);
    if (found <= 0) return found;
    return query(actor) ? 1 : 0;
}

int32_t cmpOperand(const char* text) {
    int value = 0;
    char rest = 0;
    if (std::sscanf(text, "%d%c", &value, &rest) == 1) return value;
    return gEventList.getCounter(text);
}

int fnCmp(const char*& p) {
    char a[ARG_SIZE], op[ARG_SIZE], b[ARG_SIZE];
    int used = 0;
    if (std::sscanf(p, " ( %99s %99s %99[^ )] )%n", a, op, b, &used) < 3 || used < 3 ||
        tooLong(a) || tooLong(op) || tooLong(b))
        return fail("Error parsing cmp parameters.");
    p += used;
    static const char* const OPS[] = {"<", "<=", "==", "!=", ">=", ">"};
    int code = -1;
    for (int i = 0; i < 6; ++i)
        if (std::strcmp(op, OPS[i]) == 0) code = i;
    if (code < 0) return fail("Invalid relational operator in cmp statement");
    const int32_t x = cmpOperand(a), y = cmpOperand(b);
    switch (code) {
    case 0:
        return x < y;
    case 1:
        return x <= y;
    case 2:
        return x == y;
    case 3:
        return x != y;
    case 4:
        return x >= y;
    case 5:
        return x > y;
    default:
        GTFO("Hell froze.");
    }
}

int fnExists(const char*& p) {
    char name[ARG_SIZE];
    if (oneName(p, "Error parsing exists parameters.", name, true) < 0) return -1;
    if (name[0] != '@' && std::strcmp(name, "$") != 0 && !gSit->findActor(name)) return 0;
    CMorvexActor* actor = nullptr;
    return actorArg(name, &gTypeCMorvexActor, actor) < 0 ? -1 : actor != ACTOR_NOT_PRESENT;
}

int fnHasItem(const char*& p) {
    char raw[ARG_SIZE];
    int used = 0;
    if (std::sscanf(p, " (%99[^)])%n", raw, &used) < 1 || used < 3 || tooLong(raw))
        return fail("Error parsing hasItem parameters.");
    p += used;
    if (gNetGame.state != 0) return fail("Can't use hasItem condition in multi-player");
    if (gLocalHeroIndex < 0 || !gLocalHero) return 0;
    return inventoryFindByName(gLocalHero, trimLeft(raw)) != nullptr;
}

int fnHasItemType(const char*& p) {
    char hero[ARG_SIZE], expression[ARG_SIZE];
    int used = 0;
    if (std::sscanf(p, " (%99[^,], %99[^)] )%n", hero, expression, &used) < 2 || used < 5 ||
        tooLong(hero) || tooLong(expression))
        return fail("Error parsing hasItemType parameters.");
    p += used;
    CMorvexActor* actor = nullptr;
    const int found = actorArg(trimLeft(hero), &gTypeCHero, actor);
    if (found <= 0) return found;
    return inventoryHasItemOfType(actor, trimLeft(expression));
}

int fnHasKeyMask(const char*& p) {
    int mask = 0, used = 0;
    if (std::sscanf(p, " ( %d )%n", &mask, &used) < 1 || used < 3)
        return fail("Error parsing hasKeyMask parameters.");
    p += used;
    if (mask == 0) return fail("hasKeyMask(0) always returns false!");
    const uint32_t bits = static_cast<uint32_t>(mask);
    if ((bits & (bits - 1)) != 0)
        return fail("mask value must be a power of 2.\n(To test for multiple keys, use multiple "
                    "hasKeyMask() tests)");
    if (gNetGame.state != 0) return fail("Can't use hasKeyMask condition in multi-player");
    if (gLocalHeroIndex < 0 || !gLocalHero) return 0;
    return inventoryUseKey(gLocalHero, mask, 0);
}

int fnIsBroken(const char*& p) {
    char raw[ARG_SIZE];
    int used = 0;
    if (std::sscanf(p, " (%99[^)])%n", raw, &used) < 1 || used < 3 || tooLong(raw))
        return fail("Error parsing isBroken parameters.");
    p += used;
    CMorvexActor* actor = nullptr;
    const int found = actorArg(trimLeft(raw), &gTypeCGlass, actor);
    if (found <= 0) return found;
    return glassIsBroken(actor);
}

int fnIsCurrentCamera(const char*& p) {
    char name[ARG_SIZE];
    if (oneName(p, "Error parsing icCurrentCamera parameters.", name) < 0) return -1;
    const int index = gSet.currentCamera;
    return index >= 0 && index < gSet.cameraCount && equalFolded(gSet.cameras[index].name, name);
}

int fnNoArgs(const char*& p, const char* error) {
    int used = 0;
    std::sscanf(p, " ( )%n", &used);
    if (used < 2) return fail(error);
    p += used;
    return 1;
}

int fnIsFadeFinished(const char*& p) {
    if (fnNoArgs(p, "Error parsing isFadeFinished function.") < 0) return -1;
    return gGame->isFadeDone() ? 1 : 0;
}

int fnIsNudityEnabled(const char*& p) {
    if (fnNoArgs(p, "Error parsing isNudityEnabled().") < 0) return -1;
    return gGame->nudityFlag ? 1 : 0;
}

int fnIsInRange(const char*& p) {
    const char* error = "Error parsing isInRange parameters.";
    int used = 0;
    std::sscanf(p, " ( %n", &used);
    if (used < 1) return fail(error);
    p += used;
    CVector a, b;
    const int ra = parseVectorArgument(p, p, a);
    if (ra < 0) return -1;
    used = 0;
    std::sscanf(p, " , %n", &used);
    if (used < 1) return fail(error);
    p += used;
    const int rb = parseVectorArgument(p, p, b);
    if (rb < 0) return -1;
    float distance = 0;
    used = 0;
    if (std::sscanf(p, " , %f )%n", &distance, &used) < 1 || used < 3) return fail(error);
    p += used;
    if (ra == 0 || rb == 0) return 0;
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz) <= distance;
}

int fnIsOfType(const char*& p) {
    char name[ARG_SIZE], expression[ARG_SIZE];
    int used = 0;
    if (std::sscanf(p, " ( %99[^ ,] , %99[^ )] )%n", name, expression, &used) < 2 || used < 3 ||
        tooLong(name) || tooLong(expression))
        return fail("Error parsing isOfType parameters.");
    p += used;
    CMorvexActor* actor = nullptr;
    const int found = actorArg(name, &gTypeCMorvexActor, actor);
    if (found <= 0) return found;
    return isActorOfType(actor, trimLeft(expression));
}

int fnIsFacing(const char*& p) {
    const char* error = "Error parsing isFacing parameters.";
    char nameA[ARG_SIZE], nameB[ARG_SIZE];
    int used = 0;
    if (std::sscanf(p, " (%99[^,], %99[^,)]%n", nameA, nameB, &used) < 2 || used < 5 ||
        tooLong(nameA) || tooLong(nameB))
        return fail(error);
    p += used;
    float angle = 45.0f;
    used = 0;
    if (std::sscanf(p, ",%f %n", &angle, &used) >= 1 && used >= 2) p += used;
    if (*p != ')') return fail(error);
    ++p;
    if (angle < 0.0f || angle > 180.0f) return fail("isFacing() angle must be in range 0..180.");
    CMorvexActor *a = nullptr, *b = nullptr;
    const int ra = actorArg(trimLeft(nameA), &gTypeCMorvexActor, a);
    if (ra < 0) return -1;
    const int rb = actorArg(trimLeft(nameB), &gTypeCMorvexActor, b);
    if (rb < 0) return -1;
    if (ra == 0 || rb == 0) return 0;
    CVector local;
    a->worldToLocal(local, b->position());
    const float heading = std::atan2(local.x, local.z);
    return std::fabs(heading) <= angle * 3.1415926535f / 180.0f;
}

int fnIsLightOn(const char*& p) {
    char name[ARG_SIZE];
    if (oneName(p, "Error parsing isLightOn parameters.", name) < 0) return -1;
    C3DSLight* light = nullptr;
    CMorvexLight* renderLight = nullptr;
    gSet.findLight(name, light, renderLight);
    if (!light) return gEventList.setError("Spotlight %s doesn't exist.", name), -1;
    return renderLight && renderLight->enabled ? 1 : 0;
}

int fnIsSfxActive(const char*& p) {
    char name[ARG_SIZE];
    if (oneName(p, "Error parsing isSfxActive parameters.", name, true) < 0) return -1;
    return gEventList.getSfxHandle(name) != 0;
}

// The death state of a character (0 for any other actor).
int deathStateOf(CMorvexActor* actor) {
    CMorvexActor* character = actorCast(actor, gTypeCCharacter.hash);
    return character ? static_cast<CCharacter*>(character)->getDeathState() : 0;
}

int fnIsVictim(const char*& p) {
    return actorQuery(p, "Error parsing isVictim parameters.", &gTypeCCharacter,
                      [](CMorvexActor* victim) {
                          for (int i = 0; i < gSet.enemies.count; ++i) {
                              CMorvexActor* enemy = gSet.enemies.actors[i];
                              if (!enemy || enemyVictim(enemy) != victim) continue;
                              if (deathStateOf(enemy) >= 1 || enemyUntargetable(enemy))
                                  continue;
                              const CVector e = enemy->position(), v = victim->position();
                              const float dx = e.x - v.x, dy = e.y - v.y, dz = e.z - v.z;
                              if (std::sqrt(dx * dx + dy * dy + dz * dz) <= 30.0f) return true;
                          }
                          return false;
                      });
}

int fnRandBool(const char*& p) {
    float chance = 0;
    int used = 0;
    if (std::sscanf(p, " ( %f )%n", &chance, &used) < 1 || used < 3)
        return fail("Error parsing randBool parameters.");
    p += used;
    return randomChance(chance) ? 1 : 0;
}

struct SFunction {
    const char* name;
    int (*evaluate)(const char*& p);
};

const SFunction FUNCTIONS[] = {
    {"cmp", fnCmp},
    {"exists", fnExists},
    {"hasItem", fnHasItem},
    {"hasItemType", fnHasItemType},
    {"hasKeyMask", fnHasKeyMask},
    {"isBroken", fnIsBroken},
    {"isCurrentCamera", fnIsCurrentCamera},
    {"isDead",
     [](const char*& p) {
         return actorQuery(p, "Error parsing isDead parameters.", &gTypeCCharacter,
                           [](CMorvexActor* c) { return deathStateOf(c) > 1; });
     }},
    {"isFadeFinished", fnIsFadeFinished},
    {"isInRange", fnIsInRange},
    {"isOfType", fnIsOfType},
    {"isFacing", fnIsFacing},
    {"isLightOn", fnIsLightOn},
    {"isNudityEnabled", fnIsNudityEnabled},
    {"isSfxActive", fnIsSfxActive},
    {"isTalking",
     [](const char*& p) {
         return actorQuery(p, "Error parsing isTalking parameters.", &gTypeCCharacter,
                           [](CMorvexActor* c) {
                               return static_cast<CCharacter*>(c)->talkTimer > 0.0f;
                           });
     }},
    {"isVictim", fnIsVictim},
    {"isWeaponDrawn",
     [](const char*& p) {
         return actorQuery(p, "Error parsing isWeaponDrawn parameters.", &gTypeCHero,
                           [](CMorvexActor* h) { return heroWeaponDrawn(h) != 0; });
     }},
    {"isWearingGasMask",
     [](const char*& p) {
         return actorQuery(p, "Error parsing isWearingGasMask parameters.", &gTypeCHero,
                           [](CMorvexActor* h) { return heroGasMaskState(h) == 2; });
     }},
    {"randBool", fnRandBool},
    {"reachedDest",
     [](const char*& p) {
         return actorQuery(p, "Error parsing reachedDest parameters.", &gTypeCCharacter,
                           [](CMorvexActor* c) {
                               return static_cast<CCharacter*>(c)->isFreeToAct() != 0;
                           });
     }},
};

bool isFact(const char* name) {
    return equalFolded(name, "TRUE") || gEventList.isCurrentEvent(name) ||
           gEventList.findPersistentEvent(name) >= 0 || gEventList.findGameFlag(name) >= 0 ||
           gEventList.findTimer(name) >= 0;
}

int condition(const char*& p);

int term(const char*& p) {
    skipBlanks(p);
    if (*p == '.') ++p;
    if (!*p) return fail("Unexpected end of string");
    if (*p == '(') {
        ++p;
        const int value = condition(p);
        if (value < 0) return -1;
        if (*p != ')') return fail("Matching ')' is missing");
        ++p;
        skipBlanks(p);
        return value;
    }
    if (*p == '!') {
        ++p;
        const int value = term(p);
        return value < 0 ? -1 : !value;
    }
    if (!isNameChar(*p)) return fail("Syntax error");
    const char* start = p;
    while (isNameChar(*p)) ++p;
    const size_t length = static_cast<size_t>(p - start);
    char name[ARG_SIZE];
    int value;
    const bool fits = length < sizeof name && copyStringN(name, sizeof name, start, length);
    if (*p == '(') {
        value = -2;
        for (const SFunction& function : FUNCTIONS)
            if (fits && equalFolded(name, function.name)) {
                value = function.evaluate(p);
                break;
            }
        if (value == -2) return fail("Invalid meta-function");
        if (value < 0) return -1;
    } else {
        // A fact longer than any stored name is true of nothing.
        value = fits && isFact(name);
    }
    skipBlanks(p);
    return value;
}

int condition(const char*& p) {
    int value = term(p);
    if (value < 0) return -1;
    for (;;) {
        int andOp;
        if (*p == '&')
            andOp = 1;
        else if (*p == '|')
            andOp = 0;
        else
            return value;
        const char op = *p++;
        if (*p == op) ++p;
        const int right = term(p);
        if (right < 0) return -1;
        value = andOp ? (value && right) : (value || right);
    }
}

// The whole text: -1 on an error (error text set).
int evaluate(const char* text) {
    gEventList.setError("%s", "");
    const char* p = text;
    const int value = condition(p);
    if (value < 0) return -1;
    if (*p) return fail("Syntax error");
    return value;
}

} // namespace

bool CEventList::testCondition(const char* text) {
    if (!text || !*text || equalFolded(text, "none")) return false;
    const int value = evaluate(text);
    if (value < 0) {
        consolePrintf(gConsole, "%s\n", mErrorText);
        return false;
    }
    return value != 0;
}

const char* CEventList::checkCondition(const char* text) {
    if (!text || !*text || equalFolded(text, "none")) return nullptr;
    mCheckOnly = true;
    const int value = evaluate(text);
    mCheckOnly = false;
    return value < 0 ? mErrorText : nullptr;
}
