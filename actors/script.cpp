// script.cpp - the least mission script the mission calls.
#include "actors/script.h"

CScript gScript;

// STAND-IN: the script loader replaces release, load and initSection, the interpreter reset.
void CScript::release() {}
int CScript::load(const char*, int) { return 1; }
void CScript::reset() {}
void CScript::initSection() {}
// STAND-IN: the script interpreter replaces this.
void CScript::forgetActor(CMorvexActor*) {}
