// heroplaceholder.cpp - the hero placeholder: drawing in the editor, its stored index and the
// hero made at its place.
#include "game/heroplaceholder.h"

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/mission.h"
#include "actors/propertylist.h"
#include "foundation/gtfo.h"
#include "game/hero.h"
#include "raster/rastersettings.h"

namespace {

// createHero uses the hero type as index into this table, so the order is part of the contract
// with its callers. A new class needs an entry here and a higher HERO_TYPE_COUNT, else the range
// check refuses its number.
constexpr const char* HERO_CLASSES[HERO_TYPE_COUNT] = {
    "CGabriella", "CSvetlana", "CStranger", "CScat",   "CBaron",
    "CIcePick",   "CHaystack", "CColonel",  "CMoloch",
};

} // namespace

CMorvexActor* createCHeroPlaceholder() { return new (__FILE__, __LINE__) CHeroPlaceholder(); }

CHeroPlaceholder::CHeroPlaceholder() { drawLate = 1; }

int CHeroPlaceholder::renderTransparent() {
    CHECK_ACTOR(this);
    if (!gSit->editing || gRaster.shadowModeFlag) return 0;
    CBoundingBox3D local;
    getBoundingBox(local);
    CBoundingBox3D world;
    world.clear();
    // The placeholder may be turned, so the eight corners are moved to the world one by one and a
    // new axis-aligned box is grown around them. That box serves the visibility test only; the
    // drawing starts from the actor itself.
    for (int corner = 0; corner < 8; ++corner) {
        CVector point, moved;
        world.addPoint(localToWorld(moved, local.getCorner(point, corner)));
    }
    if (!world.isVisible()) return 0;
    drawTintedBox(255, 255, 255, 0x8000);
    return 1;
}

CBoundingBox3D& CHeroPlaceholder::getBoundingBox(CBoundingBox3D& box) {
    box.minimum = CVector(-1.0f, 0.0f, -1.0f);
    box.maximum = CVector(1.0f, 6.0f, 1.0f);
    return box;
}

SActorType* CHeroPlaceholder::getActorType() { return &gTypeCHeroPlaceholder; }

void CHeroPlaceholder::buildPropertyList(CActorPropertyList* list) {
    CMorvexActor::buildPropertyList(list);
    list->addIntRange("index", &index, 0, 3, nullptr);
}

void CHeroPlaceholder::archive() {
    CMorvexActor::archive();
    ioInt(&index, "index");
}

CHero* CHeroPlaceholder::createHero(int heroType) {
    CHECK_ACTOR(this);
    if (heroType < 0 || heroType >= HERO_TYPE_COUNT)
        GTFO("CHeroPlaceholder::createHero - invalid hero type.");
    CMorvexActor* actor = createActor(HERO_CLASSES[heroType]);
    // The class is verified before the static_cast below, which does no check of its own.
    if (!actorCast(actor, gTypeCHero.hash)) GTFO("CHeroPlaceholder::createHero - failed.");
    CHero* hero = static_cast<CHero*>(actor);
    gSit->assignDefaultName(hero);
    hero->location = location;
    hero->orient = orient;
    // Has to follow the copy of orient, since it works from the value just stored.
    hero->updateOrientation();
    return hero;
}
