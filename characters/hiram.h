// hiram.h - CHiram, the character of one death scene: when his condition comes true he plays his
// death (motion state 1) once and breaks the glass pane "GlassHiram"; his motion's event 666
// removes him at the end of the step. He never walks, falls or follows.
//
// Stored form: the non-player character's only; his condition is not saved, so a loaded Hiram
// waits for "killHiram" whatever the editor set. Main thread only.
#pragma once

#include "characters/npc.h"

constexpr int HIRAM_EVENT_SIZE = 100;
constexpr int32_t HIRAM_STATE_DEATH = 1;
constexpr int32_t HIRAM_EVENT_GONE = 666;

class CHiram : public CNPC {
public:
    // The model "hiram.dfm", the condition "killHiram".
    CHiram();
    // The non-player character's set-up; gestures over the whole body from bone 0.
    void setup() override;
    void process() override;
    SActorType* getActorType() override;
    // The non-player character's sheet, then "deathEvent".
    void buildPropertyList(CActorPropertyList* list) override;
    // Adds nothing.
    void addFilesToExtractList(std::FILE* list) override;
    ~CHiram() override;

    char deathEvent[HIRAM_EVENT_SIZE];
};
