// herotable.cpp - the hero table's storage.
#include "game/herotable.h"

#include "actors/actor.h"

int32_t gHeroCount = 0;
CMorvexActor* gHeros[MAX_HEROS] = {};
int32_t gLocalHeroIndex = -1;
CMorvexActor* gLocalHero = nullptr;

// STAND-IN: the game loop's hero services replace this.
bool isHeroNear(const CVector& point, float distance) {
    for (int i = 0; i < gHeroCount; ++i) {
        if (gHeros[i] != nullptr && distanceBetween(gHeros[i]->position(), point) < distance)
            return true;
    }
    return false;
}
