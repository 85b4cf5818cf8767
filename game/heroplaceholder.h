// heroplaceholder.h - CHeroPlaceholder, the marker a level designer places where hero number
// `index` starts; the mission replaces it by the hero of the player's chosen class. Drawn as a
// translucent box in the late pass, only while the mission editor runs. Main thread only.
#pragma once

#include <cstdint>

#include "actors/actor.h"

class CHero;

constexpr int HERO_TYPE_COUNT = 9;

class CHeroPlaceholder : public CMorvexActor {
public:
    // The actor base, drawn late, index 0.
    CHeroPlaceholder();

    // While editing and not in the shadow pass: the box in white at alpha 128 of 255 when it
    // is on screen; 1 when drawn.
    int renderTransparent() override;
    // (-1, 0, -1) to (1, 6, 1).
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override;
    SActorType* getActorType() override;
    // The base's properties, then "index" (0 to 3).
    void buildPropertyList(CActorPropertyList* list) override;
    // The base's keys, then "index".
    void archive() override;

    // A new hero of the type (0 CGabriella, 1 CSvetlana, 2 CStranger, 3 CScat, 4 CBaron,
    // 5 CIcePick, 6 CHaystack, 7 CColonel, 8 CMoloch) with a unique name at the placeholder's
    // place, set and orientation; not yet in the mission. Fatal "CHeroPlaceholder::createHero -
    // invalid hero type." for another type, "CHeroPlaceholder::createHero - failed." when the
    // class made is no hero.
    CHero* createHero(int heroType);

    int32_t index = 0; // the hero slot, 0..3
};

// The class's factory: a new placeholder, or null when out of memory.
CMorvexActor* createCHeroPlaceholder();
