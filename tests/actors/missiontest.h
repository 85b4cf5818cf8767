// missiontest.h - shared by the mission's tests, its fuzz target, its benchmark and the file
// manager's builder test: test classes that take over the records of classes not built yet (so
// that a mission file still lists the program's classes), and mission texts.
//
// CTestCrate (record CCrate): a count, a label, a reference and a rule list; its files are
// "models\crate.kfm". CTestHero (record CStranger): a hero that, while a mission with
// inventories is read, claims the actor named by gClaimName (or, with gHeroArchive, archives as
// CHero), keeping its drawn-weapon flag. CTestEnemy (record CZombie): an
// enemy with a settable death state. install() gives the three records their factories.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/mission.h"
#include "actors/rulelist.h"
#include "game/hero.h"
#include "monsters/enemy.h"
#include "skeletal/character.h"
#include "weapons/gore.h"

namespace missiontest {

// Names of the test actors destroyed, in order.
inline std::vector<std::string> gDestroyed;
// The inventory actor a test hero claims while it is read ("" none).
inline std::string gClaimName;
// Set: test heroes are made and archived as heroes (CHero::archive, the default weapon); clear:
// they archive the actor base's keys and carry nothing.
inline bool gHeroArchive = false;

class CTestCrate : public CMorvexActor {
public:
    ~CTestCrate() override { gDestroyed.push_back(name); }
    SActorType* getActorType() override { return &gTypeCCrate; }
    void archive() override {
        CMorvexActor::archive();
        if (gVersionCCrate < 2) return; // the crate's fields came with its version 2
        ioInt(&count, "count");
        ioString(label, "label");
        ioActorPointer(&target, "target");
        ioRuleList(&rules, "rules");
    }
    void addFilesToExtractList(std::FILE* list) override {
        std::fprintf(list, "models\\crate.kfm\n");
    }
    int32_t count = 0;
    char label[40] = "";
    CMorvexActor* target = nullptr;
    CRuleList rules;
};

class CTestHero : public CHero {
public:
    // Archiving as the actor base only, the hero carries nothing (its block has no inventory).
    CTestHero() {
        if (!gHeroArchive) inventory.reset();
    }
    SActorType* getActorType() override { return &gTypeCStranger; }
    void setDrawnWeapon(int drawn) override { weaponDrawn = drawn; }
    int getDrawnWeapon() override { return weaponDrawn; }
    void archive() override {
        if (gHeroArchive) {
            CHero::archive();
            return;
        }
        CMorvexActor::archive();
        if (gSit->readingInventory && !gClaimName.empty())
            gSit->getNextLoadedInventoryActor(gClaimName.c_str());
    }
    int32_t weaponDrawn = 0;
};

class CTestEnemy : public CEnemy {
public:
    SActorType* getActorType() override { return &gTypeCZombie; }
    int getDeathState() override { return deathState; }
    void addFilesToExtractList(std::FILE* list) override {
        std::fprintf(list, "models\\zombie.dfm\n");
    }
    int32_t deathState = 0;
};

inline CMorvexActor* createTestCrate() { return new (__FILE__, __LINE__) CTestCrate(); }
inline CMorvexActor* createTestHero() { return new (__FILE__, __LINE__) CTestHero(); }
inline CMorvexActor* createTestEnemy() { return new (__FILE__, __LINE__) CTestEnemy(); }

inline void install() {
    registerActorClasses();
    gTypeCCrate.factory = createTestCrate;
    gTypeCStranger.factory = createTestHero;
    gTypeCZombie.factory = createTestEnemy;
}

// A new actor of the class, named, at x in set 0, in the mission.
inline CMorvexActor* place(const char* className, const char* name, float x = 0.0f) {
    CMorvexActor* actor = createActor(className);
    std::snprintf(actor->name, sizeof actor->name, "%s", name);
    actor->location = SLocation4D{x, 0.0f, 0.0f, 0};
    gSit->addActor(actor);
    return actor;
}

// The head of a version 7 mission file up to the actor count: root "castle", the sets, and
// every class at its current version.
inline std::string head(const std::vector<std::string>& sets = {"a.set"}) {
    std::string text = "// mission version, actor version\n7,4\n// Root name of mission\ncastle\n"
                       "// setList\n" +
                       std::to_string(sets.size()) + "\n";
    for (const std::string& set : sets) text += set + "\n";
    text += "// actorTypeList\n" + std::to_string(actorTypeCount()) + "\n";
    for (int i = 0; i < actorTypeCount(); ++i)
        text += std::string(actorTypeAt(i)->name) + " " +
                std::to_string(actorTypeAt(i)->currentVersion) + "\n";
    return text;
}

// The block of a placeholder of the index, as the current version writes it.
inline std::string placeholderBlock(const char* name, int index) {
    return std::string("{ CHeroPlaceholder \"") + name +
           "\"\n\t0,0,0,0    // location\n\t0,0,0    // orient\n\t0    // wasCreated\n"
           "\t1    // createProb\n\t\"\"    // createEvent\n\t" +
           std::to_string(index) + "    // index\n} CHeroPlaceholder \"" + name + "\"\n";
}

// One blood pool and one wall splat in the blood system.
inline void fillBlood() {
    gGore->poolCount = 1;
    gGore->pools[0] = SBloodPool{1, CVector(1.5f, 0.1f, -2.0f), 0, 3, 1.25f, {384, 25, -512}};
    gGore->splatCount = 1;
    gGore->splats[0] = SBloodSplat{
        0, CVector(3, 4, 5), 1, 1, {0.5f, 1.0f, 0.0f}, 0.0f, 2, {768, 1024, 1280}, {0, 65535, 0}};
}

// Saves world\<path>: a hero placeholder "Start" and count - 1 crates "Crate<i>" with a rule
// each, every crate's reference naming the first actor or (lastTarget) the last crate.
inline void saveCrates(const char* path, int count, bool lastTarget) {
    gSit->init();
    gSit->actorsPrepared = 1;
    place("CHeroPlaceholder", "Start");
    for (int i = 1; i < count; ++i) {
        auto* crate = static_cast<CTestCrate*>(
            place("CCrate", ("Crate" + std::to_string(i)).c_str(), float(i)));
        crate->rules.insert(0, "isDead(Zombie1)", "raise(open)");
    }
    for (CMorvexActor* a = gSit->firstActor->next; a; a = a->next)
        static_cast<CTestCrate*>(a)->target = lastTarget ? gSit->lastActor : gSit->firstActor;
    gSit->save(path);
    gSit->release();
}

// An empty blood block.
inline const char* NO_GORE = "--- Gore ---\n0\n0\n";

} // namespace missiontest
