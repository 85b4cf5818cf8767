// cloth_fuzz.cpp - fuzz target of the cloth reader. The input holds two fields (CInput parts): the
// .cth text (models\case.cth) and the text of its mesh (models\mesh.kfm). A cloth that loads is
// reset, stepped, saved, and loaded again with the same counts, mesh name, weight and gravity. A
// refused input stops with its report (the end of that input).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "skeletal/cloth.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/skeletal/cloth_testutil.h"
#include "tests/support/testhome.h"

namespace {

void loadCloth(const std::string& cth, const std::string& mesh) {
    fuzz::putFile("models/case.cth", cth);
    fuzz::putFile("models/mesh.kfm", mesh);
    auto cloth = std::make_unique<CCloth>();
    cloth->load("case.cth");
    cloth->reset(CVector(0, 0, 0), CVector(0, 0, 0), nullptr);
    for (int i = 0; i < 8; ++i)
        cloth->collide(CVector(0.1f * float(i), 0, 0), CVector(0, 0.2f * float(i), 0), 0.02f, -1.0f,
                       nullptr);
    cloth->save("out.cth");
    auto back = std::make_unique<CCloth>();
    back->load("out.cth");
    if (back->lockedVertexCount != cloth->lockedVertexCount ||
        back->collideBoneCount != cloth->collideBoneCount ||
        back->vertexCount != cloth->vertexCount || back->doubleSided != cloth->doubleSided ||
        back->weight != cloth->weight || back->gravity != cloth->gravity ||
        std::strcmp(back->name, cloth->name) != 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CInput input(data, size);
    const std::string cth = input.part();
    const std::string mesh = input.part();
    fuzz::runInput([&] { loadCloth(cth, mesh); });
    return 0;
}

// A 5 x 5 grid mesh with cloth files of versions 3, 2 and 1 on it.
std::vector<std::string> fuzzSeeds() {
    fuzz::putFile("models/keep.txt", "");
    clothtest::saveGrid("seedgrid.kfm");
    const std::string mesh = testhome::readFile("models/seedgrid.kfm");
    const std::vector<clothtest::SCylinder> cylinders = {{"root", 0.5f, 0.25f, {0, 1, 0}}};
    std::vector<std::string> seeds;
    seeds.push_back(fuzz::COutput()
                        .part(clothtest::cthText(3, "mesh.kfm", clothtest::topRow(), cylinders))
                        .part(mesh)
                        .bytes());
    seeds.push_back(fuzz::COutput()
                        .part(clothtest::cthText(2, "mesh.kfm", {0, 4}, {}, "1,2,3,4,5,6", 0))
                        .part(mesh)
                        .bytes());
    seeds.push_back(fuzz::COutput()
                        .part(clothtest::cthText(1, "mesh.kfm", {2}, {}, "1,2,3,4,5,6"))
                        .part(mesh)
                        .bytes());
    return seeds;
}
