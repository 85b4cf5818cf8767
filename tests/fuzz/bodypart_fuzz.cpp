// bodypart_fuzz.cpp - fuzz target of the severed body part's stored block: each input is read as
// one CBodyPart block (counts, raw geometry lines, the box, the carrier, the flags). A block that
// loads saves, loads again and saves again to the same text; a refused one stops with its report
// (the end of that input).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/mission.h"
#include "foundation/debugmem.h"
#include "foundation/strutil.h"
#include "platform/headless.h"
#include "skeletal/bodypart.h"
#include "tests/fuzz/actorblockio.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

using actorblockio::pressEnter;
using actorblockio::roundTrip;

// A launched rod of eight corners and six triangles with two textures, saved.
std::string rodBlock(bool burning) {
    gSit->init();
    CBodyPart part;
    copyString(part.name, sizeof part.name, "arm1");
    part.setCounts(8, 6);
    const int32_t corners[8][3] = {{0, 0, 0},      {2560, 0, 0},     {2560, 512, 0},
                                   {0, 512, 0},    {0, 0, 256},      {2560, 0, 256},
                                   {2560, 512, 256}, {0, 512, 256}};
    for (int v = 0; v < 8; ++v)
        for (int k = 0; k < 3; ++k) part.vertices[v][k] = corners[v][k];
    const int tris[6][3] = {{0, 1, 2}, {0, 2, 3}, {4, 6, 5}, {4, 7, 6}, {0, 4, 5}, {0, 5, 1}};
    part.findOrAddTexture("arm.raw");
    part.findOrAddTexture("bone.raw");
    for (int t = 0; t < 6; ++t) {
        part.triangles[t].words[1] = 3;
        for (int k = 0; k < 3; ++k) {
            part.triangles[t].corner(k) = tris[t][k];
            part.triangles[t].u(k) = 256 * k;
            part.triangles[t].v(k) = 128 * t;
        }
        part.triangleTextures[t] = t & 1;
    }
    part.launch();
    part.bloodType = 1;
    if (burning) part.ignite(CVector(0, 0, 0));
    const std::string text = widgettest::saveText(part);
    gSit->init();
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CToolkit::prepare();
    registerActorClasses();
    const std::string input(reinterpret_cast<const char*>(data), size);
    fuzz::putFile("case.txt", input);
    fuzz::runInput(
        [] {
            plat::headless::reset();
            plat::headless::setFrameHook(pressEnter, nullptr);
            fuzz::CToolkit toolkit;
            gSit->init();
            useCurrentTypeVersions();
            roundTrip<CBodyPart>();
            gSit->init();
        },
        actorblockio::releaseAfterStop);
    return 0;
}

// A plain and a burning part.
std::vector<std::string> fuzzSeeds() { return {rodBlock(false), rodBlock(true)}; }
