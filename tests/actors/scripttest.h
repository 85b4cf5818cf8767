// scripttest.h - shared by the script's tests, its fuzz targets and its benchmark: a mission with
// a local hero ("hero", class CStranger) and a character "bob" whose death state and model parts
// the test sets, one set camera "cam1", and scripts written to world\ and loaded.
#pragma once

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "actors/eventlist.h"
#include "actors/mission.h"
#include "actors/script.h"
#include "foundation/strutil.h"
#include "game/game.h"
#include "game/herotable.h"
#include "game/netgame.h"
#include "scene/camera.h"
#include "sets/set.h"
#include "sets/setcamera.h"
#include "tests/actors/missiontest.h"
#include "tests/support/testhome.h"

namespace scripttest {

// A character whose model has the parts the test names.
class CBob : public missiontest::CTestEnemy {
public:
    int findModelPart(const char* name) override {
        for (size_t i = 0; i < parts.size(); ++i)
            if (equalFolded(parts[i].c_str(), name)) return static_cast<int>(i);
        return -1;
    }
    int getModelPartCount() override { return static_cast<int>(parts.size()); }
    const char* getModelPartName(int part) override {
        return part >= 0 && part < getModelPartCount() ? parts[static_cast<size_t>(part)].c_str()
                                                       : "";
    }
    void setFollowTarget(CMorvexActor* destination, float walk, float run) override {
        ++walkCalls;
        walkTarget = destination;
        walkDistance = walk;
        runDistance = run;
    }
    std::vector<std::string> parts;
    int walkCalls = 0;
    CMorvexActor* walkTarget = nullptr;
    float walkDistance = -1.0f, runDistance = -1.0f;
};

// The mission of the script's tests (members are not owned by the mission: init() lets go).
class CScriptWorld {
public:
    CScriptWorld() {
        // The set's camera as a fresh process has it, never sized (as setscene::resetSetCamera
        // does): a camera command draws through it.
        gSetCamera.~CMorvexCamera();
        new (&gSetCamera) CMorvexCamera();
        missiontest::install();
        gSit->init();
        gEventList.init();
        gNetGame.role = 0;
        gScript.release();
        gScript.reset();
        gSet.cameraCount = 1;
        copyString(gSet.cameras[0].name, SET_NAME_SIZE, "cam1");
        gSet.characters.count = 0;
        gSet.actors.count = 0;
        gSet.lightCount = 0;
        name(hero, "hero");
        name(bob, "bob");
        name(joe, "joe");
        gSet.characters.add(&bob);
        gSet.characters.add(&joe);
        gHeroCount = 1;
        gHeros[0] = &hero;
        gLocalHeroIndex = 0;
        gLocalHero = &hero;
        gGame->slamDT(0.2f);
        gGame->letterboxMode = 0;
        gGame->allowDamageFlag = 1;
        gGame->missionEndKind = 0;
        gGame->timeFactor = 1.0f;
    }
    ~CScriptWorld() {
        gScript.release();
        gScript.reset();
        gScript.whoIsSpeaking = nullptr;
        gScript.focusActor = nullptr;
        gSit->init();
        gEventList.init();
        gSet.characters.count = 0;
        gSet.actors.count = 0;
        // Every list of the set lets go of the world's actors, which die with it.
        for (SActorList* list : {&gSet.enemies, &gSet.targets, &gSet.wayPoints,
                                 &gSet.collisionList, &gSet.selfDrawn})
            list->clear();
        gSet.dispList.clear();
        gSet.cameraCount = 0;
        gHeroCount = 0;
        gHeros[0] = nullptr;
        gLocalHeroIndex = -1;
        gLocalHero = nullptr;
        gNetGame.role = 0;
    }
    CScriptWorld(const CScriptWorld&) = delete;
    CScriptWorld& operator=(const CScriptWorld&) = delete;

    // Writes world\<file> and loads it without the syntax check; the load's result.
    static int load(const std::string& text, const char* file = "t.scr") {
        testhome::writeFile(std::string("world/") + file, text);
        return gScript.load(file, 1);
    }

    missiontest::CTestHero hero;
    CBob bob, joe;

private:
    static void name(CMorvexActor& actor, const char* text) {
        copyString(actor.name, sizeof actor.name, text);
        gSit->addActor(&actor);
    }
};

} // namespace scripttest
