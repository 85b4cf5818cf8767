// condition.cpp - the condition language: a text is read once into a program (its facts and
// its functions with their arguments parsed) and run from that form; a text that does not read
// whole is evaluated in one pass as it is read. Terms combine strictly left to right with no
// precedence and both sides always run; a fact is TRUE or a name the event list knows;
// functions query actors, the hero, the set and the game.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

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

// The arguments of a function call, as its parse leaves them for its run.
struct SArgs {
    char text[2][ARG_SIZE];
    int32_t number[3];
    float value;
};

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

// A one-actor query: the name (trimmed) resolved against type, then asked.
template <typename Query>
int actorQuery(const SArgs& a, SActorType* type, Query query) {
    CMorvexActor* actor = nullptr;
    const int found = actorArg(a.text[0], type, actor);
    if (found <= 0) return found;
    return query(actor) ? 1 : 0;
}

// A cmp operand: a whole number (literal) or a counter's name.
bool isLiteral(const char* text, int32_t& number) {
    int value = 0;
    char rest = 0;
    if (std::sscanf(text, "%d%c", &value, &rest) != 1) return false;
    number = value;
    return true;
}

// cmp: the operands' texts; number[0] the operator's code (0 < .. 5 >) with bit 8 (bit 9) set
// when the first (second) operand is a number, its value in number[1] (number[2]).
int parseCmp(const char*& p, SArgs& a) {
    char op[ARG_SIZE];
    int used = 0;
    if (std::sscanf(p, " ( %99s %99s %99[^ )] )%n", a.text[0], op, a.text[1], &used) < 3 ||
        used < 3 || tooLong(a.text[0]) || tooLong(op) || tooLong(a.text[1]))
        return fail("Error parsing cmp parameters.");
    p += used;
    static const char* const OPS[] = {"<", "<=", "==", "!=", ">=", ">"};
    int code = -1;
    for (int i = 0; i < 6; ++i)
        if (std::strcmp(op, OPS[i]) == 0) code = i;
    if (code < 0) return fail("Invalid relational operator in cmp statement");
    a.number[0] = code;
    if (isLiteral(a.text[0], a.number[1])) a.number[0] |= 0x100;
    if (isLiteral(a.text[1], a.number[2])) a.number[0] |= 0x200;
    return 1;
}

