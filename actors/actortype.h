// actortype.h - the actor class registry: one record per actor class (name, parent, factory,
// format-version variable, current version, name hash) in one table of at most 200, used to
// create actors by class name, to test and cast actors by class, to evaluate class expressions
// and to version each class's stored properties.
//
// Class names compare by their hash: letters and digits only, without regard to case, so "chero",
// "C_HERO" and "CHero" name one class. The records of the program's classes are registered from
// one ordered table (actors/actorclasses.h) before any registry lookup answers. Failures are fatal
// (module's file and line): "Too many actor types!", "Can't create actor of unknown class type:
// %s", "Can't create instance of abstract type %s", "Not enough memory to create %s". A malformed
// class expression is no error: it matches nothing. Main thread only.
#pragma once

#include <cstdint>

class CMorvexActor;

constexpr int MAX_ACTOR_TYPES = 200;
constexpr int ACTOR_TYPE_NAME_SIZE = 40;

// A factory: a new actor of its class with its default values, or null when out of memory.
using ActorFactory = CMorvexActor* (*)();

struct SActorType {
    char name[ACTOR_TYPE_NAME_SIZE]; // class name ("CMorvexActor")
    SActorType* parent;              // null for CMorvexActor
    ActorFactory factory;            // null for an abstract class
    int32_t* versionVar;             // format version of the data being read or written
    int32_t currentVersion;          // the newest version this program writes
    uint32_t hash;                   // actorTypeHash(name)
};

// The name hash: from 0, for each letter or digit, rotate left by 7 and add its upper-case code
// times 0x20001; other characters are skipped.
uint32_t actorTypeHash(const char* name);

// Fills the record (name copied, at most 39 characters; hash computed) and appends it; returns
// it. A 201st registration is fatal.
SActorType* registerActorType(SActorType* record, const char* name, ActorFactory factory,
                              int32_t* versionVar, int32_t currentVersion, SActorType* parent);
// The first registered record whose hash equals the name's; null when none.
SActorType* findActorType(const char* name);
// The number of registered records, and record i (0 <= i < count) in registration order: the
// order of the class version list of mission files.
int actorTypeCount();
SActorType* actorTypeAt(int index);
// Drops the records registered after the first `count` (no effect when there are no more): a
// test that registered classes of its own puts the registry back as it found it.
void dropActorTypesAfter(int count);

// A new actor of the named class (fatal when unknown, abstract or out of memory).
CMorvexActor* createActor(const char* className);

// 1 when the record or one of its ancestors has the hash, else 0 (0 for a null record).
int isKindOfHash(const SActorType* record, uint32_t hash);
// 0 for a null actor, else isKindOfHash of its record.
int isActorKindOf(CMorvexActor* actor, uint32_t hash);
// The actor when isActorKindOf holds, else null: the one safe down-cast (pass the class record's
// hash).
CMorvexActor* actorCast(CMorvexActor* actor, uint32_t hash);
// 0 for a null actor, else matchesClassExpression of its record.
int isActorOfType(CMorvexActor* actor, const char* expression);

// Class expressions, evaluated strictly left to right without precedence: class names (a name
// matches its class and every class derived from it), "!" negation, "&" or "&&", "|" or "||",
// juxtaposition as OR, and parentheses. "A | B & C" is (A or B) and C; a ")" without its "("
// ends the expression. 1 when the expression gives a value above 0.
int matchesClassExpression(const SActorType* record, const char* expression);
// Both advance the cursor and return 1, 0, or -1 for a malformed text (also for nesting of
// parentheses and negations deeper than 64, which no designer writes).
int evalClassExpression(const SActorType* record, const char*& cursor);
int evalClassTerm(const SActorType* record, const char*& cursor);

// Every version variable to its class's current version (before any actor data is written).
void useCurrentTypeVersions();
// Every version variable to 1 (while a mission file is read, before its class version list).
void resetTypeVersions();
