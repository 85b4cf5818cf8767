// glass.h - what conditions read of a glass pane (an actor of class CGlass): its broken flag.
#pragma once

class CMorvexActor;

// STAND-IN: the glass class's broken flag replaces this (until then: not broken).
bool glassIsBroken(CMorvexActor* glass);