int runCmp(const SArgs& a) {
    const int32_t x = (a.number[0] & 0x100) ? a.number[1] : gEventList.getCounter(a.text[0]);
    const int32_t y = (a.number[0] & 0x200) ? a.number[2] : gEventList.getCounter(a.text[1]);
    switch (a.number[0] & 0xff) {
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

int runExists(const SArgs& a) {
    const char* name = a.text[0];
    if (name[0] != '@' && std::strcmp(name, "$") != 0 && !gSit->findActor(name)) return 0;
    CMorvexActor* actor = nullptr;
    return actorArg(name, &gTypeCMorvexActor, actor) < 0 ? -1 : actor != ACTOR_NOT_PRESENT;
}

int parseHasItem(const char*& p, SArgs& a) {
    char raw[ARG_SIZE];
    int used = 0;
    if (std::sscanf(p, " (%99[^)])%n", raw, &used) < 1 || used < 3 || tooLong(raw))
        return fail("Error parsing hasItem parameters.");
    p += used;
    copyString(a.text[0], ARG_SIZE, trimLeft(raw));
    return 1;
}

int runHasItem(const SArgs& a) {
    if (gNetGame.role != 0) return fail("Can't use hasItem condition in multi-player");
    if (gLocalHeroIndex < 0 || !gLocalHero) return 0;
    return inventoryFindByName(gLocalHero, a.text[0]) != nullptr;
}

int parseHasItemType(const char*& p, SArgs& a) {
    char hero[ARG_SIZE], expression[ARG_SIZE];
    int used = 0;
    if (std::sscanf(p, " (%99[^,], %99[^)] )%n", hero, expression, &used) < 2 || used < 5 ||
        tooLong(hero) || tooLong(expression))
        return fail("Error parsing hasItemType parameters.");
    p += used;
    copyString(a.text[0], ARG_SIZE, trimLeft(hero));
    copyString(a.text[1], ARG_SIZE, trimLeft(expression));
    return 1;
}

int runHasItemType(const SArgs& a) {
    CMorvexActor* actor = nullptr;
    const int found = actorArg(a.text[0], &gTypeCHero, actor);
    if (found <= 0) return found;
    return inventoryHasItemOfType(actor, a.text[1]);
}

int parseHasKeyMask(const char*& p, SArgs& a) {
    int mask = 0, used = 0;
    if (std::sscanf(p, " ( %d )%n", &mask, &used) < 1 || used < 3)
        return fail("Error parsing hasKeyMask parameters.");
    p += used;
    if (mask == 0) return fail("hasKeyMask(0) always returns false!");
    const uint32_t bits = static_cast<uint32_t>(mask);
    if ((bits & (bits - 1)) != 0)
        return fail("mask value must be a power of 2.\n(To test for multiple keys, use multiple "
                    "hasKeyMask() tests)");
    a.number[0] = mask;
    return 1;
}

int runHasKeyMask(const SArgs& a) {
    if (gNetGame.role != 0) return fail("Can't use hasKeyMask condition in multi-player");
    if (gLocalHeroIndex < 0 || !gLocalHero) return 0;
    return inventoryUseKey(gLocalHero, a.number[0], 0);
}

int parseIsBroken(const char*& p, SArgs& a) {
    char raw[ARG_SIZE];
    int used = 0;
    if (std::sscanf(p, " (%99[^)])%n", raw, &used) < 1 || used < 3 || tooLong(raw))
        return fail("Error parsing isBroken parameters.");
    p += used;
    copyString(a.text[0], ARG_SIZE, trimLeft(raw));
    return 1;
}

int runIsBroken(const SArgs& a) {
    CMorvexActor* actor = nullptr;
    const int found = actorArg(a.text[0], &gTypeCGlass, actor);
    if (found <= 0) return found;
    return glassIsBroken(actor);
}

int runIsCurrentCamera(const SArgs& a) {
    const int index = gSet.currentCamera;
    return index >= 0 && index < gSet.cameraCount &&
           equalFolded(gSet.cameras[index].name, a.text[0]);
}

int noArgs(const char*& p, const char* error) {
    int used = 0;
    std::sscanf(p, " ( )%n", &used);
    if (used < 2) return fail(error);
    p += used;
    return 1;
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

int parseIsOfType(const char*& p, SArgs& a) {
    int used = 0;
    if (std::sscanf(p, " ( %99[^ ,] , %99[^ )] )%n", a.text[0], a.text[1], &used) < 2 || used < 3 ||
        tooLong(a.text[0]) || tooLong(a.text[1]))
        return fail("Error parsing isOfType parameters.");
    p += used;
    return 1;
}

int runIsOfType(const SArgs& a) {
    CMorvexActor* actor = nullptr;
    const int found = actorArg(a.text[0], &gTypeCMorvexActor, actor);
    if (found <= 0) return found;
    return isActorOfType(actor, trimLeft(a.text[1]));
}

int parseIsFacing(const char*& p, SArgs& a) {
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
    copyString(a.text[0], ARG_SIZE, trimLeft(nameA));
    copyString(a.text[1], ARG_SIZE, trimLeft(nameB));
    a.value = angle;
    return 1;
}

int runIsFacing(const SArgs& args) {
    CMorvexActor *a = nullptr, *b = nullptr;
    const int ra = actorArg(args.text[0], &gTypeCMorvexActor, a);
    if (ra < 0) return -1;
    const int rb = actorArg(args.text[1], &gTypeCMorvexActor, b);
    if (rb < 0) return -1;
    if (ra == 0 || rb == 0) return 0;
    CVector local;
    a->worldToLocal(local, b->position());
    const float heading = std::atan2(local.x, local.z);
    return std::fabs(heading) <= args.value * 3.1415926535f / 180.0f;
}

int runIsLightOn(const SArgs& a) {
    C3DSLight* light = nullptr;
    CMorvexLight* renderLight = nullptr;
    gSet.findLight(a.text[0], light, renderLight);
    if (!light) return gEventList.setError("Spotlight %s doesn't exist.", a.text[0]), -1;
    return renderLight && renderLight->enabled ? 1 : 0;
}

// The death state of a character (0 for any other actor).
int deathStateOf(CMorvexActor* actor) {
    CMorvexActor* character = actorCast(actor, gTypeCCharacter.hash);
    return character ? static_cast<CCharacter*>(character)->getDeathState() : 0;
}

bool isVictim(CMorvexActor* victim) {
    for (int i = 0; i < gSet.enemies.count; ++i) {
        CMorvexActor* enemy = gSet.enemies.actors[i];
        if (!enemy || enemyVictim(enemy) != victim) continue;
        if (deathStateOf(enemy) >= 1 || enemyUntargetable(enemy)) continue;
        const CVector e = enemy->position(), v = victim->position();
        const float dx = e.x - v.x, dy = e.y - v.y, dz = e.z - v.z;
        if (std::sqrt(dx * dx + dy * dy + dz * dz) <= 30.0f) return true;
    }
    return false;
}

int parseRandBool(const char*& p, SArgs& a) {
    int used = 0;
    a.value = 0;
    if (std::sscanf(p, " ( %f )%n", &a.value, &used) < 1 || used < 3)
        return fail("Error parsing randBool parameters.");
    p += used;
    return 1;
}

// The argument parsers shared by several functions: one actor specifier as written, or with
// its leading blanks dropped; empty parentheses. Each error names its function.
template <const char* ERROR>
int parseName(const char*& p, SArgs& a) {
    return oneName(p, ERROR, a.text[0]);
}
template <const char* ERROR>
int parseTrimmedName(const char*& p, SArgs& a) {
    return oneName(p, ERROR, a.text[0], true);
}
template <const char* ERROR>
int parseNoArgs(const char*& p, SArgs&) {
    return noArgs(p, ERROR);
}

constexpr char EXISTS_ERROR[] = "Error parsing exists parameters.";
constexpr char CAMERA_ERROR[] = "Error parsing icCurrentCamera parameters.";
constexpr char DEAD_ERROR[] = "Error parsing isDead parameters.";
constexpr char FADE_ERROR[] = "Error parsing isFadeFinished function.";
constexpr char LIGHT_ERROR[] = "Error parsing isLightOn parameters.";
constexpr char NUDITY_ERROR[] = "Error parsing isNudityEnabled().";
constexpr char SFX_ERROR[] = "Error parsing isSfxActive parameters.";
constexpr char TALKING_ERROR[] = "Error parsing isTalking parameters.";
constexpr char VICTIM_ERROR[] = "Error parsing isVictim parameters.";
constexpr char WEAPON_ERROR[] = "Error parsing isWeaponDrawn parameters.";
constexpr char GAS_MASK_ERROR[] = "Error parsing isWearingGasMask parameters.";
constexpr char DEST_ERROR[] = "Error parsing reachedDest parameters.";

// A function of the language: its arguments parsed, then the query run on them; or (a function
// whose arguments are looked up while they are read) both at once by evaluate.
struct SFunction {
    const char* name;
    int (*parse)(const char*& p, SArgs& a); // 1, or -1 with the error text set
    int (*run)(const SArgs& a);             // 1 or 0, or -1 with the error text set
    int (*evaluate)(const char*& p);        // when parse is null
};

const SFunction FUNCTIONS[] = {
    {"cmp", parseCmp, runCmp, nullptr},
    {"exists", parseTrimmedName<EXISTS_ERROR>, runExists, nullptr},
    {"hasItem", parseHasItem, runHasItem, nullptr},
    {"hasItemType", parseHasItemType, runHasItemType, nullptr},
    {"hasKeyMask", parseHasKeyMask, runHasKeyMask, nullptr},
    {"isBroken", parseIsBroken, runIsBroken, nullptr},
    {"isCurrentCamera", parseName<CAMERA_ERROR>, runIsCurrentCamera, nullptr},
    {"isDead", parseTrimmedName<DEAD_ERROR>,
     [](const SArgs& a) {
         return actorQuery(a, &gTypeCCharacter,
                           [](CMorvexActor* c) { return deathStateOf(c) > 1; });
     },
     nullptr},
    {"isFadeFinished", parseNoArgs<FADE_ERROR>,
     [](const SArgs&) { return gGame->isFadeDone() ? 1 : 0; }, nullptr},
    {"isInRange", nullptr, nullptr, fnIsInRange},
    {"isOfType", parseIsOfType, runIsOfType, nullptr},
    {"isFacing", parseIsFacing, runIsFacing, nullptr},
    {"isLightOn", parseName<LIGHT_ERROR>, runIsLightOn, nullptr},
    {"isNudityEnabled", parseNoArgs<NUDITY_ERROR>,
     [](const SArgs&) { return gGame->nudityFlag ? 1 : 0; }, nullptr},
    {"isSfxActive", parseTrimmedName<SFX_ERROR>,
     [](const SArgs& a) { return int(gEventList.getSfxHandle(a.text[0]) != 0); }, nullptr},
    {"isTalking", parseTrimmedName<TALKING_ERROR>,
     [](const SArgs& a) {
         return actorQuery(a, &gTypeCCharacter, [](CMorvexActor* c) {
             return static_cast<CCharacter*>(c)->talkTimer > 0.0f;
         });
     },
     nullptr},
    {"isVictim", parseTrimmedName<VICTIM_ERROR>,
     [](const SArgs& a) { return actorQuery(a, &gTypeCCharacter, isVictim); }, nullptr},
    {"isWeaponDrawn", parseTrimmedName<WEAPON_ERROR>,
     [](const SArgs& a) {
         return actorQuery(a, &gTypeCHero,
                           [](CMorvexActor* h) { return heroWeaponDrawn(h) != 0; });
     },
     nullptr},
    {"isWearingGasMask", parseTrimmedName<GAS_MASK_ERROR>,
     [](const SArgs& a) {
         return actorQuery(a, &gTypeCHero,
                           [](CMorvexActor* h) { return heroGasMaskState(h) == 2; });
     },
     nullptr},
    {"randBool", parseRandBool, [](const SArgs& a) { return randomChance(a.value) ? 1 : 0; },
     nullptr},
    {"reachedDest", parseTrimmedName<DEST_ERROR>,
     [](const SArgs& a) {
         return actorQuery(a, &gTypeCCharacter, [](CMorvexActor* c) {
             return static_cast<CCharacter*>(c)->isFreeToAct() != 0;
         });
     },
     nullptr},
};

bool isFact(const char* name) {
    return equalFolded(name, "TRUE") || gEventList.isCurrentEvent(name) ||
           gEventList.findPersistentEvent(name) >= 0 || gEventList.findGameFlag(name) >= 0 ||
           gEventList.findTimer(name) >= 0;
}

// --- The grammar ------------------------------------------------------------------------------
// One reader of the language serves both uses through its Out: the evaluator (a term's value,
// functions run as they are read) and the compiler (the program, nothing run). Both return -1
// with the error text set where the text is wrong.

template <typename Out>
int condition(const char*& p, Out& out);

template <typename Out>
int term(const char*& p, Out& out) {
    skipBlanks(p);
    if (*p == '.') ++p;
    if (!*p) return fail("Unexpected end of string");
    if (*p == '(') {
        ++p;
        const int value = condition(p, out);
        if (value < 0) return -1;
        if (*p != ')') return fail("Matching ')' is missing");
        ++p;
        skipBlanks(p);
        return value;
    }
    if (*p == '!') {
        ++p;
        const int value = term(p, out);
        return value < 0 ? -1 : out.negate(value);
    }
    if (!isNameChar(*p)) return fail("Syntax error");
    const char* start = p;
    while (isNameChar(*p)) ++p;
    const size_t length = static_cast<size_t>(p - start);
    char name[ARG_SIZE];
    int value;
    const bool fits = length < sizeof name && copyStringN(name, sizeof name, start, length);
    if (*p == '(') {
        const SFunction* found = nullptr;
        for (const SFunction& function : FUNCTIONS)
            if (fits && equalFolded(name, function.name)) {
                found = &function;
                break;
            }
        if (!found) return fail("Invalid meta-function");
        value = out.call(*found, p);
        if (value < 0) return -1;
    } else {
        // A fact longer than any stored name is true of nothing.
        value = out.fact(fits ? name : nullptr);
    }
    skipBlanks(p);
    return value;
}

template <typename Out>
int condition(const char*& p, Out& out) {
    int value = term(p, out);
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
        const int right = term(p, out);
        if (right < 0) return -1;
        value = out.combine(andOp != 0, value, right);
    }
}

// The whole text read by out: -1 on an error (error text set).
template <typename Out>
int readWhole(const char* text, Out& out) {
    const char* p = text;
    const int value = condition(p, out);
    if (value < 0) return -1;
    if (*p) return fail("Syntax error");
    return value;
}

// Evaluation while reading: terms combine strictly left to right, both sides always run.
struct SEvaluator {
    static int negate(int value) { return !value; }
    static int combine(bool andOp, int left, int right) {
        return andOp ? (left && right) : (left || right);
    }
    static int fact(const char* name) { return name && isFact(name); }
    static int call(const SFunction& function, const char*& p) {
        if (!function.parse) return function.evaluate(p);
        SArgs args;
        if (function.parse(p, args) < 0) return -1;
        return function.run(args);
    }
};

// --- Compiled conditions ----------------------------------------------------------------------
// A text is read once into a program in postfix order (its terms in the order the evaluator
// meets them) and run from that form ever after. A text that does not read whole, or calls a
// function whose arguments are looked up while they are read, keeps being evaluated by the
// reader, so that its errors and effects stay those of the one pass.

enum EOp : uint8_t { eFalse, eTrue, eFact, eCall, eNot, eAnd, eOr };

struct SOp {
    EOp op;
    uint16_t index; // eFact: of facts; eCall: of calls
};

struct SProgram {
    bool compiled = false;
    std::vector<SOp> ops;
    std::vector<std::string> facts;
    std::vector<std::pair<const SFunction*, SArgs>> calls;
};

constexpr size_t MAX_PROGRAMS = 4096; // the cache starts again beyond this many texts
constexpr size_t MAX_OPS = 0xffff;

struct SCompiler {
    SProgram& program;
    int emit(EOp op, size_t index = 0) {
        if (program.ops.size() >= MAX_OPS) return -1;
        program.ops.push_back(SOp{op, uint16_t(index)});
        return 1;
    }
    int negate(int) { return emit(eNot); }
    int combine(bool andOp, int, int) { return emit(andOp ? eAnd : eOr); }
    int fact(const char* name) {
        if (!name) return emit(eFalse);
        if (equalFolded(name, "TRUE")) return emit(eTrue);
        program.facts.emplace_back(name);
        return emit(eFact, program.facts.size() - 1);
    }
    int call(const SFunction& function, const char*& p) {
        if (!function.parse) return -1;
        SArgs args;
        if (function.parse(p, args) < 0) return -1;
        program.calls.emplace_back(&function, args);
        return emit(eCall, program.calls.size() - 1);
    }
};

// The program's value: -1 on an error (error text set).
int runProgram(const SProgram& program) {
    int local[32];
    std::vector<int> more;
    int* stack = local;
    if (program.ops.size() > std::size(local)) {
        more.resize(program.ops.size());
        stack = more.data();
    }
    int depth = 0;
    for (const SOp& op : program.ops) {
        switch (op.op) {
        case eFalse:
        case eTrue:
            stack[depth++] = op.op == eTrue;
            break;
        case eFact:
            stack[depth++] = isFact(program.facts[op.index].c_str());
            break;
        case eCall: {
            const auto& [function, args] = program.calls[op.index];
            const int value = function->run(args);
            if (value < 0) return -1;
            stack[depth++] = value;
            break;
        }
        case eNot:
            stack[depth - 1] = !stack[depth - 1];
            break;
        case eAnd:
        case eOr: {
            const int right = stack[--depth], left = stack[depth - 1];
            stack[depth - 1] = SEvaluator::combine(op.op == eAnd, left, right);
            break;
        }
        }
    }
    return stack[0];
}

struct STextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

int sRunning = 0; // programs being run

// The program of a text, read on its first use.
const SProgram& programOf(const char* text) {
    static std::unordered_map<std::string, SProgram, STextHash, std::equal_to<>> programs;
    const std::string_view key(text);
    const auto found = programs.find(key);
    if (found != programs.end()) return found->second;
    // A program being run (a query that tests a condition of its own) is never dropped.
    if (programs.size() >= MAX_PROGRAMS && sRunning == 0) programs.clear();
    SProgram program;
    SCompiler compiler{program};
    program.compiled = readWhole(text, compiler) >= 0;
    return programs.emplace(std::string(key), std::move(program)).first->second;
}

// The whole text evaluated in one pass: -1 on an error (error text set).
int evaluate(const char* text) {
    gEventList.setError("%s", "");
    SEvaluator evaluator;
    return readWhole(text, evaluator);
}

} // namespace

bool CEventList::testCondition(const char* text) {
    if (!text || !*text || equalFolded(text, "none")) return false;
    const SProgram& program = programOf(text);
    int value;
    if (program.compiled) {
        mErrorText[0] = 0;
        ++sRunning;
        value = runProgram(program);
        --sRunning;
    } else {
        value = evaluate(text);
    }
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
