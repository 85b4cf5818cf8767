// widget.h - shared by the actor text format's tests, its fuzz target and its benchmark: CWidget,
// a test actor class that stores one value of every kind of the text format, and blocks saved
// to and loaded from text.
#pragma once

#include <cstdio>
#include <string>

#include "actors/actor.h"
#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/actortype.h"
#include "actors/rigidbox.h"
#include "actors/rulelist.h"
#include "scene/models/keyframedinstance.h"
#include "skeletal/cloth.h"
#include "skeletal/deformable.h"
#include "tests/actors/testclass.h"
#include "tests/skeletal/skeletal_testutil.h"
#include "tests/support/textdamage.h"

namespace widgettest {

inline int32_t gVersionCWidget = 1;
inline SActorType gTypeCWidget;

// The class record, registered on use (abstract: tests make widgets themselves).
inline SActorType* widgetType() {
    static int place = -1;
    return actortest::registeredTestClass(gTypeCWidget, place, "CWidget", &gVersionCWidget);
}

class CWidget : public CMorvexActor {
public:
    CWidget() {
        skeltest::fillControllerList(motions);
        body.setMotionList(&motions);
        body.setModelName("zombie.dfm");
        body.partVisible[3] = 0;
        body.partTextureSet[4] = 2;
        model.setModelName("crate.kfm");
        cloths.add("cape.cth");
        rules.insert(0, "hasKey", "openDoor");
    }
    SActorType* getActorType() override { return widgetType(); }
    void archive() override {
        CMorvexActor::archive();
        ioFloat(&ratio, "ratio");
        ioFloat(&tiny, "tiny");
        ioInt(&count, "count");
        ioVector(&offset, "offset");
        ioQuaternion(&turn, "turn");
        ioString(label, "label");
        ioString(empty, "empty");
        ioLocalizedString(greeting, "greeting");
        ioModelInstanceName(&model, "model");
        ioDeformableModelName(&body, "body");
        ioActorPointer(&target, "target");
        ioActorPointer(&marker, "marker");
        ioActorPointer(&partner, "partner");
        ioMotionState(&body, "motion state");
        ioSimBoxState(&box, "box");
        ioPartStatus(&body, "partStatus");
        ioClothList(&cloths, "clothList");
        ioRuleList(&rules, "rules");
    }

    float ratio = 0.5f;
    float tiny = 1e-07f;
    int32_t count = -7;
    CVector offset = CVector(1.5f, -2.0f, 3.25f);
    CQuat turn = {1.0f, 0.0f, 0.5f, 0.0f};
    char label[40] = "hello world";
    char empty[20] = "";
    char greeting[60] = "Welcome";
    CKeyFramedModelInstance model;
    CMotionList motions;
    CDeformableModelInstance body;
    CBox box;
    CClothList cloths;
    CRuleList rules;
    CMorvexActor* target = nullptr;
    CMorvexActor* marker = reinterpret_cast<CMorvexActor*>(uintptr_t(0xFF000001u));
    CMorvexActor* partner = nullptr;
};

// The text of a stream from its start.
inline std::string streamText(std::FILE* stream) {
    std::string text;
    std::rewind(stream);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0) text.append(buffer, n);
    return text;
}

// The actor's block as saved.
inline std::string saveText(CMorvexActor& actor) {
    std::FILE* stream = std::tmpfile();
    actor.save(stream);
    std::string text = streamText(stream);
    std::fclose(stream);
    return text;
}

// Loads the actor from the text's first block.
inline void loadText(CMorvexActor& actor, const std::string& text) {
    std::FILE* stream = textdamage::streamOf(text);
    actor.load(stream);
    std::fclose(stream);
}

} // namespace widgettest
