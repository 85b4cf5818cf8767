// propworld.cpp - the props' test world: the fixtures' files, the recording character and the
// fixture's set-up, placing, stepping and block round trips.
#include "tests/support/propworld.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/actortype.h"
#include "actors/eventlist.h"
#include "actors/mission.h"
#include "actors/simrandom.h"
#include "foundation/crandom.h"
#include "foundation/debugmem.h"
#include "foundation/frametime.h"
#include "foundation/strutil.h"
#include "scene/filter.h"
#include "scene/models/keyframedmanager.h"
#include "sets/set.h"
#include "sound/sound.h"
#include "tests/actors/missiontest.h"
#include "tests/actors/widget.h"
#include "tests/sets/querytest.h"
#include "tests/support/testhome.h"

namespace propworld {

// Sets up a small world around the actors under test and records what they do to it. SetUp writes
// the generated files before it resets the globals, and installs the sound hook last, so recording
// starts from an empty list. Actors made by place, placeCharacter and loadBlock go into mOwned,
// which TearDown walks to unlink and destroy them. The set's derived lists are rebuilt from
// gSet.actors, so code that changes that list must call rebuildLists before anything queries the
// set.
std::vector<SEffectStart> gEffectStarts;

namespace {

// The handle comes from the size before the push, so the first start after a clear gets 1 and 0 is
// never given out.
SfxHandle recordPlayAt(const void*, const char* sound, const CVector& position) {
    SEffectStart start;
    start.name = sound;
    start.position = position;
    start.handle = uint32_t(gEffectStarts.size() + 1);
    gEffectStarts.push_back(start);
    return start.handle;
}

constexpr int TEXTURE_SIDE = 32;
constexpr int FILTER_SIDE = 64;
// 256 x 65536 = 16777216: a full texture spans 256 units whatever its side in texels, here 32.
constexpr int TEXELS_ACROSS = 256 * 65536; // u and v of a whole texture, 16.16

// Model units to 1/256 steps: 0.5 gives 128 and 0.4 gives 102 (from 102.4). lround rounds halves
// away from zero, so -h and h stay mirror images.
int fixed(float v) { return int(std::lround(v * 256.0f)); }

// Records one harm.
SHarm harmOf(SHarm::EKind kind, const SDamageInfo& damage) {
    // The damage is copied, so a record keeps the values as offered even if the caller changes its
    // struct afterwards.
    SHarm harm{};
    harm.kind = kind;
    harm.damage = damage;
    return harm;
}

} // namespace

const std::vector<SKfmFixture> gFixtures = {
    {"question.kfm", 1, false, 0.5f},  {"frames2.kfm", 2, false, 0.5f},
    {"frames10.kfm", 10, false, 0.5f}, {"solid.kfm", 1, true, 0.5f},
    {"flashlit.kfm", 1, false, 0.25f}, {"lantern.kfm", 1, false, 0.4f},
};

std::string kfmText(const SKfmFixture& f) {
    // Corners 0..3 at the bottom, 4..7 on top; faces outward.
    static const int FACES[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                    {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    std::string t = "// .KFM version\n8\n";
    t += "// vertexCount,polyCount,textureCount,partCount,frameCount\n";
    // These counts must match the lists written below: 8 vertex lines for each frame, 6 polygon
    // lines, one texture name and one part.
    t += "8,6,1,1," + std::to_string(f.frames) + "\n";
    t += std::string("// useCollisionListFlag\n") + (f.collision ? "1" : "0") + "\n";
    t += "// transparentPixelFlag\n0\n// disableBackfaceCulling\n0\n// envMapListFlag\n0\n";
    t += "// vertex list: x,y,z\n";
    char line[160];
    for (int frame = 0; frame < f.frames; ++frame) {
        // For half = 0.5, frame 1 has h = 0.625, so its corners lie at -160 and 160 and its top at
        // 320; frame 9 of frames10.kfm reaches h = 1.625.
        const float h = f.half * (1.0f + float(frame) / 4.0f);
        const float xs[4] = {-h, h, h, -h}, zs[4] = {-h, -h, h, h};
        // The bottom level is written first because FACES numbers the corners in this order.
        for (int level = 0; level < 2; ++level)
            for (int k = 0; k < 4; ++k) {
                std::snprintf(line, sizeof line, "%d,%d,%d\n", fixed(xs[k]),
                              fixed(level ? 2.0f * h : 0.0f), fixed(zs[k]));
                t += line;
            }
    }
    t += "// poly list: textureIndex, n, verts(index,x2s,y2s)\n";
    const int uv[4][2] = {
        {0, 0}, {TEXELS_ACROSS, 0}, {TEXELS_ACROSS, TEXELS_ACROSS}, {0, TEXELS_ACROSS}};
    // The texture corner follows the position k within the face, not the vertex number, so every
    // face shows the whole texture although faces share vertices.
    for (const auto& face : FACES) {
        std::string poly = "0,4";
        for (int k = 0; k < 4; ++k) {
            std::snprintf(line, sizeof line, ", %d,%d,%d", face[k], uv[k][0], uv[k][1]);
            poly += line;
        }
        t += poly + "\n";
    }
    t += "// texture list\nquestion.raw\n";
    t += "// part list (vertexCount, polyCount)\n8,6\n";
    return t;
}

void writeFixtures() {
    for (const SKfmFixture& f : gFixtures)
        testhome::writeFile(std::string("models/") + f.name, kfmText(f));
    std::string texels(size_t(TEXTURE_SIDE * TEXTURE_SIDE), '\0');
    // A checkerboard of 8 x 8 squares stored row by row: texel (0,0) is 60, (8,0) is 200 and (8,8)
    // is 60 again.
    for (int y = 0; y < TEXTURE_SIDE; ++y)
        for (int x = 0; x < TEXTURE_SIDE; ++x)
            texels[size_t(y * TEXTURE_SIDE + x)] = char(((x / 8 + y / 8) % 2) ? 200 : 60);
    std::string palette(768, '\0');
    // Three bytes an entry. The two entries the texture uses come out as 60, 45, 30 and 200, 150,
    // 100, so they are easy to tell apart.
    for (int i = 0; i < 256; ++i) {
        palette[size_t(i * 3)] = char(i);
        palette[size_t(i * 3 + 1)] = char(i * 3 / 4);
        palette[size_t(i * 3 + 2)] = char(i / 2);
    }
    testhome::writeFile("art/question.raw", texels);
    testhome::writeFile("art/question.act", palette);
    // Each filter has its own range of values: filter 0 holds 128 to 143 and filter 7 holds 240 to
    // 255, the highest that still fits a byte.
    for (int n = 0; n < 8; ++n) {
        std::string kernel(size_t(FILTER_SIDE * FILTER_SIDE), '\0');
        for (int i = 0; i < FILTER_SIDE * FILTER_SIDE; ++i)
            kernel[size_t(i)] = char(128 + 16 * n + (i % 16));
        testhome::writeFile("art/lantern" + std::to_string(n) + ".raw", kernel);
    }
}

SActorType* CTestCharacter::getActorType() { return &gTypeCHostage; }

void CTestCharacter::takeDamage(SDamageInfo& damage) {
    harms.push_back(harmOf(SHarm::eTakeDamage, damage));
}

// The direction and force are not kept, and the record's damage is a default one, since a kill
// brings none.
void CTestCharacter::kill(int kind, const CVector*, float) {
    SHarm harm = harmOf(SHarm::eKill, SDamageInfo());
    harm.deathKind = kind;
    harms.push_back(harm);
}

// No distance is tested: the call is recorded wherever the cylinder lies, and the answer is 0.
int CTestCharacter::damageInCylinder(const CVector& point, float radius, SDamageInfo& damage) {
    SHarm harm = harmOf(SHarm::eInCylinder, damage);
    harm.a = point;
    harm.radius = radius;
    harms.push_back(harm);
    return 0;
}

// The hit point output is left unwritten, so a caller finds there what it held before.
int CTestCharacter::damageAlongSegment(const CVector& start, const CVector& end,
                                       SDamageInfo& damage, CVector*) {
    SHarm harm = harmOf(SHarm::eAlongSegment, damage);
    harm.a = start;
    harm.b = end;
    harms.push_back(harm);
    return 0;
}

void CPropWorld::SetUp() {
    writeFixtures();
    missiontest::install();
    querytest::resetWorld([] { querytest::addFloor(0.0f, -50.0f, 50.0f, 2); });
    freeAllKeyFramedModels();
    gSit->init();
    gSit->editing = 0;
    gEventList.init();
    useCurrentTypeVersions();
    gFrameSeconds = FRAME_SECONDS;
    // Both generators are seeded, so a test draws the same numbers whether it runs alone or after
    // others.
    setSimRandomSeed(SEED);
    grimSrand(SEED);
    makeLightFilters();
    gEffectStarts.clear();
    setSoundPlayAtTestHook(recordPlayAt);
}

void CPropWorld::TearDown() {
    setSoundPlayAtTestHook(nullptr);
    gEffectStarts.clear();
    // forget comes before destroyActor, so the rebuilt set lists never hold a freed actor.
    // unlinkActor is also called for test characters and loaded actors, which were not added to
    // the mission here.
    for (CMorvexActor* actor : mOwned) {
        forget(actor);
        gSit->unlinkActor(actor);
        destroyActor(actor);
    }
    mOwned.clear();
    gSet.actors.clear();
    gSet.buildActorLists();
    gSet.buildCollisionList();
    gSet.resetRayQuery();
    freeAllKeyFramedModels();
    gSit->init();
    gEventList.init();
    useCurrentTypeVersions();
}

// The location is set before updateOrientation, and the lists are rebuilt only once the actor is
// in gSet.actors, from which they are derived.
CMorvexActor* CPropWorld::place(const char* className, const char* name, const CVector& at) {
    CMorvexActor* actor = createActor(className);
    copyString(actor->name, sizeof actor->name, name);
    actor->location = SLocation4D{at.x, at.y, at.z, 0};
    actor->updateOrientation();
    gSit->addActor(actor);
    gSet.actors.add(actor);
    mOwned.push_back(actor);
    rebuildLists();
    return actor;
}

// Made directly instead of through createActor, and put in the set but not in the mission (gSit).
CTestCharacter* CPropWorld::placeCharacter(const char* name, const CVector& at) {
    auto* character = new (__FILE__, __LINE__) CTestCharacter();
    copyString(character->name, sizeof character->name, name);
    character->location = SLocation4D{at.x, at.y, at.z, 0};
    character->updateOrientation();
    gSet.actors.add(character);
    mOwned.push_back(character);
    rebuildLists();
    return character;
}

// Compacts the list in place and keeps its order: A, B, C without B becomes A, C with count 2.
// kept never passes i, so no unread entry is overwritten. mOwned is not touched: a test that frees
// the actor itself must also remove it there, or TearDown destroys it a second time.
void CPropWorld::forget(CMorvexActor* actor) {
    int32_t kept = 0;
    for (int32_t i = 0; i < gSet.actors.count; ++i)
        if (gSet.actors.actors[i] != actor) gSet.actors.actors[kept++] = gSet.actors.actors[i];
    gSet.actors.count = kept;
    rebuildLists();
}

void CPropWorld::rebuildLists() {
    gSet.buildActorLists();
    gSet.buildCollisionList();
    gSet.resetRayQuery();
}

// Events raised before the call are current while the actor runs; those its process raises wait
// for the next step.
void CPropWorld::step(CMorvexActor* actor) {
    gEventList.process();
    actor->process();
}

std::string CPropWorld::savedText(CMorvexActor* actor) {
    const std::string path = testhome::hostFile("block.txt");
    std::FILE* out = DEBUG_FOPEN(path.c_str(), "wt");
    // Aborts because gtest's ASSERT macros need a function that returns void.
    if (!out) std::abort();
    actor->save(out);
    DEBUG_FCLOSE(out);
    // Read in binary mode, so the text is compared byte for byte as it lies on disk.
    std::FILE* in = DEBUG_FOPEN(path.c_str(), "rb");
    if (!in) std::abort();
    const std::string text = widgettest::streamText(in);
    DEBUG_FCLOSE(in);
    return text;
}

CMorvexActor* CPropWorld::loadBlock(const char* className, const std::string& text) {
    testhome::writeFile("block.txt", text);
    CMorvexActor* actor = createActor(className);
    // Owned before the load, so TearDown frees it whatever the block holds. The actor joins
    // neither the mission nor the set.
    mOwned.push_back(actor);
    const std::string path = testhome::hostFile("block.txt");
    std::FILE* in = DEBUG_FOPEN(path.c_str(), "rt");
    if (!in) std::abort();
    actor->load(in);
    DEBUG_FCLOSE(in);
    // Type versions in force for this load end with it, so later saves and loads use the current
    // ones.
    useCurrentTypeVersions();
    return actor;
}

} // namespace propworld
