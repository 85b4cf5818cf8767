// actorclasses.cpp - the records and version variables of the program's actor classes and their
// registration from the ordered table.
#include "actors/actorclasses.h"

#include <cstring>

#include "foundation/gtfo.h"

#define GRIM_DEFINE_ACTOR_CLASS(name, parent, version, creation)                                   \
    SActorType gType##name = {};                                                                   \
    int32_t gVersion##name = version;
GRIM_ACTOR_CLASSES(GRIM_DEFINE_ACTOR_CLASS)
#undef GRIM_DEFINE_ACTOR_CLASS

// The factories of the built classes, each defined by its class's module.
#define GRIM_DECLARE_FACTORY_abstract(name)
#define GRIM_DECLARE_FACTORY_forward(name)
#define GRIM_DECLARE_FACTORY_built(name) CMorvexActor* create##name();
#define GRIM_DECLARE_FACTORY(name, parent, version, creation) GRIM_DECLARE_FACTORY_##creation(name)
GRIM_ACTOR_CLASSES(GRIM_DECLARE_FACTORY)
#undef GRIM_DECLARE_FACTORY

namespace {

// The factory of a class whose module is not built yet.
// STAND-IN: each actor class's module replaces its forward factory (its row becomes "built").
template <SActorType* RECORD>
CMorvexActor* notBuiltYet() {
    GTFO("Can't create actor of class %s: it is not built yet", RECORD->name);
}

struct SClassRow {
    SActorType* record;
    const char* name;
    const char* parent; // "none" for the root
    ActorFactory factory;
    int32_t* versionVar;
    int32_t currentVersion;
    int built; // the row's creation is "built"
};

#define GRIM_FACTORY_abstract(name) nullptr
#define GRIM_FACTORY_forward(name) &notBuiltYet<&gType##name>
#define GRIM_FACTORY_built(name) &create##name
#define GRIM_BUILT_abstract 0
#define GRIM_BUILT_forward 0
#define GRIM_BUILT_built 1
#define GRIM_CLASS_ROW(name, parent, version, creation)                                            \
    {&gType##name, #name, #parent, GRIM_FACTORY_##creation(name), &gVersion##name, version,        \
     GRIM_BUILT_##creation},
const SClassRow CLASS_ROWS[] = {GRIM_ACTOR_CLASSES(GRIM_CLASS_ROW)};
#undef GRIM_CLASS_ROW
#undef GRIM_BUILT_abstract
#undef GRIM_BUILT_forward
#undef GRIM_BUILT_built

bool sRegistered = false;

// Before the program's entry, as the registry's contract asks.
[[maybe_unused]] const bool sRegisteredAtStart = (registerActorClasses(), true);

} // namespace

const int ACTOR_CLASS_COUNT = int(sizeof CLASS_ROWS / sizeof CLASS_ROWS[0]);

int isActorClassBuilt(const char* name) {
    if (!name) return 0;
    for (const SClassRow& row : CLASS_ROWS)
        if (std::strcmp(row.name, name) == 0) return row.built;
    return 0;
}

void registerActorClasses() {
    if (sRegistered) {
        return;
    }
    sRegistered = true;
    for (const SClassRow& row : CLASS_ROWS) {
        SActorType* parent = nullptr;
        if (std::strcmp(row.parent, "none") != 0) {
            parent = findActorType(row.parent);
        }
        registerActorType(row.record, row.name, row.factory, row.versionVar, row.currentVersion,
                          parent);
    }
}
