// monster_fuzz.cpp - fuzz target of the monsters' stored properties: each input is one block of a
// monster class, read as character_fuzz reads the character's, with an actor "lamp" in the
// mission for references to find. An input may start with the line "<enemy version> <class
// version>" (one or two digits each: the monster base's 1 to 10, the class's 1 to its current
// version) to be read at those versions. A block that loads saves, loads again and saves again to
// the same text; a refused one stops with its report (the end of that input).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "monsters/armour.h"
#include "monsters/bat.h"
#include "monsters/batcreature.h"
#include "monsters/batman.h"
#include "monsters/biggs.h"
#include "monsters/beast.h"
#include "monsters/boneguy.h"
#include "monsters/bride.h"
#include "monsters/bugs.h"
#include "monsters/draculabride.h"
#include "monsters/drone.h"
#include "monsters/ghoul.h"
#include "monsters/imp.h"
#include "monsters/larva.h"
#include "monsters/mimic.h"
#include "monsters/mobster.h"
#include "monsters/sentinel.h"
#include "monsters/tentacle.h"
#include "monsters/smiley.h"
#include "monsters/tvbat.h"
#include "monsters/vampireboss.h"
#include "monsters/werewolf.h"
#include "monsters/gargoyle.h"
#include "monsters/hotmorvex.h"
#include "monsters/succubus.h"
#include "monsters/zombie.h"
#include "monsters/zombiecow.h"
#include "monsters/zombiedog.h"
#include "platform/headless.h"
#include "tests/fuzz/actorblockio.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/skeletal/charactertest.h"

