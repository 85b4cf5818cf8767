// actortype.cpp - the registry table, name hashes, creation by name, kind tests and the class
// expression evaluator.
#include "actors/actortype.h"

#include "actors/actor.h"
#include "actors/actorclasses.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"

namespace {

// Holds pointers, not copies, so a record must outlive its registration. Only the first sTypeCount
// entries count, in registration order; anything beyond them is stale.
SActorType* sTypes[MAX_ACTOR_TYPES];
int sTypeCount = 0;

// Nesting of "(" and "!" beyond this is taken as malformed rather than recursed into.
constexpr int MAX_EXPRESSION_DEPTH = 64;

bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void skipBlanks(const char*& cursor) {
    while (isBlank(*cursor)) ++cursor;
}

// Starting from 0, "Ab" gives 0x41 * 0x20001 = 0x820041, then rotated left by 7 plus 0x42 *
// 0x20001 = 0x418420C2. The rotation makes the order of the letters matter.
uint32_t addHashChar(uint32_t hash, char c) {
    const uint32_t code = upperAscii(static_cast<unsigned char>(c));
    return ((hash << 7) | (hash >> 25)) + code * 0x20001u;
}

int evalExpression(const SActorType* record, const char*& cursor, int depth);

// Reads one term and leaves the cursor just behind it. "!" takes only the next term, so "!A & B"
// means (not A) and B.
int evalTerm(const SActorType* record, const char*& cursor, int depth) {
    if (depth > MAX_EXPRESSION_DEPTH) return -1;
    skipBlanks(cursor);
    if (*cursor == '(') {
        ++cursor;
        const int value = evalExpression(record, cursor, depth + 1);
        if (value < 0) return -1;
        skipBlanks(cursor);
        // The inner expression stops at ")" or at the end of the text without consuming either, so
        // this test rejects an unclosed parenthesis.
        if (*cursor != ')') return -1;
        ++cursor;
        return value;
    }
    if (*cursor == '!') {
        ++cursor;
        const int value = evalTerm(record, cursor, depth + 1);
        return value < 0 ? -1 : !value;
    }
    if (isNameChar(*cursor)) {
        uint32_t hash = 0;
        while (isNameChar(*cursor)) hash = addHashChar(hash, *cursor++);
        return isKindOfHash(record, hash);
    }
    // The end of the text lands here too: "A &" is malformed, whereas an empty expression is 0.
    return -1;
}

// The result starts at 0 and the first term is ORed into it. With A true and C false, "A | B & C"
// goes 0, 1, 1, 0.
int evalExpression(const SActorType* record, const char*& cursor, int depth) {
    int result = 0;
    for (;;) {
        skipBlanks(cursor);
        if (*cursor == '\0' || *cursor == ')') return result;
        int term;
        if (*cursor == '&') {
            cursor += cursor[1] == '&' ? 2 : 1;
            term = evalTerm(record, cursor, depth);
            // Tested before combining, because -1 would count as true in the logical operators.
            // The term is read even when the result is already settled, since the cursor has to
            // move past it.
            if (term < 0) return -1;
            result = result && term;
        } else {
            // With no operator at all the term is still ORed, which is how juxtaposition works.
            if (*cursor == '|') cursor += cursor[1] == '|' ? 2 : 1;
            term = evalTerm(record, cursor, depth);
            if (term < 0) return -1;
            result = result || term;
        }
    }
}

} // namespace

uint32_t actorTypeHash(const char* name) {
    uint32_t hash = 0;
    for (const char* p = name; *p != '\0'; ++p) {
        if (isNameChar(*p)) hash = addHashChar(hash, *p);
    }
    return hash;
}

SActorType* registerActorType(SActorType* record, const char* name, ActorFactory factory,
                              int32_t* versionVar, int32_t currentVersion, SActorType* parent) {
    // Puts the program's own classes in the table ahead of a record that a caller adds, which
    // keeps their indices stable.
    registerActorClasses();
    copyString(record->name, sizeof record->name, name);
    record->parent = parent;
    record->factory = factory;
    record->versionVar = versionVar;
    record->currentVersion = currentVersion;
    // Hashes the stored copy, so a name cut to fit the record is found by its cut form.
    record->hash = actorTypeHash(record->name);
    if (sTypeCount >= MAX_ACTOR_TYPES) {
        GTFO("Too many actor types!");
    }
    sTypes[sTypeCount++] = record;
    return record;
}

SActorType* findActorType(const char* name) {
    registerActorClasses();
    const uint32_t hash = actorTypeHash(name);
    for (int i = 0; i < sTypeCount; ++i) {
        // Equal hashes are taken as equal names; with duplicates the earliest registration wins.
        if (sTypes[i]->hash == hash) return sTypes[i];
    }
    return nullptr;
}

int actorTypeCount() {
    registerActorClasses();
    return sTypeCount;
}

SActorType* actorTypeAt(int index) {
    registerActorClasses();
    return index >= 0 && index < sTypeCount ? sTypes[index] : nullptr;
}

void dropActorTypesAfter(int count) {
    registerActorClasses();
    // Lowers the count only. The dropped records are not touched, and later registrations reuse
    // their slots.
    if (count >= 0 && count < sTypeCount) sTypeCount = count;
}

CMorvexActor* createActor(const char* className) {
    const SActorType* record = findActorType(className);
    if (!record) {
        GTFO("Can't create actor of unknown class type: %s", className);
    }
    if (!record->factory) {
        GTFO("Can't create instance of abstract type %s", className);
    }
    CMorvexActor* actor = record->factory();
    if (!actor) {
        GTFO("Not enough memory to create %s", className);
    }
    return actor;
}

// Walks from the record up to the root, so a derived class matches its ancestors' hashes but not
// the reverse. The parent chain must end in null.
int isKindOfHash(const SActorType* record, uint32_t hash) {
    for (const SActorType* r = record; r != nullptr; r = r->parent) {
        if (r->hash == hash) return 1;
    }
    return 0;
}

int isActorKindOf(CMorvexActor* actor, uint32_t hash) {
    if (!actor) return 0;
    return isKindOfHash(actor->getActorType(), hash);
}

CMorvexActor* actorCast(CMorvexActor* actor, uint32_t hash) {
    return isActorKindOf(actor, hash) ? actor : nullptr;
}

int isActorOfType(CMorvexActor* actor, const char* expression) {
    if (!actor) return 0;
    return matchesClassExpression(actor->getActorType(), expression);
}

int matchesClassExpression(const SActorType* record, const char* expression) {
    const char* cursor = expression;
    // Folds -1 into 0, so a malformed expression looks like a plain mismatch; callers that need
    // the difference use evalClassExpression.
    return evalClassExpression(record, cursor) > 0 ? 1 : 0;
}

int evalClassExpression(const SActorType* record, const char*& cursor) {
    return evalExpression(record, cursor, 0);
}

int evalClassTerm(const SActorType* record, const char*& cursor) {
    return evalTerm(record, cursor, 0);
}

void useCurrentTypeVersions() {
    registerActorClasses();
    for (int i = 0; i < sTypeCount; ++i) {
        // A class registered without a version variable is skipped.
        if (sTypes[i]->versionVar) *sTypes[i]->versionVar = sTypes[i]->currentVersion;
    }
}

void resetTypeVersions() {
    registerActorClasses();
    for (int i = 0; i < sTypeCount; ++i) {
        if (sTypes[i]->versionVar) *sTypes[i]->versionVar = 1;
    }
}
