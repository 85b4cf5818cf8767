// emitter_fuzz.cpp - fuzz target of the emitter's and the gun turret's stored blocks: an input
// whose first line opens a "CTurret" block is read as a turret, any other as an emitter. A block
// that loads saves, loads again and saves again to the same text; a refused one stops with its
// report (the end of that input).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/mission.h"
#include "foundation/strutil.h"
#include "platform/headless.h"
#include "tests/fuzz/actorblockio.h"
#include "tests/fuzz/fuzzsupport.h"
#include "weapons/emitter.h"
#include "weapons/turret.h"

namespace {

using actorblockio::pressEnter;
using actorblockio::roundTrip;

// A laser emitter with its colour, kind, conditions and sound, saved.
std::string laserBlock() {
    CEmitter laser;
    copyString(laser.name, sizeof laser.name, "laser1");
    laser.emitterType = EMITTER_LASER;
    laser.emitterSize = CVector(2.0f, 0.5f, 1.5f);
    copyString(laser.eventOn, sizeof laser.eventOn, "power");
    copyString(laser.eventOff, sizeof laser.eventOff, "!power | broken");
    laser.laserG = 128;
    laser.laserType = 3;
    laser.maxEmitTime = 2.5f;
    laser.periodicFlag = 1;
    laser.maxWaitTime = 1.0f;
    copyString(laser.wavName, sizeof laser.wavName, "hum.wav");
    laser.sfxType = EMITTER_SFX_NORMAL;
    return widgettest::saveText(laser);
}

std::string rockBlock() {
    CEmitter rocks;
    copyString(rocks.name, sizeof rocks.name, "rocks1");
    rocks.emitterType = EMITTER_ROCK;
    rocks.rockModel.setModelName("pebble.kfm");
    rocks.rockSpeed = 35.0f;
    return widgettest::saveText(rocks);
}

std::string turretBlock() {
    CTurret turret;
    copyString(turret.name, sizeof turret.name, "gun1");
    turret.homeOrient = CVector(0.1f, 1.5f, 0.0f);
    turret.state = TURRET_PATROL;
    copyString(turret.activateEvent, sizeof turret.activateEvent, "alarm");
    turret.timer = 2.0f;
    copyString(turret.allowedVictimTypes, sizeof turret.allowedVictimTypes, "CHero | CEnemy");
    turret.canManualAim = 1;
    return widgettest::saveText(turret);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CToolkit::prepare();
    registerActorClasses();
    const std::string input(reinterpret_cast<const char*>(data), size);
    fuzz::putFile("case.txt", input);
    const bool turret = input.rfind("{ CTurret", 0) == 0;
    fuzz::runInput(
        [turret] {
            plat::headless::reset();
            plat::headless::setFrameHook(pressEnter, nullptr);
            fuzz::CToolkit toolkit;
            gSit->init();
            useCurrentTypeVersions();
            if (turret)
                roundTrip<CTurret>();
            else
                roundTrip<CEmitter>();
            gSit->init();
        },
        actorblockio::releaseAfterStop);
    return 0;
}

std::vector<std::string> fuzzSeeds() { return {laserBlock(), rockBlock(), turretBlock()}; }
