// script.h - CScript, the mission script, as far as the mission reaches it: loading, releasing,
// resetting for a run, the initialisation section and the focus-changed word the mission sets
// after a set change. One object, gScript, exists for the whole program. Main thread only.
#pragma once

#include <cstdint>

class CMorvexActor;

class CScript {
public:
    // Empties the script.
    // STAND-IN: the script loader replaces this; until then there is no script to free.
    void release();
    // Loads the script file `name` (skipCheck set: the commands are not checked, as while a
    // saved game loads); 1 on success, 0 on failure.
    // STAND-IN: the script loader replaces this; until then every mission has no script (1).
    int load(const char* name, int skipCheck);
    // Readies the script for a fresh run.
    // STAND-IN: the script interpreter's reset replaces this; until then it does nothing.
    void reset();
    // Runs the initialisation section.
    // STAND-IN: the script loader's sections replace this; until then there is none to run.
    void initSection();
    // Forgets the actor as a speaker of the running script (its talk time ran out).
    // STAND-IN: the script interpreter replaces this; until then no line is spoken to forget.
    void forgetActor(CMorvexActor* actor);

    // 0 nothing new; 1 the script changed the focus actor; 2 the mission changed the set.
    int32_t focusChanged = 0;
    // The actor the script's commands act on (null: none).
    // STAND-IN: the script interpreter keeps its focus actor; until then there is none.
    CMorvexActor* focusActor = nullptr;
};

extern CScript gScript;