namespace {

using actorblockio::pressEnter;
using actorblockio::roundTrip;
using actorblockio::withCrlf;
using chartest::CTestItem;

// The class named on the block's first line "{ <class> ...", or "".
std::string blockClass(const std::string& block) {
    const size_t open = block.find("{ ");
    if (open == std::string::npos) return "";
    const size_t end = block.find_first_of(" \t\r\n", open + 2);
    if (end == std::string::npos) return "";
    return block.substr(open + 2, end - open - 2);
}

// A number of one or two digits at text[at], advancing at; -1 for none.
int smallNumber(const std::string& text, size_t& at) {
    int value = -1;
    for (int digits = 0; digits < 2 && at < text.size() && text[at] >= '0' && text[at] <= '9';
         ++digits, ++at)
        value = (value < 0 ? 0 : value * 10) + (text[at] - '0');
    return value;
}

// The round trip of a block of the class, false for a class that is no monster here.
bool roundTripOf(const std::string& className) {
    if (className == "CZombieCow")
        roundTrip<CZombieCow>();
    else if (className == "CZombieDog")
        roundTrip<CZombieDog>();
    else if (className == "CDrone")
        roundTrip<CDrone>();
    else if (className == "CArmour")
        roundTrip<CArmour>();
    else if (className == "CBeast")
        roundTrip<CBeast>();
    else if (className == "CBoneGuy")
        roundTrip<CBoneGuy>();
    else if (className == "CGhoul")
        roundTrip<CGhoul>();
    else if (className == "CImp")
        roundTrip<CImp>();
    else if (className == "CSmiley")
        roundTrip<CSmiley>();
    else if (className == "CLarva")
        roundTrip<CLarva>();
    else if (className == "CBugs")
        roundTrip<CBugs>();
    else if (className == "CBride")
        roundTrip<CBride>();
    else if (className == "CGargoyle")
        roundTrip<CGargoyle>();
    else if (className == "CBat")
        roundTrip<CBat>();
    else if (className == "CTVBat")
        roundTrip<CTVBat>();
    else if (className == "CHotMorvex")
        roundTrip<CHotMorvex>();
    else if (className == "CBiggs")
        roundTrip<CBiggs>();
    else if (className == "CSuccubus")
        roundTrip<CSuccubus>();
    else if (className == "CMimic")
        roundTrip<CMimic>();
    else if (className == "CVampireBoss")
        roundTrip<CVampireBoss>();
    else if (className == "CZombie")
        roundTrip<CZombie>();
    else if (className == "CMobster")
        roundTrip<CMobster>();
    else if (className == "CSentinel")
        roundTrip<CSentinel>();
    else if (className == "CTentacle")
        roundTrip<CTentacle>();
    else if (className == "CBatman")
        roundTrip<CBatman>();
    else if (className == "CBatCreature")
        roundTrip<CBatCreature>();
    else if (className == "CWerewolf")
        roundTrip<CWerewolf>();
    else if (className == "CDraculaBride")
        roundTrip<CDraculaBride>();
    else
        return false;
    return true;
}

// The version variable of the class (null for another class). The scenery bat, a plain actor,
// rides along with the monsters.
int32_t* classVersion(const std::string& className) {
    SActorType* type = findActorType(className.c_str());
    const bool monster = type && (type->parent == &gTypeCEnemy || type == &gTypeCBat);
    return monster ? type->versionVar : nullptr;
}

// A saved monster of the class with some of every stored value, the lamp as its victim.
template <typename T>
std::string seedOf(const char* name, CMorvexActor* lamp) {
    T monster;
    copyString(monster.name, sizeof monster.name, name);
    copyString(monster.modelInstance.pendingMotionName, MOTION_NAME_SIZE, "stand");
    monster.guardDistance = 30.0f;
    monster.scriptVictim = ENEMY_VICTIM_DISABLED;
    monster.victim = lamp;
    copyString(monster.patrolNamePattern, sizeof monster.patrolNamePattern, "post*");
    return chartest::blockOf(monster);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CToolkit::prepare();
    registerActorClasses();
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    int enemyVersion = gTypeCEnemy.currentVersion, ownVersion = -1;
    if (!input.empty() && input[0] >= '0' && input[0] <= '9') {
        enemyVersion = smallNumber(input, at);
        if (at >= input.size() || input[at] != ' ') return 0;
        ++at;
        ownVersion = smallNumber(input, at);
        if (at >= input.size() || input[at] != '\n') return 0;
        ++at;
    }
    const std::string block = input.substr(at);
    const std::string className = blockClass(block);
    int32_t* versionVar = classVersion(className);
    if (!versionVar) return 0;
    const SActorType* type = findActorType(className.c_str());
    if (enemyVersion < 1 || enemyVersion > gTypeCEnemy.currentVersion) return 0;
    if (ownVersion == -1) ownVersion = type->currentVersion;
    if (ownVersion < 1 || ownVersion > type->currentVersion) return 0;
    fuzz::putFile("case.txt", block);
    fuzz::runInput(
        [&] {
            plat::headless::reset();
            plat::headless::setFrameHook(pressEnter, nullptr);
            fuzz::CToolkit toolkit;
            gSit->init();
            CTestItem lamp;
            copyString(lamp.name, sizeof lamp.name, "lamp");
            gSit->addActor(&lamp);
            useCurrentTypeVersions();
            gVersionCEnemy = enemyVersion;
            *versionVar = ownVersion;
            roundTripOf(className);
            gSit->init();
        },
        actorblockio::releaseAfterStop);
    return 0;
}

// A block of every monster class and of the scenery bat, a skeleton in pieces, and CRLF copies
// of two.
std::vector<std::string> fuzzSeeds() {
    registerActorClasses();
    gSit->init();
    CTestItem lamp;
    copyString(lamp.name, sizeof lamp.name, "lamp");
    gSit->addActor(&lamp);
    std::vector<std::string> seeds = {
        seedOf<CZombieCow>("cow1", &lamp),     seedOf<CZombieDog>("dog1", &lamp),
        seedOf<CDrone>("drone1", &lamp),       seedOf<CArmour>("armour1", &lamp),
        seedOf<CBeast>("beast1", &lamp),       seedOf<CBoneGuy>("bones1", &lamp),
        seedOf<CGhoul>("ghoul1", &lamp),       seedOf<CImp>("imp1", &lamp),
        seedOf<CSmiley>("smiley1", &lamp),     seedOf<CLarva>("larva1", &lamp),
        seedOf<CBugs>("bugs1", &lamp),         seedOf<CBride>("bride1", &lamp),
        seedOf<CGargoyle>("gargoyle1", &lamp), seedOf<CHotMorvex>("morvex1", &lamp),
        seedOf<CBiggs>("biggs1", &lamp),       seedOf<CSuccubus>("succubus1", &lamp),
        seedOf<CZombie>("zombie1", &lamp),     seedOf<CMobster>("mobster1", &lamp),
        seedOf<CSentinel>("statue1", &lamp),   seedOf<CTentacle>("tentacle1", &lamp),
        seedOf<CBatman>("batman1", &lamp),     seedOf<CBatCreature>("creature1", &lamp),
        seedOf<CWerewolf>("wolf1", &lamp),     seedOf<CDraculaBride>("flyingbride1", &lamp),
    };
    {
        CBat bat;
        copyString(bat.name, sizeof bat.name, "bat1");
        copyString(bat.periodicSound, sizeof bat.periodicSound, "bat-squeak.wav");
        seeds.push_back(chartest::blockOf(bat));
    }
    {
        CTVBat caged;
        copyString(caged.name, sizeof caged.name, "cagedbat1");
        copyString(caged.periodicSound, sizeof caged.periodicSound, "bat-squeak.wav");
        caged.followOrders = 1;
        caged.victim = &lamp;
        seeds.push_back(chartest::blockOf(caged));
    }
    {
        CVampireBoss boss;
        copyString(boss.name, sizeof boss.name, "boss1");
        copyString(boss.modelInstance.pendingMotionName, MOTION_NAME_SIZE, "stand");
        copyString(boss.batModel.pendingMotionName, MOTION_NAME_SIZE, "flight");
        for (CMorvexActor*& point : boss.wayPoint) point = &lamp;
        boss.form = 2;
        boss.morphT = 0.5f;
        seeds.push_back(chartest::blockOf(boss));
    }
    {
        CMimic mimic;
        copyString(mimic.name, sizeof mimic.name, "mimic1");
        copyString(mimic.modelInstance.pendingMotionName, MOTION_NAME_SIZE, "stand");
        copyString(mimic.mirrorCondition, sizeof mimic.mirrorCondition, "inMirror");
        copyString(mimic.attackCondition, sizeof mimic.attackCondition, "armMimic");
        mimic.attackMode = 1;
        mimic.mirrorPlaneActor = &lamp;
        seeds.push_back(chartest::blockOf(mimic));
    }
    {
        CBoneGuy apart;
        copyString(apart.name, sizeof apart.name, "bones2");
        copyString(apart.modelInstance.pendingMotionName, MOTION_NAME_SIZE, "stand");
        apart.blownUp = 1;
        apart.boxCount = 2;
        apart.boxes[0].part = &lamp;
        apart.boxes[1].pos = CVector(1, 2, 3);
        seeds.push_back(chartest::blockOf(apart));
    }
    seeds.push_back(withCrlf(seeds[0]));
    seeds.push_back(withCrlf(seeds[5]));
    gSit->init();
    return seeds;
}
