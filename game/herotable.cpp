// herotable.cpp - the hero table's storage.
#include "game/herotable.h"

int32_t gHeroCount = 0;
CMorvexActor* gHeros[MAX_HEROS] = {};
int32_t gLocalHeroIndex = -1;
CMorvexActor* gLocalHero = nullptr;
