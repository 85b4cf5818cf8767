// weapontest.h - what the weapon tests share: small keyframed models written into the program
// folder with CKeyFramedModel::saveText, a taker of a chosen class, a test character that
// records the damage it is handed, the sounds the actors start (through the sound's play test
// hook) and the console log's text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "actors/actorclasses.h"
#include "foundation/console.h"
#include "scene/models/keyframedmanager.h"
#include "scene/models/keyframedmodel.h"
#include "skeletal/damage.h"
#include "sound/sound.h"
#include "tests/sets/querytest.h"
#include "tests/support/testhome.h"

namespace weapontest {

// models\<name>: a box from (-half, 0, -half) to (half, height, half) in every one of `frames`
// frames, the top growing by one unit per frame, without polygons.
inline void writeBoxModel(const std::string& name, int frames = 1, float half = 0.5f,
                          float height = 1.0f) {
    testhome::writeFile("models/" + name, ""); // makes the folder
    CKeyFramedModel m;
    m.allocate(8, 0, 0, 1, frames);
    m.parts[0].vertexCount = 8;
    for (int f = 0; f < frames; ++f)
        for (int v = 0; v < 8; ++v) {
            int32_t* p = m.positions + (f * 8 + v) * 3;
            p[0] = int32_t((v & 1 ? half : -half) * 256.0f);
            p[1] = int32_t((v & 2 ? height + float(f) : 0.0f) * 256.0f);
            p[2] = int32_t((v & 4 ? half : -half) * 256.0f);
        }
    m.computeBounds();
    m.saveText(("models\\" + name).c_str());
}

// Every model the weapon tests bind, and a fresh model manager to load them.
inline void writeItemModels() {
    freeAllKeyFramedModels();
    for (const char* name :
         {"bullet.kfm", "gatbullet.kfm", "holybullet.kfm", "woodbullet.kfm", "silverbullet.kfm",
          "goldbullet.kfm", "lithiumbullet.kfm", "mercurybullet.kfm", "shell.kfm", "stake.kfm",
          "holystake.kfm", "dynamitebundle.kfm", "tommybullet.kfm", "fgunammo.kfm", "eleshell.kfm",
          "question.kfm", "gasmask.kfm", "gat.kfm"})
        writeBoxModel(name);
    writeBoxModel("ammobag.kfm", 5);
}

// An actor that answers as a class of the table (the pick-up queries ask only its class).
class CTaker : public CMorvexActor {
public:
    explicit CTaker(SActorType* type) : mType(type) {}
    SActorType* getActorType() override { return mType; }

private:
    SActorType* mType;
};

// A character 2 x 3 x 2 (under the hostage's record unless told) that records the damage records
// it is handed, friendly and moving as told.
class CVictim : public querytest::CShapeActor {
public:
    CVictim() { localBox = CBoundingBox3D{CVector(-1, 0, -1), CVector(1, 3, 1)}; }
    void takeDamage(SDamageInfo& damage) override { records.push_back(damage); }
    int isFriendly() override { return friendly; }
    int isMoving() override { return moving; }
    std::vector<SDamageInfo> records;
    int friendly = 0;
    int moving = 0;
};

// The sounds started through the sound's playAt while a CHeardSounds lives.
struct SPlayed {
    std::string name;
    CVector position;
};
inline std::vector<SPlayed>& played() {
    static std::vector<SPlayed> list;
    return list;
}
inline SfxHandle hearPlayAt(const void*, const char* sound, const CVector& position) {
    played().push_back({sound, position});
    return 0;
}
class CHeardSounds {
public:
    CHeardSounds() {
        played().clear();
        setSoundPlayAtTestHook(hearPlayAt);
    }
    ~CHeardSounds() {
        setSoundPlayAtTestHook(nullptr);
        played().clear();
    }
    CHeardSounds(const CHeardSounds&) = delete;
    CHeardSounds& operator=(const CHeardSounds&) = delete;
};

// Console logging to console.txt from an empty log while a CConsoleLogged lives.
class CConsoleLogged {
public:
    CConsoleLogged() : mWas(gConsole->logFlag) {
        consoleOpenLog(gConsole);
        gConsole->logFlag = 1;
    }
    ~CConsoleLogged() { gConsole->logFlag = mWas; }
    CConsoleLogged(const CConsoleLogged&) = delete;
    CConsoleLogged& operator=(const CConsoleLogged&) = delete;
    std::string text() const {
        return testhome::exists("console.txt") ? testhome::readFile("console.txt") : "";
    }

private:
    int32_t mWas;
};

} // namespace weapontest
